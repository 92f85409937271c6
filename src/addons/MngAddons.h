#pragma once

// The Manage Add-ons dialog: the scanned add-ons under four filters, enable, disable and delete.
// It changes the records in memory only; its caller saves the configuration when it closes.

#include "platform/framework/Dialog.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

struct CAddonItem;
class QTreeWidget;

// Filters of the "Show" list, in its order.
enum AddonFilter { ADDONS_USED = 0, ADDONS_LOADED = 1, ADDONS_PREAPPROVED = 2, ADDONS_ACTIVEX = 3 };

// True when the filter shows the add-on; new and deleted add-ons are in no filter.
bool AddonInFilter(const CAddonItem& item, int filter);

// The confirmation before add-ons are marked deleted; OK means delete.
class CDeleteWarning : public CDialog
{
public:
    explicit CDeleteWarning(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
};

class CMngAddons : public CDialog
{
public:
    explicit CMngAddons(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Rows of the current filter, grouped by status and sorted by name.
    void FillList();
    // Unchecks the radio buttons and disables Enable, Disable and Delete.
    void ResetSelectionState();
    // The radio buttons show the first selected add-on; the buttons follow the selection.
    void OnSelect();
    // The add-ons of the selected rows, in list order.
    QList<CAddonItem*> SelectedAddons() const;
    QTreeWidget* Report() const;

    // Opens the link "Download new add-ons" (the add-on gallery); the desktop's browser unless
    // the owner shows it itself.
    std::function<void(const QString& address)> m_openAddress;
    // The icon each add-on's row shows in its first cell (the owner's add-on icon).
    QIcon m_hRowIcon;

private:
    void SetAllDisabled(BOOL disabled);
    void OnDelete();
    void UpdateGlobalSwitchText();
};

// Asked by the Manage Add-ons command while add-ons are off; OK ("Yes") initialises them.
class CDoYouWantToInitAddons : public CDialog
{
public:
    explicit CDoYouWantToInitAddons(QWidget* parent = nullptr);
};
