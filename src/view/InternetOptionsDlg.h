#pragma once

// Tools > Internet Options: the system's internet options as far as this platform keeps them. The
// home page is the system browser's start page, which the program's Home and its start pages
// open; what the pages left on the disk is the web engine's cache and cookies.

#include "platform/framework/Dialog.h"

class CInternetOptionsDlg : public CDialog
{
public:
    enum { IDC_HOME_PAGE = 1001, IDC_USE_CURRENT = 1002, IDC_USE_BLANK = 1003, IDC_DELETE_HISTORY = 1004 };

    // currentPage: the active tab's address, for Use Current.
    CInternetOptionsDlg(const QString& currentPage, QWidget* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnDeleteHistory();

    QString m_strCurrentPage;
};
