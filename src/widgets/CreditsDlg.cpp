#include "CreditsDlg.h"

#include "platform/framework/MessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

QMutex g_CreditsDrawLock;

CCreditsDlg::CCreditsDlg()
{
    setObjectName(QStringLiteral("CreditsDlg"));
    setWindowTitle(AfxGetAppName());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(AfxGetAppName(), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

CCreditsDlg::~CCreditsDlg() = default;

int CCreditsDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
