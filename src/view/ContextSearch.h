#pragma once

// The search entries of the page's context menu: for the selected text (or the word under the
// pointer), one entry per checked search engine, under a command id fixed for the best-known
// engines and numbered by list position for the others.

#include <QList>
#include <QString>

// One engine of the search engine list, as the context menu needs it.
struct ContextSearchEngine
{
    bool checked = false;
    QString title;
    QString url; // "%s" stands for the words searched
};

struct ContextSearchEntry
{
    int id = 0;
    QString label;
    QString text;
    int engine = -1; // index into the engine list
};

inline constexpr int ID_CONTEXT_SEARCH_FIRST = 577;
inline constexpr int ID_CONTEXT_SEARCH_ALL = 627;

// The command id of an engine by its title ("Google Images" 580 before "Google" 577, "Yahoo!"
// 578, "Wikipedia" 579, "Amazon" 581, "eBay" 582, "Facebook" 583, "YouTube" 584, "BitTorrent"
// 585), otherwise 587 + its index.
int ContextSearchId(const QString& title, int index);

// The entries for the text, in ascending command id; none for an empty text or a single blank.
// Labels are made from the format of string 577 with the text (its first 16 characters and
// "..." when longer) and the engine's title. The first engine of the list wins an id that two
// engines share.
QList<ContextSearchEntry> BuildContextSearch(const QString& text, const QList<ContextSearchEngine>& engines,
                                             const QString& labelFormat);

// The search address of an entry: the engine's address with every "%s" replaced by the text.
QString ContextSearchAddress(const ContextSearchEngine& engine, const QString& text);

// A page title made into one file-name component: "\" and "/" become "-", ":" and "|" become
// blanks, other characters that a file name cannot hold are dropped, no leading dots, at most 200
// characters, and "Untitled" when nothing is left.
QString TitleAsFileName(const QString& title);
