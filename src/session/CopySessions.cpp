#include "CopySessions.h"

#include "SessionTokens.h"

#include "platform/os/PrivateFiles.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>

namespace {

const QString kAddresses = QStringLiteral("LastVisited");
const QString kMarks = QStringLiteral("LastVisitedState");
const QString kActive = QStringLiteral("LastVisitedActive");
const QString kCopies = QStringLiteral("Copies");
const QString kNumber = QStringLiteral("SessionNumber");
const QString kReplaces = QStringLiteral("ReplacesSession");
// In a copy's key: its place among the keys; in the copies' key: the last place given.
const QString kOrder = QStringLiteral("Order");
const QString kLastOrder = QStringLiteral("LastOrder");
// In a copy's key: the number of the session its resume took.
const QString kTook = QStringLiteral("TookSession");
const QString kLockSuffix = QStringLiteral(".lock");
// How long a restart's ended new copy may still hold its lock, and how often it is looked at.
constexpr int kEndingCopyMs = 5000;
constexpr unsigned long kEndingCopyPollMs = 20;
constexpr int kLockWaitMs = 200;
// Beside the store, not in the display's runtime folder: a copy on another display with the
// same settings runs all the same.
const QString kLockFolder = QStringLiteral("copies");

QString nonNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QString newId()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// Runs work as one change of the user's store; false when nothing was committed.
bool together(const std::function<bool()>& work,
              orv::registry::store::Wait wait = orv::registry::store::Wait::Patiently)
{
    return orv::registry::store::changeTogether(HKEY_CURRENT_USER, work, wait);
}

// The tabs of values, each an address token and its mark.
struct Tabs
{
    QStringList addresses;
    QStringList marks;

    explicit Tabs(const SessionValues& values)
        : addresses(SplitSessionTokens(values.addresses))
    {
        const QStringList stored = SplitSessionTokens(values.marks);
        for (int i = 0; i < addresses.size(); ++i)
            marks << (stored.value(i) == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // One tab of each of other's less, the first alike, where there is one.
    void Remove(const SessionValues& other)
    {
        const Tabs gone(other);
        for (int i = 0; i < gone.addresses.size(); ++i) {
            for (int at = 0; at < addresses.size(); ++at) {
                if (addresses.at(at) == gone.addresses.at(i) && marks.at(at) == gone.marks.at(i)) {
                    addresses.removeAt(at);
                    marks.removeAt(at);
                    break;
                }
            }
        }
    }

    SessionValues Values() const
    {
        SessionValues values{QStringLiteral(""), QStringLiteral(""), 0};
        for (int i = 0; i < addresses.size(); ++i) {
            values.addresses += addresses.at(i) + QLatin1Char(';');
            values.marks += marks.at(i) + QLatin1Char(';');
        }
        return values;
    }
};

} // namespace

SessionValues SessionValues::Joined(const QList<SessionValues>& parts)
{
    SessionValues joined;
    joined.addresses = QStringLiteral("");
    joined.marks = QStringLiteral("");
    bool activeSet = false;
    int count = 0;
    for (const SessionValues& part : parts) {
        const QStringList addresses = SplitSessionTokens(part.addresses);
        if (addresses.isEmpty())
            continue;
        // Each address keeps its own mark; a missing one is no Video View.
        const QStringList marks = SplitSessionTokens(part.marks);
        for (int i = 0; i < addresses.size(); ++i) {
            joined.addresses += addresses.at(i) + QLatin1Char(';');
            joined.marks += (marks.value(i) == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0"))
                            + QLatin1Char(';');
        }
        if (!activeSet) {
            joined.active = count + part.active;
            activeSet = true;
        }
        count += int(addresses.size());
    }
    return joined;
}

CCopySessions::CCopySessions(const CAppProfile& profile, const QString& section)
    : m_profile(profile)
    , m_section(section)
    , m_id(newId())
    , m_lockFolder(orv::registry::store::userStoreFolder() + QLatin1Char('/') + kLockFolder)
    , m_lock(m_lockFolder + QLatin1Char('/') + m_id + kLockSuffix)
{
    // Held before this copy's key is first written, until after it goes. Without it the copy
    // still keeps its tabs, but no resume can tell them from a running copy's.
    TakeLock();
}

bool CCopySessions::TakeLock()
{
    QString why;
    // Another copy that finds the file free between its making and its lock removes it: made
    // again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_lock.close();
        if (!orv::os::ensurePrivateFolder(m_lockFolder)) {
            const QString error = qt_error_string(errno);
            const QFileInfo folder(m_lockFolder);
            why = folder.exists() && !folder.isDir() ? QStringLiteral("a file has its name") : error;
            break;
        }
        if (!m_lock.open()) {
            why = errno == EEXIST ? QStringLiteral("something other than a file has the name of its lock file")
                                  : qt_error_string(errno);
            break;
        }
        // Another copy holds the file only for as long as it takes to remove it.
        if (m_lock.lock(orv::os::FileLock::Mode::Exclusive, kLockWaitMs) && m_lock.isPresent())
            return true;
        why = QStringLiteral("the lock file could not be locked");
    }
    m_lock.close();
    // Tried again every second while the copy runs: told once. A store that cannot be written
    // keeps no tabs at all, and says so itself.
    if (!m_bNoticeMade) {
        m_bNoticeMade = true;
        if (!orv::registry::store::isWritable(HKEY_CURRENT_USER))
            return false;
        qWarning("Orvella: the mark of the running copy cannot be kept in %s (%s)", qPrintable(m_lockFolder),
                 qPrintable(why));
        m_notice = QStringLiteral("Orvella cannot mark this window as running in the folder \"%1\" (%2). Its "
                                  "tabs are kept when it closes, but if it ends without closing (a crash), they "
                                  "will not come back by themselves at the next start.")
                       .arg(QDir::toNativeSeparators(m_lockFolder), why);
    }
    return false;
}

void CCopySessions::KeepMark()
{
    // After the close the lock stays only while the key does (a logout's), and is not made again.
    if (m_left || (m_lock.isOpen() && m_lock.isPresent()))
        return;
    TakeLock();
}

QString CCopySessions::TakeNotice()
{
    return std::exchange(m_notice, QString());
}

CCopySessions::~CCopySessions()
{
    // A copy that ends without Leave keeps its key: its tabs are left for the next resume.
    m_lock.close();
}

QString CCopySessions::CopiesSection(const QString& section)
{
    return section + QLatin1Char('\\') + kCopies;
}

QString CCopySessions::KeySection(const QString& id) const
{
    return CopiesSection(m_section) + QLatin1Char('\\') + id;
}

QString CCopySessions::LockPath(const QString& id) const
{
    return m_lockFolder + QLatin1Char('/') + id + QStringLiteral(".lock");
}

QStringList CCopySessions::OtherIds() const
{
    QStringList ids;
    HKEY key = nullptr;
    const QString path = m_profile.GetAppKeyPath() + QLatin1Char('\\') + CopiesSection(m_section);
    if (m_profile.GetAppKeyPath().isEmpty() || RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ids;
    for (DWORD index = 0;; ++index) {
        QString name;
        DWORD length = REG_MAX_KEY_NAME + 1;
        const LONG result = RegEnumKeyEx(key, index, &name, &length);
        if (result == ERROR_NO_MORE_ITEMS || (result != ERROR_SUCCESS && result != ERROR_MORE_DATA))
            break;
        if (result == ERROR_SUCCESS && name.compare(m_id, Qt::CaseInsensitive) != 0)
            ids << name;
    }
    RegCloseKey(key);
    // The names are random: the keys' own places give the order.
    QList<std::pair<uint, QString>> placed;
    for (const QString& id : std::as_const(ids))
        placed.append({m_profile.GetProfileInt(KeySection(id), kOrder, 0), id});
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ids.clear();
    for (const auto& entry : std::as_const(placed))
        ids << entry.second;
    return ids;
}

orv::os::FileLock::State CCopySessions::StateOf(const QString& id) const
{
    return orv::os::FileLock::stateOf(LockPath(id));
}

bool CCopySessions::AnotherRuns() const
{
    // A copy whose state cannot be known counts as ended here: a close then leaves its tabs
    // rather than lose them to a copy that may be gone.
    const QStringList ids = OtherIds();
    return std::any_of(ids.cbegin(), ids.cend(),
                       [this](const QString& id) { return StateOf(id) == orv::os::FileLock::State::Held; });
}

QStringList CCopySessions::LeftIds() const
{
    QStringList left;
    for (const QString& id : OtherIds()) {
        if (StateOf(id) == orv::os::FileLock::State::Free)
            left << id;
    }
    return left;
}

bool CCopySessions::WriteOrder() const
{
    if (m_profile.GetProfileInt(KeySection(m_id), kOrder, 0) != 0)
        return true;
    const QString copies = CopiesSection(m_section);
    const int order = int(m_profile.GetProfileInt(copies, kLastOrder, 0)) + 1;
    return m_profile.WriteProfileInt(copies, kLastOrder, order) && m_profile.WriteProfileInt(KeySection(m_id), kOrder, order);
}

void CCopySessions::RemoveLockFiles(const QStringList& ids) const
{
    for (const QString& id : ids)
        orv::os::FileLock::removeIfFree(LockPath(id));
}

void CCopySessions::SweepLockFiles() const
{
    // A copy that ended before its key was written left only its lock file. A copy that is
    // starting holds its file before its key is there: a held file stays.
    QStringList ids = OtherIds();
    ids << m_id;
    const QDir folder(m_lockFolder);
    const QStringList names = folder.entryList({QLatin1Char('*') + kLockSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!ids.contains(name.chopped(kLockSuffix.size()), Qt::CaseInsensitive))
            orv::os::FileLock::removeIfFree(folder.filePath(name));
    }
}

SessionValues CCopySessions::Read(const QString& section, const QString& noAddresses, const QString& noMarks) const
{
    SessionValues values;
    values.addresses = m_profile.GetProfileString(section, kAddresses, noAddresses);
    values.marks = m_profile.GetProfileString(section, kMarks, noMarks);
    values.active = int(m_profile.GetProfileInt(section, kActive, 0));
    return values;
}

bool CCopySessions::Write(const QString& section, const SessionValues& values) const
{
    return m_profile.WriteProfileString(section, kAddresses, nonNull(values.addresses))
        && m_profile.WriteProfileString(section, kMarks, nonNull(values.marks))
        && m_profile.WriteProfileInt(section, kActive, values.active);
}

bool CCopySessions::RemoveKey(const QString& id) const
{
    HKEY key = nullptr;
    const QString path = m_profile.GetAppKeyPath() + QLatin1Char('\\') + CopiesSection(m_section);
    if (m_profile.GetAppKeyPath().isEmpty() || RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return true; // nothing there
    const LONG result = RegDeleteTree(key, id);
    RegCloseKey(key);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

int CCopySessions::Number() const
{
    return int(m_profile.GetProfileInt(m_section, kNumber, 0));
}

bool CCopySessions::WriteSession(const SessionValues& values) const
{
    return Write(m_section, values) && m_profile.WriteProfileInt(m_section, kNumber, Number() + 1);
}

bool CCopySessions::Replaces(const QString& id, int number) const
{
    return int(m_profile.GetProfileInt(KeySection(id), kReplaces, -1)) == number;
}

void CCopySessions::ReleaseLock()
{
    // Its key is gone first: nobody looks for this file any more.
    if (m_lock.isOpen())
        QFile::remove(m_lock.path());
    m_lock.close();
}

bool CCopySessions::ClaimUntaken() const
{
    if (!m_bUntaken)
        return true;
    // What changed since is not what this copy opened.
    if (Number() == m_untakenNumber && Read(m_section, QString(), QString()) == m_untaken) {
        if (!WriteSession(SessionValues()))
            return false;
        // A restart that did not happen finds here that this copy took what it handed over.
        if (m_bUntakenSession && !m_profile.WriteProfileInt(KeySection(m_id), kTook, m_untakenNumber))
            return false;
    }
    for (auto copy = m_untakenCopies.cbegin(); copy != m_untakenCopies.cend(); ++copy) {
        if (Read(KeySection(copy.key()), QString(), QString()) == copy.value() && !RemoveKey(copy.key()))
            return false;
    }
    return true;
}

void CCopySessions::ClaimedUntaken()
{
    if (!m_bUntaken)
        return;
    m_bUntaken = false;
    RemoveLockFiles(m_untakenCopies.keys());
    SweepLockFiles();
}

bool CCopySessions::Keep(const SessionValues& open)
{
    if (m_left || m_bHandedOver)
        return true;
    if (m_bUntaken) {
        // Tried at each keeping without waiting: the window's thread does not wait for the store.
        if (!together([&] { return ClaimUntaken() && Write(KeySection(m_id), open) && WriteOrder(); },
                      orv::registry::store::Wait::Briefly))
            return false;
        ClaimedUntaken();
        return true;
    }
    if (m_begun) {
        Write(KeySection(m_id), open);
        return true;
    }
    m_begun = true;
    QStringList letGo;
    const bool kept = together([&] {
        // A start that does not resume: what copies left without closing was for a resume, and
        // goes as the one session went when each run wrote it.
        letGo = LeftIds();
        const int number = Number();
        const bool replaced =
            std::any_of(letGo.cbegin(), letGo.cend(), [&](const QString& id) { return Replaces(id, number); });
        if (!std::all_of(letGo.cbegin(), letGo.cend(), [this](const QString& id) { return RemoveKey(id); }))
            return false;
        if (replaced && !WriteSession(SessionValues()))
            return false;
        if (!Write(KeySection(m_id), open) || !WriteOrder())
            return false;
        return AnotherRuns() || m_profile.WriteProfileInt(KeySection(m_id), kReplaces, Number());
    });
    if (!kept) {
        Write(KeySection(m_id), open);
        return true;
    }
    RemoveLockFiles(letGo);
    SweepLockFiles();
    return true;
}

SessionValues CCopySessions::TakeLeftTabs(const SessionValues& open)
{
    m_begun = true;
    SessionValues taken;
    QStringList takenIds;
    // The session, unless a copy that replaced it ended without closing, and the tabs of the
    // copies that ended without closing.
    int number = 0;
    bool sessionTaken = false;
    const auto readLeft = [&] {
        number = Number();
        QList<SessionValues> left;
        takenIds = LeftIds();
        const bool replaced =
            std::any_of(takenIds.cbegin(), takenIds.cend(), [&](const QString& id) { return Replaces(id, number); });
        for (const QString& id : std::as_const(takenIds))
            left << Read(KeySection(id), QString(), QString());
        if (!replaced)
            left.prepend(Read(m_section, QStringLiteral(";"), QStringLiteral("0;")));
        taken = SessionValues::Joined(left);
        sessionTaken = !replaced;
    };
    const bool done = together([&] {
        readLeft();
        if (!Write(KeySection(m_id), SessionValues::Joined({open, taken})) || !WriteOrder())
            return false;
        // A restart that did not happen finds here that this copy took what it handed over.
        if (sessionTaken && !m_profile.WriteProfileInt(KeySection(m_id), kTook, number))
            return false;
        if (!WriteSession(SessionValues()))
            return false;
        return std::all_of(takenIds.cbegin(), takenIds.cend(), [this](const QString& id) { return RemoveKey(id); });
    });
    if (!done) {
        // Opened as they read; taken where they are while they are still so.
        readLeft();
        m_bUntaken = true;
        m_bUntakenSession = sessionTaken;
        m_untaken = Read(m_section, QString(), QString());
        m_untakenNumber = number;
        m_untakenCopies.clear();
        for (const QString& id : std::as_const(takenIds))
            m_untakenCopies.insert(id, Read(KeySection(id), QString(), QString()));
        return taken;
    }
    RemoveLockFiles(takenIds);
    SweepLockFiles();
    return taken;
}

void CCopySessions::Leave(const SessionValues& open, bool keepForResume)
{
    if (m_left)
        return;
    m_left = true;
    bool keyKept = false;
    const bool done = together([&] {
        keyKept = false;
        if (!ClaimUntaken())
            return false;
        if (m_bHandedOver)
            return RemoveKey(m_id);
        if (!AnotherRuns())
            return WriteSession(open) && RemoveKey(m_id);
        if (keepForResume) {
            keyKept = true;
            return Write(KeySection(m_id), open);
        }
        // The session this run replaced goes with it; the running copies keep theirs.
        if (Replaces(m_id, Number()) && !WriteSession(SessionValues()))
            return false;
        return RemoveKey(m_id);
    });
    if (!done) {
        // Not changed as one: the tabs stay in the key, where a resume finds them (but those of
        // a session not taken, which stays where it is).
        if (!m_bHandedOver && !m_bUntaken)
            Write(KeySection(m_id), open);
        return;
    }
    ClaimedUntaken();
    if (!keyKept)
        ReleaseLock();
}

void CCopySessions::HandOver(const SessionValues& open)
{
    if (m_left || m_bHandedOver)
        return;
    SessionValues before;
    int number = 0;
    SessionValues handed;
    const bool done = together([&] {
        if (!ClaimUntaken())
            return false;
        before = Read(m_section, QString(), QString());
        number = Number();
        QStringList ids = OtherIds();
        ids << m_id;
        const bool replaced = std::any_of(ids.cbegin(), ids.cend(), [&](const QString& id) { return Replaces(id, number); });
        handed = replaced ? SessionValues::Joined({open}) : SessionValues::Joined({open, before});
        return WriteSession(handed) && Write(KeySection(m_id), SessionValues());
    });
    if (!done)
        return; // the copy keeps its tabs; the new copy resumes the session as it is
    ClaimedUntaken();
    m_bHandedOver = true;
    m_beforeHandOver = before;
    m_numberBeforeHandOver = number;
    m_handed = handed;
    m_handedOpen = SessionValues::Joined({open});
}

QString CCopySessions::TakerOf(int number) const
{
    const QStringList ids = OtherIds();
    const auto taker = std::find_if(ids.cbegin(), ids.cend(), [&](const QString& id) {
        return int(m_profile.GetProfileInt(KeySection(id), kTook, -1)) == number;
    });
    return taker == ids.cend() ? QString() : *taker;
}

bool CCopySessions::TakeBack(const SessionValues& open, bool newCopyEnded)
{
    if (!m_bHandedOver)
        return true;
    const int handedNumber = m_numberBeforeHandOver + 1;
    if (newCopyEnded) {
        // The system lets go of an ended copy's files a moment after it stops running; until
        // then its lock still reads as held.
        const QString taker = TakerOf(handedNumber);
        const QDeadlineTimer deadline(kEndingCopyMs);
        while (!taker.isEmpty() && StateOf(taker) == orv::os::FileLock::State::Held && !deadline.hasExpired())
            QThread::msleep(kEndingCopyPollMs);
    }
    QStringList gone;
    bool takerRuns = false;
    together([&] {
        gone.clear();
        takerRuns = false;
        const auto restoreSession = [&] {
            return Write(m_section, m_beforeHandOver)
                && m_profile.WriteProfileInt(m_section, kNumber, m_numberBeforeHandOver);
        };
        if (Read(m_section, QString(), QString()) == m_handed && Number() == handedNumber)
            return restoreSession() && Write(KeySection(m_id), open); // not taken
        // The copy that took the session: while it runs, the tabs are its own, whenever its
        // start goes on; this copy keeps none. When nobody can tell, this copy keeps them as well
        // rather than lose them to a copy that may be gone (no resume takes that copy's key).
        const QString taker = TakerOf(handedNumber);
        if (taker.isEmpty())
            return true;
        const orv::os::FileLock::State takerState = StateOf(taker);
        if (takerState == orv::os::FileLock::State::Held) {
            takerRuns = true;
            return true;
        }
        if (takerState == orv::os::FileLock::State::Unknown)
            return true;
        // It ended: this copy has its tabs open again; what else it took (the session before
        // the hand-over, the tabs of copies that had crashed) goes back where it was.
        const QString section = KeySection(taker);
        Tabs rest(Read(section, QString(), QString()));
        rest.Remove(m_handedOpen);
        // Nothing changed the session since the new copy took it: it is as before the hand-over.
        if (Number() == handedNumber + 1 && Read(m_section, QString(), QString()).addresses.isEmpty()) {
            if (!restoreSession())
                return false;
            rest.Remove(m_beforeHandOver);
        }
        if (!Write(KeySection(m_id), open))
            return false;
        if (rest.addresses.isEmpty()) {
            gone << taker;
            return RemoveKey(taker);
        }
        // Left for the next resume, as by a crash.
        HKEY key = m_profile.GetSectionKey(section);
        const LONG removed = key ? RegDeleteValue(key, kTook) : ERROR_INVALID_HANDLE;
        if (key)
            RegCloseKey(key);
        return (removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND) && Write(section, rest.Values());
    });
    RemoveLockFiles(gone);
    if (takerRuns)
        return false;
    m_bHandedOver = false;
    return true;
}
