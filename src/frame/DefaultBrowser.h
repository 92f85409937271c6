#pragma once

// The default-browser check of start-up, and the test and the step that make the program the
// system's default browser (also used by the frame's default-browser command and its menu
// state).
//
// The system's answer comes from the desktop's "xdg-settings" with the program's desktop file
// "orvella.desktop" (which scripts/run.sh installs). Where that program is missing or gives no
// answer, the test falls back to the "http" open command of our registry store.

#include "platform/framework/Dialog.h"

#include <QString>

// Set when the program was found or made the default browser; nothing reads it.
extern int g_bIsDefaultBrowser;

// The desktop file the program is registered under.
QString DefaultBrowserDesktopFile();

// TRUE when the program is the default browser for "http". The system is asked once; later
// calls (every menu update) give the kept answer until MakeDefaultBrowser or
// ForgetDefaultBrowserAnswer.
BOOL IsDefaultBrowser();
void ForgetDefaultBrowserAnswer();
// Registers the program as the default browser: the open command and icon of "http" and
// "https" in our registry store, and the desktop's default web browser. TRUE when the desktop
// took it; FALSE (nothing is shown here) when it did not or the executable's path is unknown.
BOOL MakeDefaultBrowser();
// Once at start-up: asks whether to make the program the default browser while
// TestDefaultWebBrowser is on and it is not the default; stores the dialog's check box into
// TestDefaultWebBrowser. TRUE only when the program was just made the default; a failure to
// make it so is reported to the user.
BOOL CheckDefaultBrowser();
// Early in the start, while TestDefaultWebBrowser is on: the desktop is asked now, in a process
// of its own, and CheckDefaultBrowser takes its answer instead of waiting for a new one.
void StartDefaultBrowserCheck();

// For tests: the program run in place of "xdg-settings" (empty: "xdg-settings" on the PATH).
void SetDesktopSettingsProgramForTests(const QString& program);

// The question "Orvella is not currently your default browser...".
class CDefaultBrowser : public CDialog
{
public:
    enum { IDD = 35015 };
    static constexpr int IDC_QUESTION_ICON = 35016;
    static constexpr int IDC_CHECK_AGAIN = 35017;

    explicit CDefaultBrowser(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Bound to the check box "Always perform this check...".
    BYTE m_bCheckAgain = 0;

private:
    void StoreCheckBox();
};
