#pragma once

// The system's login dialog: asks for a user name and password for a server or a proxy that
// refused the request (401, 407). Who asks is shown as plain text, the password never.

#include "Dialog.h"

class QLabel;
class QLineEdit;

class CLoginDlg : public CDialog
{
public:
    explicit CLoginDlg(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    QString m_strWho;   // the server's address or the proxy's host; may be empty for a proxy
    QString m_strRealm; // the realm the server names; may be empty
    bool m_bProxy = false;
    bool m_bRefused = false; // the last login given for the same question was refused
    QString m_strUser;       // in: the user name shown first; out: the one typed
    QString m_strPassword;   // out only

private:
    QLabel* m_pText;
    QLineEdit* m_pUser;
    QLineEdit* m_pPassword;
};
