#include "MainFrame.h"

#include "DefaultBrowser.h"

#include "settings/FrameSettings.h"
#include "system/ProcessEnum.h"
#include "process/SelfRestart.h"
#include "tabs/TabOpening.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/MessagePump.h"
#include "platform/framework/SafeOwner.h"
#include "platform/framework/WinApp.h"
#include "platform/registry/AppProfile.h"
#include "addons/AddonConfig.h"

#include <cstdio>

namespace {

// The maker's page about being the default browser.
constexpr char kDefaultBrowserInfoPage[] = "https://www.example.com/orvella/default-browser/";
const QString kSection = QStringLiteral("MainFrame");
const QString kStartupPage = QStringLiteral("StartupPage");
// The class name of dialogs; a download progress window shows its percentage in its title.
const QString kDialogClass = QStringLiteral("#32770");

// A visible top-level dialog whose title shows a percentage.
bool ProgressWindowOpen()
{
    CEnumWinModules windows;
    if (!windows.Enumerate())
        return false;
    for (int i = 0; i < windows.GetCount(); ++i) {
        if (windows.GetClassName(i) != kDialogClass)
            continue;
        const QString title = windows.GetWindowTitle(i);
        if (!title.isEmpty() && title.contains(u'%'))
            return true;
    }
    return false;
}

} // namespace

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case TIMER_SHOW_FRAME: {
        KillTimer(nIDEvent);
        const CloseHold showing(*this);
        // A question already open stays on top: the raise goes to it, not to the frame.
        GetLastActivePopup(this)->raise();
        PumpPendingMessages();
        ShowWindow(SW_SHOW);
        break;
    }
    case TIMER_STARTUP_PROMPTS:
        KillTimer(nIDEvent);
        PostMessage(UM_STARTUP_PROMPTS, 0, 0);
        break;
    case TIMER_BACKGROUND_WORK: {
        KillTimer(nIDEvent);
        StartUpdateThread();
        const CAppProfile& profile = AppProfile();
        const QString page = profile.GetProfileString(kSection, kStartupPage, QString());
        if (!page.isEmpty()) {
            OpenUrlInTab(FALSE, page, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
            profile.WriteProfileString(kSection, kStartupPage, QString());
        }
        break;
    }
    case TIMER_FINISH_RESTART: {
        KillTimer(nIDEvent);
        ReloadModeSettings::Read(AppProfile()).Apply();
        CWinApp* app = AfxGetApp();
        LoadWindowPlacement(app ? app->m_nCmdShow : SW_SHOWNORMAL, g_Settings.RestoreWindowPos);
        repaint();
        break;
    }
    case TIMER_DEFERRED_CLOSE:
        if (ProgressWindowOpen())
            break;
        KillTimer(nIDEvent);
        m_bCloseRetry = true;
        PostMessage(WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void CMainFrame::ApplyPendingReloadRestore()
{
    // Only the settings: the window is closing, its placement stays as it is.
    if (!HasTimer(TIMER_FINISH_RESTART))
        return;
    KillTimer(TIMER_FINISH_RESTART);
    ReloadModeSettings::Read(AppProfile()).Apply();
}

LRESULT CMainFrame::OnStartupPrompts(WPARAM, LPARAM)
{
    // The dialog's first-run page and the add-on prompt come after pumps: a close meanwhile
    // (a logout) waits until they are done.
    const CloseHold prompting(*this);
    PumpPendingMessages();
    // The default-browser question is asked here, once start-up is over, before the Startup
    // dialog: asked in the middle of start-up it held the start pages, the pages other copies
    // hand over, the session's keeping and a logout's close until someone answered it.
    // Just made the default browser: the maker's page says what that means.
    if (CheckDefaultBrowser())
        OpenUrlInTab(FALSE, QString::fromLatin1(kDefaultBrowserInfoPage), FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
    ShowStartupDialog();
    PromptNewAddons();
    return 0;
}

void CMainFrame::RestartInReloadMode()
{
    const CAppProfile& profile = AppProfile();
    const ReloadModeSettings live = ReloadModeSettings::Live();
    live.Write(profile);
    HandOverSession();
    WriteReloadMode(profile, 1);
    ReloadModeSettings::ForRestart().Apply();
    // The add-on configuration carries the start-up dialog switch just set.
    SaveAddonConfig();
    SaveFrameSettings();
    std::fflush(nullptr);

    // The new copy takes the window's channel over: a start that comes meanwhile waits for the
    // new window rather than hand its argument to this one, which will not serve it before its
    // close.
    StopHandOverListener();
    qint64 pid = 0;
    const bool started = StartOwnCopy(&pid);
    const CRestartHandshake handshake(profile, pid);
    if (!started || !handshake.Wait()) {
        const bool newCopyRuns = started && handshake.IsNewCopyRunning();
        if (!TakeBackSession(started && !newCopyRuns)) {
            // A copy that still runs took the tabs: the restart goes on, only late (the new copy
            // finishes it once its start-up is over), and this copy ends as after the hand-shake.
            // When another copy took them, no restart is left under way.
            if (!newCopyRuns) {
                WriteReloadMode(profile, 0);
                live.Apply();
                SaveAddonConfig();
                SaveFrameSettings();
            }
            OnClose();
            return;
        }
        // No new copy took over: this one stays, with the settings and the tabs it had.
        StartHandOverListener();
        WriteReloadMode(profile, 0);
        live.Apply();
        SaveAddonConfig();
        SaveFrameSettings();
        // The program's file could not be started (gone, or not executable): the change waits
        // for a start by hand, and the user must know that.
        if (!started)
            ::MessageBox(this,
                         QStringLiteral("Orvella could not restart itself. Close Orvella and start it again for "
                                        "the change to take effect."),
                         AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    OnClose();
}
