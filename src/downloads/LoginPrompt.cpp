#include "LoginPrompt.h"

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
