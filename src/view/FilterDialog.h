#pragma once

// The Content Filter dialog: edits the block list. Close replaces g_UrlFilterList and writes
// "urlfilter.ini"; a list that could not be written is reported.

#include "FilterListDialog.h"

class CFilterDialog : public CFilterListDialog
{
public:
    enum { IDD = 163 };
    static constexpr int IDC_LIST = 1000;

    CFilterDialog();

protected:
    QStringList InitialEntries() const override;
    void StoreEntries(const QStringList& entries) override;
};
