#pragma once

// New Add-ons Detected: the add-ons found since the last run, each with a box that enables it.
// A click on a box applies at once and reloads the add-ons; Continue disables the unchecked
// ones and records every listed add-on in the configuration.

#include "platform/framework/Dialog.h"

struct CAddonItem;
class QTreeWidget;
class QTreeWidgetItem;

class CNewAddons : public CDialog
{
public:
    // frame: the main frame whose add-ons are reloaded after a change.
    explicit CNewAddons(QWidget* frame, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

    QTreeWidget* Report() const;

    BOOL m_bAlwaysShow = TRUE;

private:
    void OnRowChanged(QTreeWidgetItem* row, int column);
    void SetAllChecked(bool checked);
    void Reload();

    QWidget* m_pFrame;
    bool m_bReloading = false;
};
