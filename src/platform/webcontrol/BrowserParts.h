#pragma once

// The engine's page and view as the browser object uses them; only WebBrowser makes these.

#include <QWebEnginePage>
#include <QWebEngineView>

namespace orv::webcontrol {

class WebBrowser;

class BrowserPage : public QWebEnginePage
{
public:
    BrowserPage(QWebEngineProfile* profile, WebBrowser& browser);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // Windows are decided in newWindowRequested; nothing opens through here.
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    WebBrowser& m_browser;
};

class BrowserWidget : public QWebEngineView
{
public:
    explicit BrowserWidget(WebBrowser& browser, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    WebBrowser& m_browser;
};

} // namespace orv::webcontrol
