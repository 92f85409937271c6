#include "PageInputHandler.h"

#include "BrowserViewHost.h"
#include "FindInPage.h"

#include "platform/framework/WinApp.h"
#include "platform/webcontrol/HtmlDocument.h"
#include "platform/webcontrol/WebBrowser.h"
#include "settings/FrameSettings.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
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
