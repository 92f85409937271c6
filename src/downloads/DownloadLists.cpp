/*
 * Keeps the list of downloads written into each download folder, along with the address helpers
 * the queue uses for it. The list is one profile section in which entry 3 lives under U3, N3, F3
 * and S3, plus the keys of its written mark. ReadDownloadList reads indices from 0 until a URL is
 * missing, and WriteDownloadList rewrites the whole section through a temporary file.
 * AppendToFolderList and CleanUpFolder build on these to add to a folder's list or delete the
 * files it names. The remaining functions find the desktop folder, let the folder chooser be
 * replaced, take names, hosts, paths, logins and ports out of addresses, and format sizes.
 */
#include "DownloadLists.h"

#include "TransferText.h"
#include "platform/os/PathNames.h"
#include "platform/os/ReadableFiles.h"
#include "platform/os/SharedList.h"
#include "platform/os/SuggestedFileName.h"
#include "platform/profile/PrivateProfile.h"
#include "settings/FrameSettings.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileDialog>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

const QString kSection = QStringLiteral("Downloads");

// Key('U', 3) gives "U3": a field letter followed by the entry's index.
QString Key(char letter, int index)
{
    return QString(QLatin1Char(letter)) + QString::number(index);
}

// A value must stay on its line of the file, and come back whole (a folder may end in a blank).
QString OneLine(const QString& text)
{
    QString line = text;
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    // NUL separates the lines WriteDownloadList hands to the profile writer, so a value must not
    // contain one.
    line.remove(QChar(0));
    return ProfileValueKeptWhole(line);
}

// The lock guards the chooser that SetDownloadFolderChooser replaces and BrowseForDownloadFolder
// copies.
QMutex& ChooserLock()
{
    static QMutex lock;
    return lock;
}

DownloadFolderChooser& Chooser()
{
    static DownloadFolderChooser chooser;
    return chooser;
}

} // namespace

QString StripTrailingSeparators(QString folder)
{
    // At least one character is kept, so "/" stays "/" while "/home/a/dl//" becomes "/home/a/dl".
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

QString DownloadListPath(const QString& folder)
{
    return StripTrailingSeparators(folder) + u'/' + QLatin1String(kDownloadListName);
}

QString DownloadListKey(const DownloadListEntry& entry)
{
    // As the queue makes its record of an entry: no password, a safe name, the default folder
    // for none, no separator at its end.
    QString url = entry.url;
    QString user;
    QString password;
    if (FtpLoginFromUrl(url, user, password))
        url = FtpAddressWithoutPassword(url);
    const QString name = SafeDownloadName(entry.name.isEmpty() ? NameFromUrl(url) : entry.name);
    const QString folder = StripTrailingSeparators(entry.folder.isEmpty() ? g_Settings.DownloadsFolder : entry.folder);
    // NUL joins the fields so one field cannot run into the next; addresses that differ only by an
    // FTP password or a trailing separator give the same key.
    return url + QChar(0) + name + QChar(0) + folder;
}

bool IsDownloadListReadable(const QString& path)
{
    // A folder without a list counts as readable: it has an empty list.
    if (!QFileInfo::exists(path))
        return true;
    QFile file(path);
    return orv::os::openForReading(file);
}

QList<DownloadListEntry> ReadDownloadList(const QString& path)
{
    QList<DownloadListEntry> entries;
    for (int i = 0;; ++i) {
        const QString url = GetPrivateProfileString(kSection, Key('U', i), QString(), path);
        // The first index without a URL ends the list, so entries must be numbered 0, 1, 2 and so
        // on without gaps.
        if (url.isEmpty())
            break;
        DownloadListEntry entry;
        entry.url = url;
        entry.name = GetPrivateProfileString(kSection, Key('N', i), QString(), path);
        entry.folder = GetPrivateProfileString(kSection, Key('F', i), QString(), path);
        const int state = int(GetPrivateProfileInt(kSection, Key('S', i), 0, path));
        // A state no run can produce is read as a new download.
        entry.state = (state >= 0 && state < kDownloadStateCount) ? state : DOWNLOAD_READY;
        // A stored W of -1 gives known true with no size read, as WriteDownloadList writes a mark
        // that is known but not written; a missing W gives known false.
        bool sizeRead = false;
        const qint64 written = GetPrivateProfileString(kSection, Key('W', i), QString(), path).toLongLong(&sizeRead);
        entry.mark.known = sizeRead;
        if (sizeRead && written >= 0) {
            bool timeRead = false;
            entry.mark.size = written;
            entry.mark.modified = GetPrivateProfileString(kSection, Key('T', i), QString(), path).toLongLong(&timeRead);
            entry.mark.writing = GetPrivateProfileInt(kSection, Key('P', i), 0, path) == 1;
            entry.mark.validator = QString::fromLatin1(QByteArray::fromPercentEncoding(
                GetPrivateProfileString(kSection, Key('V', i), QString(), path).toLatin1()));
            // An unreadable T leaves written false, even though W held a size.
            entry.mark.written = timeRead;
            entry.mark.digest = GetPrivateProfileString(kSection, Key('D', i), QString(), path).toLatin1();
            bool totalRead = false;
            const qint64 total = GetPrivateProfileString(kSection, Key('L', i), QString(), path).toLongLong(&totalRead);
            entry.mark.total = totalRead && total >= 0 ? total : -1;
        }
        entries.append(entry);
    }
    return entries;
}

bool WriteDownloadList(const QString& path, const QList<DownloadListEntry>& entries)
{
    // An empty list is stored as no file; this reports success even if the removal fails.
    if (entries.isEmpty()) {
        QFile::remove(path);
        return true;
    }
    QString lines;
    for (int i = 0; i < entries.size(); ++i) {
        const DownloadListEntry& entry = entries.at(i);
        lines += Key('U', i) + u'=' + OneLine(entry.url) + QChar(0);
        lines += Key('N', i) + u'=' + OneLine(entry.name) + QChar(0);
        lines += Key('F', i) + u'=' + OneLine(entry.folder) + QChar(0);
        lines += Key('S', i) + u'=' + QString::number(entry.state) + QChar(0);
        const WrittenMark& mark = entry.mark;
        if (mark.known)
            lines += Key('W', i) + u'=' + QString::number(mark.written ? mark.size : -1) + QChar(0);
        if (mark.known && mark.written) {
            lines += Key('T', i) + u'=' + QString::number(mark.modified) + QChar(0);
            lines += Key('P', i) + u'=' + QString::number(mark.writing ? 1 : 0) + QChar(0);
            // Encoded: the profile functions drop the quotes an ETag has.
            if (!mark.validator.isEmpty())
                lines += Key('V', i) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(mark.validator)) + QChar(0);
            if (!mark.digest.isEmpty())
                lines += Key('D', i) + u'=' + OneLine(QString::fromLatin1(mark.digest)) + QChar(0);
            if (mark.total >= 0)
                lines += Key('L', i) + u'=' + QString::number(mark.total) + QChar(0);
        }
    }
    // A second NUL after the last line ends the section block.
    lines += QChar(0);

    // Written beside the old list and renamed over it, so a failure leaves the old list.
    QString temporaryPath;
    {
        // Created in the list's own folder so the rename stays on one file system.
        QTemporaryFile temporary(QFileInfo(path).absolutePath() + QStringLiteral("/.orv-list-XXXXXX"));
        // The path must outlive this scope; the file is closed here and written again by path
        // below.
        temporary.setAutoRemove(false);
        if (!temporary.open())
            return false;
        temporaryPath = temporary.fileName();
    }
    if (!WritePrivateProfileSection(kSection, lines, temporaryPath)
        || std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporaryPath);
        return false;
    }
    return true;
}

bool AppendToFolderList(const CUrl& record)
{
    if (record.m_strUrl.isEmpty())
        return false;
    const QString path = DownloadListPath(record.m_strFolder);
    // The shared lock is held through the read and the write, so another writer under the same
    // lock cannot slip an entry in between.
    const orv::os::SharedListLock lock(path);
    // An existing list that cannot be read is left alone rather than replaced by a list holding
    // only this entry.
    if (!IsDownloadListReadable(path))
        return false;
    QList<DownloadListEntry> entries = ReadDownloadList(path);
    // Nothing is known yet of the file it will write; a folder's list is not kept up with it.
    entries.append({record.m_strUrl, record.m_strName, record.m_strFolder, record.m_nState.load()});
    return WriteDownloadList(path, entries);
}

bool CleanUpFolder(const QString& folderText, QStringList* notDeleted)
{
    // The literal "Desktop" stands for the desktop folder; an empty folder deletes nothing and
    // reports false.
    const QString folder = folderText == QLatin1String("Desktop") ? GetDesktopFolder() : folderText;
    if (folder.isEmpty())
        return false;
    const QString listPath = DownloadListPath(folder);
    const QDir dir(folder);
    bool all = true;
    auto remove = [&](const QString& path, const QString& name) {
        if (QFile::remove(path))
            return;
        all = false;
        if (notDeleted)
            notDeleted->append(name);
    };
    for (const DownloadListEntry& entry : ReadDownloadList(listPath)) {
        // Only a name that is already a safe single file name is used, so a path in the list
        // cannot reach outside the folder.
        if (entry.name.isEmpty() || SafeDownloadName(entry.name) != entry.name)
            continue;
        const QString path = dir.filePath(entry.name);
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile())
            continue;
        // With a mark, the file must still match it, and an entry's own folder must be this one;
        // entries without a mark are deleted by name alone.
        if (entry.mark.known
            && (!entry.mark.MatchesFile(path)
                || (!entry.folder.isEmpty() && QDir::cleanPath(entry.folder) != QDir::cleanPath(folder))))
            continue;
        remove(path, entry.name);
    }
    const QFileInfo list(listPath);
    // The list goes last, once every file it names has been tried; false means at least one
    // removal failed.
    if (!list.isSymLink() && list.exists())
        remove(listPath, list.fileName());
    return all;
}

namespace {
// A folder a download may go to by default: absolute, and not the file system's root.
bool IsUsableDefaultFolder(const QString& folder)
{
    // A cleaned path that climbs above the root names the root.
    return QDir::isAbsolutePath(folder) && !QDir(folder).isRoot() && !folder.startsWith(QLatin1String("/.."));
}
} // namespace

QString GetDesktopFolder()
{
    // The desktop's own setting may be relative, the root or unreadable; a home of its own
    // comes next; without one the folder is unknown and the caller asks.
    QString folder = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (!IsUsableDefaultFolder(folder)) {
        const QString home = QDir::cleanPath(QDir::homePath());
        folder = IsUsableDefaultFolder(home) ? home + QStringLiteral("/Desktop") : QString();
    }
    // Downloads and their list go there by default; a home without one would lose them.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

bool IsDesktopFolder(const QString& path)
{
    const QString desktop = GetDesktopFolder();
    // The path must equal the cleaned desktop path exactly; a trailing separator or an uncleaned
    // path does not match.
    return !desktop.isEmpty() && path == desktop;
}

void SetDownloadFolderChooser(DownloadFolderChooser chooser)
{
    QMutexLocker locker(&ChooserLock());
    Chooser() = std::move(chooser);
}

QString BrowseForDownloadFolder(QWidget* owner)
{
    const QString start = g_Settings.DownloadsFolder;
    DownloadFolderChooser chooser;
    {
        // The chooser is copied under the lock and called outside it, so a chooser that replaces
        // itself or waits on the user holds no lock.
        QMutexLocker locker(&ChooserLock());
        chooser = Chooser();
    }
    if (chooser)
        return chooser(owner, start);
    return QFileDialog::getExistingDirectory(owner, QStringLiteral("Choose Download Folder"), start,
                                             QFileDialog::ShowDirsOnly);
}

QString DecodedAddressPart(const QString& text)
{
    if (!text.contains(u'%'))
        return text;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(QByteArray::fromPercentEncoding(text.toUtf8()));
    // "a%20b" gives "a b"; bytes that are not valid UTF-8 return the text undecoded.
    return utf8.hasError() ? text : decoded;
}

QString NameFromUrl(const QString& address)
{
    // Text of one character or less has no separator to cut at.
    if (address.size() <= 1)
        return DecodedAddressPart(address);
    QString path = address;
    // The name is the path's: a query or a fragment names no file ("get.php?id=7" is get.php).
    if (path.contains(QLatin1String("://"))) {
        const qsizetype end = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        if (end >= 0)
            path.truncate(end);
    }
    qsizetype cut = path.lastIndexOf(u'/');
    // A backslash is looked for only when the text has no "/".
    if (cut < 0)
        cut = path.lastIndexOf(u'\\');
    const QString segment = cut < 0 ? path : path.mid(cut + 1);
    // An encoded "/" belongs to the segment: it becomes part of the name, not a folder.
    QString name = DecodedAddressPart(segment);
    // An encoded separator ("a%2Fb") becomes "a_b".
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    return name;
}

namespace {
// "ftp://authority/path": the authority holds the login, the host and the port.
void SplitFtpAddress(const QString& address, QString& authority, QString& path)
{
    const QString rest = address.mid(6);
    qsizetype cut = rest.indexOf(u'\\');
    if (cut < 0)
        cut = rest.indexOf(u'/');
    // With no separator, the whole rest is both authority and path.
    if (cut < 0 || rest.size() <= 1) {
        authority = rest;
        path = rest;
        path.replace(u'\\', u'/');
        return;
    }
    authority = rest.left(cut);
    path = rest.mid(cut + 1);
    path.replace(u'\\', u'/');
}

// Where the login ends in an authority ("ann:pw@host:2121"): its last "@", -1 without one.
qsizetype LoginEnd(const QString& authority)
{
    // The last "@" is used, so an "@" inside the login stays part of it.
    return authority.lastIndexOf(u'@');
}
} // namespace

QString FtpHostFromUrl(const QString& address)
{
    QString authority, path;
    SplitFtpAddress(address, authority, path);
    // Without a login, LoginEnd is -1 and the whole authority is the host; any ":port" is kept for
    // TakeFtpPort.
    return authority.mid(LoginEnd(authority) + 1);
}

QString FtpPathFromUrl(const QString& address)
{
    QString authority, path;
    SplitFtpAddress(address, authority, path);
    return DecodedAddressPart(path);
}

bool FtpLoginFromUrl(const QString& address, QString& user, QString& password)
{
    user.clear();
    password.clear();
    if (!address.startsWith(QLatin1String("ftp:")))
        return false;
    QString authority, path;
    SplitFtpAddress(address, authority, path);
    const qsizetype end = LoginEnd(authority);
    // True means a login is present, even if its user is empty; without a colon the password is
    // empty.
    if (end < 0)
        return false;
    const QString login = authority.left(end);
    const qsizetype colon = login.indexOf(u':');
    user = DecodedAddressPart(colon < 0 ? login : login.left(colon));
    password = colon < 0 ? QString() : DecodedAddressPart(login.mid(colon + 1));
    return true;
}

QString FtpAddressWithoutPassword(const QString& address)
{
    if (!address.startsWith(QLatin1String("ftp:")))
        return address;
    QString authority, path;
    SplitFtpAddress(address, authority, path);
    const qsizetype end = LoginEnd(authority);
    const qsizetype colon = end < 0 ? -1 : authority.left(end).indexOf(u':');
    if (colon < 0)
        return address;
    // The authority starts right after "ftp://".
    return address.left(6 + colon) + address.mid(6 + end);
}

WORD TakeFtpPort(QString& host)
{
    constexpr WORD kFtpPort = 21;
    const qsizetype colon = host.lastIndexOf(u':');
    // Port 21 is returned and the host left unchanged when there is no colon past the first
    // character, the host still holds a login, or it has more than one colon, as in "::1".
    if (colon <= 0 || host.contains(u'@') || host.left(colon).contains(u':'))
        return kFtpPort;
    const QString digits = host.mid(colon + 1);
    const bool number = digits.size() <= 5
        && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // "host:" has no digits, so it gives 21 and the colon is still cut off; "host:99999" exceeds
    // 0xffff, so it gives 21 and keeps the host whole.
    const uint port = digits.isEmpty() ? kFtpPort : digits.toUInt();
    if (!number || port == 0 || port > 0xffff)
        return kFtpPort;
    host.truncate(colon);
    return WORD(port);
}

QString SafeDownloadName(const QString& name)
{
    const QString safe = orv::os::safeSuggestedFileName(name);
    // A download named like the list file, in any case, would replace the list, so that name
    // yields none.
    if (safe.compare(QLatin1String(kDownloadListName), Qt::CaseInsensitive) == 0)
        return QString();
    return safe;
}

QString FormatSize(ULONGLONG bytes)
{
    // 1023 is shown in bytes and 1536 as 1.5 KB; 1048575 still falls in KB and shows as 1024.0.
    if (bytes < 1024)
        return FormatStringId(IDS_SIZE_BYTES, QString::number(bytes));
    if (bytes < 1048576)
        return FormatStringId(IDS_SIZE_KB, QString::number(double(bytes) / 1024.0, 'f', 1));
    return FormatStringId(IDS_SIZE_MB, QString::number(double(bytes) / 1048576.0, 'f', 2));
}
