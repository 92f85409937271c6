/*
 * Builds the windows a page's control asks for: a script-error message and a login dialog. The
 * error text is formatted at once but shown from a zero-delay timer bound to the context, so it
 * appears after the engine's signal returns and never once the context is destroyed. The login
 * dialog is created unshown from the request and returned with a callback that reads back the
 * entered user name and password.
 */
#include "PageDialogs.h"

#include "BrowserViewHost.h"

#include "platform/framework/LoginDlg.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/UnaskedWindows.h"

#include <QTimer>
#include <QWidget>

int g_nScriptErrorDialog = 0;

void ShowScriptErrorLater(QObject* context, const orv::webcontrol::ScriptErrorInfo& error)
{
    // Any value other than exactly 1, negatives included, keeps the error silent.
    if (g_nScriptErrorDialog != 1)
        return;
    // Nothing modal inside the engine's signal: the dialog comes after it.
    const QString text = QStringLiteral("An error has occurred in the script on this page.\n\nLine: %1\nError: %2\nURL: %3")
                             .arg(error.line)
                             .arg(error.message, error.source);
    QTimer::singleShot(0, context, [text] {
        const orv::os::UnaskedWork unasked;
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    });
}

orv::webcontrol::WebBrowserHost::LoginDialog MakePageLoginDialog(QWidget* view,
                                                                 const orv::webcontrol::LoginRequest& request)
{
    // Owned by the window no other window of the program covers (the Download Manager stays
    // above the frame).
    CBrowserViewHost* host = BrowserViewHost();
    QWidget* owner = host ? host->QuestionOwner() : nullptr;
    auto* dialog = new CLoginDlg(owner ? owner : view->window());
    dialog->m_strWho = request.who;
    dialog->m_strRealm = request.realm;
    dialog->m_bProxy = request.proxy;
    dialog->m_bRefused = request.refused;
    dialog->m_strUser = request.user;
    dialog->Create();
    return {dialog, [dialog](QString& user, QString& password) {
                user = dialog->m_strUser;
                password = dialog->m_strPassword;
            }};
}
