#pragma once

// The video-site catalogue: categories of video search sites, each site with a title, a keyword,
// a search string (an http or https address with "%s" where the words go) and an enabled flag.
// One process-wide table of 100 entries, read from "VideoSearch.seq" of the configuration folder
// at start-up and written back only by the Video Sites options page's OK.

#include <QList>
#include <QString>
#include <QStringList>

namespace orv::toolkit { class ComboBoxControl; }

struct VIDEO_CATEGORY
{
    VIDEO_CATEGORY() = default;
    explicit VIDEO_CATEGORY(const QString& name) : strName(name) {}

    QString strName; // empty: a free entry
    QStringList arrTitles;
    QStringList arrKeywords;
    QStringList arrSearchStrings;
    QList<bool> arrEnabled;

    int GetCount() const { return int(arrTitles.size()); }
    void AddSite(const QString& title, const QString& searchString, const QString& keyword, bool enabled);
    void SetSite(int index, const QString& title, const QString& searchString, const QString& keyword,
                 bool enabled);
    void RemoveSite(int index);
    void SwapSites(int a, int b);

    bool operator==(const VIDEO_CATEGORY&) const = default;
};

inline constexpr int kVideoCategoryCount = 100;

extern VIDEO_CATEGORY g_VideoCategories[kVideoCategoryCount];
extern int g_nVideoCategories;

// A search string the catalogue accepts: an http or https address holding "%s".
bool IsValidVideoSearchString(const QString& searchString);
// A video id as it may go into a player address: letters, digits, "-" and "_" only.
bool IsSafeVideoId(const QString& id);

// GetConfigFolder() + "VideoSearch.seq"; empty when the folder is unknown.
QString VideoSearchFile();

// Reads a catalogue file into `table` (kVideoCategoryCount entries, emptied first), merging sites
// into categories by name ignoring case. Sites without a title or with an unusable search string
// are skipped; sites of a 101st category are dropped. Returns the number of categories.
int ReadVideoCatalogue(const QString& path, VIDEO_CATEGORY* table);
// The file text of the given categories: keys M, T, K, A, C numbered from 0 over all sites.
QByteArray VideoCatalogueText(const QList<const VIDEO_CATEGORY*>& categories);
// Writes the given categories to `path` whole (temporary file and rename); false leaves the old
// file and sets `error`.
bool WriteVideoCatalogue(const QString& path, const QList<const VIDEO_CATEGORY*>& categories,
                         QString* error = nullptr);

// Reads the table; what was read is this copy's image of the file.
void LoadVideoSearch();
// Writes the table to "VideoSearch.seq": the sites this copy changed since it last read or wrote
// the file, made in the file as another copy may have left it. False (and a warning) when the
// old file had to be kept.
bool SaveVideoSearch();
int FindVideoCategory(const QString& name);
// The number of categories in `table`: the index of its first empty name, or 100.
int CountVideoCategories(const VIDEO_CATEGORY* table);
QString GetVideoSiteSearchString(int category, int site);
QString LookupVideoKeyword(const QString& word);
// The address is a results page of a catalogue site: it holds both the part of the site's search
// string before "%s" and the part after it.
bool IsVideoSiteResultsPage(const QString& address);
// Adds a new empty category at entry g_nVideoCategories; false when the table is full.
bool AppendVideoCategory(const VIDEO_CATEGORY& category);

// Fills the Video View search box with the enabled sites of a category (0 to 99).
void FillVideoSiteCombo(orv::toolkit::ComboBoxControl* box, int category);
// The search box's icon: 150 for all sites (-1) of a category in use; for a site of a category in
// use 50 + the row that lists its title (unchanged when unlisted); else 50 + the site index.
void SetVideoEngineIcon(int site, int category, orv::toolkit::ComboBoxControl* box);
// The address a Video View search goes to: the site's search string (site below 0 taken as 0),
// or, when the text's first word (followed by more) is a site keyword of any category, that
// site's, with the rest of the text; the words replace every "%s" percent-encoded.
QString VideoSearchAddress(int category, int site, const QString& text);

// The catalogue's category names, up to the first empty one (at most 100).
QStringList VideoCategoryNames();
// Replaces the table by categories of these names without sites (tests of the lists).
void SetVideoCategoryNames(const QStringList& names);
// Empties the whole table.
void ClearVideoCategories();
