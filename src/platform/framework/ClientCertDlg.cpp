/*
 * Builds a form dialog that asks for a client certificate file, an optional separate PEM key file
 * and a pass phrase. The constructor lays out the rows, and it connects OK and Cancel to accept
 * and reject, which CDialog turns into OnOK and OnCancel. OnInitDialog fills the prompt from
 * m_strWho and the edit from m_strFile. OnOK copies the edits back into the public strings before
 * the dialog ends, so a caller sets m_strWho and m_strFile before DoModal and reads the out fields
 * after it returns IDOK.
 */
#include "ClientCertDlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Puts a stretching edit and a Browse button in one row. The caption is the edit's buddy, so the
// label's & mnemonic focuses the edit. The button comes back through browse so the caller can
// connect it.
QLineEdit* FileRow(QWidget* owner, QFormLayout* form, const QString& label, const QString& name, QPushButton** browse)
{
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(name);
    // Room for a path as it is usually typed.
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 40);
    *browse = new QPushButton(QStringLiteral("Browse..."), owner);
    row->addWidget(edit, 1);
    row->addWidget(*browse);
    auto* caption = new QLabel(label, owner);
    caption->setBuddy(edit);
    form->addRow(caption, row);
    return edit;
}

} // namespace

CClientCertDlg::CClientCertDlg(QWidget* parent) : CDialog(0, parent)
{
    setWindowTitle(QStringLiteral("Client Certificate"));
    auto* form = new QFormLayout(this);
    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("text"));
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->setWordWrap(true);
    form->addRow(m_pText);
    QPushButton* browseFile = nullptr;
    QPushButton* browseKey = nullptr;
    m_pFile = FileRow(this, form, QStringLiteral("&Certificate file:"), QStringLiteral("certificate"), &browseFile);
    m_pKeyFile = FileRow(this, form, QStringLiteral("&Key file (PEM):"), QStringLiteral("key"), &browseKey);
    m_pKeyFile->setPlaceholderText(QStringLiteral("in the certificate file"));
    m_pPassphrase = new QLineEdit(this);
    m_pPassphrase->setObjectName(QStringLiteral("passphrase"));
    m_pPassphrase->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Pass phrase:"), m_pPassphrase);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Ending the dialog goes through the accepted and rejected connections below; these properties
    // only tag the buttons with their control ids.
    buttons->button(QDialogButtonBox::Ok)->setProperty(kControlIdProperty, IDOK);
    buttons->button(QDialogButtonBox::Cancel)->setProperty(kControlIdProperty, IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browseFile, &QPushButton::clicked, this,
            [this] { Browse(m_pFile, QStringLiteral("Choose Certificate File")); });
    connect(browseKey, &QPushButton::clicked, this, [this] { Browse(m_pKeyFile, QStringLiteral("Choose Key File")); });
    form->addRow(buttons);
}

void CClientCertDlg::Browse(QLineEdit* edit, const QString& title)
{
    // An empty edit starts in the certificate file's folder, so the key file picker opens next to
    // the chosen certificate. With both edits empty, the picker gets no start folder.
    const QString start = edit->text().isEmpty() ? m_pFile->text() : edit->text();
    const QString chosen = QFileDialog::getOpenFileName(
        this, title, start.isEmpty() ? QString() : QFileInfo(start).absolutePath(),
        QStringLiteral("Certificates (*.p12 *.pfx *.pem *.crt *.key);;All files (*)"));
    // A cancelled picker returns an empty string, and the edit then keeps what it had.
    if (!chosen.isEmpty())
        edit->setText(chosen);
}

BOOL CClientCertDlg::OnInitDialog()
{
    m_pText->setText(QStringLiteral("%1 asks for a certificate that identifies you.\nChoose a certificate file "
                                    "(PKCS#12, or PEM with its key) and type its pass phrase.")
                         .arg(m_strWho));
    // When a file was remembered, it is already filled in, so the focus goes straight to the pass
    // phrase.
    m_pFile->setText(m_strFile);
    (m_strFile.isEmpty() ? m_pFile : m_pPassphrase)->setFocus();
    return TRUE;
}

void CClientCertDlg::OnOK()
{
    // Paths lose their surrounding blanks, but the pass phrase is kept exactly as typed, since
    // blanks may belong to it. The fields are stored before CDialog::OnOK ends the dialog, so they
    // are set when DoModal returns.
    m_strFile = m_pFile->text().trimmed();
    m_strKeyFile = m_pKeyFile->text().trimmed();
    m_strPassphrase = m_pPassphrase->text();
    CDialog::OnOK();
}
