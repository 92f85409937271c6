#pragma once

// The system's question for a client certificate: a server asked the program to identify itself.
// The user chooses a certificate file (PKCS#12, or PEM with its key, which may be a file of its
// own) and types its pass phrase, which is never shown.

#include "Dialog.h"

class QLabel;
class QLineEdit;

class CClientCertDlg : public CDialog
{
public:
    explicit CClientCertDlg(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    QString m_strWho;        // the server that asks
    QString m_strFile;       // in: the file chosen last; out: the certificate file
    QString m_strKeyFile;    // out: the PEM key file when it is not in the certificate file
    QString m_strPassphrase; // out only

private:
    void Browse(QLineEdit* edit, const QString& title);

    QLabel* m_pText;
    QLineEdit* m_pFile;
    QLineEdit* m_pKeyFile;
    QLineEdit* m_pPassphrase;
};
