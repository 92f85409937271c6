#pragma once

// The small dialogs of add-on loading and initialisation: the progress while the helper program
// tries the add-ons, the problem add-on it found, the question about an add-on that failed while
// it loaded, and the notice shown while add-ons load.

#include "platform/framework/Dialog.h"

#include <QString>

// "Initializing Add-ons": ends with OK by itself after twenty steps of half a second, or at once
// from its buttons (OK as if the time were up).
class CTestLoadingProgress : public CDialog
{
public:
    explicit CTestLoadingProgress(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnOK() override;
    void OnCancel() override;

    int m_nStep = 0;
};

// "Problem Add-on Encountered": names the add-on the helper program left in the loading marker.
class CProblemAddonFound : public CDialog
{
public:
    explicit CProblemAddonFound(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;

    QString m_strAddonName;
};

// The add-on that failed while it loaded: Yes disables it. The check box is the switch that
// offers such add-ons for disabling at all; it is read back after Yes.
class CUnecpectedCrash : public CDialog
{
public:
    explicit CUnecpectedCrash(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    QString m_strAddonName;
    BOOL m_bAlwaysCheck = TRUE;
};

// The loading notice: a captionless bordered pop-up, centred on its parent, showing the current
// step of a loading pass over two fixed lines.
class CShowProgress : public CDialog
{
public:
    explicit CShowProgress(QWidget* parent = nullptr);

    BOOL Create(QWidget* parent = nullptr) override;
    void SetProgressText(const QString& text);
};
