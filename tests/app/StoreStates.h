#pragma once

// The registry store as a start of the program meets it: a session it resumes, and the store's
// write-ahead log emptied so that the next change needs room on the disk. Header-only: the test
// links orv_app.

#include "frame/StartupDlgs.h"

#include "StoredSessions.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

namespace apptest {

// A session of these addresses that the next start resumes, past the first run.
inline bool storeSession(const QStringList& addresses)
{
    const CAppProfile p = orvtest::programProfile();
    const QString section = QStringLiteral("MainFrame");
    return p.WriteProfileInt(section, QStringLiteral("Startup"), 2)
        && p.WriteProfileString(section, QStringLiteral("bFirstRun"), GetFirstRunVersion())
        && p.WriteProfileString(section, QStringLiteral("LastVisited"), addresses.join(u';') + u';')
        && p.WriteProfileString(section, QStringLiteral("LastVisitedState"), QStringLiteral("0;").repeated(int(addresses.size())))
        && p.WriteProfileInt(section, QStringLiteral("LastVisitedActive"), 0);
}

// The store's write-ahead log folded into the file and emptied, as a checkpoint of any
// connection may do at any time: the next change needs room on the disk.
inline bool emptyTheLog(const QString& file)
{
    sqlite3* db = nullptr;
    bool emptied = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (emptied) {
        sqlite3_busy_timeout(db, 30000);
        emptied = sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);
    return emptied && QFileInfo(file + QStringLiteral("-wal")).size() == 0;
}

} // namespace apptest
