#include "MainFrame.h"

#include "commands/CommandIds.h"

#include "settings/FrameSettings.h"
#include "updates/UpdateFlags.h"
#include "session/InformationPage.h"
#include "view/OrvDoc.h"
#include "session/SessionTokens.h"
#include "StartupDlgs.h"
#include "tabs/TabOpening.h"
#include "tabs/Tabs.h"
#include "session/WindowPlacement.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/MessagePump.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/WindowMessages.h"
#include "platform/os/ScreenArea.h"
#include "platform/os/UnaskedWindows.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"
#include "view/FtpAddress.h"
#include "view/OrvView.h"

#include <QApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

const QString kSection = QStringLiteral("MainFrame");
const QString kLastVisited = QStringLiteral("LastVisited");
const QString kLastVisitedState = QStringLiteral("LastVisitedState");
const QString kLastVisitedActive = QStringLiteral("LastVisitedActive");
const QString kLastOpenedActive = QStringLiteral("LastOpenedActive");

// The saved session as start-up reads it.
struct StoredSession
{
    QStringList addresses; // unescaped
    QStringList marks;
    int active = 0;

    static StoredSession Read()
    {
        CWinApp* app = AfxGetApp();
        if (!app)
            return {};
        return From({app->GetProfileString(kSection, kLastVisited, QStringLiteral(";")),
                      app->GetProfileString(kSection, kLastVisitedState, QStringLiteral("0;")),
                      int(app->GetProfileInt(kSection, kLastVisitedActive, 0))});
    }

    static StoredSession From(const SessionValues& values)
    {
        StoredSession session;
        if (values.addresses.isEmpty())
            return session;
        for (const QString& token : SplitSessionTokens(values.addresses))
            session.addresses << UnescapeSessionAddress(token);
        session.marks = SplitSessionTokens(values.marks);
        session.active = values.active;
        return session;
    }

    bool IsVideoView(int index) const { return marks.value(index) == QLatin1String("1"); }
};

COrvView* viewOf(CMDIChildWnd* child)
{
    return child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr;
}

// The tab at that position of the tab bar, when there is one.
void activateTabAt(CMainFrame& frame, int position)
{
    CMDIChildWnd* child = nullptr;
    if (CTabs* tabs = frame.GetTabClient(); tabs && tabs->GetWorkspace())
        child = dynamic_cast<CMDIChildWnd*>(tabs->GetWorkspace()->childAt(position));
    else
        child = frame.MDIGetChildren().value(position);
    if (child)
        frame.MDIActivate(child);
}

// Video View's two start dialogs, each while its setting asks for it; each dialog's switch goes
// back into its setting whichever button ended it.
void showVideoViewStartDialogs()
{
    PumpPendingMessages();
    if (g_Settings.PromptVideoView) {
        CStartupVideoPromptDlg prompt;
        prompt.m_bAlwaysShow = g_Settings.PromptVideoView;
        prompt.DoModal();
        g_Settings.PromptVideoView = prompt.m_bAlwaysShow;
    }
    PumpPendingMessages();
    if (g_Settings.StartupVideoView) {
        CStartupVideoDlg welcome;
        welcome.m_bAlwaysShow = g_Settings.StartupVideoView;
        welcome.DoModal();
        g_Settings.StartupVideoView = welcome.m_bAlwaysShow;
    }
}

// The session values of the open tabs, as they are written.
struct OpenSession
{
    // Empty but not null: a null text would remove the value instead of writing it.
    QString addresses = QStringLiteral("");
    QString marks = QStringLiteral("");
    int active = 0;
    int activeVideoView = -1; // -1: no active tab

    SessionValues values() const { return {addresses, marks, active}; }

    QString key() const
    {
        return addresses + QLatin1Char('\n') + marks + QLatin1Char('\n') + QString::number(active)
               + QLatin1Char('\n') + QString::number(activeVideoView);
    }
};

OpenSession collectSession(const CMainFrame& frame)
{
    OpenSession open;
    int saved = 0;
    const CView* activeView = frame.GetActiveTabView();
    const QList<CMDIChildWnd*> children = frame.MDIGetChildren();
    for (int position = 0; position < children.size(); ++position) {
        COrvView* view = viewOf(children.at(position));
        if (!view)
            continue;
        if (view == activeView) {
            // The position among the saved tabs: counting tabs that are not saved would make
            // the restore activate another tab.
            open.active = saved;
            open.activeVideoView = view->m_bVideoView ? 1 : 0;
        }
        const COrvDoc* doc = view->GetOrvDoc();
        const QString address = doc ? doc->GetUrl() : QString();
        // A tab that never navigated has nothing to reopen; leaving out its mark keeps the
        // later tabs' marks paired with their addresses.
        if (address.isEmpty() || address == QLatin1String(kInformationPage))
            continue;
        ++saved;
        open.addresses += EscapeSessionAddress(address) + QLatin1Char(';');
        open.marks += QStringLiteral("%1;").arg(view->m_bVideoView ? 1 : 0);
    }
    return open;
}

// The open tabs; the active tab's Video View mark is written at once, as every save does.
OpenSession collectMarkingActive(const CMainFrame& frame)
{
    const OpenSession open = collectSession(frame);
    CWinApp* app = AfxGetApp();
    if (app && open.activeVideoView >= 0)
        app->WriteProfileInt(kSection, kLastOpenedActive, open.activeVideoView);
    return open;
}

// How often the running frame looks whether its tabs changed since the session was written.
constexpr int kSessionKeepingMs = 1000;

} // namespace

CCopySessions& CMainFrame::CopySessions()
{
    if (!m_pCopySessions)
        m_pCopySessions = std::make_unique<CCopySessions>(AppProfile(), kSection);
    return *m_pCopySessions;
}

void CMainFrame::SaveSession()
{
    if (!AfxGetApp())
        return;
    const OpenSession open = collectMarkingActive(*this);
    CopySessions().Leave(open.values(), m_bKeepTabsAtClose);
    SaveWindowPlacement();
    m_strKeptSession = open.key();
}

void CMainFrame::KeepSession()
{
    if (!AfxGetApp())
        return;
    const OpenSession open = collectMarkingActive(*this);
    const bool kept = CopySessions().Keep(open.values());
    SaveWindowPlacement();
    // Not kept yet (a session the resume could not take from a held store): tried again at
    // the next tick.
    m_strKeptSession = kept ? open.key() : QString();
}

void CMainFrame::StartSessionKeeping()
{
    if (m_pSessionKeeper)
        return;
    // The tabs this run starts with (an address of the command line, the start pages, the
    // resumed session) are its tabs at once.
    KeepSession();
    TellCopySessionsNotice();
    m_pSessionKeeper = new QTimer(this);
    m_pSessionKeeper->setInterval(kSessionKeepingMs);
    QObject::connect(m_pSessionKeeper, &QTimer::timeout, this, [this] {
        if (g_bClosing || IsDestroyed() || m_bRestoringSession || !AfxGetApp())
            return;
        CopySessions().KeepMark();
        TellCopySessionsNotice();
        if (collectSession(*this).key() != m_strKeptSession)
            KeepSession();
    });
    m_pSessionKeeper->start();
}

void CMainFrame::TellCopySessionsNotice()
{
    if (!m_pCopySessions)
        return;
    const QString notice = m_pCopySessions->TakeNotice();
    if (notice.isEmpty())
        return;
    // Not from within the keeping: the box waits in an event loop of its own.
    QTimer::singleShot(0, this, [this, notice] {
        // Found by the keeping's timer, whatever the user is doing.
        const orv::os::UnaskedWork unasked;
        if (!g_bClosing && !IsDestroyed())
            ::MessageBox(this, notice, AfxGetAppName(), MB_OK | MB_ICONWARNING);
    });
}

void CMainFrame::StopSessionKeeping()
{
    delete m_pSessionKeeper.data();
}

void CMainFrame::HandOverSession()
{
    StopSessionKeeping();
    if (!AfxGetApp())
        return;
    CopySessions().HandOver(collectMarkingActive(*this).values());
    SaveWindowPlacement();
}

bool CMainFrame::TakeBackSession(bool newCopyEnded)
{
    if (!CopySessions().TakeBack(collectSession(*this).values(), newCopyEnded))
        return false;
    m_strKeptSession.clear();
    StartSessionKeeping();
    return true;
}

void CMainFrame::RestoreSession()
{
    // Video View is posted to the frame after a pump.
    const CloseHold restoring(*this);
    // What the last close left and what copies that ended without a close had open: this
    // copy's now, written as its tabs until the keeping writes them as they open. A store
    // another program holds is waited for, and the window answers meanwhile: what the user
    // opened or typed in by then stays, before the session's tabs.
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    const StoredSession session = StoredSession::From(CopySessions().TakeLeftTabs(collectSession(*this).values()));
    const QPointer<QWidget> typingIn = QApplication::focusWidget() != focusBefore ? QApplication::focusWidget() : nullptr;
    const int tabsBefore = GetTabCount();
    m_strKeptSession.clear();
    if (session.addresses.isEmpty())
        return;
    // The tabs open one by one: the keeping waits until all of them are.
    const QScopedValueRollback<bool> opening(m_bRestoringSession, true);
    bool activeInVideoView = false;
    // Every restored tab is made active in turn; held, only the one active at the end is shown,
    // and the engine makes no drawing surface for the others until they are.
    orv::toolkit::TabWorkspace* workspace = GetTabClient() ? GetTabClient()->GetWorkspace() : nullptr;
    if (workspace)
        workspace->holdChildren(true);
    // The tabs open as before, but only the one shown loads at once: the others wait until it
    // has loaded, so the user's tab does not share the start with all of them.
    orv::webcontrol::WebBrowser::holdLoads();
    for (int position = 0; position < session.addresses.size(); ++position) {
        const QString& address = session.addresses.at(position);
        // Catalogue files are imported, never shown; they still take their place in the count.
        if (IsCatalogueToken(address))
            continue;
        // Nor is an ftp: address, which no tab can show (sessions of earlier versions kept such
        // tabs): nothing the user did not ask for is fetched or told at each start.
        if (IsFtpAddress(address))
            continue;
        COrvView* view = OpenUrlInTab(FALSE, address, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
        if (!view)
            continue;
        view->m_bVideoView = session.IsVideoView(position);
        if (position == session.active && view->m_bVideoView)
            activeInVideoView = true;
    }
    activateTabAt(*this, tabsBefore + session.active);
    if (workspace) {
        workspace->holdChildren(false);
        // Activated while hidden, the tab's page could not take the focus then.
        // The view hands the focus on to its page, unless the user went on to type elsewhere.
        if (typingIn)
            typingIn->setFocus(Qt::OtherFocusReason);
        else if (CView* active = GetActiveTabView())
            active->setFocus(Qt::OtherFocusReason);
    }
    auto* shown = dynamic_cast<COrvView*>(GetActiveTabView());
    orv::webcontrol::WebBrowser::releaseHeldLoads(shown ? shown->GetBrowserApp() : nullptr);
    if (activeInVideoView) {
        // The tab shown may differ from the one counted as active when catalogue files were
        // skipped: only a tab that is in Video View takes the frame there.
        if (auto* active = dynamic_cast<COrvView*>(GetActiveTabView()); active && active->m_bVideoView)
            ShowVideoViewWelcome();
        PumpPendingMessages();
        PostMessage(WM_COMMAND, ID_VIDEO_VIEW, 0);
    }
}

void CMainFrame::OpenStartPages()
{
    // The start page and its tab are used after pumps.
    const CloseHold opening(*this);
    const StoredSession session = StoredSession::Read();
    const QString first = session.addresses.value(0);
    bool videoView = false;
    if (!IsCatalogueToken(first)) {
        COrvView* view = nullptr;
        switch (g_Settings.Startup) {
        case 1:
            view = OpenUrlInTab(FALSE, QString(), FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
            if (view) {
                view->GoHome();
                // The start tab is opened here, not by the framework's new-document path that
                // opens the further home pages in the view's first update.
                COrvView::OpenSecondaryStartPages();
            }
            PumpPendingMessages();
            break;
        case 4:
            view = OpenUrlInTab(FALSE, QString::fromLatin1(kSearchStartPage), FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
            break;
        case 0:
            view = OpenUrlInTab(FALSE, QStringLiteral("about:blank"), FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
            break;
        default:
            break;
        }
        if (g_Settings.Startup == 0 || g_Settings.Startup == 1 || g_Settings.Startup == 4) {
            PumpPendingMessages();
            videoView = session.IsVideoView(0);
            if (view)
                view->m_bVideoView = videoView;
        }
    }
    activateTabAt(*this, session.active);
    if (videoView) {
        ShowVideoViewWelcome();
        showVideoViewStartDialogs();
    }
}

void CMainFrame::LoadWindowPlacement(int nCmdShow, BOOL bRestore)
{
    if (bRestore) {
        const CWindowPlacementStore store(this, kSection);
        if (const std::optional<WINDOWPLACEMENT> placement = store.Read()) {
            // A placement from a screen that is gone would put the window out of reach.
            if (IsRectOnDesktop(placement->normalRect())) {
                SetWindowPlacement(this, *placement);
                if (placement->showCmd == UINT(SW_SHOWMAXIMIZED))
                    nCmdShow = SW_SHOWMAXIMIZED;
            }
        } else {
            nCmdShow = SW_SHOWMAXIMIZED;
        }
    }
    ShowWindow(nCmdShow);
    // The title bar the window manager adds must be on screen too.
    if (bRestore)
        orv::os::keepWindowInsideScreen(this);
}

void CMainFrame::SaveWindowPlacement()
{
    CWindowPlacementStore(this, kSection).Write();
}
