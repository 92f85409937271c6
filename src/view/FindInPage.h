#pragma once

// Finding text in the page of a tab: select the next or previous occurrence, mark every
// occurrence, remove the marks again. The state of a search (the text, whether a match is
// selected, the text highlighted last) belongs to the tab, so a search continued in another
// tab starts there afresh. Every answer comes through a callback, after the page answered.

#include <QString>

#include <functional>

class COrvView;
namespace orv::webcontrol { class WebBrowser; }

// Search flags, as the find box builds them.
inline constexpr int kFindBackwards = 1;
inline constexpr int kFindWholeWord = 2;
inline constexpr int kFindMatchCase = 4;

// The attribute that marks the elements the highlighting added; nothing else is ever removed.
inline constexpr const char* kHighlightMarker = "data-orvella-highlight";

// Selects the next occurrence (the previous one with kFindBackwards) after the last match of
// the same text, from the top when the text changed; past the last occurrence it starts over.
// done(false) when there is no view, no document body, or no occurrence in the whole page.
void FindTextInPage(COrvView* view, const QString& text, int flags, std::function<void(bool)> done = {});

// On: wraps every occurrence (ignoring case, parts of words too) in a blue-on-yellow mark of
// ours. Off: removes our marks around the text, keeping their content. done(true) for an empty
// text or when at least one occurrence was processed.
void HighlightAllInPage(COrvView* view, const QString& text, bool on, std::function<void(bool)> done = {});

// Removes the marks of the text highlighted last and our span elements with the id, and
// forgets the search. done(false) when there is no view.
void ClearPageHighlights(COrvView* view, const QString& spanId, std::function<void(bool)> done = {});

// Where the view's last search ended: the position (from 1) of the selected occurrence among
// the page's occurrences, 0 and 0 when nothing was found.
struct FindPosition
{
    int index = 0;
    int count = 0;
};
FindPosition LastFindPosition(COrvView* view);

// The text the view highlighted last (empty after a clear).
QString LastHighlightedText(COrvView* view);

// Whether typing in the page should start find-as-you-type: the focused element of the page
// takes no text (not an input, text area, list box, editable content or a frame of the page).
void CanTypeToFind(orv::webcontrol::WebBrowser* browser, std::function<void(bool)> done);
