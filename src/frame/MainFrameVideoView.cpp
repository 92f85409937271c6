// The main frame's Video View commands: F7 switches the active tab between Browser View and
// Video View, F8 is Remove Noise, F9 opens the Video Sites page.

#include "MainFrame.h"

#include "StartupDlgs.h"
#include "VideoViewMode.h"

#include "platform/framework/MessagePump.h"
#include "platform/framework/WinApp.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebControlTypes.h"
#include "settings/FrameSettings.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "view/VideoPage.h"

bool g_bStartupPhase = true;
bool g_bVideoWelcomeDue = true;

namespace {
constexpr UINT ID_VIDEO_VIEW_TOGGLE = 57904;
constexpr UINT ID_VIDEO_VIEW_ENTER = 57545;
constexpr UINT ID_BROWSER_VIEW = 57546;
constexpr UINT ID_REMOVE_NOISE = 57901;
constexpr UINT ID_VIDEO_SITES = 57584;
constexpr UINT ID_STARTUP_VIDEO_DIALOGS = 57902;
constexpr UINT ID_VIDEO_WELCOME_DIALOG = 57903;
constexpr int kVideoSitesPage = 5;

// Navigate toolbar positions and whether each shows in Video View.
struct LayoutSlot
{
    int index;
    bool inVideoView;
};
const LayoutSlot kLayout[] = {{4, false}, {5, true},  {6, false}, {7, false}, {8, false}, {9, false},
                              {10, false}, {11, false}, {12, true}, {13, true}, {14, true}};

COrvView* activeOrvView(const CMainFrame* frame)
{
    CMDIChildWnd* child = frame->MDIGetActive();
    return child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr;
}

// A tab to act on: the active one, else a blank tab opened for it.
COrvView* ensureTab(CMainFrame* frame)
{
    if (!frame->MDIGetActive()) {
        frame->OpenUrlInTab(FALSE, QStringLiteral("about:blank"), FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
        PumpPendingMessages();
    }
    return activeOrvView(frame);
}
} // namespace

BOOL IsRemoveNoiseForbidden(const QString& address)
{
    if (IsRemoveNoiseAddress(address))
        return FALSE;
    CStartupDlgRemoveNoiseForbiddenDlg notice;
    notice.DoModal();
    return TRUE;
}

void ReloadWithoutCache(COrvView* view, bool pageOnItsWay)
{
    // The engine's whole cache is not emptied: a load that starts while it empties its cache
    // can stall for good, and it does not tell when it is done. The page is fetched anew instead.
    orv::webcontrol::WebBrowser* browser = view ? view->GetBrowserApp() : nullptr;
    if (!browser)
        return;
    if (pageOnItsWay)
        browser->RefreshArriving(REFRESH_COMPLETELY);
    else
        browser->Refresh2(REFRESH_COMPLETELY);
}

void CMainFrame::MapVideoViewCommands()
{
    MapCommand(ID_VIDEO_VIEW_TOGGLE, [this] { OnVideoViewToggle(); });
    MapCommand(ID_VIDEO_VIEW_ENTER, [this] { OnVideoView(); });
    MapCommand(ID_BROWSER_VIEW, [this] { OnBrowserView(); });
    MapCommand(ID_REMOVE_NOISE, [this] { OnRemoveNoise(); });
    MapCommand(ID_VIDEO_SITES, [this] { OnVideoSites(); });
    MapCommand(ID_STARTUP_VIDEO_DIALOGS, [this] { OnStartupVideoDialogs(); });
    MapCommand(ID_VIDEO_WELCOME_DIALOG, [this] { OnVideoWelcomeDialog(); });
}

void CMainFrame::ApplyVideoViewLayout(bool videoView)
{
    if (!m_pNavigateBar)
        return;
    for (const LayoutSlot& slot : kLayout) {
        if (orv::toolkit::Control* control = m_pNavigateBar->controlAt(slot.index))
            control->setVisible(slot.index == 6 ? false : slot.inVideoView == videoView);
    }
}

void CMainFrame::EnableRemoveNoise(bool enable)
{
    if (orv::toolkit::Control* control = m_pNavigateBar ? m_pNavigateBar->controlAt(6) : nullptr)
        control->setEnabled(enable);
}

void CMainFrame::OnVideoViewToggle()
{
    COrvView* view = activeOrvView(this);
    if (view && view->m_bVideoView)
        OnBrowserView();
    else
        OnVideoView();
}

void CMainFrame::OnVideoView()
{
    // The tab is set up after a pump.
    const CloseHold switching(*this);
    COrvView* view = ensureTab(this);
    if (!view)
        return;
    if (view->m_nLoadStage >= 0 && view->m_nLoadStage < 3) {
        // The tab may close in the pumps.
        const QPointer<COrvView> alive(view);
        view->StopLoading();
        PumpPendingMessages();
        if (!alive || alive->IsDestroyed())
            return;
    }
    view->m_bVideoView = true;
    view->m_bVideoWelcome = true;
    ApplyVideoViewLayout(true);
    COrvDoc* doc = view->GetOrvDoc();
    const QString address = doc ? doc->GetUrl() : QString();
    SetAddressBarText(address);
    SetVideoAddressText(address);
    SetMainCaption(VideoWelcomeCaption());
    // The switch stopped a page on its way: that page comes, in the other view.
    ReloadWithoutCache(view, true);
    if (g_Settings.StartupVideoView && g_bVideoWelcomeDue && g_bStartupPhase)
        PostMessage(WM_COMMAND, ID_VIDEO_WELCOME_DIALOG, 0);
    g_bStartupPhase = false;
}

void CMainFrame::OnBrowserView()
{
    COrvView* view = activeOrvView(this);
    if (!view)
        return;
    view->m_bVideoView = false;
    view->m_bVideoWelcome = false;
    ApplyVideoViewLayout(false);
    // The welcome caption goes now: a page that fails to load again never completes to replace it.
    SetMainCaption(view->m_strTitle);
    ReloadWithoutCache(view, true);
    view->m_nVideoSel = -2;
}

void CMainFrame::ShowVideoViewWelcome()
{
    const CloseHold switching(*this);
    COrvView* view = ensureTab(this);
    if (!view)
        return;
    view->m_bVideoView = true;
    view->m_bVideoWelcome = true;
    ApplyVideoViewLayout(true);
    SetMainCaption(VideoWelcomeCaption());
    SetVideoAddressText(QString());
}

void CMainFrame::OnRemoveNoise()
{
    const CloseHold switching(*this);
    COrvView* view = ensureTab(this);
    if (!view || !view->GetBrowserApp())
        return;
    const QString address = view->GetBrowserApp()->LocationURL();
    if (IsRemoveNoiseForbidden(address))
        return;
    if (view->m_bNoiseRemoved) {
        view->m_bNoiseRemoved = false;
        view->m_nVideoSel = -2;
        ReloadWithoutCache(view, false);
        return;
    }
    view->m_bNoiseRemoved = true;
    view->m_bVideoView = true;
    view->m_bVideoWelcome = true;
    ApplyVideoViewLayout(true);
    QPointer<COrvView> guard(view);
    // The frame and filler first; the first found video goes into it once it is written.
    view->ShowVideoPage(QString(), [this, guard] {
        if (!guard)
            return;
        guard->m_nVideoSel = -2;
        guard->OnVideoSelect(57550);
        RefreshLayout();
    });
    SetMainCaption(VideoWelcomeCaption());
    SetVideoAddressText(QString());
}

void CMainFrame::OnVideoSites()
{
    ShowOptionsDialog(kVideoSitesPage);
}

void CMainFrame::OnStartupVideoDialogs()
{
    RefreshLayout();
    g_bStartupPhase = false;
    g_bVideoWelcomeDue = false;
    PumpPendingMessages();
    if (g_Settings.PromptVideoView) {
        CStartupVideoPromptDlg prompt;
        prompt.m_bAlwaysShow = g_Settings.PromptVideoView;
        prompt.DoModal();
        g_Settings.PromptVideoView = prompt.m_bAlwaysShow;
    }
    PumpPendingMessages();
    OnVideoWelcomeDialog();
}

void CMainFrame::OnVideoWelcomeDialog()
{
    g_bVideoWelcomeDue = false;
    if (!g_Settings.StartupVideoView)
        return;
    CStartupVideoDlg welcome;
    welcome.m_bAlwaysShow = g_Settings.StartupVideoView;
    welcome.DoModal();
    g_Settings.StartupVideoView = welcome.m_bAlwaysShow;
}
