/*
 * Binds the filter-list dialog base to the pop-up site list. The dialog is seeded from
 * g_PopupExceptions, the edited list is written back and saved, and the address edit box is
 * exchanged with m_strAddress.
 */
#include "PopupFilter.h"

#include "PopupExceptions.h"

#include "ui_173.h"

#include <QLineEdit>

CPopupFilter::CPopupFilter()
    : CFilterListDialog(IDD, &SetupDialogTemplate<Ui::Dialog173>, IDC_LIST,
                        QStringLiteral("FennickHelp/contentfilters.htm"), QStringLiteral("window-new"))
{
}

BOOL CPopupFilter::OnInitDialog()
{
    CFilterListDialog::OnInitDialog();
    // Runs after the base has set up its controls, so the edit box exists to receive m_strAddress.
    UpdateData(false);
    return TRUE;
}

void CPopupFilter::UpdateData(bool saveAndValidate)
{
    QLineEdit* edit = AddressEdit();
    if (!edit)
        return;
    if (saveAndValidate)
        m_strAddress = edit->text();
    else
        edit->setText(m_strAddress);
}

void CPopupFilter::OnOK()
{
    // The edit box is read before the base's OnOK runs.
    UpdateData(true);
    CFilterListDialog::OnOK();
}

QStringList CPopupFilter::InitialEntries() const
{
    return g_PopupExceptions;
}

void CPopupFilter::StoreEntries(const QStringList& entries)
{
    g_PopupExceptions = entries;
    // The new list is already in memory, so a failed save still leaves it in effect for the
    // session.
    if (!SavePopupExceptions())
        AfxMessageBox(QStringLiteral("The list of allowed sites could not be saved. It applies until Orvella closes."),
                      MB_OK | MB_ICONWARNING);
}
