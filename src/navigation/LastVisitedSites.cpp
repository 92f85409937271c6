/*
 * Keeps the address history as a list of shared site records, read from and written to a small XML
 * file that lies beside the site icons. Load reads the file whole, parses it with ExtractXmlTag
 * and loads each icon. It then adds the system browser's typed addresses; a file it cannot parse
 * is set aside and replaced. AddOrUpdate, Append, SetIcon and Remove look sites up by their
 * address with credentials stripped. Save and Keep reach writeList, which merges this copy's
 * changes since m_stored into the file as it is now and writes the result atomically, so running
 * copies share one history.
 */
#include "LastVisitedSites.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/DamagedFiles.h"
#include "platform/os/PathNames.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/ReadableFiles.h"
#include "platform/os/SharedList.h"
#include "platform/os/TextFiles.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/webcontrol/UrlHistory.h"
#include "system/PreferencesPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>

#include <utility>

namespace {

// String-table ids of the question that OfferToDeleteSystemHistory asks and of its caption.
constexpr UINT IDS_HISTORY_DELETED = 57126;
constexpr UINT IDS_HISTORY_DELETED_CAPTION = 57127;
// How many typed-address values, url1 to url20, OfferToDeleteSystemHistory blanks; it stops
// earlier at the first write that fails.
constexpr int kBlankedTypedUrls = 20;

// Escapes only &, < and >, since formatRows puts every value into element text and never into an
// attribute; "a<b&c" becomes "a&lt;b&amp;c".
QString escapeXmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

// One pass, so "&amp;lt;" reads back as "&lt;". Anything else stays as it stands.
QString unescapeXmlText(const QString& text)
{
    static const struct
    {
        const char* entity;
        char character;
    } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    // Without any '&' there can be no entity, so the text comes back as it is.
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool replaced = false;
        if (text[i] == QLatin1Char('&')) {
            for (const auto& entry : entities) {
                const QLatin1String entity(entry.entity);
                if (QStringView(text).mid(i).startsWith(entity)) {
                    out += QLatin1Char(entry.character);
                    // Jumps to the entity's last character, and the loop's ++i then passes it:
                    // "&lt;" has 4 characters, so i moves 3 here and 1 more in the loop.
                    i += entity.size() - 1;
                    replaced = true;
                    break;
                }
            }
        }
        // An '&' that begins none of the five entities is kept as a literal character.
        if (!replaced)
            out += text[i];
    }
    return out;
}

// Gives a null icon for an empty or refused name or an unreadable image; otherwise the image
// scaled to 16 by 16 pixels, aspect ratio ignored.
QIcon loadSiteIcon(const QString& folder, const QString& iconFile)
{
    // A name from the file stays inside the icon folder.
    if (iconFile.isEmpty() || !orv::os::isSafePathComponent(iconFile))
        return {};
    const QImage image = orv::os::readImageFile(orv::os::resolvePath(folder + iconFile));
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

// The text "abc", followed by a character above U+00FF and then "d", gives "abc"; a text without
// such a character comes back whole.
QString CutAtWideCharacter(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() > 0xFF)
            return text.left(i);
    }
    return text;
}

// Reads url1, url2 and so on until a query fails. That covers a missing value and one that does
// not fit the buffer of two bytes per character; a key that cannot be opened gives an empty list.
QStringList ReadTypedUrls(int maxChars)
{
    QStringList urls;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, QString::fromLatin1(kTypedUrlsKey), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return urls;
    QByteArray buffer(maxChars * 2, '\0');
    for (int i = 1;; ++i) {
        // Reset on each pass: the query overwrites size with the length it read, and the next
        // value may be longer.
        DWORD size = DWORD(buffer.size());
        DWORD type = REG_NONE;
        const LONG result = RegQueryValueEx(key, QStringLiteral("url%1").arg(i), nullptr, &type,
                                            reinterpret_cast<BYTE*>(buffer.data()), &size);
        if (result != ERROR_SUCCESS)
            break;
        // Only the bytes the query reported are decoded, then cut at their first character above
        // U+00FF.
        urls.append(CutAtWideCharacter(orv::registry::text::decode(buffer.left(int(size)))));
    }
    RegCloseKey(key);
    return urls;
}

CLastVisitedSites::CLastVisitedSites()
    : m_filePath(DefaultFilePath())
{
}

CLastVisitedSites::CLastVisitedSites(const QString& filePath)
    : m_filePath(filePath)
{
}

QString CLastVisitedSites::DefaultFilePath()
{
    const QString config = GetUserConfigPath();
    // A config path "C:/cfg/user" gives "C:/cfg/user.xml"; an empty config path leaves the store
    // without a file, and Keep then writes nothing.
    return config.isEmpty() ? QString() : config + QStringLiteral(".xml");
}

QString CLastVisitedSites::IconFolder() const
{
    // "C:/cfg/user.xml" gives "C:/cfg/"; a path without '/' gives an empty folder, and
    // IconFileName then strips nothing.
    const qsizetype slash = m_filePath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : m_filePath.left(slash + 1);
}

QString CLastVisitedSites::IconFileName(const QString& iconFile) const
{
    const QString folder = IconFolder();
    QString name = iconFile;
    // A full path inside the icon folder is reduced to its bare name; any name isSafePathComponent
    // refuses becomes empty.
    if (!folder.isEmpty() && name.startsWith(folder))
        name.remove(0, folder.size());
    return orv::os::isSafePathComponent(name) ? name : QString();
}

namespace {

using SiteRow = CLastVisitedSites::FileSite;

// The merge in writeList matches sites between lists by address alone.
QString siteKey(const SiteRow& row)
{
    return row.url;
}

// Every field is escaped, so a title holding "</desc>" stays text and cannot close the element
// early.
QString formatRows(const QList<SiteRow>& rows)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<lastvisited>\n");
    for (const SiteRow& row : rows) {
        text += QStringLiteral("\t<site>\n\t\t<url>") + escapeXmlText(row.url) + QStringLiteral("</url>\n\t\t<desc>")
                + escapeXmlText(row.desc) + QStringLiteral("</desc>\n\t\t<icon>") + escapeXmlText(row.iconFile)
                + QStringLiteral("</icon>\n\t</site>\n");
    }
    text += QStringLiteral("</lastvisited>\n");
    return text;
}

// Titles are cut to kMaxTitleLength here, so m_stored and the rows read back from a written file
// hold the same cut titles.
QList<SiteRow> rowsOf(const std::list<VisitedSitePtr>& sites)
{
    QList<SiteRow> rows;
    for (const VisitedSitePtr& site : sites)
        rows.append({site->m_strUrl, site->m_strDesc.left(CLastVisitedSites::kMaxTitleLength), site->m_strIconFile});
    return rows;
}

} // namespace

QList<CLastVisitedSites::FileSite> CLastVisitedSites::ParseFileText(const QString& text, bool* damaged) const
{
    QList<FileSite> sites;
    int pos = 0;
    // pos stays 0 only when no lastvisited pair is found, because a found pair moves it past the
    // closing tag; that marks the text damaged.
    const QString body = ExtractXmlTag(text, QStringLiteral("lastvisited"), pos);
    *damaged = pos == 0;
    int sitePos = 0;
    for (;;) {
        // sitePos moves past each site, so the loop ends at the first site element that is missing
        // or has an empty body.
        const QString site = ExtractXmlTag(body, QStringLiteral("site"), sitePos);
        if (site.isEmpty())
            break;
        // p goes back to 0 before each field, so url, desc and icon are found in any order inside
        // a site; a missing field reads as empty.
        int p = 0;
        const QString url = unescapeXmlText(ExtractXmlTag(site, QStringLiteral("url"), p));
        p = 0;
        const QString desc = unescapeXmlText(ExtractXmlTag(site, QStringLiteral("desc"), p)).left(kMaxTitleLength);
        p = 0;
        // Older lists hold the icon's full path.
        const QString iconFile = IconFileName(unescapeXmlText(ExtractXmlTag(site, QStringLiteral("icon"), p)));
        sites.append({url, desc, iconFile});
    }
    return sites;
}

void CLastVisitedSites::clear()
{
    m_nCount = 0;
    m_sites.clear();
}

QString CLastVisitedSites::ExtractXmlTag(const QString& text, const QString& tag, int& pos)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype b = text.indexOf(open, pos);
    const qsizetype c = text.indexOf(close, pos);
    // Both searches start at pos, so a missing tag or a closing tag before the opening one (c < b)
    // gives an empty result with pos untouched.
    if (b < 0 || c < b)
        return {};
    // For text "<a>xy</a>", tag "a" and pos 0: b is 0, c is 5, start is 0 + 1 + 2 = 3, pos becomes
    // 5 + 1 + 3 = 9, and the result is "xy".
    const qsizetype start = b + tag.size() + 2;
    pos = int(c + tag.size() + 3);
    return c > start ? text.mid(start, c - start) : QString();
}

QString CLastVisitedSites::WithoutCredentials(const QString& url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return url;
    const qsizetype hostStart = scheme + 3;
    qsizetype hostEnd = hostStart;
    while (hostEnd < url.size() && url[hostEnd] != QLatin1Char('/') && url[hostEnd] != QLatin1Char('?')
           && url[hostEnd] != QLatin1Char('#') && url[hostEnd] != QLatin1Char('\\'))
        ++hostEnd;
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'), hostEnd - 1);
    // No '@' in the authority, only one before it, or none at all: the address is returned as it
    // is.
    if (at < hostStart)
        return url;
    return url.left(hostStart) + url.mid(at + 1);
}

void CLastVisitedSites::appendRecord(const QString& url, const QString& desc, const QIcon& icon,
                                     const QString& iconFile)
{
    auto site = std::make_shared<VISITED_SITE>();
    // appendRecord is the one place records are created, so every stored address lacks user name
    // and password.
    site->m_strUrl = WithoutCredentials(url);
    site->m_strDesc = desc;
    site->m_hIcon = icon;
    site->m_strIconFile = iconFile;
    m_sites.push_back(std::move(site));
    // m_nCount follows m_sites except after Save, which sets it to 0 while the sites stay listed.
    ++m_nCount;
}

void CLastVisitedSites::Load()
{
    clear();
    // Flags from an earlier load or Remove do not carry over into this one.
    m_bKeepFile = false;
    m_bEmptied = false;

    const QString path = m_filePath.isEmpty() ? QString() : orv::os::resolvePath(m_filePath);
    QFile file(path);
    QString damage;
    // A missing file or an empty path is no damage: the list starts empty and only typed addresses
    // are merged.
    if (!m_filePath.isEmpty() && file.exists()) {
        // When opening fails, any reason openForReading writes into damage sends the file aside
        // below.
        if (orv::os::openForReading(file, &damage)) {
            // Read whole: a cut read would miss the closing tag and lose every site.
            const QByteArray bytes = file.readAll();
            file.close();
            if (bytes.isEmpty())
                return;
            const QString text = orv::os::normalizeLineEnds(orv::os::decodeText(bytes));
            bool damaged = false;
            const QList<FileSite> sites = ParseFileText(text, &damaged);
            if (damaged)
                damage = QStringLiteral("it holds no site list");
            const QString folder = IconFolder();
            for (const FileSite& site : sites) {
                // kMaxLoadedSites is one below kMaxSites, so after a full load Append still
                // accepts one site.
                if (m_nCount >= kMaxLoadedSites)
                    break;
                appendRecord(site.url, site.desc, loadSiteIcon(folder, site.iconFile), site.iconFile);
            }
        }
    }
    // What the file held is this copy's image of it; the typed addresses taken in are changes.
    m_stored = rowsOf(m_sites);
    mergeTypedUrls();
    if (!damage.isEmpty())
        setFileAside(path, damage);
}

void CLastVisitedSites::setFileAside(const QString& path, const QString& why)
{
    qWarning("Last-visited sites: %s cannot be read (%s)", qPrintable(path), qPrintable(why));
    QString aside;
    QString error;
    if (!orv::os::setDamagedFileAside(path, &aside, &error)) {
        qWarning("Last-visited sites: %s cannot be set aside (%s); it is kept as it is", qPrintable(path),
                 qPrintable(error));
        // Keep and Save refuse every write while this is set; the next Load or DeleteStored clears
        // it.
        m_bKeepFile = true;
        m_notice = QStringLiteral("The address history %1 could not be read, and it could not be set aside (%2). "
                                  "It is left as it is, and the addresses visited now will not be kept in it.")
                       .arg(path, error);
        return;
    }
    qWarning("Last-visited sites: the damaged file is kept as %s", qPrintable(aside));
    m_notice = QStringLiteral("The address history %1 could not be read. It has been kept as %2, and a new "
                              "address history has been started.")
                   .arg(path, aside);
    // In its place at once: the other address box reads the new one, and every later write
    // has a file to replace. The new file starts with every site read.
    m_stored.clear();
    writeList();
}

QString CLastVisitedSites::TakeNotice()
{
    // Returns the notice and leaves it empty, so each message is handed out once.
    return std::exchange(m_notice, QString());
}

void CLastVisitedSites::mergeTypedUrls()
{
    // Each value may hold up to 4000 characters; a longer one ends the reading, as does the first
    // missing value.
    for (const QString& value : ReadTypedUrls(4000)) {
        // Blanked values, such as those OfferToDeleteSystemHistory writes, are skipped here
        // instead of ending the list.
        if (value.isEmpty())
            continue;
        const QString url = value.trimmed();
        // Addresses of four characters or fewer are dropped, as in Append; a typed address is its
        // own title.
        if (url.size() > 4 && m_nCount < kMaxLoadedSites && Find(url) == -1)
            appendRecord(url, url, QIcon(), QString());
    }
}

QString CLastVisitedSites::FormatFile(const std::list<VisitedSitePtr>& sites)
{
    return formatRows(rowsOf(sites));
}

bool CLastVisitedSites::Save()
{
    // A list the user emptied is written empty, or the next start would bring the sites back.
    if ((m_nCount == 0 && !m_bEmptied) || !Keep())
        return false;
    // The count goes to 0 while the sites stay listed, so GetAt returns null and a second Save
    // with no new site writes nothing.
    m_nCount = 0;
    return true;
}

bool CLastVisitedSites::Keep()
{
    // Nothing listed and nothing emptied by the user: there is nothing to lose, so this succeeds
    // without touching the file.
    if (m_sites.empty() && !m_bEmptied)
        return true;
    if (m_filePath.isEmpty())
        return false;
    if (m_bKeepFile) {
        qWarning("Last-visited sites: %s could not be read at start; it is not written over",
                 qPrintable(m_filePath));
        return false;
    }
    if (!writeList())
        return false;
    // Once the empty list is written, later empty lists write nothing again until Remove empties
    // the list anew.
    m_bEmptied = false;
    return true;
}

bool CLastVisitedSites::writeList()
{
    const QString path = orv::os::resolvePath(m_filePath);
    const QList<SiteRow> mine = rowsOf(m_sites);
    // Other copies keep the same history: the sites this copy added, changed or removed since it
    // last read or wrote the file are made in the file as it is now. A file that is gone holds
    // none (the user's Delete All in another copy); one that cannot be read is not written over.
    const orv::os::SharedListLock lock(path);
    QList<SiteRow> theirs;
    QFile file(path);
    if (file.exists()) {
        if (QString why; !orv::os::openForReading(file, &why)) {
            qWarning("Last-visited sites: %s cannot be read now (%s); it is not written over", qPrintable(path),
                     qPrintable(why));
            return false;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        bool damaged = false;
        theirs = ParseFileText(orv::os::normalizeLineEnds(orv::os::decodeText(bytes)), &damaged);
        // An empty file counts as an empty list and is written over; only text without a site list
        // is refused.
        if (damaged && !bytes.isEmpty()) {
            qWarning("Last-visited sites: %s holds no site list now; it is not written over", qPrintable(path));
            return false;
        }
    }
    // m_stored is the base: the changes from it to mine are made in theirs, sites being matched by
    // address through siteKey.
    QList<SiteRow> merged = orv::os::mergeListChange(m_stored, mine, theirs, siteKey);
    // No more than a run keeps: the sites past them would never be read.
    if (merged.size() > kMaxSites)
        merged.resize(kMaxSites);
    QString error;
    if (!orv::os::ensurePrivateFolder(QFileInfo(path).absolutePath())
        || !orv::os::writeFileAtomically(path, orv::os::encodeTextCrLf(formatRows(merged)), &error)) {
        // The sites stay listed, so a later save can still write them.
        qWarning("Last-visited sites: %s not saved (%s); the previous file is kept", qPrintable(path),
                 qPrintable(error));
        return false;
    }
    // What this copy listed, not the merged list, becomes the base of its next merge.
    m_stored = mine;
    return true;
}

void CLastVisitedSites::DeleteAll()
{
    DeleteStored();
    OfferToDeleteSystemHistory();
}

void CLastVisitedSites::DeleteStored()
{
    clear();
    m_stored.clear();
    if (!m_filePath.isEmpty())
        QFile::remove(orv::os::resolvePath(m_filePath));
    // The file that this flag protected is gone, so writing to the path is allowed again.
    m_bKeepFile = false;
}

void CLastVisitedSites::OfferToDeleteSystemHistory()
{
    // Any answer other than Yes leaves the browser's history untouched.
    const int answer = MessageBox(nullptr, ResString(IDS_HISTORY_DELETED), ResString(IDS_HISTORY_DELETED_CAPTION),
                                  MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES)
        return;
    // The visited pages the History pane lists stand for the system browser's history.
    orv::webcontrol::UrlHistory::shared().clear();
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, QString::fromLatin1(kTypedUrlsKey), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    // Each value is written as an empty string, not deleted; mergeTypedUrls skips empty values.
    for (int i = 1; i <= kBlankedTypedUrls; ++i) {
        if (orv::registry::values::writeString(key, QStringLiteral("url%1").arg(i), QString()) != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
}

void CLastVisitedSites::Append(const QString& url, const QString& desc, const QIcon& icon, const QString& iconFile)
{
    // Nothing checks for duplicates here; AddOrUpdate calls Find before it appends.
    if (url.size() > 4 && m_nCount < kMaxSites)
        appendRecord(url, desc, icon, iconFile);
}

void CLastVisitedSites::AddOrUpdate(const QString& url, const QString& desc, const QIcon& icon,
                                    const QString& iconFile)
{
    if (url.size() <= 4)
        return;
    const QString name = IconFileName(iconFile);
    // An icon whose file cannot be listed is dropped with it, so a record does not hold an icon
    // its file entry cannot name.
    const QIcon siteIcon = name.isEmpty() ? QIcon() : icon;
    // Stripped before Find because stored addresses carry no credentials; an updated site keeps
    // its place in the list.
    const QString address = WithoutCredentials(url);
    const int index = Find(address);
    if (index < 0) {
        Append(address, desc, siteIcon, name);
        return;
    }
    VISITED_SITE& site = **std::next(m_sites.begin(), index);
    site.m_strUrl = address;
    site.m_strDesc = desc;
    site.m_hIcon = siteIcon;
    site.m_strIconFile = name;
}

void CLastVisitedSites::SetIcon(const QString& url, const QIcon& icon, const QString& iconFile)
{
    const int index = Find(WithoutCredentials(url));
    if (index < 0)
        return;
    const QString name = IconFileName(iconFile);
    VISITED_SITE& site = **std::next(m_sites.begin(), index);
    site.m_hIcon = name.isEmpty() ? QIcon() : icon;
    site.m_strIconFile = name;
}

VisitedSitePtr CLastVisitedSites::GetAt(int index) const
{
    // Also checked against m_nCount, so after Save sets the count to 0 every index gives null
    // while the sites remain.
    if (index < 0 || index >= m_nCount || index >= int(m_sites.size()))
        return {};
    return *std::next(m_sites.begin(), index);
}

int CLastVisitedSites::Find(const QString& url) const
{
    int index = 0;
    for (const VisitedSitePtr& site : m_sites) {
        // Exact, case-sensitive comparison; the first match wins.
        if (site->m_strUrl == url)
            return index;
        ++index;
    }
    return -1;
}

int CLastVisitedSites::Remove(const QString& url)
{
    // Stored addresses carry no credentials.
    const int index = Find(WithoutCredentials(url));
    if (index < 0)
        return -1;
    m_sites.erase(std::next(m_sites.begin(), index));
    // qMax keeps the count at 0 when Save had already reset it.
    m_nCount = qMax(0, m_nCount - 1);
    // This lets Save and Keep write the empty list, so the removed sites do not come back from the
    // file.
    if (m_sites.empty())
        m_bEmptied = true;
    return index;
}
