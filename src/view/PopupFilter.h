#pragma once

// The Popup Filter dialog: edits the pop-up site list. Close replaces g_PopupExceptions and
// writes "popups.ini"; a list that could not be written is reported.

#include "FilterListDialog.h"

class CPopupFilter : public CFilterListDialog
{
public:
    enum { IDD = 173 };
    static constexpr int IDC_LIST = 56054;

    CPopupFilter();

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The address typed in the edit box, exchanged with it on opening and at Close.
    QString m_strAddress;

protected:
    QStringList InitialEntries() const override;
    void StoreEntries(const QStringList& entries) override;

private:
    void UpdateData(bool saveAndValidate);
};
