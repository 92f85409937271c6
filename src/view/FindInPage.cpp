/*
 * Carries out find-in-page, highlight-all and type-to-find for a tab. The per-tab state is a
 * FindState object parented to the tab's browser and looked up by stateOf. FindTextInPage uses the
 * engine's own find unless whole-word matching is asked for, in which case it runs a page script;
 * either way it records the match position only while the searched text is still the latest.
 * HighlightAllInPage wraps or unwraps marked font elements by script, and ClearPageHighlights
 * undoes them and the marked spans and forgets the search. Every answer arrives later through a
 * done callback.
 */
#include "FindInPage.h"

#include "OrvView.h"

#include "platform/webcontrol/HtmlDocument.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace {

// The search state of one tab, kept with its browser so that it goes with the tab.
class FindState : public QObject
{
public:
    using QObject::QObject;
    // Compared with each new text to decide whether the search restarts, and checked by the
    // callbacks so that the answer for an older text is not recorded.
    QString lastText;
    bool hasMark = false; // a match of lastText is selected
    // The text last passed to HighlightAllInPage; ClearPageHighlights unhighlights it.
    QString lastHighlighted;
    // The active match and the match count; the active match is 0 when nothing matched.
    FindPosition position;
};

FindState* stateOf(COrvView* view)
{
    orv::webcontrol::WebBrowser* browser = view ? view->GetBrowserApp() : nullptr;
    if (!browser)
        return nullptr;
    // Found by its name: without a meta-object of its own, a lookup by type would take any
    // other child of the browser for it.
    const QString name = QStringLiteral("FindState");
    // Only direct children are searched, so a FindState of a nested object is never taken.
    if (QObject* state = browser->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return static_cast<FindState*>(state);
    // The state is parented to the browser, so it is deleted with the tab. Any query, even a read,
    // creates it on first use.
    auto* state = new FindState(browser);
    state->setObjectName(name);
    return state;
}

// The text nodes of the body that a reader sees, with their offsets in the joined text.
const char* const kTextNodes =
    "var body = document.body;"
    "var collect = function() {"
    "  var nodes = [], starts = [], all = '';"
    "  var skip = { SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEMPLATE: 1 };"
    "  var walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT, { acceptNode: function(n) {"
    "    for (var p = n.parentNode; p && p !== body; p = p.parentNode)"
    "      if (skip[p.nodeName]) return NodeFilter.FILTER_REJECT;"
    "    return NodeFilter.FILTER_ACCEPT; } });"
    "  while (walker.nextNode()) { nodes.push(walker.currentNode); starts.push(all.length);"
    "    all += walker.currentNode.data; }"
    "  return { nodes: nodes, starts: starts, all: all };"
    "};";

// Whole-word search (the engine's own find has no such option). Arguments: text, flags,
// whether a match of the same text is selected. Answers {body, found, index, count}.
const char* const kFindScript =
    "var text = arguments[0], flags = arguments[1], fromMark = arguments[2];"
    "%1"
    "if (!body) return { body: false };"
    "var back = (flags & 1) !== 0, whole = (flags & 2) !== 0, exact = (flags & 4) !== 0;"
    "var t = collect();"
    "var hay = exact ? t.all : t.all.toLowerCase(), needle = exact ? text : text.toLowerCase();"
    "if (hay.length !== t.all.length) { hay = t.all; needle = text; }"
    "var isWord = function(c) { return c !== undefined && /[\\p{L}\\p{N}_]/u.test(c); };"
    "var matches = [];"
    "if (needle.length) for (var i = hay.indexOf(needle); i >= 0; i = hay.indexOf(needle, i + 1))"
    "  if (!whole || (!isWord(t.all[i - 1]) && !isWord(t.all[i + needle.length]))) matches.push(i);"
    "var mark = -1;"
    "if (fromMark) { var sel = window.getSelection();"
    "  if (sel.rangeCount) { var r = sel.getRangeAt(0), k = t.nodes.indexOf(r.startContainer);"
    "    if (k >= 0) mark = t.starts[k] + r.startOffset; } }"
    "var pick = -1;"
    "if (mark >= 0) {"
    "  if (back) { for (var j = matches.length - 1; j >= 0; --j) if (matches[j] < mark) { pick = j; break; } }"
    "  else { for (var j2 = 0; j2 < matches.length; ++j2) if (matches[j2] > mark) { pick = j2; break; } }"
    "}"
    "if (pick < 0 && matches.length) pick = back ? matches.length - 1 : 0;"
    "if (pick < 0) return { body: true, found: false, count: 0 };"
    "var at = function(pos, isEnd) {"
    "  for (var n = t.nodes.length - 1; n >= 0; --n) {"
    "    var s = t.starts[n];"
    "    if (isEnd ? (s < pos) : (s <= pos && pos < s + t.nodes[n].data.length))"
    "      return { node: t.nodes[n], offset: pos - s };"
    "  } return null; };"
    "var a = at(matches[pick], false), b = at(matches[pick] + needle.length, true);"
    "var range = document.createRange(); range.setStart(a.node, a.offset); range.setEnd(b.node, b.offset);"
    "var selection = window.getSelection(); selection.removeAllRanges(); selection.addRange(range);"
    "var holder = a.node.parentElement; if (holder) holder.scrollIntoView({ block: 'start' });"
    "return { body: true, found: true, index: pick + 1, count: matches.length };";

// Arguments: text, on. Answers the number of occurrences processed, -1 without a body.
const char* const kHighlightScript =
    "var text = arguments[0], on = arguments[1], marker = arguments[2];"
    "%1"
    "if (!body) return -1;"
    "var needle = text.toLowerCase(), count = 0;"
    "if (on) {"
    "  var t = collect();"
    "  for (var n = 0; n < t.nodes.length; ++n) {"
    "    var cur = t.nodes[n];"
    "    if (cur.parentNode && cur.parentNode.hasAttribute && cur.parentNode.hasAttribute(marker)) continue;"
    "    for (;;) {"
    "      var low = cur.data.toLowerCase();"
    "      if (low.length !== cur.data.length) break;"
    "      var i = low.indexOf(needle); if (i < 0) break;"
    "      var hit = cur.splitText(i); cur = hit.splitText(needle.length);"
    "      var font = document.createElement('font');"
    "      font.setAttribute('color', '#0000ff'); font.setAttribute('style', 'background-color:#ffff00');"
    "      font.setAttribute(marker, '');"
    "      hit.parentNode.replaceChild(font, hit); font.appendChild(hit); ++count;"
    "    }"
    "  }"
    "} else {"
    "  var marks = document.querySelectorAll('font[' + marker + ']');"
    "  for (var m = 0; m < marks.length; ++m) {"
    "    var e = marks[m];"
    "    if ((e.textContent || '').toLowerCase() !== needle) continue;"
    "    var parent = e.parentNode; while (e.firstChild) parent.insertBefore(e.firstChild, e);"
    "    parent.removeChild(e); parent.normalize(); ++count;"
    "  }"
    "}"
    "return count;";

// Arguments: span id, marker. Unwraps our spans with that id only.
const char* const kUnwrapSpansScript =
    "var id = arguments[0], marker = arguments[1];"
    "if (!document.documentElement) return false;"
    "var spans = document.querySelectorAll('span[' + marker + ']');"
    "for (var i = 0; i < spans.length; ++i) {"
    "  var e = spans[i]; if (e.id.toLowerCase() !== id.toLowerCase()) continue;"
    "  var parent = e.parentNode; while (e.firstChild) parent.insertBefore(e.firstChild, e);"
    "  parent.removeChild(e); parent.normalize();"
    "}"
    "return true;";

// Answers true only when focus is on an element that takes no typing: no active element, input,
// textarea, select, frame, iframe, contentEditable or designMode "on" all give false.
const char* const kTypeToFindScript =
    "var e = document.activeElement;"
    "if (!e) return false;"
    "var tag = String(e.tagName || '').toUpperCase();"
    "if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || tag === 'FRAME' || tag === 'IFRAME')"
    "  return false;"
    "if (e.isContentEditable || (document.designMode || '').toLowerCase() === 'on') return false;"
    "return true;";

QString withTextNodes(const char* script)
{
    // "%1" is replaced by the text-node collector, so the find and highlight scripts share body
    // and collect().
    return QString::fromLatin1(script).arg(QLatin1String(kTextNodes));
}

void answer(const std::function<void(bool)>& done, bool value)
{
    // The callback may be empty; the internal calls in ClearPageHighlights pass none.
    if (done)
        done(value);
}

} // namespace

void FindTextInPage(COrvView* view, const QString& text, int flags, std::function<void(bool)> done)
{
    FindState* state = stateOf(view);
    if (!state) {
        answer(done, false);
        return;
    }
    orv::webcontrol::WebBrowser* browser = view->GetBrowserApp();
    // The comparison is made before lastText is overwritten.
    const bool changed = text != state->lastText;
    if (changed)
        state->hasMark = false;
    state->lastText = text;
    if (text.isEmpty()) {
        // Forgets the search and takes the engine's marks of the last one away.
        browser->FindText(QString(), false, false);
        answer(done, false);
        return;
    }
    // The state dies with the browser, so callbacks check this guard, which becomes null then.
    QPointer<FindState> guard(state);
    if (!(flags & kFindWholeWord)) {
        // The engine keeps its own place in the page: the same text goes on from the last
        // match and wraps at the end.
        const bool backwards = flags & kFindBackwards;
        const bool matchCase = flags & kFindMatchCase;
        // The browser is held weakly because the lambda may run after the selection-clearing call,
        // when the tab may be gone.
        auto find = [guard, browser = QPointer<orv::webcontrol::WebBrowser>(browser), text, backwards, matchCase,
                     done] {
            if (!browser) {
                answer(done, false);
                return;
            }
            browser->FindTextMatches(text, backwards, matchCase, [guard, text, done](int matches, int active) {
                // An answer for an older text still reaches done but leaves the state alone.
                if (guard && guard->lastText == text) {
                    guard->hasMark = matches > 0;
                    guard->position = {matches > 0 ? active : 0, matches};
                }
                answer(done, matches > 0);
            });
        };
        if (!changed) {
            find();
            return;
        }
        // Another text starts at the top. The engine would start at the last text's match, which
        // it leaves selected when its search ends: that search is ended and the selection
        // cleared first.
        browser->FindText(QString(), false, false);
        // The find runs only once the clearing call has answered, so the engine starts with no
        // selection.
        browser->Document().Call(QStringLiteral("window.getSelection().removeAllRanges(); return true;"), {},
                                 [find](const QJsonValue&) { find(); });
        return;
    }
    // The script reads flag bit 1 as backwards, 2 as whole word and 4 as match case, and words as
    // runs of letters, digits and underscores. With a mark it takes the first match after the
    // selection's start, or the last before it when searching backwards, and wraps otherwise. For
    // matches at 5, 20 and 40 with the selection at 20, a forward search picks 40; with the
    // selection at 40 it wraps to 5. When lowering case changes the length, the search falls back
    // to matching case.
    browser->Document().Call(withTextNodes(kFindScript), QJsonArray{text, flags, state->hasMark},
                             [guard, text, done](const QJsonValue& value) {
                                 const QJsonObject result = value.toObject();
                                 const bool found = result.value(QLatin1String("found")).toBool();
                                 if (guard && guard->lastText == text) {
                                     guard->hasMark = found;
                                     // The script's index is 1-based (pick + 1), so the three
                                     // matches above report 3 of 3 and then 1 of 3.
                                     guard->position = {found ? result.value(QLatin1String("index")).toInt() : 0,
                                                        result.value(QLatin1String("count")).toInt()};
                                 }
                                 answer(done, found);
                             });
}

void HighlightAllInPage(COrvView* view, const QString& text, bool on, std::function<void(bool)> done)
{
    FindState* state = stateOf(view);
    // The text is recorded before the empty test, so an empty text clears the record.
    if (state)
        state->lastHighlighted = text;
    if (text.isEmpty()) {
        // An empty text answers true without touching the page.
        answer(done, true);
        return;
    }
    if (!state) {
        answer(done, false);
        return;
    }
    // When on, each case-insensitive occurrence is wrapped in a marked font element, skipping text
    // already inside one; when off, marked fonts whose text equals it, ignoring case, are
    // unwrapped. done is true only when the count is above 0, so a missing body (-1) or no
    // occurrence gives false.
    view->GetBrowserApp()->Document().Call(
        withTextNodes(kHighlightScript), QJsonArray{text, on, QLatin1String(kHighlightMarker)},
        [done](const QJsonValue& value) { answer(done, value.toInt(-1) > 0); });
}

void ClearPageHighlights(COrvView* view, const QString& spanId, std::function<void(bool)> done)
{
    FindState* state = stateOf(view);
    if (!state) {
        answer(done, false);
        return;
    }
    // The previous highlight is removed without waiting for the answer; with nothing recorded, the
    // call returns at once.
    HighlightAllInPage(view, state->lastHighlighted, false);
    state->lastHighlighted.clear();
    // Spans carrying the marker whose id equals spanId, ignoring case, are unwrapped and their
    // text merged back. The answer is false only when the page has no document element.
    view->GetBrowserApp()->Document().Call(
        QString::fromLatin1(kUnwrapSpansScript), QJsonArray{spanId, QLatin1String(kHighlightMarker)},
        [done](const QJsonValue& value) { answer(done, value.toBool()); });
    // The search is forgotten now, so that a search asked for right after this starts afresh
    // and is not cancelled by the forgetting.
    FindTextInPage(view, QString(), 0);
}

FindPosition LastFindPosition(COrvView* view)
{
    FindState* state = stateOf(view);
    // A null view gives the default position; a tab never searched gets a fresh state and the
    // default position.
    return state ? state->position : FindPosition();
}

QString LastHighlightedText(COrvView* view)
{
    FindState* state = stateOf(view);
    return state ? state->lastHighlighted : QString();
}

void CanTypeToFind(orv::webcontrol::WebBrowser* browser, std::function<void(bool)> done)
{
    // Without a browser the answer is false at once.
    if (!browser) {
        answer(done, false);
        return;
    }
    // False means focus is in a field that takes typing, so keys must go there instead of starting
    // a find.
    browser->Document().Call(QString::fromLatin1(kTypeToFindScript), {},
                             [done](const QJsonValue& value) { answer(done, value.toBool()); });
}
