/*
 * Builds a form with a plain-text explanation label, a user field, a masked password field and
 * OK/Cancel buttons. The caller fills the public fields before showing the dialog, OnInitDialog
 * turns them into the explanation and the first focus, and OnOK copies what was typed back into
 * m_strUser and m_strPassword.
 */
#include "LoginDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CLoginDlg::CLoginDlg(QWidget* parent) : CDialog(0, parent)
{
    setWindowTitle(QStringLiteral("Login"));
    auto* form = new QFormLayout(this);
    m_pText = new QLabel(this);
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->setWordWrap(true);
    form->addRow(m_pText);
    m_pUser = new QLineEdit(this);
    m_pUser->setObjectName(QStringLiteral("user"));
    m_pPassword = new QLineEdit(this);
    m_pPassword->setObjectName(QStringLiteral("password"));
    m_pPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&User name:"), m_pUser);
    form->addRow(QStringLiteral("&Password:"), m_pPassword);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setProperty(kControlIdProperty, IDOK);
    buttons->button(QDialogButtonBox::Cancel)->setProperty(kControlIdProperty, IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

BOOL CLoginDlg::OnInitDialog()
{
    QStringList lines;
    if (m_bRefused)
        lines << QStringLiteral("The user name or password was refused.");
    // An empty m_strWho gets the generic wording only for a proxy; for a server it is always put
    // into the sentence.
    if (m_bProxy && m_strWho.isEmpty())
        lines << QStringLiteral("The proxy asks for a user name and password.");
    else
        lines << (m_bProxy ? QStringLiteral("The proxy %1 asks for a user name and password.")
                           : QStringLiteral("%1 asks for a user name and password.")).arg(m_strWho);
    if (!m_strRealm.isEmpty())
        lines << QStringLiteral("It says: \"%1\"").arg(m_strRealm);
    m_pText->setText(lines.join(QLatin1Char('\n')));
    m_pUser->setText(m_strUser);
    (m_strUser.isEmpty() ? m_pUser : m_pPassword)->setFocus();
    return TRUE;
}

void CLoginDlg::OnOK()
{
    // Read before CDialog::OnOK closes the dialog; Cancel leaves both strings as the caller set
    // them.
    m_strUser = m_pUser->text();
    m_strPassword = m_pPassword->text();
    CDialog::OnOK();
}
