#pragma once

// A tab's own list of the pages it showed, independent of the engine's travel log: at most 100
// addresses, the current position, the oldest kept address (Rewind) and the newest (Fast
// Forward).

#include <QString>
#include <QStringList>

class TabHistory
{
public:
    static constexpr int kMaxEntries = 100;

    // Records the location the tab reached (the view calls it when a page entered the tab).
    void Add(const QString& location);

    int count() const { return int(m_arrHistory.size()); }
    bool CanGoBack() const { return m_nHistoryPos > 0; }
    bool CanGoForward() const { return m_nHistoryPos < count() - 1; }
    bool CanRewind() const { return !m_strOldestUrl.isEmpty() && count() > 1 && m_nHistoryPos != 0; }
    bool CanFastForward() const { return !m_strNewestUrl.isEmpty() && m_nHistoryPos < count() - 1; }

    // Each moves the position and answers the address to go to (empty: nothing to do).
    QString Back();
    QString Forward();
    QString Rewind();
    QString FastForward();
    QString GoTo(int index);

    QStringList m_arrHistory;
    QString m_strOldestUrl;
    QString m_strNewestUrl;
    int m_nHistoryPos = 0;
};
