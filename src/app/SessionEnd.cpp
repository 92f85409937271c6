#include "SessionEnd.h"

#include "OrvApp.h"

#include "downloads/DownloadManager.h"
#include "frame/MainFrame.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/WindowMessages.h"
#include "updates/UpdateFlags.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The object of the application that answers the signals.
const QString kAnswerName = QStringLiteral("sessionEndAnswer");

// While a session end is pending, dialogs that open are ended this often.
constexpr int kStepMs = 100;

// [0] is written by the signal handler, [1] read by the user-interface thread.
int g_signalPair[2] = {-1, -1};

void onSessionEndSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    // The pair is non-blocking: when it is full, a request is already waiting.
    if (::write(g_signalPair[0], &byte, 1) < 0) {
    }
    errno = savedErrno;
}

// The button that says no: Cancel (or Abort, Close), else No; null for a box with OK alone.
QAbstractButton* cancellingButton(const QMessageBox* box)
{
    for (QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole}) {
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == role)
                return button;
        }
    }
    return nullptr;
}

// Every open modal window ends as cancelled, the top one first.
void endModalWindows()
{
    QWidget* previous = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == previous)
            return; // it would not end
        previous = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* button = cancellingButton(box)) {
                button->click();
                continue;
            }
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // The framework shows a dialog before its wait begins, and Qt takes a window's modality only
    // when it is shown: such a dialog is not among Qt's modal windows, yet its wait holds the
    // close all the same.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* dialog = dynamic_cast<CDialog*>(window);
        if (dialog && dialog->IsRunningModal() && dialog->isVisible())
            dialog->reject();
    }
}

class SessionEnd : public QObject
{
public:
    SessionEnd(COrvApp& app, int socket)
        : QObject(QCoreApplication::instance())
        , m_app(app)
        , m_socket(socket)
        , m_notifier(socket, QSocketNotifier::Read, this)
    {
        setObjectName(kAnswerName);
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { OnSignal(); });
        m_step.setInterval(kStepMs);
        connect(&m_step, &QTimer::timeout, this, [this] { Step(); });
    }

private:
    void OnSignal()
    {
        char bytes[16];
        while (::read(m_socket, bytes, sizeof bytes) > 0) {
        }
        m_step.start();
        Step();
    }

    void Step()
    {
        endModalWindows();
        CWnd* main = m_app.m_pMainWnd;
        if (m_bCloseSent) {
            // The close may wait for a dialog's wait to return; a dialog that opens meanwhile
            // must not hold it.
            if (!main || main->IsDestroyed())
                m_step.stop();
            return;
        }
        // Start-up is not over: the next step tries again.
        if (!m_app.IsStarted() || !main || main->IsDestroyed())
            return;
        m_bCloseSent = true;
        // The close as it runs when it may not ask: running downloads stop as the answer Yes
        // stops them, and the closing flag keeps the exit questions away.
        theDownloadManager.Stop();
        g_bClosing = true;
        // Every copy gets the signal at a logout: none leaves its tabs to the others.
        if (auto* frame = dynamic_cast<CMainFrame*>(main))
            frame->KeepTabsAtClose();
        main->SendMessage(WM_CLOSE);
    }

    COrvApp& m_app;
    int m_socket;
    QSocketNotifier m_notifier;
    QTimer m_step;
    bool m_bCloseSent = false;
};

} // namespace

bool CatchSessionEndSignals()
{
    if (g_signalPair[0] != -1)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_signalPair) != 0) {
        g_signalPair[0] = g_signalPair[1] = -1;
        return false;
    }
    bool installed = true;
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction previous = {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = onSessionEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed = ::sigaction(signalNumber, &action, nullptr) == 0 && installed;
    }
    return installed;
}

bool InstallSessionEndSignals(COrvApp& app)
{
    if (!CatchSessionEndSignals())
        return false;
    // A signal caught before now waits in the pair and is read at the first event pass.
    QObject* owner = QCoreApplication::instance();
    if (!owner->findChild<QObject*>(kAnswerName, Qt::FindDirectChildrenOnly))
        new SessionEnd(app, g_signalPair[1]);
    return true;
}
