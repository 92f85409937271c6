#include "PrivateProfile.h"

#include <QLoggingCategory>
#include <QMutex>

#include "ProfileBuffer.h"
#include "ProfileCache.h"
#include "platform/os/PathNames.h"

using namespace orv::profile;

namespace {

Q_LOGGING_CATEGORY(lcPrivateProfile, "orvella.profile")

// The user-interface thread and the worker threads share the files and the cache: one read
// or read-modify-write at a time.
QMutex& profileMutex()
{
    static QMutex mutex;
    return mutex;
}

// Guarded by profileMutex().
ProfileCache& profileCache()
{
    static ProfileCache cache;
    return cache;
}

// Windows reads integers through a buffer of this many characters.
constexpr DWORD kIntegerBufferSize = 30;

// What a read answers before it meets the caller's buffer.
struct ProfileAnswer
{
    bool isList = false;
    QString value;
    QStringList items;
};

// "\" separates folders, and names match existing files and folders ignoring case. The caller
// holds profileMutex(); the reference holds until the next use of the cache.
const ProfileFile& currentProfile(const QString& fileName)
{
    return profileCache().current(orv::os::resolvePath(fileName));
}

QString withoutTrailingSpaces(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

bool quotedWhole(const QString& value)
{
    return value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
}

// One pair of matching quotes around the whole value goes.
QString withoutQuotes(const QString& value)
{
    return quotedWhole(value) ? value.mid(1, value.size() - 2) : value;
}

ProfileAnswer lookUp(const QString& section, const QString& key, const QString& defaultValue,
                     const QString& fileName)
{
    const QMutexLocker lock(&profileMutex());
    const ProfileDocument& document = currentProfile(fileName).document();
    if (section.isNull())
        return {true, {}, document.sectionNames()};
    if (key.isNull()) {
        const auto keys = document.keyNames(section);
        if (keys && !keys->isEmpty())
            return {true, {}, *keys};
    } else if (const auto value = document.value(section, key)) {
        return {false, withoutQuotes(*value), {}};
    }
    return {false, withoutTrailingSpaces(defaultValue), {}};
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Loads, edits and saves one file under the lock. A file that cannot be read is never
// replaced; a missing file is created only when the edit adds something. The edit works on a
// copy, so the cache holds the new text only once it is on disk.
template<typename Edit>
BOOL editProfile(const QString& fileName, bool addsText, Edit edit)
{
    const QMutexLocker lock(&profileMutex());
    ProfileFile file = currentProfile(fileName);
    if (file.state() == ProfileFile::State::Unreadable)
        return FALSE;
    if (file.state() == ProfileFile::State::Missing && !addsText)
        return TRUE;
    edit(file.document());
    if (!file.save())
        return FALSE;
    profileCache().keep(std::move(file));
    return TRUE;
}

} // namespace

DWORD GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                              QString* returned, DWORD size, const QString& fileName)
{
    const ProfileAnswer answer = lookUp(section, key, defaultValue, fileName);
    return answer.isList ? ProfileBuffer::copyList(answer.items, returned, size)
                         : ProfileBuffer::copyValue(answer.value, returned, size);
}

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                const QString& fileName)
{
    const ProfileAnswer answer = lookUp(section, key, defaultValue, fileName);
    return answer.isList ? ProfileBuffer::joinList(answer.items) : answer.value;
}

UINT GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue, const QString& fileName)
{
    QString text;
    if (GetPrivateProfileString(section, key, QString(), &text, kIntegerBufferSize, fileName) == 0)
        return UINT(defaultValue);
    return parseProfileInteger(text);
}

BOOL WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName)
{
    if (section.isNull())
        return key.isNull() && value.isNull() ? TRUE : FALSE; // all null only flushes on Windows
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value)) {
        qCWarning(lcPrivateProfile) << "refused a profile text holding a line break for" << fileName;
        return FALSE;
    }
    if (key.isNull())
        return editProfile(fileName, false, [&](ProfileDocument& document) { document.removeSection(section); });
    if (value.isNull())
        return editProfile(fileName, false, [&](ProfileDocument& document) { document.removeKey(section, key); });
    return editProfile(fileName, true, [&](ProfileDocument& document) { document.setValue(section, key, value); });
}

DWORD GetPrivateProfileSection(const QString& section, QString* returned, DWORD size, const QString& fileName)
{
    QStringList entries;
    {
        const QMutexLocker lock(&profileMutex());
        entries = currentProfile(fileName).document().entries(section).value_or(QStringList());
    }
    return ProfileBuffer::copyList(entries, returned, size);
}

BOOL WritePrivateProfileSection(const QString& section, const QString& entries, const QString& fileName)
{
    if (section.isNull() || holdsLineBreak(section))
        return FALSE;
    if (entries.isNull())
        return editProfile(fileName, false, [&](ProfileDocument& document) { document.removeSection(section); });

    // The list ends at its first empty string, as a double terminator ends it on Windows.
    QStringList lines = entries.split(QChar(0));
    const qsizetype end = lines.indexOf(QString());
    if (end >= 0)
        lines.resize(end);
    for (const QString& line : lines) {
        if (holdsLineBreak(line)) {
            qCWarning(lcPrivateProfile) << "refused a profile line holding a line break for" << fileName;
            return FALSE;
        }
    }
    return editProfile(fileName, true,
                       [&](ProfileDocument& document) { document.replaceSection(section, lines); });
}

DWORD GetPrivateProfileSectionNames(QString* returned, DWORD size, const QString& fileName)
{
    return GetPrivateProfileString(QString(), QString(), QString(), returned, size, fileName);
}

QString ProfileValueKeptWhole(const QString& value)
{
    if (quotedWhole(value) || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace())))
        return u'"' + value + u'"';
    return value;
}
