/*
 * Fills the login or client-certificate dialog from what the caller passes in, and copies back
 * what the user entered only when the dialog closed with OK.
 */
#include "LoginPrompt.h"

#include "platform/framework/ClientCertDlg.h"
#include "platform/framework/LoginDlg.h"

bool AskLogin(QWidget* owner, const LoginQuestion& question, QString& user, QString& password)
{
    CLoginDlg dialog(owner);
    dialog.m_strWho = question.who;
    dialog.m_strRealm = question.realm;
    dialog.m_bProxy = question.proxy;
    dialog.m_bRefused = question.refused;
    dialog.m_strUser = user;
    if (dialog.DoModal() != IDOK)
        return false;
    user = dialog.m_strUser;
    password = dialog.m_strPassword;
    return true;
}

bool AskClientCertificate(QWidget* owner, const QString& who, ClientCertificate& certificate)
{
    CClientCertDlg dialog(owner);
    dialog.m_strWho = who;
    dialog.m_strFile = certificate.file;
    // An OK with no file chosen counts as a cancel, so the caller's certificate stays as it was.
    if (dialog.DoModal() != IDOK || dialog.m_strFile.isEmpty())
        return false;
    certificate = {dialog.m_strFile, dialog.m_strKeyFile, dialog.m_strPassphrase};
    return true;
}
