#include "BrowserParts.h"

#include "WebBrowser.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QMenu>

namespace orv::webcontrol {

BrowserPage::BrowserPage(QWebEngineProfile* profile, WebBrowser& browser)
    : QWebEnginePage(profile, nullptr), m_browser(browser)
{
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    return m_browser.onAcceptNavigation(url, type, isMainFrame);
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType)
{
    return nullptr;
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                           const QString& message, int lineNumber,
                                           const QString& sourceID)
{
    m_browser.onConsoleMessage(level, message, lineNumber, sourceID);
}

BrowserWidget::BrowserWidget(WebBrowser& browser, QWidget* parent)
    : QWebEngineView(parent), m_browser(browser)
{
}

bool BrowserWidget::event(QEvent* event)
{
    // The engine draws into a child widget made later; input reaches that child, so the host's
    // pre-translation watches it.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child && child->isWidgetType()) {
            child->removeEventFilter(this);
            child->installEventFilter(this);
        }
    }
    // A hidden view is not drawn anew: keep the last frame while it can still be had.
    if (event->type() == QEvent::Hide)
        m_browser.keepLastFrame();
    return QWebEngineView::event(event);
}

bool BrowserWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (m_browser.onInput(event))
            return true;
        break;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

void BrowserWidget::contextMenuEvent(QContextMenuEvent* event)
{
    m_browser.onContextMenu(event->pos(), event->globalPos());
}

} // namespace orv::webcontrol
