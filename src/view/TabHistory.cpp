/*
 * Keeps a tab's visited addresses and a position among them. Add appends unless the address is
 * already listed while the position is before the end. Back, Forward and GoTo return the address
 * at the new position. Rewind and FastForward return the kept oldest and newest addresses.
 */
#include "TabHistory.h"

void TabHistory::Add(const QString& location)
{
    const bool found = m_arrHistory.contains(location);
    // After going Back, revisiting a listed address keeps the forward entries.
    if (m_nHistoryPos >= count() - 1 || !found) {
        if (!m_arrHistory.isEmpty() && m_arrHistory.last() == location) {
            m_nHistoryPos = count() - 1;
        } else {
            // With 100 held, the first entry is dropped before appending, so the count stays at
            // 100 and the oldest address moves up.
            if (count() > kMaxEntries - 1) {
                m_arrHistory.removeFirst();
                m_strOldestUrl = m_arrHistory.first();
            }
            m_arrHistory.append(location);
            // For the first entry, the position stays 0 and no newest address is set.
            if (count() > 1) {
                m_strNewestUrl = location;
                m_nHistoryPos = count() - 1;
            }
        }
    }
    if (m_strOldestUrl.isEmpty())
        m_strOldestUrl = location;
}

QString TabHistory::Back()
{
    if (m_arrHistory.isEmpty())
        return {};
    if (m_nHistoryPos > 0)
        --m_nHistoryPos;
    return m_arrHistory.value(m_nHistoryPos);
}

QString TabHistory::Forward()
{
    if (m_arrHistory.isEmpty())
        return {};
    if (m_nHistoryPos < count() - 1)
        ++m_nHistoryPos;
    return m_arrHistory.value(m_nHistoryPos);
}

QString TabHistory::Rewind()
{
    m_nHistoryPos = 0;
    return m_strOldestUrl;
}

QString TabHistory::FastForward()
{
    m_nHistoryPos = count() - 1;
    return m_strNewestUrl;
}

QString TabHistory::GoTo(int index)
{
    if (index < 0 || index >= count())
        return {};
    m_nHistoryPos = index;
    return m_arrHistory.at(index);
}
