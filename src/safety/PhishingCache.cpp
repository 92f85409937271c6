/*
 * Keeps the Safety Filter cache as one text: it reads and writes the per-user file, and offers
 * text functions that build an entry's key, format and place entries, trim the list and read an
 * entry's date and verdict. storedText holds the text as this copy last loaded or saved it;
 * SavePhishingCache takes it as the base of a three-way merge between the caller's text and the
 * file as it stands now, under a shared-list lock, so entries another copy added stay. Entries are
 * kept newest first, so trimming drops the oldest ones.
 */
#include "PhishingCache.h"

#include "system/PreferencesPaths.h"
#include "system/XmlTag.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/PathNames.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/ReadableFiles.h"
#include "platform/os/SharedList.h"
#include "platform/os/TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <optional>
#include <utility>

// Both root lines are matched as whole lines with their tab and LF; a root written in another
// shape is not found by insertion, parsing or trimming.
const QString kPhishingCacheRoot = QStringLiteral("\t<phishingcache>\n");
const QString kPhishingCacheRootClose = QStringLiteral("\t</phishingcache>\n");

namespace {

const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n");

// Removes every occurrence of the element; true when there was one.
bool removeElement(QString& text, const QString& element)
{
    // An empty element, as BuildPhishingCacheElement returns for an empty key or inner text,
    // changes nothing.
    if (element.isEmpty() || !text.contains(element))
        return false;
    text.remove(element);
    return true;
}

// Puts the entry just after the first root line; false when there is none.
bool insertAtTop(QString& text, const QString& entry)
{
    // Only the first root line counts; without one the text stays as it is, and
    // InsertPhishingCacheEntry ignores that false.
    const qsizetype root = text.indexOf(kPhishingCacheRoot);
    if (root < 0)
        return false;
    text.insert(root + kPhishingCacheRoot.size(), entry);
    return true;
}

// The cache as this copy last read or wrote it.
QString& storedText()
{
    // The merge base: cleared at each load, replaced by the caller's text after each save that
    // succeeded.
    static QString text;
    return text;
}

// A cache text as the lines before its entries, its entries (each with its key) and the lines
// after them; none when it is not in the cache's shape.
struct CacheParts
{
    QString head;
    QList<std::pair<QString, QString>> entries; // key, the entry's lines
    QString tail;
};

// Example: the declaration, the root line, one entry "\t\t<a>...\t\t</a>\n" and the root close
// give head = declaration plus root line, entries = [("a", those lines)], tail =
// "\t</phishingcache>\n".
std::optional<CacheParts> cacheParts(const QString& text)
{
    CacheParts parts;
    const qsizetype root = text.indexOf(kPhishingCacheRoot);
    if (root < 0)
        return std::nullopt;
    qsizetype at = root + kPhishingCacheRoot.size();
    parts.head = text.left(at);
    const QString open = QStringLiteral("\t\t<");
    // An entry starts with two tabs and "<"; two tabs and "</", or the one-tab root close, ends
    // the walk.
    while (text.mid(at, open.size()) == open && text.mid(at, open.size() + 1) != open + u'/') {
        // The key runs up to the first ">\n"; an escaped key holds no ">", so it cannot end early.
        const qsizetype keyEnd = text.indexOf(QStringLiteral(">\n"), at);
        if (keyEnd < 0)
            return std::nullopt;
        const QString key = text.mid(at + open.size(), keyEnd - at - open.size());
        const QString close = QStringLiteral("\t\t</") + key + QStringLiteral(">\n");
        const qsizetype closeAt = text.indexOf(close, keyEnd);
        // An empty key or an entry without its closing line makes the whole text unparseable
        // rather than cutting it short.
        if (key.isEmpty() || closeAt < 0)
            return std::nullopt;
        const qsizetype end = closeAt + close.size();
        parts.entries.append({key, text.mid(at, end - at)});
        at = end;
    }
    // Everything after the last entry, the root close included.
    parts.tail = text.mid(at);
    return parts;
}

// The text to write: theirs with the entries this copy added, renewed or let go since base.
QString mergeCache(const QString& base, const QString& mine, const QString& theirs)
{
    const std::optional<CacheParts> mineParts = cacheParts(mine);
    const std::optional<CacheParts> theirParts = cacheParts(theirs);
    // When either side is not in the cache's shape, the caller's text is written as it is.
    if (!mineParts || !theirParts)
        return mine;
    // An unreadable base counts as empty, so every entry of mine counts as added.
    const std::optional<CacheParts> baseParts = cacheParts(base);
    const auto entries = orv::os::mergeListChange(baseParts ? baseParts->entries : QList<std::pair<QString, QString>>(),
                                                  mineParts->entries, theirParts->entries,
                                                  [](const std::pair<QString, QString>& entry) { return entry.first; });
    // Head and tail come from this copy's text; only the entry list comes from the merge.
    QString text = mineParts->head;
    for (const auto& entry : entries)
        text += entry.second;
    return text + mineParts->tail;
}

} // namespace

QString PhishingCachePath()
{
    const QString folder = GetSettingsFolder();
    // An unknown per-user folder gives an empty path, which load and save both treat as nothing to
    // do.
    if (folder.isEmpty())
        return {};
    return orv::os::resolvePath(folder + QStringLiteral("Preferences/Phishing.xml"));
}

QString LoadPhishingCache()
{
    // Cleared first, so a file that cannot be read leaves an empty merge base.
    storedText().clear();
    const QString path = PhishingCachePath();
    if (path.isEmpty())
        return {};
    const std::optional<QByteArray> bytes = orv::os::readRegularFile(path);
    if (!bytes)
        return {};
    // Read as text: a file written on Windows has CR LF, which the entries' LF must match.
    storedText() = orv::os::normalizeLineEnds(orv::os::decodeText(*bytes));
    return storedText();
}

bool SavePhishingCache(const QString& text)
{
    // An empty text is never written, so the file is not emptied through this call.
    if (text.isEmpty())
        return false;
    const QString path = PhishingCachePath();
    if (path.isEmpty())
        return false;
    // Other copies keep the same cache: the addresses they checked since this copy read the
    // file stay in it. A file that cannot be read now is left as it is.
    const orv::os::SharedListLock lock(path);
    // With no file on disk, theirs equals the base, so the merge adds no other copy's changes.
    QString theirs = storedText();
    QFile file(path);
    if (file.exists()) {
        if (QString why; !orv::os::openForReading(file, &why)) {
            qWarning("Phishing cache: %s cannot be read now (%s); it is not written over", qPrintable(path),
                     qPrintable(why));
            return false;
        }
        theirs = orv::os::normalizeLineEnds(orv::os::decodeText(file.readAll()));
        file.close();
    }
    QString error;
    // Base is the last loaded or saved text, mine the caller's, theirs the file just read.
    if (!orv::os::ensurePrivateFolder(QFileInfo(path).absolutePath())
        || !orv::os::writeFileAtomically(path, orv::os::encodeTextCrLf(mergeCache(storedText(), text, theirs)),
                                         &error)) {
        qWarning("Phishing cache: %s not saved (%s)", qPrintable(path), qPrintable(error));
        return false;
    }
    // The new base is the caller's text, not the merged text that was written.
    storedText() = text;
    return true;
}

QString WithoutCredentialsAndFragment(const QString& address)
{
    QString result = address;
    const qsizetype fragment = result.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        result.truncate(fragment);
    const qsizetype scheme = result.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return result;
    const qsizetype hostStart = scheme + 3;
    qsizetype hostEnd = hostStart;
    // The authority ends at "/", "?" or "\\", so an "@" in the path or query is never taken for
    // credentials.
    while (hostEnd < result.size() && result[hostEnd] != QLatin1Char('/') && result[hostEnd] != QLatin1Char('?')
           && result[hostEnd] != QLatin1Char('\\'))
        ++hostEnd;
    const qsizetype at = result.lastIndexOf(QLatin1Char('@'), hostEnd - 1);
    // An "@" found before the authority (none inside it) leaves the address unchanged.
    if (at >= hostStart)
        result.remove(hostStart, at + 1 - hostStart);
    return result;
}

// Example: "a<b&c" becomes "a&lt;b&amp;c", a tab becomes "&#9;" and DEL "&#127;".
QString EscapeCacheKey(const QString& address)
{
    QString key;
    key.reserve(address.size());
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        if (u == '&')
            key += QStringLiteral("&amp;");
        else if (u == '<')
            key += QStringLiteral("&lt;");
        else if (u == '>')
            key += QStringLiteral("&gt;");
        else if (u < 0x20 || u == 0x7f)
            key += QStringLiteral("&#%1;").arg(int(u));
        else
            key += c;
    }
    return key;
}

QString PhishingCacheKey(const QString& address)
{
    return EscapeCacheKey(WithoutCredentialsAndFragment(address));
}

QString FormatCacheDate(const QDateTime& time)
{
    // Only the calendar day of the time is kept, for example "2026-12-12"; the hour is dropped.
    return time.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString FormatPhishingCacheEntry(const QString& key, int verdict, const QDateTime& now)
{
    // A verdict of 0 or outside 1 to 3 is stored as 0.
    const int digit = verdict >= 1 && verdict <= 3 ? verdict : 0;
    return QStringLiteral("\t\t<%1>\n\t\t\t<date>%2</date>\n\t\t\t<verified>%3</verified>\n\t\t</%1>\n")
        .arg(key, FormatCacheDate(now), QString::number(digit));
}

QString BuildPhishingCacheElement(const QString& key, const QString& inner)
{
    if (key.isEmpty() || inner.isEmpty())
        return {};
    // It equals a formatted entry only when inner runs from the LF after "<key>" up to the two
    // tabs before "</key>".
    return QStringLiteral("\t\t<") + key + QLatin1Char('>') + inner + QStringLiteral("</") + key
           + QStringLiteral(">\n");
}

// Example: maxSize 2 with three entries keeps the first two, closes the root after them and drops
// the rest of the text.
QString TrimPhishingCache(const QString& text, int maxSize)
{
    if (maxSize <= 0)
        return text;
    int position = 0;
    int count = 0;
    // Entries are counted by their verified tags across the whole text.
    while (!ExtractXmlTag(text, QStringLiteral("verified"), position).isEmpty()) {
        if (++count != maxSize)
            continue;
        const qsizetype end = text.indexOf(QStringLiteral(">\n"), position);
        // No line end after the counted tag leaves the text untrimmed.
        if (end < 0)
            return text;
        return text.left(end + 1) + QLatin1Char('\n') + kPhishingCacheRootClose;
    }
    return text;
}

QString InsertPhishingCacheEntry(const QString& text, const QString& key, int verdict, const QDateTime& now,
                                 int maxSize)
{
    const QString entry = FormatPhishingCacheEntry(key, verdict, now);
    // An empty text starts a new cache with the declaration and a root around the one entry.
    if (text.isEmpty())
        return kDeclaration + kPhishingCacheRoot + entry + kPhishingCacheRootClose;
    QString result = text;
    int position = 0;
    const QString inner = ExtractXmlTag(result, key, position);
    // A known key is moved to the top with the new date and verdict; if its exact element is not
    // found, the text is returned unchanged, with no new entry.
    if (!inner.isEmpty()) {
        if (removeElement(result, BuildPhishingCacheElement(key, inner)))
            insertAtTop(result, entry);
        return result;
    }
    insertAtTop(result, entry);
    // Only a new entry grows the list, so only this path trims.
    return TrimPhishingCache(result, maxSize);
}

bool IsCacheEntryCurrent(const QString& inner, const QDateTime& now, int updateDays)
{
    int position = 0;
    const QString date = ExtractXmlTag(inner, QStringLiteral("date"), position);
    // Example: "2026-12-12" gives 2026, 12 and 12; "2026-1-5" reads its month from "1-", fails and
    // is not current.
    if (date.size() < 8)
        return false;
    bool yearOk = false, monthOk = false, dayOk = false;
    const int year = date.left(4).toInt(&yearOk);
    const int month = date.mid(5, 2).toInt(&monthOk);
    const int day = date.right(2).toInt(&dayOk);
    const QDate entryDate(year, month, day);
    if (!yearOk || !monthOk || !dayOk || !entryDate.isValid())
        return false;
    // Whole calendar days, so that a change to or from summer time does not shift the age.
    return entryDate.daysTo(now.date()) <= updateDays;
}

int ParseCacheEntryVerdict(const QString& inner)
{
    int position = 0;
    const QString verified = ExtractXmlTag(inner, QStringLiteral("verified"), position);
    // Exact text only: "01" or " 1" gives 0.
    if (verified == QLatin1String("1"))
        return 1;
    if (verified == QLatin1String("2"))
        return 2;
    if (verified == QLatin1String("3"))
        return 3;
    return 0;
}
