#pragma once

// The Safety Filter's local cache: one text in the shape of the file "Phishing.xml" in the
// per-user "Preferences" folder, held by the main frame from its creation to its close.
//
//   <?xml version="1.0" encoding="utf-8" ?>
//   \t<phishingcache>
//   \t\t<KEY>                      most recently checked first
//   \t\t\t<date>2026-12-12</date>
//   \t\t\t<verified>1</verified>   1 not listed, 2 reported phishing, 3 reported phishing-free
//   \t\t</KEY>
//   \t</phishingcache>
//
// KEY is the checked address without user name, password and fragment, with "&", "<", ">" and
// control characters escaped (PhishingCacheKey), so that no address can open or close an
// element of its own. In memory lines end in LF; on disk in CR LF, as UTF-8.

#include <QDateTime>
#include <QString>

// The file's whole text (UTF-8, or an older UTF-16 or Windows-1252 file) with its line ends made
// LF; empty when it is missing or cannot be read. Nothing is shown to the user.
QString LoadPhishingCache();
// Writes the text as the file (CR LF, UTF-8, private) when it is not empty; the private folder
// is made when missing. Other copies keep the same cache: the entries this copy added, renewed
// or let go since it last loaded or saved the cache are made in the file as it is now, and the
// entries another copy added meanwhile stay. False when it was not written: the old file is
// kept and a warning is logged; nothing is shown to the user.
bool SavePhishingCache(const QString& text);
// The file's path; empty when the per-user folder is unknown.
QString PhishingCachePath();

// ---- The cache text ------------------------------------------------------------------------

// The address as the cache names it: without user name, password and fragment, and escaped.
QString PhishingCacheKey(const QString& address);
// "&" "<" ">" and control characters as character references.
QString EscapeCacheKey(const QString& address);
// The address without the user name and password of its authority and without its fragment.
QString WithoutCredentialsAndFragment(const QString& address);

// The day of the time as "%Y-%m-%d".
QString FormatCacheDate(const QDateTime& time);
// The entry's four lines for the key, dated by `now`; a verdict other than 1 to 3 is written 0.
QString FormatPhishingCacheEntry(const QString& key, int verdict, const QDateTime& now);
// Two tabs, "<key>", the inner text, "</key>", LF: an entry as it stands in the text. Empty when
// the key or the inner text is empty.
QString BuildPhishingCacheElement(const QString& key, const QString& inner);
// The text with the entry for the key at the top: an existing entry is replaced, a new one is
// added and the text trimmed to maxSize entries. An empty text becomes a new cache.
QString InsertPhishingCacheEntry(const QString& text, const QString& key, int verdict, const QDateTime& now,
                                 int maxSize);
// The first maxSize entries of the text; maxSize 0 or less keeps everything.
QString TrimPhishingCache(const QString& text, int maxSize);
// Whether the entry's date is at most updateDays whole days before now. An entry without a
// readable calendar date is not current.
bool IsCacheEntryCurrent(const QString& inner, const QDateTime& now, int updateDays);
// The entry's verified digit 1, 2 or 3; 0 for anything else.
int ParseCacheEntryVerdict(const QString& inner);

extern const QString kPhishingCacheRoot;      // "\t<phishingcache>\n"
extern const QString kPhishingCacheRootClose; // "\t</phishingcache>\n"
