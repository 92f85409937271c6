/*
 * Owns the process-wide table of 100 video categories, each holding four parallel per-site lists.
 * It moves the table to and from a profile-style file in which the numbered keys M, T, K, A and C
 * describe one site each. Loading fills the table and keeps a snapshot of its rows. Saving takes a
 * lock on the file, then merges this copy's changes since that snapshot into the file as it now
 * is, matching sites by category, title, keyword and address. The rest serves the Video View: site
 * lookups by index or keyword, results-page detection, search addresses with the words encoded,
 * and the site box with its icons.
 */
#include "VideoSearch.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/ReadableFiles.h"
#include "platform/os/SharedList.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/ImageManager.h"
#include "system/PreferencesPaths.h"
#include "system/FolderHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QUrl>

#include <vector>

VIDEO_CATEGORY g_VideoCategories[kVideoCategoryCount];
int g_nVideoCategories = 0;

namespace {
const QString kSection = QStringLiteral("VideoSearch");
// Values are read into a 254-character buffer: at most 253 characters come back.
constexpr DWORD kValueBuffer = 254;
constexpr int kSiteImageBase = 50;
constexpr int kAllSitesImage = 150;

QString readValue(const QString& key, int i, const QString& path)
{
    QString value;
    // The key is the letter followed by the site number, e.g. "T3" for site 3's title; a missing
    // key gives an empty string.
    GetPrivateProfileString(kSection, key + QString::number(i), QString(), &value, kValueBuffer, path);
    return value;
}

// A value as the profile reader gives it back: surrounding blanks and one pair of quotes would be
// taken off, so such a value goes in quotes; a line break would end the line.
QString iniValue(QString value)
{
    // Line breaks become blanks first, so the value stays on one line.
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    const bool quoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    // A value with outer blanks, or one already in quotes such as "x", is written inside one more
    // pair of quotes, which the reader takes off again.
    if (quoted || value != value.trimmed())
        return u'"' + value + u'"';
    return value;
}

int findIn(const VIDEO_CATEGORY* table, const QString& name)
{
    for (int j = 0; j < kVideoCategoryCount; ++j) {
        if (table[j].strName.compare(name, Qt::CaseInsensitive) == 0)
            return j;
    }
    return -1;
}

QString iconFolder()
{
    // Computed once per process: the folder part of the user config path with its trailing slash,
    // or empty when that path has no slash.
    static const QString folder = [] {
        const QString path = GetUserConfigPath();
        const qsizetype slash = path.lastIndexOf(u'/');
        return slash < 0 ? QString() : path.left(slash + 1);
    }();
    return folder;
}

QIcon defaultSiteIcon()
{
    QIcon icon = QIcon::fromTheme(QStringLiteral("video-x-generic"));
    // When the theme has no video icon, the search icon is used instead.
    return icon.isNull() ? QIcon::fromTheme(QStringLiteral("system-search")) : icon;
}

QIcon applicationIcon()
{
    QIcon icon = QApplication::windowIcon();
    return icon.isNull() ? QIcon::fromTheme(QStringLiteral("web-browser")) : icon;
}
} // namespace

void VIDEO_CATEGORY::AddSite(const QString& title, const QString& searchString, const QString& keyword, bool enabled)
{
    // The four lists grow together and stay equal in length; GetCount() reads only arrTitles.
    arrTitles.append(title);
    arrKeywords.append(keyword);
    arrSearchStrings.append(searchString);
    arrEnabled.append(enabled);
}

void VIDEO_CATEGORY::SetSite(int index, const QString& title, const QString& searchString, const QString& keyword,
                             bool enabled)
{
    // Out-of-range indexes are ignored here and in RemoveSite and SwapSites, so callers need no
    // bounds check.
    if (index < 0 || index >= GetCount())
        return;
    arrTitles[index] = title;
    arrKeywords[index] = keyword;
    arrSearchStrings[index] = searchString;
    arrEnabled[index] = enabled;
}

void VIDEO_CATEGORY::RemoveSite(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    arrSearchStrings.removeAt(index);
    arrEnabled.removeAt(index);
    arrKeywords.removeAt(index);
    arrTitles.removeAt(index);
}

void VIDEO_CATEGORY::SwapSites(int a, int b)
{
    if (a < 0 || b < 0 || a >= GetCount() || b >= GetCount())
        return;
    arrSearchStrings.swapItemsAt(a, b);
    arrKeywords.swapItemsAt(a, b);
    arrTitles.swapItemsAt(a, b);
    arrEnabled.swapItemsAt(a, b);
}

bool IsValidVideoSearchString(const QString& searchString)
{
    return (searchString.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || searchString.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        && searchString.contains(QLatin1String("%s"));
}

bool IsSafeVideoId(const QString& id)
{
    if (id.isEmpty())
        return false;
    // Only ASCII ranges are checked, so an accented letter or any blank makes the id fail.
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

QString VideoSearchFile()
{
    const QString folder = GetConfigFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("VideoSearch.seq");
}

int ReadVideoCatalogue(const QString& path, VIDEO_CATEGORY* table)
{
    // Every entry is reset even for an empty path, so the table never keeps a previous read's
    // categories.
    for (int j = 0; j < kVideoCategoryCount; ++j)
        table[j] = VIDEO_CATEGORY();
    int count = 0;
    if (path.isEmpty())
        return 0;
    // Sites are numbered without gaps: the first missing or empty M key ends the read.
    for (int i = 0;; ++i) {
        const QString name = readValue(QStringLiteral("M"), i, path);
        if (name.isEmpty())
            break;
        const QString title = readValue(QStringLiteral("T"), i, path);
        const QString keyword = readValue(QStringLiteral("K"), i, path);
        const QString search = readValue(QStringLiteral("A"), i, path);
        // Only a value of exactly 1 enables a site; anything else, including a missing key, leaves
        // it off.
        const bool enabled = GetPrivateProfileInt(kSection, QStringLiteral("C%1").arg(i), 0, path) == 1;
        // A skipped site does not end the read, and it does not create its category.
        if (title.isEmpty() || !IsValidVideoSearchString(search))
            continue;
        int j = findIn(table, name);
        if (j < 0) {
            // Once 100 names are taken, only sites of new names are dropped; further sites of
            // known categories are still added.
            if (count >= kVideoCategoryCount) {
                qWarning("Video sites: %s holds more than 100 categories; \"%s\" is left out", qPrintable(path),
                         qPrintable(name));
                continue;
            }
            // Categories take entries in the order their names first appear.
            j = count++;
            table[j] = VIDEO_CATEGORY(name);
        }
        table[j].AddSite(title, search, keyword, enabled);
    }
    return count;
}

QByteArray VideoCatalogueText(const QList<const VIDEO_CATEGORY*>& categories)
{
    QString text = QStringLiteral("[VideoSearch]\r\n");
    int i = 0;
    for (const VIDEO_CATEGORY* category : categories) {
        // i runs over all sites of all categories: with 2 sites in the first category and 1 in the
        // second, the second's site is written as M2 to C2. A category with no sites writes
        // nothing and is not read back.
        for (int s = 0; s < category->GetCount(); ++s, ++i) {
            text += QStringLiteral("M%1=%2\r\n").arg(i).arg(iniValue(category->strName));
            text += QStringLiteral("T%1=%2\r\n").arg(i).arg(iniValue(category->arrTitles.at(s)));
            text += QStringLiteral("K%1=%2\r\n").arg(i).arg(iniValue(category->arrKeywords.at(s)));
            text += QStringLiteral("A%1=%2\r\n").arg(i).arg(iniValue(category->arrSearchStrings.at(s)));
            // The flag is written as 1 or 0, and the reader treats only 1 as enabled.
            text += QStringLiteral("C%1=%2\r\n").arg(i).arg(category->arrEnabled.at(s) ? 1 : 0);
        }
    }
    return text.toUtf8();
}

bool WriteVideoCatalogue(const QString& path, const QList<const VIDEO_CATEGORY*>& categories, QString* error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no file name");
        return false;
    }
    return orv::os::writeFileAtomically(path, VideoCatalogueText(categories), error);
}

namespace {

// A site of the catalogue as the file lists it.
struct SiteRow
{
    QString category;
    QString title;
    QString keyword;
    QString search;
    bool enabled = false;
    bool operator==(const SiteRow&) const = default;
};

QList<SiteRow> rowsOf(const VIDEO_CATEGORY* table)
{
    QList<SiteRow> rows;
    // Stops at the first free entry, as CountVideoCategories does; a category without sites gives
    // no rows.
    for (int j = 0; j < kVideoCategoryCount && !table[j].strName.isEmpty(); ++j) {
        const VIDEO_CATEGORY& category = table[j];
        for (int s = 0; s < category.GetCount(); ++s)
            rows.append({category.strName, category.arrTitles.at(s), category.arrKeywords.at(s),
                         category.arrSearchStrings.at(s), category.arrEnabled.at(s)});
    }
    return rows;
}

// A site is its category (named in any case), title, keyword and search address; whether it
// is ticked is what changes.
QString rowKey(const SiteRow& row)
{
    // NUL separators keep fields from running together, so title "ab" with keyword "c" differs
    // from "a" with "bc". Only the category is case-folded. The enabled flag is left out, so
    // ticking a site changes that site instead of making a new one.
    return row.category.toCaseFolded() + QChar(0) + row.title + QChar(0) + row.keyword + QChar(0) + row.search;
}

QByteArray rowsText(const QList<SiteRow>& rows)
{
    QString text = QStringLiteral("[VideoSearch]\r\n");
    // Row i is written as site i, with the same keys and form as VideoCatalogueText.
    for (int i = 0; i < rows.size(); ++i) {
        const SiteRow& row = rows.at(i);
        text += QStringLiteral("M%1=%2\r\n").arg(i).arg(iniValue(row.category));
        text += QStringLiteral("T%1=%2\r\n").arg(i).arg(iniValue(row.title));
        text += QStringLiteral("K%1=%2\r\n").arg(i).arg(iniValue(row.keyword));
        text += QStringLiteral("A%1=%2\r\n").arg(i).arg(iniValue(row.search));
        text += QStringLiteral("C%1=%2\r\n").arg(i).arg(row.enabled ? 1 : 0);
    }
    return text.toUtf8();
}

// The catalogue as this copy last read or wrote it.
QList<SiteRow>& storedRows()
{
    // Empty until the first load; LoadVideoSearch and each successful save replace it.
    static QList<SiteRow> rows;
    return rows;
}

} // namespace

void LoadVideoSearch()
{
    // The returned count becomes the append position that AppendVideoCategory uses.
    g_nVideoCategories = ReadVideoCatalogue(VideoSearchFile(), g_VideoCategories);
    storedRows() = rowsOf(g_VideoCategories);
}

bool SaveVideoSearch()
{
    const QString path = VideoSearchFile();
    if (path.isEmpty())
        return false;
    // Other copies keep the same catalogue: the sites this copy added, changed, moved or removed
    // since it last read or wrote the file are made in the file as it is now. A file that is
    // gone is written whole; one that cannot be read is not written over.
    const orv::os::SharedListLock lock(QFileInfo(path).absoluteFilePath());
    const QList<SiteRow> mine = rowsOf(g_VideoCategories);
    // With no file on disk, theirs stays the snapshot itself, so the merge has nothing of theirs
    // to apply and this copy's rows are written whole.
    QList<SiteRow> theirs = storedRows();
    if (QFileInfo::exists(path)) {
        QFile file(path);
        // An unreadable file returns false before anything is read or written, so its content
        // stays in place.
        if (QString why; !orv::os::openForReading(file, &why)) {
            qWarning("Video sites: %s cannot be read (%s); it is not written over", qPrintable(path), qPrintable(why));
            return false;
        }
        std::vector<VIDEO_CATEGORY> table(kVideoCategoryCount);
        ReadVideoCatalogue(path, table.data());
        theirs = rowsOf(table.data());
    }
    QString error;
    // mergeListChange gets the snapshot as the base, this copy's rows, the file's rows, and rowKey
    // to match sites between them.
    if (!orv::os::writeFileAtomically(path, rowsText(orv::os::mergeListChange(storedRows(), mine, theirs, rowKey)),
                                      &error)) {
        qWarning("Video sites: %s not saved (%s); the previous file is kept", qPrintable(path), qPrintable(error));
        return false;
    }
    // The snapshot becomes this copy's rows; the merge does not change the in-memory table.
    storedRows() = mine;
    return true;
}

int FindVideoCategory(const QString& name)
{
    // Compares ignoring case over all 100 entries, and returns -1 when no entry has the name.
    return findIn(g_VideoCategories, name);
}

int CountVideoCategories(const VIDEO_CATEGORY* table)
{
    // The first free entry ends the count: a table with 3 named entries returns 3.
    for (int j = 0; j < kVideoCategoryCount; ++j) {
        if (table[j].strName.isEmpty())
            return j;
    }
    return kVideoCategoryCount;
}

QString GetVideoSiteSearchString(int category, int site)
{
    if (category < 0 || category >= kVideoCategoryCount || site < 0)
        return QString();
    const VIDEO_CATEGORY& entry = g_VideoCategories[category];
    if (entry.GetCount() == 0)
        return QString();
    // A site index that is too large falls back to the last site: with 3 sites, site 7 gives site
    // 2's string.
    return entry.arrSearchStrings.at(qMin(site, entry.GetCount() - 1));
}

QString LookupVideoKeyword(const QString& word)
{
    // Categories and their sites are searched in order, and the first keyword equal to the word,
    // ignoring case, wins.
    for (int j = 0; j < kVideoCategoryCount && !g_VideoCategories[j].strName.isEmpty(); ++j) {
        const VIDEO_CATEGORY& entry = g_VideoCategories[j];
        for (int s = 0; s < entry.GetCount(); ++s) {
            if (entry.arrKeywords.at(s).compare(word, Qt::CaseInsensitive) == 0)
                return entry.arrSearchStrings.at(s);
        }
    }
    return QString();
}

bool IsVideoSiteResultsPage(const QString& address)
{
    // All 100 entries: sites are only ever in named entries, so the free ones add nothing.
    for (const VIDEO_CATEGORY& entry : g_VideoCategories) {
        for (const QString& search : entry.arrSearchStrings) {
            const qsizetype mark = search.indexOf(QLatin1String("%s"));
            if (mark < 0)
                continue;
            if (address.contains(search.left(mark)) && address.contains(search.mid(mark + 2)))
                return true;
        }
    }
    return false;
}

bool AppendVideoCategory(const VIDEO_CATEGORY& category)
{
    // The counter set by loading marks the next free entry; the name is not checked for duplicates
    // or emptiness.
    if (g_nVideoCategories < 0 || g_nVideoCategories >= kVideoCategoryCount)
        return false;
    g_VideoCategories[g_nVideoCategories++] = category;
    return true;
}

void SetVideoEngineIcon(int site, int category, orv::toolkit::ComboBoxControl* box)
{
    if (!box)
        return;
    // A category is in use only when it is below the count of named entries, not merely below 100.
    const bool inUse = category >= 0 && category < CountVideoCategories(g_VideoCategories);
    const int sites = inUse ? g_VideoCategories[category].GetCount() : 0;
    // Site -1 or a negative category with a category in use shows the all-sites image; other cases
    // of this branch fall through to the last line.
    if (site == -1 || category < 0) {
        if (inUse) {
            box->setEditIconId(kAllSitesImage);
            return;
        }
    } else if (inUse && site < sites) {
        const QString& title = g_VideoCategories[category].arrTitles.at(site);
        // The box lists enabled sites only, so the row can differ from the site index: with site 0
        // disabled, site 1 is row 0 and gets image 50.
        for (int row = 0; row < box->count(); ++row) {
            if (box->string(row).compare(title, Qt::CaseInsensitive) == 0) {
                box->setEditIconId(kSiteImageBase + row);
                return;
            }
        }
        // A title not in the box leaves the icon unchanged.
        return;
    }
    // Reached for a category not in use, or for a site at or past the category's count: the image
    // is 50 + site.
    box->setEditIconId(kSiteImageBase + site);
}

QString VideoSearchAddress(int category, int site, const QString& text)
{
    QString address = GetVideoSiteSearchString(category, qMax(site, 0));
    QString words = text;
    const qsizetype blank = text.indexOf(u' ');
    // The keyword form needs a blank with text after it. "tube cats" looks up "tube", while "cats
    // " or "cats" searches for the whole text on the chosen site.
    if (!text.isEmpty() && blank >= 0 && blank < text.size() - 1) {
        const QString keyed = LookupVideoKeyword(text.left(blank));
        // An unknown first word leaves the whole text, blank included, for the chosen site.
        if (!keyed.isEmpty()) {
            address = keyed;
            words = text.mid(blank + 1);
        }
    }
    // The words go in percent-encoded (UTF-8), so they cannot change the address around them.
    return address.replace(QLatin1String("%s"), QString::fromLatin1(QUrl::toPercentEncoding(words)));
}

void FillVideoSiteCombo(orv::toolkit::ComboBoxControl* box, int category)
{
    if (!box)
        return;
    box->resetContent();
    // An out-of-range category leaves the box empty with no drop-down rows.
    if (category < 0 || category >= kVideoCategoryCount) {
        box->setDropDownItemCount(0);
        return;
    }
    auto& images = orv::toolkit::ImageManager::shared();
    const QString folder = iconFolder();
    const VIDEO_CATEGORY& entry = g_VideoCategories[category];
    for (int i = 0; i < entry.GetCount(); ++i) {
        // Without an icon folder, no per-site images are set.
        if (!folder.isEmpty()) {
            const QString file = folder + MakeHostKey(entry.arrSearchStrings.at(i)) + QStringLiteral(".ico");
            // Images are numbered by site index, disabled sites included. Old icons at that number
            // are removed first, and a missing or unloadable ".ico" file falls back to the theme
            // icon.
            images.removeIcons(kSiteImageBase + i);
            if (!QFileInfo(file).isFile() || !images.setIconFromFile(kSiteImageBase + i, file, 16))
                images.setIcon(kSiteImageBase + i, defaultSiteIcon(), 16);
        }
        // This is set again on every pass, so the all-sites image is registered only when the
        // category has at least one site.
        images.setIcon(kAllSitesImage, applicationIcon(), 16);
        // Only enabled sites are listed, which is why box rows and site indexes can differ.
        if (entry.arrEnabled.at(i))
            box->addString(entry.arrTitles.at(i));
    }
    if (entry.GetCount() > 0)
        box->setEditText(entry.arrTitles.at(0));
    // Site 0 takes the image of the row that lists its title, or leaves the icon as it was when
    // that title is not listed.
    SetVideoEngineIcon(0, category, box);
    box->setDropDownItemCount(box->count());
    if (QComboBox* combo = box->comboBox())
        combo->update();
}

QStringList VideoCategoryNames()
{
    QStringList names;
    // Names stop at the first free entry, matching the count that the menus and lists use.
    for (int j = 0; j < kVideoCategoryCount && !g_VideoCategories[j].strName.isEmpty(); ++j)
        names << g_VideoCategories[j].strName;
    return names;
}

void ClearVideoCategories()
{
    // Every entry and the counter are reset, so later appends start again at entry 0.
    for (VIDEO_CATEGORY& entry : g_VideoCategories)
        entry = VIDEO_CATEGORY();
    g_nVideoCategories = 0;
}

void SetVideoCategoryNames(const QStringList& names)
{
    ClearVideoCategories();
    for (const QString& name : names) {
        // Stops at the first empty name or once the table is full: 101 names give 100 categories.
        if (name.isEmpty() || !AppendVideoCategory(VIDEO_CATEGORY(name)))
            break;
    }
}
