#include "CopySessions.h"

#include "SessionTokens.h"

#include "platform/os/PrivateFiles.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>

namespace {

const QString kAddresses = QStringLiteral("LastVisited");
const QString kMarks = QStringLiteral("LastVisitedState");
const QString kActive = QStringLiteral("LastVisitedActive");
const QString kCopies = QStringLiteral("Copies");
const QString kNumber = QStringLiteral("SessionNumber");
const QString kReplaces = QStringLiteral("ReplacesSession");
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
    , m_lock(m_lockFolder + QLatin1Char('/') + m_id + QStringLiteral(".lock"))
{
    // Held before this copy's key is first written, until after it goes. Without it the copy
    // still keeps its tabs, and a resume elsewhere may take them as left.
    if (!orv::os::ensurePrivateFolder(m_lockFolder) || !m_lock.open() || !m_lock.tryLock(orv::os::FileLock::Mode::Exclusive))
        qWarning("Orvella: the mark of the running copy cannot be kept in %s", qPrintable(m_lockFolder));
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
    return ids;
}

bool CCopySessions::IsRunning(const QString& id) const
{
    return orv::os::FileLock::isHeld(LockPath(id));
}

bool CCopySessions::AnotherRuns() const
{
    const QStringList ids = OtherIds();
    return std::any_of(ids.cbegin(), ids.cend(), [this](const QString& id) { return IsRunning(id); });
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
    if (Number() == m_untakenNumber && Read(m_section, QString(), QString()) == m_untaken
        && !WriteSession(SessionValues()))
        return false;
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
    for (auto copy = m_untakenCopies.cbegin(); copy != m_untakenCopies.cend(); ++copy)
        QFile::remove(LockPath(copy.key()));
}

bool CCopySessions::Keep(const SessionValues& open)
{
    if (m_left || m_bHandedOver)
        return true;
    if (m_bUntaken) {
        // Tried at each keeping without waiting: the window's thread does not wait for the store.
        if (!together([&] { return ClaimUntaken() && Write(KeySection(m_id), open); },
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
    const bool kept = together([&] {
        if (!Write(KeySection(m_id), open))
            return false;
        return AnotherRuns() || m_profile.WriteProfileInt(KeySection(m_id), kReplaces, Number());
    });
    if (!kept)
        Write(KeySection(m_id), open);
    return true;
}

SessionValues CCopySessions::TakeLeftTabs(const SessionValues& open)
{
    m_begun = true;
    SessionValues taken;
    QStringList takenIds;
    // The session, unless a copy that replaced it ended without closing, and the tabs of the
    // copies that ended without closing.
    const auto readLeft = [&] {
        const int number = Number();
        QList<SessionValues> left;
        bool replaced = false;
        takenIds.clear();
        for (const QString& id : OtherIds()) {
            if (IsRunning(id))
                continue;
            left << Read(KeySection(id), QString(), QString());
            replaced = replaced || Replaces(id, number);
            takenIds << id;
        }
        if (!replaced)
            left.prepend(Read(m_section, QStringLiteral(";"), QStringLiteral("0;")));
        taken = SessionValues::Joined(left);
    };
    const bool done = together([&] {
        readLeft();
        if (!Write(KeySection(m_id), SessionValues::Joined({open, taken})) || !WriteSession(SessionValues()))
            return false;
        return std::all_of(takenIds.cbegin(), takenIds.cend(), [this](const QString& id) { return RemoveKey(id); });
    });
    if (!done) {
        // Opened as they read; taken where they are while they are still so.
        readLeft();
        m_bUntaken = true;
        m_untaken = Read(m_section, QString(), QString());
        m_untakenNumber = Number();
        m_untakenCopies.clear();
        for (const QString& id : std::as_const(takenIds))
            m_untakenCopies.insert(id, Read(KeySection(id), QString(), QString()));
        return taken;
    }
    for (const QString& id : std::as_const(takenIds))
        QFile::remove(LockPath(id));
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
}

void CCopySessions::TakeBack(const SessionValues& open)
{
    if (!m_bHandedOver)
        return;
    m_bHandedOver = false;
    together([&] {
        // Taken by a new copy after all: it has the tabs, this copy does not keep them twice.
        if (!(Read(m_section, QString(), QString()) == m_handed) || Number() != m_numberBeforeHandOver + 1)
            return true;
        return Write(m_section, m_beforeHandOver) && m_profile.WriteProfileInt(m_section, kNumber, m_numberBeforeHandOver)
            && Write(KeySection(m_id), open);
    });
}
