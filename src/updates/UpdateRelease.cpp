/*
 * Parses the XML-like release description, fills the process-wide UpdateRelease and a file list,
 * and reads the program version. It also checks release file names. Text decoding uses UTF-8, or
 * Latin-1 when UTF-8 is not valid. FindReleaseByDate and ParseReleaseFields write into
 * UpdateRelease as they go.
 */
#include "UpdateRelease.h"

#include "platform/os/KnownFolders.h"
#include "platform/os/PathNames.h"
#include "platform/os/ReadableFiles.h"

#include <QFile>

UPDATE_RELEASE UpdateRelease;

namespace {

// A longer file is cut at this size, which can end the text inside a release.
constexpr qint64 kMaxDescriptionBytes = 20000;

QString childValue(const QString& text, const QString& tag)
{
    int pos = 0;
    return ExtractXmlTag(text, tag, pos).trimmed();
}

// Bytes as text: UTF-8 when valid, else Windows-1252-like Latin-1 (the older files).
QString decodeText(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    return text;
}

} // namespace

bool ReadReleaseListFile(const QString& path, QString& text)
{
    text.clear();
    QFile file(orv::os::resolvePath(path));
    if (!orv::os::openForReading(file))
        return false;
    const QByteArray bytes = file.read(kMaxDescriptionBytes);
    // An empty read still returns true, with text empty.
    if (bytes.isEmpty())
        return true;
    QByteArray lines = bytes;
    lines.replace("\r\n", "\n");
    text = decodeText(lines);
    // False here means that text was read.
    return false;
}

void FindLatestRelease(QString& text, QString& latestDate, QString& lastVersion)
{
    int start = 0;
    // text itself is overwritten with the inner text.
    text = ExtractXmlTag(text, QStringLiteral("updates"), start);
    latestDate.clear();
    int pos = 0;
    for (;;) {
        const QString release = ExtractXmlTag(text, QStringLiteral("release"), pos);
        if (release.isEmpty())
            break;
        const QString date = childValue(release, QStringLiteral("date"));
        // Overwritten on each release, so it ends as the last one's version; it stays untouched
        // when there is no release.
        lastVersion = childValue(release, QStringLiteral("version"));
        // latestDate starts empty, so the first non-empty date is taken; "a" and "A" compare
        // equal.
        if (latestDate.compare(date, Qt::CaseInsensitive) < 0)
            latestDate = date;
    }
}

QString FindReleaseByDate(const QString& text, const QString& date)
{
    int pos = 0;
    for (;;) {
        // pos advances past each match, so every pass finds the next release.
        const QString release = ExtractXmlTag(text, QStringLiteral("release"), pos).trimmed();
        if (release.isEmpty())
            return release;
        // Each release examined overwrites UpdateRelease.date, matching or not.
        UpdateRelease.date = childValue(release, QStringLiteral("date"));
        if (UpdateRelease.date == date)
            return release;
    }
}

void ParseReleaseFields(const QString& release, UpdateFileList& files)
{
    files.m_strReleaseName = childValue(release, QStringLiteral("name"));
    UpdateRelease.status.clear();
    UpdateRelease.desc = childValue(release, QStringLiteral("desc"));
    UpdateRelease.name = childValue(release, QStringLiteral("name"));
    UpdateRelease.extradesc = childValue(release, QStringLiteral("extradesc"));
    UpdateRelease.version = childValue(release, QStringLiteral("version"));
    UpdateRelease.critical = childValue(release, QStringLiteral("critical"));
}

void ParseReleaseFiles(UpdateFileList& files, const QString& release)
{
    // Files stop at the first missing urlN: url0, url1 and url3 give two files. The size and hash
    // arrays are indexed by i while the URL list is appended to, so they line up only when the
    // list starts empty.
    for (int i = 0; i < kMaxUpdateFiles; ++i) {
        const QString address = childValue(release, QStringLiteral("url%1").arg(i));
        if (address.isEmpty())
            break;
        files.m_arrUpdateUrls.append(address);
        // Unsigned 64-bit: a size never wraps or turns negative.
        bool ok = false;
        // A size such as "12x" fails to parse and is stored as 0.
        const quint64 size = childValue(release, QStringLiteral("size%1").arg(i)).toULongLong(&ok, 10);
        files.m_dwUpdateSizes[std::size_t(i)] = ok ? size : 0;
        const QString hash = childValue(release, QStringLiteral("sha256_%1").arg(i)).toLower();
        // Only exactly 64 hex digits after lower-casing are kept; anything else is stored as
        // empty.
        bool hex = hash.size() == 64;
        for (QChar c : hash)
            hex = hex && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
        files.m_strUpdateHashes[std::size_t(i)] = hex ? hash : QString();
    }
}

bool IsNewerVersion(const QString& programVersion, const QString& releaseVersion)
{
    // With the fallback version "0000.00.00", any release version starting with a digit above 0
    // compares as newer.
    return QString::compare(programVersion, releaseVersion, Qt::CaseSensitive) < 0;
}

QString ReadProgramVersionFile(const QString& path)
{
    QFile file(path);
    if (!orv::os::openForReading(file))
        return QStringLiteral("0000.00.00");
    // readLine(255) returns at most 254 bytes.
    QByteArray line = file.readLine(255);
    line.replace("\r\n", "\n");
    return decodeText(line).left(10);
}

QString GetProgramVersion()
{
    // The file is read on the first call only; later changes to it are not seen.
    static const QString version = ReadProgramVersionFile(orv::os::programFolder() + QStringLiteral("version.info"));
    return version;
}

QString ReleaseFileName(const QString& url)
{
    // With no "/", lastIndexOf gives -1, so the whole string is kept; "a/b/file.bin__" gives
    // "file.bin".
    QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    while (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    // The limit counts UTF-8 bytes, not characters.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.toUtf8().size() > 255)
        return {};
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == u'\\' || c == u'/' || c == u':' || c.unicode() == 0x7f)
            return {};
    }
    return name;
}
