/*
 * Keeps a fixed number of slots, most recent first, with empty strings for unused ones. Add and
 * Remove reorder the slots in memory and mark the list changed. ReadList loads the slots from the
 * profile and keeps a compact copy of what is stored as the base for merging. WriteList merges
 * this copy's list with the base and with what is stored now, clears the section and writes the
 * result, so ReadList is expected to run first.
 */
#include "RecentFileList.h"

#include "WinApp.h"

#include "platform/os/SharedList.h"

#include <QFileInfo>

CRecentFileList::CRecentFileList(UINT nStart, const QString& section, const QString& entryFormat, int nSize)
    : m_nStart(nStart), m_section(section), m_entryFormat(entryFormat)
{
    // The list length stays nSize: Add and Remove each remove one slot and insert one.
    for (int i = 0; i < nSize; ++i)
        m_names.append(QString());
}

CRecentFileList::~CRecentFileList() = default;

QString CRecentFileList::entryName(int index) const
{
    QString name = m_entryFormat;
    // With "File%d", index 0 gives "File1".
    return name.replace(QStringLiteral("%d"), QString::number(index + 1));
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty() || m_names.isEmpty())
        return;
    // Stored as an absolute path, so a relative path finds an entry made from another directory.
    const QString full = QFileInfo(path).absoluteFilePath();
    qsizetype at = m_names.indexOf(full);
    // A new name pushes out the last slot: [a, b, c, ""] plus d gives [d, a, b, c], while plus b
    // gives [b, a, c, ""].
    if (at < 0)
        at = m_names.size() - 1;
    // Already first: nothing moves and the list is not marked changed.
    if (at == 0 && m_names[0] == full)
        return;
    m_names.removeAt(at);
    m_names.prepend(full);
    m_changed = true;
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= m_names.size())
        return;
    m_names.removeAt(index);
    // An empty slot at the end keeps the size fixed.
    m_names.append(QString());
    m_changed = true;
}

QStringList CRecentFileList::readStored() const
{
    QStringList names;
    CWinApp* app = AfxGetApp();
    if (!app)
        return names;
    for (int i = 0; i < m_names.size(); ++i) {
        // Empty entries are skipped, so the result is compact and may be shorter than the slot
        // count.
        const QString name = app->GetProfileString(m_section, entryName(i), QString());
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void CRecentFileList::ReadList()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 0; i < m_names.size(); ++i)
        m_names[i] = app->GetProfileString(m_section, entryName(i), QString());
    m_stored = readStored();
    m_changed = false;
}

void CRecentFileList::WriteList()
{
    CWinApp* app = AfxGetApp();
    if (!app || !m_changed)
        return;
    // Other copies keep the same list: the files this one opened or let go since it read or
    // wrote the list are made in the list as stored now.
    QStringList mine = m_names;
    // Empty slots are dropped so that only real names take part in the merge.
    mine.removeAll(QString());
    QStringList names = orv::os::mergeListChange(m_stored, mine, readStored());
    names.removeDuplicates();
    app->WriteProfileString(m_section, QString(), QString()); // the old section goes first
    // Merged names beyond the slot count are not written; slots past the end stay absent because
    // the section was cleared first.
    for (int i = 0; i < m_names.size() && i < names.size(); ++i)
        app->WriteProfileString(m_section, entryName(i), names[i]);
    // The base for the next write is this copy's own list, not the merged one.
    m_stored = mine;
    m_changed = false;
}
