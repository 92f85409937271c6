/*
 * Backs the Content Filter dialog with the process-wide g_UrlFilterList: the dialog opens with it,
 * and Close replaces it and writes it to disk.
 */
#include "FilterDialog.h"

#include "ContentFilter.h"

#include "ui_163.h"

CFilterDialog::CFilterDialog()
    : CFilterListDialog(IDD, &SetupDialogTemplate<Ui::Dialog163>, IDC_LIST,
                        QStringLiteral("FennickHelp/contentfilters.htm"), QStringLiteral("security-high"))
{
}

QStringList CFilterDialog::InitialEntries() const
{
    return g_UrlFilterList;
}

void CFilterDialog::StoreEntries(const QStringList& entries)
{
    // The list is replaced before saving, so the new entries take effect even when the write
    // fails, as the warning says.
    g_UrlFilterList = entries;
    if (!SaveUrlFilterList())
        AfxMessageBox(QStringLiteral("The list of blocked sites could not be saved. It applies until Orvella closes."),
                      MB_OK | MB_ICONWARNING);
}
