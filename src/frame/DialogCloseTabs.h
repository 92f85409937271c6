#pragma once

// The question asked before several tabs close at once (the program's close, Close All): Close
// Tabs or Cancel, with two options behind a Show/Hide Options expander that is remembered in
// "ShowCloseTabsDialogOptions". OK stores the options into "Startup" and "ConfirmCloseAll".

#include "platform/framework/Dialog.h"

class CButtonST;
class CLabel;
class QCheckBox;

class CDialogCloseTabs : public CDialog
{
public:
    enum { IDD = 205 };
    // The expander moves the buttons and grows the dialog by this many pixels.
    static constexpr int kOptionsHeight = 50;

    explicit CDialogCloseTabs(QWidget* parent = nullptr);
    ~CDialogCloseTabs() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Command 1028: flips "ShowCloseTabsDialogOptions" and lays the dialog out for it.
    void OnExpander();

    // Bound to the check boxes: reopen the tabs at the next start (1032), never ask again (1002).
    int m_bReopen = 0;
    int m_bDoNotShow = 0;

private:
    void ShowOptions(bool show);
    void UpdateData(bool saveAndValidate);

    CLabel* m_wndQuestion = nullptr;
    CButtonST* m_btnExpander = nullptr;
    QCheckBox* m_chkReopen = nullptr;
    QCheckBox* m_chkDoNotShow = nullptr;
};
