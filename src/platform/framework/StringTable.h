#pragma once

// The string table: texts by numeric id, compiled in from resources/strings/*.txt (the format
// is described in resources/strings/FORMAT.md).

#include "platform/Win32Types.h"

#include <QHash>
#include <QString>

class CStringTable
{
public:
    // Parses one table file; lines that do not follow the format are skipped with a warning.
    static CStringTable parse(const QByteArray& utf8, const QString& sourceName = QString());

    // The process's table, loaded from the compiled-in resources on first use.
    static const CStringTable& instance();

    bool contains(UINT id) const { return m_texts.contains(id); }
    // inOut keeps its text when the table has no entry for id.
    bool lookup(UINT id, QString& inOut) const;
    int size() const { return int(m_texts.size()); }
    void merge(const CStringTable& other);

private:
    QHash<UINT, QString> m_texts;
};

// Loads entry id into inOut; when the table has no such entry, inOut keeps its previous text
// and the answer is false.
bool LoadResString(QString& inOut, UINT id);

// Loads entry id into one process-wide string and returns it; each call overwrites the
// previous result, and an id missing from the table leaves the previous text in place.
// Callers copy the text before the next call.
const QString& LoadResString(UINT id);

// The text of entry id, or an empty string when the table has none.
QString ResString(UINT id);
