/*
 * Serves a Win32-style registry API from two hive stores held in one process-wide state: a user
 * hive with a write-ahead log and a machine hive with a rollback journal. Each call takes the
 * state's recursive lock, turns its HKEY into a RegistryKeyHandle, checks the handle's rights and
 * runs its work on that handle. The three predefined roots are built afresh on each call, and
 * other handles come from a table filled by RegOpenKeyEx and RegCreateKeyEx. persist is the shared
 * retry loop: while another process holds a store it tries again in steps, telling a WaitObserver
 * between tries on the UI thread.
 */
#include "Registry.h"

#include "RegistryHive.h"
#include "RegistryKeyHandle.h"
#include "RegistryLocation.h"
#include "RegistryStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <chrono>
#include <cstring>
#include <mutex>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using HeldLock = std::unique_lock<std::recursive_mutex>;
using std::chrono::milliseconds;
using orv::registry::store::Wait;

// A try of a timer or of a change that is tried again anyway.
constexpr int TryMs = 100;
// Waiting Patiently: each try, and all of them.
constexpr int PatientStepMs = 250;
constexpr milliseconds PatientWait = orv::registry::store::kPatientWait;

// The process's hives and open handles. One lock covers both, so any thread may call in.
class RegistryState
{
public:
    // A function-local static, so it is built on first use and its construction is thread-safe
    // under C++11.
    static RegistryState& instance()
    {
        static RegistryState state;
        return state;
    }

    // Recursive because changeTogether keeps it locked while its work calls the Reg functions,
    // which lock it again on the same thread.
    std::recursive_mutex mutex;

    // The predefined roots get a new handle with KEY_ALL_ACCESS on every call. HKEY_CLASSES_ROOT
    // joins both hives at the empty path. Any other value is looked up in m_handles; an unknown
    // one returns false and leaves handle untouched.
    bool resolve(HKEY hKey, RegistryKeyHandle* handle)
    {
        if (hKey == HKEY_CURRENT_USER) {
            *handle = RegistryKeyHandle::hiveKey(&m_user, RegistryHive::RootKey, KEY_ALL_ACCESS);
            return true;
        }
        if (hKey == HKEY_LOCAL_MACHINE) {
            *handle = RegistryKeyHandle::hiveKey(&m_machine, RegistryHive::RootKey, KEY_ALL_ACCESS);
            return true;
        }
        if (hKey == HKEY_CLASSES_ROOT) {
            *handle = RegistryKeyHandle::classesKey(&m_user, &m_machine, {}, KEY_ALL_ACCESS);
            return true;
        }
        const auto found = m_handles.constFind(reinterpret_cast<quintptr>(hKey));
        if (found == m_handles.constEnd())
            return false;
        *handle = *found;
        return true;
    }

    static bool isPredefined(HKEY hKey)
    {
        return hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT;
    }

    // Handle values start above 0x1000 and step by 4: the first is 0x1004, the next 0x1008. The
    // counter only grows, so a closed value is not given out again.
    HKEY add(const RegistryKeyHandle& handle)
    {
        m_nextHandle += 4;
        m_handles.insert(m_nextHandle, handle);
        return reinterpret_cast<HKEY>(m_nextHandle);
    }

    // True only when the value was in the table; predefined roots never are.
    bool remove(HKEY hKey) { return m_handles.remove(reinterpret_cast<quintptr>(hKey)) > 0; }

    // ensureOpen is called on both hives first; the user hive's notices come before the machine
    // hive's in the list.
    QList<orv::registry::store::Notice> takeNotices()
    {
        m_user.ensureOpen();
        m_machine.ensureOpen();
        return m_user.takeNotices() + m_machine.takeNotices();
    }

    void closeStores()
    {
        m_user.close();
        m_machine.close();
    }

    // Only the two file hives map here; HKEY_CLASSES_ROOT and opened handles give nullptr.
    RegistryHive* hive(HKEY hKey)
    {
        if (hKey == HKEY_CURRENT_USER)
            return &m_user;
        if (hKey == HKEY_LOCAL_MACHINE)
            return &m_machine;
        return nullptr;
    }

    QList<RegistryHive*> hives() { return {&m_user, &m_machine}; }

    // Set by setWaitObserver; while it is null, patient waits tell nobody.
    orv::registry::store::WaitObserver* observer = nullptr;

    // Runs attempt (given how long to wait for the store) once, or Patiently again for as long
    // as another process holds the hive's store, up to PatientWait. On the user-interface
    // thread the observer is told between tries, with the lock let go.
    template <typename Attempt>
    bool persist(RegistryHive& hive, Wait wait, int briefMs, HeldLock& lock, Attempt attempt)
    {
        // Without a QCoreApplication, onUiThread is false and no observer is ever told.
        QCoreApplication* app = QCoreApplication::instance();
        const bool onUiThread = app && QThread::currentThread() == app->thread();
        // Asked for from within a patient wait's pause: the wait under it goes on once this returns.
        if (wait == Wait::Briefly || (onUiThread && m_uiThreadWaiting))
            return attempt(briefMs);
        // At least one attempt always runs. The time is checked only after each attempt, so the
        // total can pass PatientWait by up to one step. A failure for any reason other than the
        // store being held (wasHeld false) ends the loop at once.
        const auto start = std::chrono::steady_clock::now();
        orv::registry::store::WaitObserver* told = nullptr;
        bool done = false;
        for (;;) {
            done = attempt(PatientStepMs);
            const auto waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
            if (done || !hive.wasHeld() || waited >= PatientWait)
                break;
            if (observer && onUiThread) {
                // Remembers whom it told, so waited() is sent once at the end, and only to an
                // observer that got waiting().
                told = observer;
                // Read while still locked, since the hive may change once the lock is let go.
                const QString file = hive.filePath();
                // Set before unlocking so that a registry call the observer makes on this thread
                // during its pause runs one brief attempt instead of starting a patient wait of
                // its own.
                m_uiThreadWaiting = true;
                // Other threads can use the registry during the pause; after relocking, the loop
                // tries again against whatever state they left.
                lock.unlock();
                told->waiting(file, waited);
                lock.lock();
                m_uiThreadWaiting = false;
            }
        }
        if (told) {
            // waited() is also called with the lock let go, just like waiting().
            lock.unlock();
            told->waited();
            lock.lock();
        }
        return done;
    }

private:
    RegistryState()
        : m_user(&orv::registry::location::currentUserFile, RegistryHive::Owner::User,
                 RegistryHive::Journal::WriteAheadLog)
        // Rollback journal: a WAL file could not be read by users who may not write its folder.
        , m_machine(&orv::registry::location::localMachineFile, RegistryHive::Owner::Machine,
                    RegistryHive::Journal::Rollback, &orv::registry::location::localMachineForcedReadOnly)
    {
    }

    RegistryHive m_user;
    RegistryHive m_machine;
    // resolve hands out copies of these entries, so work runs on a copy made under the lock.
    QHash<quintptr, RegistryKeyHandle> m_handles;
    // The user-interface thread is in the observer's pause of a patient wait.
    bool m_uiThreadWaiting = false;
    quintptr m_nextHandle = 0x1000;
};

// Passed to onKey by the calls that need no particular right on the handle they start from.
inline constexpr REGSAM kNoRights = 0;

// Runs work on the key behind hKey, under the lock so that no other thread closes the handle or
// changes the hives meanwhile. An unknown handle gives ERROR_INVALID_HANDLE and one opened
// without the rights ERROR_ACCESS_DENIED; work is not run then.
template <typename Work>
LONG onKey(HKEY hKey, REGSAM rights, Work work)
{
    // The lock is held until work returns, so no other thread can close the handle or change the
    // hives during the work.
    RegistryState& state = RegistryState::instance();
    Lock lock(state.mutex);
    RegistryKeyHandle handle;
    if (!state.resolve(hKey, &handle))
        return ERROR_INVALID_HANDLE;
    if (!handle.allows(rights))
        return ERROR_ACCESS_DENIED;
    return work(handle);
}

// Copies data into a caller's buffer with the registry's size rules.
LONG copyData(const QByteArray& source, BYTE* data, DWORD* cbData)
{
    // With data null and cbData set, only the size is reported. Example: a 10-byte source and
    // *cbData of 8 gives ERROR_MORE_DATA with nothing copied and *cbData set to 10; a *cbData of
    // 12 copies 10 bytes and sets *cbData to 10.
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    const DWORD size = DWORD(source.size());
    LONG result = ERROR_SUCCESS;
    if (data) {
        if (size > *cbData)
            result = ERROR_MORE_DATA;
        else if (size > 0)
            std::memcpy(data, source.constData(), size);
    }
    if (cbData)
        *cbData = size;
    return result;
}

// A name fits when the room holds it and its terminating zero.
bool nameFits(const QString& name, DWORD cchName)
{
    // Counts UTF-16 units: "Run" has 3, so cchName 3 does not fit and 4 does.
    return DWORD(name.size()) < cchName;
}

} // namespace

namespace orv::registry::store {

QList<Notice> takeNotices()
{
    RegistryState& state = RegistryState::instance();
    Lock lock(state.mutex);
    return state.takeNotices();
}

void closeStores()
{
    RegistryState& state = RegistryState::instance();
    Lock lock(state.mutex);
    // Closing under the lock keeps any other call from using a store while it closes.
    state.closeStores();
}

bool changeTogether(HKEY hive, const std::function<bool()>& work, Wait wait)
{
    RegistryState& state = RegistryState::instance();
    // Held to the end (but between the tries of a patient wait): the calls work makes come
    // back into it on this thread only.
    HeldLock lock(state.mutex);
    // Only HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE give a hive; any other value returns false
    // without running work.
    RegistryHive* changed = state.hive(hive);
    if (!changed
        || !state.persist(*changed, wait, TryMs, lock,
                          [changed](int busyMs) { return changed->beginTogether(busyMs) == ERROR_SUCCESS; }))
        return false;
    // work runs only after the begin succeeded, with the lock held throughout.
    const bool commit = work();
    // endTogether always runs and gets whether to commit; the result is true only when work asked
    // to commit and the end succeeded.
    return changed->endTogether(commit) == ERROR_SUCCESS && commit;
}

void writePending()
{
    RegistryState& state = RegistryState::instance();
    Lock lock(state.mutex);
    // One brief try per hive; its outcome is dropped, and pending changes stay for a later try.
    for (RegistryHive* hive : state.hives())
        hive->writePending(TryMs);
}

bool writePendingBeforeExit()
{
    RegistryState& state = RegistryState::instance();
    HeldLock lock(state.mutex);
    bool written = true;
    for (RegistryHive* hive : state.hives()) {
        if (!hive->hasPending())
            continue;
        // A hive that still fails after the patient wait is marked unsaved, and the loop goes on
        // to the other hive.
        if (!state.persist(*hive, Wait::Patiently, TryMs, lock, [hive](int busyMs) { return hive->writePending(busyMs); })) {
            hive->noticeUnsaved();
            written = false;
        }
    }
    return written;
}

void setWaitObserver(WaitObserver* observer)
{
    RegistryState& state = RegistryState::instance();
    Lock lock(state.mutex);
    state.observer = observer;
}

bool isWritable(HKEY hive)
{
    RegistryState& state = RegistryState::instance();
    Lock lock(state.mutex);
    RegistryHive* found = state.hive(hive);
    // False for HKEY_CLASSES_ROOT and any handle that is not a hive root.
    return found && found->isWritable();
}

QString userStoreFolder()
{
    // Takes no lock: it reads only the user file's location, not the state.
    return QFileInfo(orv::registry::location::currentUserFile()).absolutePath();
}

} // namespace orv::registry::store

LONG RegOpenKeyEx(HKEY hKey, const QString& subKey, DWORD /*options*/, REGSAM samDesired, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return onKey(hKey, kNoRights, [&](const RegistryKeyHandle& parent) {
        RegistryKeyHandle opened;
        const LONG rc = parent.openSubKey(RegistryHive::splitPath(subKey), samDesired, &opened);
        if (rc == ERROR_SUCCESS)
            *result = RegistryState::instance().add(opened);
        return rc;
    });
}

LONG RegCreateKeyEx(HKEY hKey, const QString& subKey, DWORD /*reserved*/, const QString& /*className*/,
                    DWORD /*options*/, REGSAM samDesired, LPSECURITY_ATTRIBUTES /*securityAttributes*/,
                    PHKEY result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return onKey(hKey, kNoRights, [&](const RegistryKeyHandle& parent) {
        RegistryKeyHandle opened;
        bool created = false;
        const LONG rc = parent.createSubKey(RegistryHive::splitPath(subKey), samDesired, &opened, &created);
        if (rc != ERROR_SUCCESS)
            return rc;
        *result = RegistryState::instance().add(opened);
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY hKey)
{
    RegistryState& state = RegistryState::instance();
    Lock lock(state.mutex);
    // Closing a predefined root does nothing and succeeds; closing any other value twice gives
    // ERROR_INVALID_HANDLE the second time.
    if (RegistryState::isPredefined(hKey))
        return ERROR_SUCCESS;
    return state.remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY hKey)
{
    // Every change is committed when its call returns, but for those a store that failed
    // keeps: they are tried now.
    return onKey(hKey, kNoRights, [](const RegistryKeyHandle&) {
        bool written = true;
        // Every hive is written, not only the one behind hKey.
        for (RegistryHive* hive : RegistryState::instance().hives())
            written = hive->writePending(TryMs) && written;
        return written ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
    });
}

LONG RegQueryValueEx(HKEY hKey, const QString& valueName, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                     DWORD* cbData)
{
    // Checked before taking the lock, since no buffer size can be reported without cbData.
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    return onKey(hKey, KEY_QUERY_VALUE, [&](const RegistryKeyHandle& key) {
        RegistryValue value;
        const LONG rc = key.value(valueName, &value);
        if (rc != ERROR_SUCCESS)
            return rc;
        // The type is written even when copyData then returns ERROR_MORE_DATA.
        if (type)
            *type = value.type;
        return copyData(value.data, data, cbData);
    });
}

LONG RegSetValueEx(HKEY hKey, const QString& valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                   DWORD cbData)
{
    if (!data && cbData > 0)
        return ERROR_INVALID_PARAMETER;
    return onKey(hKey, KEY_SET_VALUE, [&](const RegistryKeyHandle& key) {
        // With cbData zero, data may be null and an empty value is stored.
        const QByteArray bytes = cbData ? QByteArray(reinterpret_cast<const char*>(data), qsizetype(cbData))
                                        : QByteArray();
        return key.setValue(valueName, type, bytes);
    });
}

LONG RegDeleteValue(HKEY hKey, const QString& valueName)
{
    // Deleting a value needs KEY_SET_VALUE, like setting one.
    return onKey(hKey, KEY_SET_VALUE, [&](const RegistryKeyHandle& key) { return key.deleteValue(valueName); });
}

LONG RegDeleteKey(HKEY hKey, const QString& subKey)
{
    return onKey(hKey, kNoRights, [&](const RegistryKeyHandle& key) {
        return key.deleteSubKey(RegistryHive::splitPath(subKey));
    });
}

LONG RegDeleteTree(HKEY hKey, const QString& subKey)
{
    return onKey(hKey, kNoRights, [&](const RegistryKeyHandle& key) {
        return key.deleteTree(RegistryHive::splitPath(subKey));
    });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD index, QString* name, DWORD* cchName, DWORD* /*reserved*/,
                  QString* className, DWORD* cchClass, void* /*lastWriteTime*/)
{
    if (!name || !cchName)
        return ERROR_INVALID_PARAMETER;
    return onKey(hKey, KEY_ENUMERATE_SUB_KEYS, [&](const RegistryKeyHandle& key) {
        QString found;
        const LONG rc = key.subKeyAt(index, &found);
        if (rc != ERROR_SUCCESS)
            return rc;
        // On ERROR_MORE_DATA, name and cchName are left as they were.
        if (!nameFits(found, *cchName))
            return ERROR_MORE_DATA;
        *name = found;
        *cchName = DWORD(found.size());
        if (className)
            className->clear();
        if (cchClass)
            *cchClass = 0;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValue(HKEY hKey, DWORD index, QString* name, DWORD* cchName, DWORD* /*reserved*/, DWORD* type,
                  BYTE* data, DWORD* cbData)
{
    if (!name || !cchName || (data && !cbData))
        return ERROR_INVALID_PARAMETER;
    return onKey(hKey, KEY_QUERY_VALUE, [&](const RegistryKeyHandle& key) {
        RegistryValue value;
        const LONG rc = key.valueAt(index, &value);
        if (rc != ERROR_SUCCESS)
            return rc;
        // Written before the size checks, so a caller gets the type even with ERROR_MORE_DATA.
        if (type)
            *type = value.type;
        // A name that does not fit still reports the data size, but copies neither name nor data.
        if (!nameFits(value.name, *cchName)) {
            if (cbData)
                *cbData = DWORD(value.data.size());
            return ERROR_MORE_DATA;
        }
        const LONG copied = copyData(value.data, data, cbData);
        // The name is written only when the data fit too; on a short data buffer, only the type
        // and *cbData are set.
        if (copied == ERROR_SUCCESS) {
            *name = value.name;
            *cchName = DWORD(value.name.size());
        }
        return copied;
    });
}

LONG RegQueryInfoKey(HKEY hKey, QString* className, DWORD* cchClass, DWORD* /*reserved*/, DWORD* subKeys,
                     DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen, DWORD* cbSecurityDescriptor, void* /*lastWriteTime*/)
{
    RegistryKeyInfo info;
    // Needs KEY_QUERY_VALUE; the outputs are filled from the local copy after the lock is let go,
    // and the class and security sizes are always zero.
    const LONG rc = onKey(hKey, KEY_QUERY_VALUE, [&](const RegistryKeyHandle& key) { return key.info(&info); });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (className)
        className->clear();
    if (cchClass)
        *cchClass = 0;
    if (subKeys)
        *subKeys = info.subKeys;
    if (maxSubKeyLen)
        *maxSubKeyLen = info.maxSubKeyLen;
    if (maxClassLen)
        *maxClassLen = 0;
    if (values)
        *values = info.values;
    if (maxValueNameLen)
        *maxValueNameLen = info.maxValueNameLen;
    if (maxValueLen)
        *maxValueLen = info.maxValueLen;
    if (cbSecurityDescriptor)
        *cbSecurityDescriptor = 0;
    return ERROR_SUCCESS;
}
