#pragma once

// Reading what still reads out of a damaged hive file.

#include <QString>

struct sqlite3;

namespace orv::registry::salvage {

// The first problem PRAGMA quick_check finds ("" when the file is sound); the result is the
// SQLite code of the check itself.
int checkStore(sqlite3* db, QString* problem);

// Copies the keys reachable from the root, and their values, of a damaged file into the empty
// file at target. Ids are kept, so open handles and the order of values stay as they were.
bool copyReadable(sqlite3* damaged, const QString& target, int* recovered, QString* error);

} // namespace orv::registry::salvage
