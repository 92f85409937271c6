#pragma once

// The Compatibility View Settings dialog. The list lives in the system browser's registry
// value (settings/CompatViewList.h): Add, Remove and Remove All write it at once, Close only
// replaces the process-wide copy g_CompatViewSites. The changed flag tells the caller to
// restart in reload mode: set by adding the active tab's own domain, by any Remove and by
// Remove All, and kept whichever way the dialog ends.

#include "FilterListDialog.h"

// The process-wide copy of the Compatibility View list.
extern QStringList g_CompatViewSites;

// Refills g_CompatViewSites from the registry.
void ReloadCompatViewSites();

class CFilterSites : public CFilterListDialog
{
public:
    enum { IDD = 2016 };
    static constexpr int IDC_LIST = 1000;

    // activeUrl: the address of the active tab's document, empty without a tab.
    explicit CFilterSites(QString activeUrl = QString());

    BOOL OnInitDialog() override;

    // Read by the caller once the dialog has ended.
    bool m_bChanged = false;

protected:
    QStringList InitialEntries() const override;
    void OnItemAdded(const QString& text) override;
    void OnItemRemoved(const QString& text) override;
    void OnAllRemoved() override;
    void StoreEntries(const QStringList& entries) override;

private:
    QString m_strActiveUrl;
};
