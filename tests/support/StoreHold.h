#pragma once

// Another program's long transaction on a registry store file: a connection of its own that
// holds "BEGIN EXCLUSIVE" until release(). Header-only: the test links orv_registry (SQLite).

#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace orvtest {

class StoreHold
{
public:
    explicit StoreHold(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        sqlite3_busy_timeout(m_db, 60000);
        m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~StoreHold()
    {
        release();
        sqlite3_close(m_db);
    }
    StoreHold(const StoreHold&) = delete;
    StoreHold& operator=(const StoreHold&) = delete;

    bool isHeld() const { return m_held; }
    void release()
    {
        if (m_held)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

} // namespace orvtest
