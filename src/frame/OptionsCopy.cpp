/*
 * Copies settings field by field between FrameSettings and COptionsValues, and holds the one
 * function that shows the Options dialog. CopyOptionsIn fills the values from the settings plus
 * the tab position and version; the dialog edits them; CopyOptionsBack writes the shared fields
 * back. SetOptionsDialogRunner installs the runner and RunOptionsDialog calls it.
 */
#include "OptionsCopy.h"

#include "platform/framework/MessageBox.h"

namespace {
// A function-local static is built on first use, so setting or running it works whatever the order
// of static initialization.
OptionsDialogRunner& runner()
{
    static OptionsDialogRunner instance;
    return instance;
}
} // namespace

COptionsValues CopyOptionsIn(const FrameSettings& s, int tabPosition, const QString& version)
{
    COptionsValues v;
    v.ConfirmCloseAll = s.ConfirmCloseAll;
    v.ConfirmExit = s.ConfirmExit;
    v.OneInstance = s.OneInstance;
    v.Startup = s.Startup;
    v.RestoreWindowPos = s.RestoreWindowPos;
    v.DeleteURLsOnExit = s.DeleteURLsOnExit;
    v.TestDefaultWebBrowser = s.TestDefaultWebBrowser;
    v.StartupVideoView = s.StartupVideoView;
    v.PromptVideoView = s.PromptVideoView;
    v.TypingSearch = s.TypingSearch;
    v.PromptVideoView2 = s.PromptVideoView2;
    v.AlwaysSwitch2NewTab = s.AlwaysSwitch2NewTab;
    v.OpenPopups = s.OpenPopups;
    v.ShowTabAnimation = s.ShowTabAnimation;
    // Only position 2 counts as bottom: 2 gives 1, and any other position gives 0.
    v.TabsAtBottom = tabPosition == 2 ? 1 : 0;
    v.OpenOnlyFirstHomePage = s.OpenOnlyFirstHomePage;
    v.OpenHomePageInstead = s.OpenHomePageInstead;
    v.OpenLinks = s.OpenLinks;
    v.ShowWebpageSnapshotTooltip = s.ShowWebpageSnapshotTooltip;
    v.MouseGestures = s.MouseGestures;
    v.m_bEnableSafetyFilter = s.m_bEnableSafetyFilter;
    v.m_bCheckWebSites = s.m_bCheckWebSites;
    v.m_bCheckDocLoaded = s.m_bCheckDocLoaded;
    v.m_bWarnUser = s.m_bWarnUser;
    v.m_bEnableCaching = s.m_bEnableCaching;
    v.m_iUpdateDays = s.m_iUpdateDays;
    v.m_iMaxSize = s.m_iMaxSize;
    v.m_bShowWelcome = s.m_bShowWelcome;
    v.m_bPrefferedActions = s.m_bPrefferedActions;
    v.UpdateCheckOnStart = s.UpdateCheckOnStart;
    v.UpdateWhatToDo = s.UpdateWhatToDo;
    v.DisplayAlerts = s.DisplayAlerts;
    // The version comes from the caller, not from the settings.
    v.ProgramVersion = version;
    return v;
}

// This is the reverse of CopyOptionsIn field for field. A field added to COptionsValues has to be
// added to both functions to survive a round trip.
void CopyOptionsBack(const COptionsValues& v, FrameSettings& s)
{
    s.ConfirmCloseAll = v.ConfirmCloseAll;
    s.ConfirmExit = v.ConfirmExit;
    s.OneInstance = v.OneInstance;
    s.Startup = v.Startup;
    s.RestoreWindowPos = v.RestoreWindowPos;
    s.DeleteURLsOnExit = v.DeleteURLsOnExit;
    s.TestDefaultWebBrowser = v.TestDefaultWebBrowser;
    s.StartupVideoView = v.StartupVideoView;
    s.PromptVideoView = v.PromptVideoView;
    s.TypingSearch = v.TypingSearch;
    s.PromptVideoView2 = v.PromptVideoView2;
    s.AlwaysSwitch2NewTab = v.AlwaysSwitch2NewTab;
    s.OpenPopups = v.OpenPopups;
    s.ShowTabAnimation = v.ShowTabAnimation;
    s.OpenOnlyFirstHomePage = v.OpenOnlyFirstHomePage;
    s.OpenHomePageInstead = v.OpenHomePageInstead;
    s.OpenLinks = v.OpenLinks;
    s.ShowWebpageSnapshotTooltip = v.ShowWebpageSnapshotTooltip;
    s.MouseGestures = v.MouseGestures;
    s.m_bEnableSafetyFilter = v.m_bEnableSafetyFilter;
    s.m_bCheckWebSites = v.m_bCheckWebSites;
    s.m_bCheckDocLoaded = v.m_bCheckDocLoaded;
    s.m_bWarnUser = v.m_bWarnUser;
    s.m_bEnableCaching = v.m_bEnableCaching;
    s.m_iUpdateDays = v.m_iUpdateDays;
    s.m_iMaxSize = v.m_iMaxSize;
    s.m_bShowWelcome = v.m_bShowWelcome;
    s.m_bPrefferedActions = v.m_bPrefferedActions;
    s.UpdateCheckOnStart = v.UpdateCheckOnStart;
    s.UpdateWhatToDo = v.UpdateWhatToDo;
    s.DisplayAlerts = v.DisplayAlerts;
}

void SetOptionsDialogRunner(OptionsDialogRunner run)
{
    // Replaces any runner set before. An empty function makes RunOptionsDialog answer IDCANCEL
    // again.
    runner() = std::move(run);
}

int RunOptionsDialog(COptionsValues& values, int startPage)
{
    // With no runner the values are left untouched.
    return runner() ? runner()(values, startPage) : IDCANCEL;
}
