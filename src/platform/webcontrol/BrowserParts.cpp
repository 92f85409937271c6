#include "BrowserParts.h"

#include "PageKeyTurns.h"
#include "PageRights.h"
#include "WebBrowser.h"
#include "WebBrowserHost.h"
#include "WebProfile.h"

#include "platform/os/KeyKinds.h"
#include "platform/os/UnaskedWindows.h"

#include <QAuthenticator>
#include <QChildEvent>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QQuickWidget>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace orv::webcontrol {

namespace {

// Who asks: the page's origin, or the address of a page that has none (a local file).
QString dialogCaption(const QUrl& origin, const QUrl& page)
{
    if (!origin.host().isEmpty())
        return origin.toDisplayString();
    return page.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// The control's own login dialog, for a host that makes none: who asks (the server's address or
// the proxy's host) and the realm it names, both as plain text; the password is never shown.
// Asked again, the user name is there and the password takes the keys.
WebBrowserHost::LoginDialog makeLoginDialog(QWidget* owner, const LoginRequest& request)
{
    auto* dialog = new QDialog(owner);
    dialog->setWindowTitle(QStringLiteral("Login"));
    auto* form = new QFormLayout(dialog);
    QStringList lines;
    if (request.refused)
        lines << QStringLiteral("The user name or password was refused.");
    lines << (request.proxy ? QStringLiteral("The proxy %1 asks for a user name and password.")
                            : QStringLiteral("%1 asks for a user name and password.")).arg(request.who);
    if (!request.realm.isEmpty())
        lines << QStringLiteral("It says: \"%1\"").arg(request.realm);
    auto* text = new QLabel(lines.join(QLatin1Char('\n')), dialog);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    form->addRow(text);
    auto* user = new QLineEdit(request.user, dialog);
    user->setObjectName(QStringLiteral("user"));
    auto* password = new QLineEdit(dialog);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&User name:"), user);
    form->addRow(QStringLiteral("&Password:"), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    form->addRow(buttons);
    (request.user.isEmpty() ? user : password)->setFocus();
    return {dialog, [user, password](QString& typedUser, QString& typedPassword) {
                typedUser = user->text();
                typedPassword = password->text();
            }};
}

} // namespace

BrowserPage::BrowserPage(QWebEngineProfile* profile, WebBrowser* browser)
    : QWebEnginePage(profile, nullptr), m_browser(browser)
{
    RefusePageRights(*this);
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl& url, QAuthenticator* authenticator) { onLoginRequired(url, authenticator, false, QString()); });
    // A new page asks anew for a login cancelled on the last one.
    connect(this, &QWebEnginePage::loadStarted, this, [this] {
        if (!m_login.given)
            m_login = LoginAnswer();
    });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl& url, QAuthenticator* authenticator, const QString& proxyHost) {
                onLoginRequired(url, authenticator, true, proxyHost);
            });
}

void BrowserPage::onLoginRequired(const QUrl& url, QAuthenticator* authenticator, bool proxy,
                                  const QString& proxyHost)
{
    const QString who = proxy ? proxyHost
                              : url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                             | QUrl::RemoveFragment).toDisplayString();
    const QString realm = authenticator->realm();
    const QString key = (proxy ? QStringLiteral("proxy\n") : QStringLiteral("server\n")) + who + u'\n' + realm;
    const QString request = url.adjusted(QUrl::RemoveFragment).toString();
    // The engine holds the other requests that met the same question while it was asked, and
    // hands them on one by one once it is answered: they take that answer. Only a request that
    // was given the login and asks again was refused.
    if (m_login.key == key && !m_login.requests.contains(request)) {
        m_login.requests.insert(request);
        if (m_login.given) {
            authenticator->setUser(m_login.user);
            authenticator->setPassword(m_login.password);
        } else {
            *authenticator = QAuthenticator();
        }
        return;
    }
    // Refused while the window closes, and while another dialog of the page waits.
    if (!m_browser || m_browser->IsClosing() || m_dialogOpen) {
        *authenticator = QAuthenticator();
        return;
    }
    const bool refused = m_login.key == key && m_login.given;
    // A refused login serves no download either.
    if (refused && !proxy)
        WebProfile::instance().pageLogins().forget(url, realm);
    // Asked again, the user name refused is there to correct.
    const LoginRequest question{who, realm, proxy, refused, refused ? m_login.user : QString()};
    m_login = LoginAnswer{key, false, {request}, QString(), QString()};
    WebBrowserHost::LoginDialog made;
    if (WebBrowserHost* host = m_browser->host())
        made = host->MakeLoginDialog(*m_browser, question);
    if (!made.dialog) {
        QWidget* tab = m_browser->widget();
        made = makeLoginDialog(tab ? tab->window() : nullptr, question);
    }
    QString user;
    QString password;
    // The login of the page the user is going to answers their action: what they typed ahead
    // goes into it.
    const orv::os::AnswerFor answer(m_browser->NavigationPending() ? m_browser->widget() : nullptr);
    const bool accepted = waitForDialog(made.dialog, [&made, &user, &password] {
        if (made.dialog->result() != QDialog::Accepted)
            return false;
        made.typed(user, password);
        return true;
    });
    if (!accepted) {
        // Empty, the engine gives up and shows the server's own answer.
        *authenticator = QAuthenticator();
        return;
    }
    authenticator->setUser(user);
    authenticator->setPassword(password);
    // A download of that server and realm made outside the engine asks no second time.
    if (!proxy)
        WebProfile::instance().pageLogins().remember(url, realm, user, password);
    m_login.given = true;
    m_login.user = user;
    m_login.password = password;
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    return m_browser && m_browser->onAcceptNavigation(url, type, isMainFrame);
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType)
{
    return nullptr;
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                           const QString& message, int lineNumber,
                                           const QString& sourceID)
{
    if (m_browser)
        m_browser->onConsoleMessage(level, message, lineNumber, sourceID);
}

void BrowserPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    runDialog(DialogKind::Alert, securityOrigin, msg, QString(), nullptr);
}

bool BrowserPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    return runDialog(DialogKind::Confirm, securityOrigin, msg, QString(), nullptr);
}

bool BrowserPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                   QString* result)
{
    return runDialog(DialogKind::Prompt, securityOrigin, msg, defaultValue, result);
}

void BrowserPage::endDialog()
{
    if (m_dialog)
        m_dialog->reject();
}

void BrowserPage::outliveBrowser()
{
    m_browser = nullptr;
    setParent(nullptr);
    endDialog();
}

bool BrowserPage::runDialog(DialogKind kind, const QUrl& origin, const QString& message, const QString& defaultValue,
                            QString* result)
{
    // Refused while the window closes, and for a page whose browser is gone: the page's script
    // goes on as if the dialog had been cancelled.
    if (!m_browser || m_browser->IsClosing() || m_dialogOpen)
        return false;
    QWidget* tab = m_browser->widget();
    QWidget* owner = tab ? tab->window() : nullptr;

    QDialog* dialog = nullptr;
    QLineEdit* input = nullptr;
    std::function<bool()> answeredOk;
    if (kind == DialogKind::Prompt) {
        dialog = new QDialog(owner);
        auto* label = new QLabel(message, dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        input = new QLineEdit(defaultValue, dialog);
        // Typed over as a whole, as the user expects of an offered answer.
        input->selectAll();
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(label);
        layout->addWidget(input);
        layout->addWidget(buttons);
        answeredOk = [dialog] { return dialog->result() == QDialog::Accepted; };
    } else {
        const bool confirm = kind == DialogKind::Confirm;
        auto* box = new QMessageBox(confirm ? QMessageBox::Question : QMessageBox::Information, QString(), message,
                                    confirm ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, owner);
        // The page's text as it stands, never as markup.
        box->setTextFormat(Qt::PlainText);
        dialog = box;
        answeredOk = [box] { return box->clickedButton() && box->clickedButton() == box->button(QMessageBox::Ok); };
    }
    dialog->setWindowTitle(dialogCaption(origin, url()));
    // The page's script waits for the answer and takes no keys meanwhile: those typed into it go
    // to the question.
    const orv::os::QuestionOfPage waiting(tab, dialog);
    return waitForDialog(
        dialog,
        [answeredOk, input, result] {
            const bool ok = answeredOk();
            if (ok && input && result)
                *result = input->text();
            return ok;
        },
        true);
}

bool BrowserPage::waitForDialog(QDialog* dialog, const std::function<bool()>& answeredOk, bool pageAsks)
{
    dialog->setWindowModality(Qt::NonModal);
    m_dialog = dialog;
    m_dialogOpen = true;

    // Not modal: the window is not blocked, so it can always be closed, and its close ends the
    // dialog. The page itself waits, its script stopped until the answer comes.
    QEventLoop wait;
    bool done = false;
    const auto finish = [&done, &wait] {
        done = true;
        wait.quit();
    };
    QObject::connect(dialog, &QDialog::finished, &wait, finish);
    QObject::connect(dialog, &QObject::destroyed, &wait, finish);
    {
        // The page asks when its script or its server does, whatever the user is doing then.
        const orv::os::UnaskedWork unasked;
        dialog->show();
    }
    const QPointer<WebBrowser> asking = m_browser;
    // Keys typed on after the one the page asked in answer to waited for the page: the question
    // takes them now, in their order.
    if (pageAsks && dialog->isVisible())
        asking->m_keyTurns->sendWaiting();
    asking->questionAsked();
    emit m_browser->PageDialogOpened();
    if (!done)
        wait.exec(QEventLoop::DialogExec);

    m_dialogOpen = false;
    const bool accepted = m_dialog && answeredOk();
    delete m_dialog.data();
    if (asking)
        asking->questionAnswered();
    if (!m_browser) {
        // The browser went while the dialog waited: the engine is done with the page once this
        // call has returned.
        deleteLater();
        return false;
    }
    return accepted && !m_browser->IsClosing();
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
    if (event->type() == QEvent::Show) {
        m_shown = true;
        m_browser.startHeldLoadIfShown();
        // A resize held back while hidden reaches the engine's surface now.
        if (std::exchange(m_resizeHeld, false)) {
            const auto surfaces = findChildren<QQuickWidget*>(Qt::FindDirectChildrenOnly);
            for (QQuickWidget* surface : surfaces) {
                surface->setAttribute(Qt::WA_PendingResizeEvent, false);
                QResizeEvent resize(surface->size(), QSize());
                QCoreApplication::sendEvent(surface, &resize);
            }
        }
    }
    // A hidden view is not drawn anew: keep its last frame while it can still be had. A view
    // hidden with its tab before it was ever shown drew nothing; its picture is taken when
    // asked for.
    if (event->type() == QEvent::Hide) {
        const bool wasShown = std::exchange(m_shown, false);
        if (m_keepFrame)
            m_keepFrame->stop();
        if (wasShown)
            m_browser.keepLastFrame(true);
        else
            m_browser.m_hiddenUnshown = true;
    }
    return QWebEngineView::event(event);
}

bool BrowserWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // At most a few pictures a second, and none while nothing changes; the paints of our
        // own grabs do not count.
        if (isVisible() && !m_browser.m_grabbingFrame) {
            m_browser.documentDrawn();
            m_browser.m_frameDirty = true;
            scheduleKeepFrame();
        }
        break;
    case QEvent::Resize:
        // The engine's surface of a view that is not shown keeps its size until it is: a grab
        // of any view lays out the hidden widgets of the window, and the surface of each hidden
        // tab would be made anew at the window's size for a tab nobody sees.
        if (!isVisible() && qobject_cast<QQuickWidget*>(watched)) {
            m_resizeHeld = true;
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A key sent on from a wait has been seen already.
        if (m_sendingHeldKeys == 0 && !m_browser.m_keyTurns->sending() && m_browser.onInput(event))
            return true;
        if (!watched->isWidgetType())
            break;
        // The engine drops the keys given a document before its first picture: they wait for it.
        if (m_sendingHeldKeys == 0 && (!m_browser.m_documentDrawn || !m_heldKeys.empty())) {
            holdKey(static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event));
            return true;
        }
        // Then each waits until the page has finished the one before.
        if (m_browser.m_keyTurns->take(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        if (m_browser.onInput(event))
            return true;
        break;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

void BrowserWidget::holdKey(QWidget* input, const QKeyEvent& event)
{
    if (m_heldKeys.empty())
        m_browser.limitDrawnWait();
    m_heldKeys.push_back(HeldKey{input, orv::os::copyOfKey(event)});
}

void BrowserWidget::sendHeldKeys()
{
    auto keys = std::exchange(m_heldKeys, {});
    ++m_sendingHeldKeys;
    for (const HeldKey& key : keys) {
        if (key.input)
            QCoreApplication::sendEvent(key.input, key.event.get());
    }
    --m_sendingHeldKeys;
}

void BrowserWidget::scheduleKeepFrame()
{
    if (!isVisible() || !m_browser.m_frameDirty)
        return;
    // Before its first page is committed the view draws only its blank ground, not worth a
    // picture. While a page loads, a grab holds up the thread the engine commits and paints
    // on (and the window's next flush after it is slow); its picture is kept once it loaded.
    if (!m_browser.m_pageCommitted || m_browser.m_navigating)
        return;
    if (!m_keepFrame) {
        m_keepFrame = new QTimer(this);
        m_keepFrame->setSingleShot(true);
        connect(m_keepFrame, &QTimer::timeout, this, [this] {
            m_lastKeep.start();
            m_browser.keepLastFrame();
        });
    }
    // The first paint after a quiet while is kept at once (after the paint), later ones at most
    // every 300 ms.
    if (!m_keepFrame->isActive()) {
        const qint64 since = m_lastKeep.isValid() ? m_lastKeep.elapsed() : 300;
        m_keepFrame->start(int(qMax<qint64>(0, 300 - since)));
    }
}

void BrowserWidget::contextMenuEvent(QContextMenuEvent* event)
{
    m_browser.onContextMenu(event->pos(), event->globalPos());
}

} // namespace orv::webcontrol
