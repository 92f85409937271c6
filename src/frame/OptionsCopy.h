#pragma once

// The settings the frame copies into the Options dialog's pages that have no access of their
// own, and back only when the dialog ends with OK.

#include "settings/FrameSettings.h"

#include <QString>

#include <functional>

struct COptionsValues
{
    // General.
    int ConfirmCloseAll = 0, ConfirmExit = 0, OneInstance = 0, Startup = 0, RestoreWindowPos = 0,
        DeleteURLsOnExit = 0, TestDefaultWebBrowser = 0, StartupVideoView = 0, PromptVideoView = 0,
        TypingSearch = 0, PromptVideoView2 = 0;
    // Tabs.
    int AlwaysSwitch2NewTab = 0, OpenPopups = 0, ShowTabAnimation = 0, TabsAtBottom = 0,
        OpenOnlyFirstHomePage = 0, OpenHomePageInstead = 0, OpenLinks = 0, ShowWebpageSnapshotTooltip = 0;
    // Mouse: the gesture switch.
    int MouseGestures = 0;
    // Safety Filter.
    int m_bEnableSafetyFilter = 0, m_bCheckWebSites = 0, m_bCheckDocLoaded = 0, m_bWarnUser = 0,
        m_bEnableCaching = 0, m_iUpdateDays = 0, m_iMaxSize = 0, m_bShowWelcome = 0, m_bPrefferedActions = 0;
    // Updates; the version is shown, never copied back.
    int UpdateCheckOnStart = 0, UpdateWhatToDo = 0, DisplayAlerts = 0;
    QString ProgramVersion;
};

// The values of the settings, with the tab position (2 = bottom) and the program version.
COptionsValues CopyOptionsIn(const FrameSettings& settings, int tabPosition, const QString& version);
// Copies the pages' values back into the settings (not the version, not the tab position).
void CopyOptionsBack(const COptionsValues& values, FrameSettings& settings);

// Shows the Options dialog on the given start page with the values; IDOK or IDCANCEL. The
// Options dialog installs itself here; without one nothing shows and the answer is IDCANCEL.
using OptionsDialogRunner = std::function<int(COptionsValues& values, int startPage)>;
void SetOptionsDialogRunner(OptionsDialogRunner runner);
int RunOptionsDialog(COptionsValues& values, int startPage);
