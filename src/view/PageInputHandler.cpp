#include "PageInputHandler.h"

#include "BrowserViewHost.h"
#include "FindInPage.h"

#include "platform/framework/WinApp.h"
#include "platform/webcontrol/HtmlDocument.h"
#include "platform/webcontrol/WebBrowser.h"
#include "settings/FrameSettings.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

std::function<DWORD()>& clickTickClock()
{
    static std::function<DWORD()> clock;
    return clock;
}

} // namespace

PageInputHandler::PageInputHandler(orv::webcontrol::WebBrowser& browser, Clicks clicks)
    : m_browser(browser), m_clicks(clicks)
{
}

void PageInputHandler::SetTickClock(std::function<DWORD()> clock)
{
    clickTickClock() = std::move(clock);
}

DWORD PageInputHandler::TickCount()
{
    if (clickTickClock())
        return clickTickClock()();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // Never 0, which means "no click".
    return DWORD(timer.elapsed() + 1);
}

bool PageInputHandler::PreTranslateInput(QEvent* event)
{
    UINT mouseMessage = 0;
    Qt::KeyboardModifiers modifiers;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        modifiers = mouse->modifiers();
        if (mouse->button() == Qt::LeftButton) {
            RememberClick(mouse->position().toPoint(), true);
            if (CBrowserViewHost* host = BrowserViewHost(); host && host->PageHasGestures())
                WatchDrag();
            mouseMessage = 513; // WM_LBUTTONDOWN
        } else if (mouse->button() == Qt::RightButton) {
            RememberClick(mouse->position().toPoint(), false);
            mouseMessage = 516; // WM_RBUTTONDOWN
        } else if (mouse->button() == Qt::MiddleButton) {
            // The user's own click, as a left one: the tab a link opens with it passes the pop-up rule.
            RememberClick(mouse->position().toPoint(), true);
            mouseMessage = 519; // WM_MBUTTONDOWN
        }
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        modifiers = mouse->modifiers();
        if (mouse->button() == Qt::LeftButton)
            mouseMessage = 515; // WM_LBUTTONDBLCLK
        else if (mouse->button() == Qt::RightButton)
            mouseMessage = 518; // WM_RBUTTONDBLCLK
        break;
    }
    case QEvent::Wheel:
        modifiers = static_cast<QWheelEvent*>(event)->modifiers();
        mouseMessage = 522; // WM_MOUSEWHEEL
        break;
    case QEvent::KeyRelease:
        // The page may have zoomed itself with the key.
        if (CBrowserViewHost* host = BrowserViewHost())
            host->UpdateZoomIndicator();
        return false;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter counts as a left click at the previous click position.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            RememberClick(QPoint(m_clicks.x, m_clicks.y), true);
        // A typed character (not a shortcut) may start find-as-you-type; the page gets it too.
        const QString text = key->text();
        if (g_Settings.TypingSearch && text.size() == 1 && text[0].isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            TypeToFind(text);
        return false;
    }
    default:
        return false;
    }
    if (mouseMessage == 0)
        return false;
    CBrowserViewHost* host = BrowserViewHost();
    const int command = host ? host->FindPageMouseCommand(mouseMessage, modifiers) : -1;
    if (command < 0)
        return false;
    // The command goes to the main window and the page never sees the press.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, WPARAM(command));
    return true;
}

void PageInputHandler::TypeToFind(const QString& text)
{
    // A blank begins no word: Space is the page's own key, it scrolls. Once a word has begun,
    // a blank typed before the page answers belongs to the phrase.
    if (m_strFindTyped.isEmpty() && (text.isEmpty() || text.at(0).isSpace()))
        return;
    // The page is asked once; the keys typed until it answers go with the first one, so the
    // find box gets every letter in order, not the last one alone.
    m_strFindTyped += text;
    if (m_bAskingToFind)
        return;
    m_bAskingToFind = true;
    QPointer<PageInputHandler> guard(this);
    CanTypeToFind(&m_browser, [guard](bool typeToFind) {
        if (!guard)
            return;
        guard->m_bAskingToFind = false;
        const QString typed = std::exchange(guard->m_strFindTyped, QString());
        // Keys the user typed elsewhere since are not the page's: the answer is too late.
        if (!typeToFind || !guard->PageHasKeyboard())
            return;
        if (CBrowserViewHost* host = BrowserViewHost())
            host->StartTypeToFind(typed);
    });
}

bool PageInputHandler::PageHasKeyboard() const
{
    QWidget* page = m_browser.widget();
    QWidget* keyboard = page ? page->window()->focusWidget() : nullptr;
    return keyboard && (keyboard == page || page->isAncestorOf(keyboard));
}

namespace {

// Whether the page shows a selection: text of the document, or a part of a field's text.
constexpr char kSelectedScript[] =
    "function selected() {"
    "  var s = window.getSelection();"
    "  if (s && !s.isCollapsed && String(s).length > 0) return true;"
    "  var a = document.activeElement;"
    "  try { return !!a && typeof a.selectionStart === 'number' && a.selectionStart !== a.selectionEnd; }"
    "  catch (e) { return false; }"
    "}";

// Run in the program's own world of the page at a left press: notes how the drag ends. A
// selection or a scroll that happened before the release, or the page's own drag of what was
// pressed (a link, a picture, selected text), is what the drag did.
constexpr char kWatchDragScript[] =
    "var w = window, press = arguments[0];"
    "if (w.orvDragWatch) w.orvDragWatch.stop();"
    "var watch = { press: press, ended: false, moved: false };"
    "function up() { watch.moved = watch.moved || selected(); watch.ended = true; watch.stop(); }"
    "function scrolled() { watch.moved = true; }"
    "function dragged() { watch.moved = true; watch.ended = true; watch.stop(); }"
    "watch.stop = function () {"
    "  w.removeEventListener('mouseup', up, true);"
    "  w.removeEventListener('dragstart', dragged, true);"
    "  w.removeEventListener('scroll', scrolled, true);"
    "};"
    "w.addEventListener('mouseup', up, true);"
    "w.addEventListener('dragstart', dragged, true);"
    "w.addEventListener('scroll', scrolled, true);"
    "w.orvDragWatch = watch;"
    "return true;";

// The watch of a press: null while the page has none for it, else whether the drag ended and
// what it did; with arguments[1], a drag the page did not see end is judged by the selection now.
constexpr char kDragEndScript[] =
    "var watch = window.orvDragWatch;"
    "var mine = watch && watch.press === arguments[0];"
    "if (mine && watch.ended) return { ended: true, moved: watch.moved };"
    "if (!arguments[1]) return { ended: false };"
    "return { ended: true, moved: (mine && watch.moved) || selected() };";

// How long the page's answer about a drag's end is waited for: a page that never sees the
// release (it went to a frame inside the page) is then judged by what it shows.
constexpr int kDragEndTries = 40;
constexpr int kDragEndPauseMs = 50;

} // namespace

void PageInputHandler::WatchDrag()
{
    const int press = ++m_nDragPress;
    m_browser.Document().Call(QString::fromLatin1(kSelectedScript) + QString::fromLatin1(kWatchDragScript), {press},
                              [](const QJsonValue&) {});
}

void PageInputHandler::AskDragEnd(std::function<void(bool)> done)
{
    AskDragEndAgain(m_nDragPress, 0, std::move(done));
}

void PageInputHandler::AskDragEndAgain(int press, int tries, std::function<void(bool)> done)
{
    const bool last = tries >= kDragEndTries || press == 0;
    const QPointer<PageInputHandler> alive(this);
    m_browser.Document().Call(
        QString::fromLatin1(kSelectedScript) + QString::fromLatin1(kDragEndScript), {press, last},
        [alive, press, tries, done = std::move(done)](const QJsonValue& value) mutable {
            if (!alive)
                return;
            const QJsonObject answer = value.toObject();
            if (answer.value(QLatin1String("ended")).toBool()) {
                done(answer.value(QLatin1String("moved")).toBool());
                return;
            }
            // A page without a document answers nothing: nothing was selected in it.
            if (!value.isObject()) {
                done(false);
                return;
            }
            QTimer::singleShot(kDragEndPauseMs, alive.data(), [alive, press, tries, done = std::move(done)]() mutable {
                if (alive)
                    alive->AskDragEndAgain(press, tries + 1, std::move(done));
            });
        });
}

void PageInputHandler::RememberClick(const QPoint& pos, bool left)
{
    if (!left) {
        m_clicks.rightTick = TickCount();
        m_clicks.leftTick = 0;
        return;
    }
    m_clicks.leftTick = TickCount();
    m_clicks.rightTick = 0;
    m_clicks.x = pos.x();
    m_clicks.y = pos.y();
    // The element under the click is looked up now, while the page is as the user saw it; the
    // click-timing rule needs its tag when a window opens later.
    m_clicks.tag.clear();
    const DWORD tick = m_clicks.leftTick;
    // A control kept for a print outlives its view: an answer after the view's end is dropped.
    const QPointer<PageInputHandler> alive(this);
    m_browser.Document().GetElementFromPoint(pos, [alive, tick](const orv::webcontrol::ElementInfo& element) {
        if (alive && alive->m_clicks.leftTick == tick)
            alive->m_clicks.tag = element.valid ? element.tagName : QString();
    });
}
