#pragma once

// What happened to the hive files themselves, for start-up to tell the user; this layer has no
// user interface and only records it (and logs it as it happens).
//
// When a hive is opened it is checked. A damaged one is never repaired in place and never
// deleted: the values that still read are copied into a fresh store, and the damaged file (with
// its -wal/-shm/-journal side files) is renamed to "<hive>-damaged-<date>-<time>.db" beside it.
// A store that cannot be set aside (its folder cannot be written) is used as it is. A value or
// key whose read failed is never written over: changes to it are refused with
// ERROR_REGISTRY_IO_FAILED for as long as the process runs.
//
// The user's hive and its folder are private (folder 0700, files 0600, whatever the umask;
// looser modes found at the open are tightened). The machine hive is meant to be read by every
// user and keeps its modes.

#include <QList>
#include <QString>

namespace orv::registry::store {

struct Notice
{
    enum class Kind {
        SetAside,    // damaged: kept aside, a fresh store holds what could be read
        Damaged,     // damaged, and could not be set aside: used as it is
        NotWritable, // the user's hive cannot be written: changes are not kept
    };
    Kind kind = Kind::SetAside;
    QString file;     // the hive's file
    QString setAside; // SetAside: where the damaged file is now
    int recovered = 0; // SetAside: values carried into the fresh store
    QString reason;   // Damaged, NotWritable: what the system said
};

// Opens the hives not yet open, then gives what happened to them since the last call. Each
// notice is given once.
QList<Notice> takeNotices();

// Closes the hive files, as at the end of the process; the next registry call opens them again
// where the environment names them then. Open handles stay valid while the files are the same.
// For tests that place a store file as a new process would find it.
void closeStores();

} // namespace orv::registry::store
