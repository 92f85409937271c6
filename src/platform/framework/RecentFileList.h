#pragma once

// The recent-file list: the most recent first, stored through the application's profile
// functions as section "Recent File List", values "File1".."FileN".

#include "platform/Win32Types.h"

#include <QString>
#include <QStringList>

class CRecentFileList
{
public:
    // entryFormat holds "%d" for the 1-based entry number.
    CRecentFileList(UINT nStart, const QString& section, const QString& entryFormat, int nSize);
    virtual ~CRecentFileList();

    int GetSize() const { return int(m_names.size()); }
    // The entry at index, empty when unused.
    QString operator[](int index) const { return m_names.value(index); }
    QStringList names() const { return m_names; }
    UINT GetFirstCommandId() const { return m_nStart; }

    // Puts path first; an entry already holding it moves up, the oldest falls off.
    virtual void Add(const QString& path);
    virtual void Remove(int index);
    virtual void ReadList();
    // Writes the list back; nothing is written when it has not changed since it was read. The
    // names another copy stored meanwhile stay, after those this copy put first.
    virtual void WriteList();

private:
    QString entryName(int index) const;
    // The names stored now, in order, without empty entries.
    QStringList readStored() const;

    UINT m_nStart;
    QString m_section;
    QString m_entryFormat;
    QStringList m_names;
    // The names as this copy last read or wrote them.
    QStringList m_stored;
    bool m_changed = false;
};
