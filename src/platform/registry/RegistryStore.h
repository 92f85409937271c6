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
// A store that fails while the program runs (a full disk, an I/O error) or that another process
// holds past a short wait does not lose what the program writes: the change is kept in memory,
// read back as written, and written before the next change or by writePending(), in the order
// the changes were made. A store that cannot even be opened for writing (its side files cannot
// be made on a full disk) is opened read-only: everything reads as stored, nothing is written.
//
// The user's hive and its folder are private (folder 0700, files 0600, whatever the umask;
// looser modes found at the open are tightened). The machine hive is meant to be read by every
// user and keeps its modes.

#include "platform/registry/Registry.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

namespace orv::registry::store {

struct Notice
{
    enum class Kind {
        SetAside,    // damaged: kept aside, a fresh store holds what could be read
        Damaged,     // damaged, and could not be set aside: used as it is
        NotWritable, // the user's hive cannot be written: changes are not kept
        NotSaved,    // a hive failed a write: changes are kept in memory and written when it can
                     // be; given once while the program runs, and at the end for what is
                     // left unless given since the store last took every change
    };
    Kind kind = Kind::SetAside;
    QString file;     // the hive's file
    QString setAside; // SetAside: where the damaged file is now
    int recovered = 0; // SetAside: values carried into the fresh store
    QString reason;   // Damaged, NotWritable, NotSaved: what the system said
};

// Opens the hives not yet open, then gives what happened to them since the last call. Each
// notice is given once.
QList<Notice> takeNotices();

// Closes the hive files, as at the end of the process; the next registry call opens them again
// where the environment names them then. Open handles stay valid while the files are the same.
// For tests that place a store file as a new process would find it.
void closeStores();

// How long a change waits for a store another process holds: Briefly a moment (then a single
// change is kept, see above); Patiently up to kPatientWait, for a start or a close, the wait
// observer told meanwhile. A patient change the user-interface thread asks for while it already
// waits patiently (the user's work, while the observer lets the window answer) waits briefly.
enum class Wait { Briefly, Patiently };
inline constexpr std::chrono::milliseconds kPatientWait{15000};

// Runs work as one change of a hive (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE), after the changes
// the hive kept: the changes its registry calls make to that hive are committed together when it
// answers true, and none of them when it answers false or the process ends before. What it
// reads is what no other process changes until the end: other processes' changes, and other
// threads' calls, wait meanwhile. False when the hive cannot be written (work is not run then)
// or when nothing was committed; its changes are never kept for later.
bool changeTogether(HKEY hive, const std::function<bool()>& work, Wait wait = Wait::Patiently);

// Tries again to write the changes the hives keep, with a short wait: for a timer of the
// user-interface thread while the program runs.
void writePending();
// The last try, at the end of the process: waits Patiently. What is still not written is given
// as a NotSaved notice unless one was given for it. True when nothing was left.
bool writePendingBeforeExit();

// Told while the user-interface thread waits Patiently for a store another process holds.
class WaitObserver
{
public:
    virtual ~WaitObserver() = default;
    // Between tries, with no registry lock held: it may run the thread's events for a moment,
    // the user's input among them.
    virtual void waiting(const QString& file, std::chrono::milliseconds waited) = 0;
    // The wait is over, whether the store was free or the wait given up.
    virtual void waited() = 0;
};
// Null: waits without telling anyone.
void setWaitObserver(WaitObserver* observer);

// Whether the hive's store takes changes at all: false when it could not be opened for writing.
// A store that refuses them for now (a full disk, another process's hold) counts as writable.
bool isWritable(HKEY hive);

// The folder of the user's hive: files that belong with the store go beside it.
QString userStoreFolder();

} // namespace orv::registry::store
