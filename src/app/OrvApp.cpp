#include "OrvApp.h"

#include "commands/CommandIds.h"

#include "BrowserFeatures.h"
#include "settings/FrameSettings.h"
#include "view/PagePrinting.h"
#include "frame/CommandIcons.h"
#include "frame/MainFrame.h"
#include "frame/OptionsDialogRun.h"
#include "view/OrvDoc.h"
#include "tabs/ChildFrame.h"
#include "process/SingleInstance.h"
#include "session/StartPageChoice.h"
#include "SupportFiles.h"
#include "tabs/TabOpening.h"
#include "frame/Transparency.h"

#include "navigation/ComboBoxURL.h"
#include "navigation/HistoryTree.h"
#include "navigation/SearchEngines.h"
#include "options/MouseClicks.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/UnaskedWindows.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"
#include "frame/DefaultBrowser.h"
#include "addons/NewAddons.h"
#include "system/PreferencesPaths.h"
#include "videoview/VideoSearch.h"
#include "view/ContentFilter.h"
#include "view/OrvView.h"
#include "view/PopupExceptions.h"
#include "view/ViewSettings.h"
#include "widgets/CreditsDlg.h"

#include <QFileDialog>
#include <QNetworkInterface>

#include <csignal>
#include <cstdlib>

#include <thread>

namespace {

constexpr unsigned char kCtrlModifier = 8;
constexpr int kShortcutUrlLength = 2048;

// String 100 of the table has no text; this is the message.
const QString kOleInitFailed = QStringLiteral("OLE initialization failed. Make sure that the OLE libraries are the correct version.");
const QString kMainFrameSection = QStringLiteral("MainFrame");
const QString kReloadMode = QStringLiteral("reload_mode_");

// For the restart's test (RestartAfterShow.h): a restarted copy stops itself once its resume took
// the tabs, before its start-up ends.
void stopAfterResumeForTest()
{
    if (g_bRestarted && qEnvironmentVariableIntValue("ORVELLA_TEST_STOP_AFTER_RESUME") == 1)
        ::raise(SIGSTOP);
}

bool systemReportsConnection()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& item : interfaces) {
        const auto flags = item.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

// History files that could not be read were set aside when the window was built: the user
// learns where they are, once.
void tellHistoryFileNotices()
{
    QStringList parts;
    CComboBoxURL* video = GetVideoAddressCombo();
    // Both boxes read the one address history file: its trouble is told once.
    for (CComboBoxURL* box : {GetAddressCombo(), video}) {
        if (const QString notice = box ? box->Sites().TakeNotice() : QString(); !notice.isEmpty() && !parts.contains(notice))
            parts << notice;
    }
    if (const QString notice = CHistoryTree::TakeStoreNotice(); !notice.isEmpty())
        parts << notice;
    if (!parts.isEmpty()) {
        // At the end of the start, whatever the user is doing in the window by then.
        const orv::os::UnaskedWork unasked;
        AfxMessageBox(parts.join(QStringLiteral("\n\n")), MB_OK | MB_ICONWARNING);
    }
}

} // namespace

COrvApp::COrvApp(ActivityClock clock)
    : CWinApp(QStringLiteral("Orvella"))
    , m_cloaking(g_Settings, std::move(clock), SetWindowTransparency)
{
    MapCommand(ID_APP_ABOUT_ORV, [this] { OnAppAbout(); });
    MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    // The framework's print setup, on the printer the pages print on.
    MapCommand(ID_FILE_PRINT_SETUP, [this] {
        RunPageSetup(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, QStringLiteral("page"));
    });
    MapCommand(ID_FILE_OPEN_ORV, [this] {
        const QString path = QFileDialog::getOpenFileName(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, QString(),
                                                          orv::os::documentsFolder());
        if (!path.isEmpty())
            OpenDocumentFile(path);
    });
    // "Import SEQ file" of the shortcut menu: enabled, and nothing to do at this level.
    MapCommand(ID_IMPORT_SEQ, [] {});
}

COrvApp::~COrvApp() = default;

BOOL COrvApp::InitInstance()
{
    // The user's folders are private before anything in them is read or written.
    SecureUserFolders();

    // The registry store's own trouble, before anything else may end the start; from here on
    // what it refuses is tried again.
    m_storeTrouble.Start();

    // Support files.
    if (!CheckSupportFiles()) {
        m_bSupportFilesMissing = true;
        return FALSE;
    }

    // Activity stamp; base start-up.
    m_cloaking.Stamp();
    CWinApp::InitInstance();
    SetOptionsDialogRunner(&RunFrameOptionsDialog);

    // The web browser control's feature switches, before the control is first used.
    WriteBrowserFeatureSettings();

    // OLE and the control container.
    if (!AfxOleInit()) {
        AfxMessageBox(kOleInitFailed);
        return FALSE;
    }
    AfxEnableControlContainer();

    // The profile's registry key. (No process-wide handler resumes after a crash.)
    SetRegistryKey(QString::fromLatin1(kRegistryKey));

    // Recent files.
    LoadStdProfileSettings(4);

    // Lists and settings, in this order.
    LoadUrlFilterList();
    LoadPopupExceptions();
    ReadViewSettings();
    CMainFrame::LoadFrameSettings();
    LoadQuickSearch();
    LoadVideoSearch();

    // The tab template and the command line.
    AddDocTemplate(CMultiDocTemplate::Make<COrvDoc, CChildFrame, COrvView>(IDR_MAINFRAME));
    if (m_arguments)
        ParseCommandLine(m_cmdInfo, *m_arguments);
    else
        ParseCommandLine(m_cmdInfo);

    // A running copy may take over.
    if (!CheckSingleInstance())
        return FALSE;

    // The desktop is asked now whether the program is its default browser; the question at the
    // end of the start takes the answer.
    StartDefaultBrowserCheck();

    // The web engine starts before the window. Its start mostly waits for its helper process;
    // the icon theme the window needs is read on another thread meanwhile, as this thread
    // touches no icon until the join. The first tab's page is set up with the engine, so its
    // process starts while the window is built.
    {
        std::thread icons(PrepareThemeIcons);
        orv::webcontrol::WebProfile::instance().prepareFirstPage();
        icons.join();
    }

    // The main frame.
    CMainFrame* frame = CreateMainFrame();
    if (!frame || !frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        delete frame;
        return FALSE;
    }
    m_pMainWnd = frame;
    m_bFrameCreated = true;
    // The steps below pump messages and use the frame after: a close that comes meanwhile (the
    // window's close button, a logout) runs once the start is over.
    const CMainFrame::CloseHold starting(*frame);

    // The Startup setting may turn a plain start into a session restore or the start pages.
    m_cmdInfo.m_nShellCommand = ShellCommandForStartup(m_cmdInfo.m_nShellCommand, g_Settings.Startup);

    // The mouse command table, with its default row when none is stored.
    if (!LoadMouseClicks())
        AddMouseClick(ACCEL{kCtrlModifier, 0, WORD(ID_CLOSE_TAB)});

    // Gestures are recognised only when switched on.
    if (g_Settings.MouseGestures)
        BuildMouseGestures(frame, frame->m_MouseGesture);

    // From here on a changed setting is written within a second, not only at the exit: the
    // answers of the start-up questions and the Options survive a crash.
    frame->StartSettingsKeeping();

    // A copy started by the restart finishes it once its start-up is over.
    const int reloadMode = int(GetProfileInt(kMainFrameSection, kReloadMode, 0));
    if (reloadMode != 0) {
        g_bRestarted = TRUE;
        m_bReloadModeToClear = true;
    }

    // Placement before the first show, so the window appears where it was.
    frame->LoadWindowPlacement(m_nCmdShow, g_Settings.RestoreWindowPos);
    frame->update();
    // From here on the window answers while the start waits for a store another program holds.
    const CStoreTrouble::Answering answering(m_storeTrouble);

    // Files dropped on the frame open in tabs; the connection state feeds the status bar.
    frame->DragAcceptFiles();
    g_bInternetConnected = systemReportsConnection() ? TRUE : FALSE;

    // Start pages.
    const StartPageChoice choice = ChooseStartPages(m_cmdInfo.m_nShellCommand, g_Settings.Startup);
    m_cmdInfo.m_nShellCommand = choice.command;
    if (choice.action == StartPageAction::RestoreSession) {
        frame->RestoreSession();
        stopAfterResumeForTest();
    } else if (choice.action == StartPageAction::OpenStartPages) {
        frame->OpenStartPages();
    }

    // The command line: a file or address to open, or print.
    if (!HandleShellCommand(m_cmdInfo))
        return FALSE;

    // Work that runs once the frame exists (prompts, add-ons, the first-run page).
    RunOnceAfterCreation(frame);
    // From here on a change of the open tabs is written within a second.
    frame->StartSessionKeeping();

    // Start-up is over: a waiting old copy may end, the restart's values come back later.
    if (reloadMode == 1)
        frame->SetTimer(TIMER_FINISH_RESTART, 1000);
    WriteProfileInt(kMainFrameSection, kReloadMode, 0);
    m_bReloadModeToClear = false;
    m_bStarted = true;
    tellHistoryFileNotices();
    // The default-browser question comes with the start-up prompts (the frame's own).
    return TRUE;
}

void COrvApp::RunOnceAfterCreation(CMainFrame* frame)
{
    if (!frame->m_bStartup)
        return;
    frame->m_bStartup = FALSE;
    // New add-ons are marked here; the start-up prompts ask about them. The user's switch for that
    // prompt is left as the user set it.
    DetectNewAddons();
    if (!IsAddonConfigMissing() && bAddonsEnabled)
        frame->LoadAddons();
    else
        frame->CreateAddonsMenu();
    frame->SetTimer(TIMER_BACKGROUND_WORK, 6000);
    frame->SetTimer(TIMER_STARTUP_PROMPTS, 1000);
}

BOOL COrvApp::CheckSingleInstance()
{
    return ::CheckSingleInstance(this, m_cmdInfo);
}

CMainFrame* COrvApp::CreateMainFrame()
{
    return new CMainFrame;
}

BOOL COrvApp::HandleShellCommand(CCommandLineInfo& rCmdInfo)
{
    if (rCmdInfo.m_nShellCommand != CCommandLineInfo::FileOpen)
        return ProcessShellCommand(rCmdInfo);
    const QString& argument = rCmdInfo.m_strFileName;
    if (argument.right(4).compare(QLatin1String(".url"), Qt::CaseInsensitive) == 0) {
        QString address;
        GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), &address,
                                kShortcutUrlLength, argument);
        OpenShellCommandAddress(address);
        return TRUE;
    }
    // New Window hands over a blank tab's address, which is no file of the working folder.
    if (argument.contains(QLatin1String("://")) || argument == QLatin1String("about:blank")) {
        OpenShellCommandAddress(argument);
        return TRUE;
    }
    return ProcessShellCommand(rCmdInfo);
}

void COrvApp::OpenShellCommandAddress(const QString& address)
{
    OpenUrlInTab(FALSE, address, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
}

void COrvApp::OnAppAbout()
{
    CCreditsDlg dlg;
    dlg.DoModal();
}

int COrvApp::ExitInstance()
{
    // A restarted copy whose start-up failed after reading "reload_mode_" still clears it, so
    // that the next start is not taken for a restart.
    if (m_bReloadModeToClear) {
        WriteProfileInt(kMainFrameSection, kReloadMode, 0);
        m_bReloadModeToClear = false;
    }
    // A start that ended before the main frame existed (missing support files, a copy that
    // handed over, a frame that could not be made) leaves every setting as it found it.
    if (m_bFrameCreated) {
        // Each writes only what this copy changed since it last wrote it: after the close's
        // saves, nothing but a change made meanwhile (while the close waited for a download
        // window). Other copies' changes stay.
        WriteViewSettings();
        // The frame settings without the download list: the close saved the list while the
        // queue still held it, and the frame's destruction has emptied the queue since.
        SaveFrameSettingChanges(GetAppProfile());
        SaveMouseClicks();
        SaveQuickSearch();
    }
    // A page closed while the engine printed it lives until the engine's answer; deleting it
    // before would end the process hard.
    if (!orv::webcontrol::WebBrowser::FinishKeptPrints(std::chrono::seconds(10)))
        qWarning("Orvella: a page still being printed is left to the end of the process.");
    const int exitCode = CWinApp::ExitInstance();
    // What the store refused is tried a last time; what is still not saved is told.
    m_storeTrouble.Finish();
    return m_bSupportFilesMissing ? EXIT_FAILURE : exitCode;
}

BOOL COrvApp::OnIdle(LONG lCount)
{
    QWidget* window = m_pMainWnd && !m_pMainWnd->IsDestroyed() ? m_pMainWnd->GetSafeHwnd() : nullptr;
    m_cloaking.OnIdle(window);
    return CWinApp::OnIdle(lCount);
}

BOOL COrvApp::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_LBUTTONDOWN)
        m_cloaking.Stamp();
    return CWinApp::PreTranslateMessage(pMsg);
}
