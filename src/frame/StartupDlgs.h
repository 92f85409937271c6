#pragma once

// The dialogs that introduce features when the program or a mode starts: the start-up dialog
// (theme, home page, Favorites toolbar), the two Remove Noise notices, the Welcome to Video View
// dialog and the notice that the program started in Video View.
//
// Each is constructed without a parent. The caller sets m_bAlwaysShow from its setting, runs
// the dialog and reads m_bAlwaysShow back: OK and Cancel (Escape) both store the check box
// 41029, so the flag holds its last state either way.

#include "platform/framework/Dialog.h"

#include <QFont>
#include <QString>

class CMainFrame;

// The version whose first-run page was last shown is kept in the setting bFirstRun.
QString GetFirstRunVersion();

// Start-up dialog (template 50004), shown modeless by the main frame after start-up. Every
// choice applies at once; Continue and Cancel both store the always-show switch (bShowStartup)
// and the Favorites toolbar's visibility.
class CStartupDlg : public CDialog
{
public:
    CStartupDlg();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // List index of the entry that shows the theme, or -1 when no entry shows it.
    static int ThemeListIndex(int theme, int ribbonStyle);
    // Applies the theme list entry through the frame's theme operations; other indices do
    // nothing.
    static void ApplyThemeListEntry(CMainFrame* frame, int index);

    BOOL m_bAlwaysShow = FALSE;  // check box 41029
    BOOL m_bFavoritesBar = FALSE; // check box 1002

private:
    // The frame the dialog acts on: its parent main frame, else the application's main window.
    CMainFrame* Frame() const;
    void OnThemeSelected();
    void OnHomePageChoice(bool useSearchPage);
    void OnFavoritesBar();
    void StoreSwitches();
};

// The notices share one layout: an icon, a bold heading (56027), two lines of text and,
// except the "supports YouTube" notice, the always-show check box 41029.
class CStartupNoticeDlg : public CDialog
{
public:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    BOOL m_bAlwaysShow = FALSE;

protected:
    CStartupNoticeDlg(UINT nIDTemplate, DialogTemplateSetup setup);

private:
    QFont m_fontHeading;
};

// "The Remove Noise feature is enabled for this web page." (template 57909).
class CStartupDlgRemoveNoisePromptDlg : public CStartupNoticeDlg
{
public:
    CStartupDlgRemoveNoisePromptDlg();
};

// "The Remove Noise feature supports YouTube videos." (template 57910, no check box).
class CStartupDlgRemoveNoiseForbiddenDlg : public CStartupNoticeDlg
{
public:
    CStartupDlgRemoveNoiseForbiddenDlg();
};

// "Orvella has started in Video View mode." (template 57162).
class CStartupVideoPromptDlg : public CStartupNoticeDlg
{
public:
    CStartupVideoPromptDlg();
};

// "Welcome to Video View" (template 2014). The Help link 1070 opens the program's local Video
// View help page; without that page the link is disabled.
class CStartupVideoDlg : public CDialog
{
public:
    CStartupVideoDlg();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The local help page the link opens: "FennickHelp/videoview.htm" in the program folder.
    static QString HelpPagePath();

    BOOL m_bAlwaysShow = FALSE;
};
