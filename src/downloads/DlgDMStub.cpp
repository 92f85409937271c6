/*
 * Builds the Download Manager as a modeless window without a parent, with its title and control
 * id; Create reports success at once, and Show toggles it.
 */
#include "DlgDMStub.h"

CDlgDM::CDlgDM() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("DlgDM"));
    setProperty("controlId", 49148);
    setWindowTitle(QStringLiteral("Download Manager"));
    setModal(false);
}

CDlgDM::~CDlgDM() = default;

BOOL CDlgDM::Create()
{
    return TRUE;
}

void CDlgDM::Show(BOOL bShow)
{
    if (!bShow) {
        hide();
        return;
    }
    show();
    raise();
    activateWindow();
}
