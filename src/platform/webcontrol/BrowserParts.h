#pragma once

// The engine's page and view as the browser object uses them; only WebBrowser makes these.

#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>
#include <QWebEnginePage>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineView>

class QAuthenticator;
class QDialog;

namespace orv::webcontrol {

class WebBrowser;

class BrowserPage : public QWebEnginePage
{
public:
    // Without a browser the page answers nothing until one takes it.
    BrowserPage(QWebEngineProfile* profile, WebBrowser* browser);
    void setBrowser(WebBrowser& browser) { m_browser = &browser; }

    // A dialog of the page (alert, confirm, prompt, login) is waiting for its answer: its wait
    // is on the call stack.
    bool isDialogOpen() const { return m_dialogOpen; }
    // Ends the open dialog as cancelled.
    void endDialog();
    // The browser goes while a dialog of the page waits: the engine returns into this page
    // once the wait is over, so the page lives on without its browser until then, answers
    // nothing more, and deletes itself.
    void outliveBrowser();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // Windows are decided in newWindowRequested; nothing opens through here.
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;

private:
    enum class DialogKind { Alert, Confirm, Prompt };
    // Shows the dialog over the tab and waits for it; true when it was answered with OK.
    bool runDialog(DialogKind kind, const QUrl& origin, const QString& message, const QString& defaultValue,
                   QString* result);
    // A server (401) or a proxy (407) asks for a login. The engine needs the answer before the
    // signal returns, so the login waits like the page's dialogs; an authenticator left as it
    // came would be sent empty, again and again, so every refusal empties it.
    void onLoginRequired(const QUrl& url, QAuthenticator* authenticator, bool proxy, const QString& proxyHost);
    // Shows a dialog made by the caller over the tab and waits for it; false when it could not
    // be shown or its browser went or began closing meanwhile.
    // pageAsks: the page's own question, which takes the keys typed into the page meanwhile.
    bool waitForDialog(QDialog* dialog, const std::function<bool()>& answeredOk, bool pageAsks = false);

    WebBrowser* m_browser; // null once the page outlives its browser
    QPointer<QDialog> m_dialog;
    bool m_dialogOpen = false;
    // The last login question answered (proxy or server, host, realm), its answer, and the
    // requests it went to; the password is kept in memory only, while the page lives.
    struct LoginAnswer
    {
        QString key;
        bool given = false; // false: cancelled
        QSet<QString> requests;
        QString user;
        QString password;
    };
    LoginAnswer m_login;
};

class BrowserWidget : public QWebEngineView
{
public:
    explicit BrowserWidget(WebBrowser& browser, QWidget* parent);

    // Keeps a frame soon, once the page painted since the last one and is neither blank nor
    // still loading.
    void scheduleKeepFrame();
    // The keys that waited for the document's first picture go on, in their order.
    void sendHeldKeys();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    WebBrowser& m_browser;
    // Keeps a frame a little after the page was painted, while it is shown: a hidden view
    // draws nothing, so its picture must be taken before it is hidden.
    QTimer* m_keepFrame = nullptr;
    QElapsedTimer m_lastKeep;
    // Shown since the last hide.
    bool m_shown = false;
    // A resize of the engine's surface was held back while the view was hidden.
    bool m_resizeHeld = false;

    struct HeldKey
    {
        QPointer<QWidget> input;
        std::unique_ptr<QKeyEvent> event;
    };
    void holdKey(QWidget* input, const QKeyEvent& event);
    std::vector<HeldKey> m_heldKeys;
    int m_sendingHeldKeys = 0;
};

} // namespace orv::webcontrol
