// The page commands of the main frame: zoom, the status bar's pane commands, Print as Web Page,
// Edit and Save as Image, the mail link, the desktop shortcut, favorites, help, the maker's
// pages and the sound switch.

#include "MainFrame.h"
#include "BarResources.h"
#include "PageCommands.h"
#include "PT_StatusBar.h"
#include "SecurityInfo.h"
#include "SecurityZones.h"
#include "QuickTabs.h"

#include "navigation/CustomZoom.h"
#include "safety/SafetyFilterCommands.h"
#include "updates/UpdateFlags.h"
#include "settings/FrameSettings.h"
#include "system/AudioMute.h"
#include "system/FolderHelpers.h"
#include "system/RegistryKey.h"
#include "tabs/ChildFrame.h"
#include "tabs/TabOpening.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "view/ContextSearch.h"
#include "view/InetTools.h"
#include "view/PageCapture.h"
#include "view/PagePrinting.h"
#include "view/ViewSettings.h"

#include "platform/framework/CmdUI.h"
#include "platform/os/HelpPages.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/MessagePump.h"
#include "platform/framework/StringTable.h"
#include "platform/os/KnownFolders.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/StatusBar.h"
#include "platform/os/Launcher.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"

#include <QCursor>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <QUrl>

using namespace pagecommands;

namespace {

// Command and pane identifiers that MapPageCommands binds to handlers. kHotKeyMessage is one of
// the messages that let CloseQuickTabs close the quick-tabs window even while the cursor is over
// it.
constexpr UINT ID_PRINT_AS_WEB_PAGE = 50043;
constexpr UINT ID_EDIT_AS_IMAGE = 50044;
constexpr UINT ID_SAVE_AS_IMAGE = 50046;
constexpr UINT ID_UPDATE_TAB_COMMAND = 49147;
constexpr UINT ID_PANE_PROGRESS = 56001;
constexpr UINT ID_PANE_POPUP_BLOCKER = 54111;
constexpr UINT ID_PANE_ADDONS = 54112;
constexpr UINT ID_PANE_PRIVACY = 54113;
constexpr UINT ID_PANE_SAFETY = 54115;
constexpr UINT ID_PANE_ZONE = 54116;
constexpr UINT ID_SECURITY_INFO_MENU = 50210;
constexpr UINT ID_PANE_ZOOM = 54117;
constexpr UINT ID_PANE_ZOOM_MENU = 54118;
constexpr UINT ID_POPUP_BLOCKER_ON = 54119;
constexpr UINT ID_POPUP_BLOCKER_OFF = 54120;
constexpr UINT ID_POPUP_BLOCKER_SETTINGS = 54121;
constexpr UINT ID_POPUP_FILTER_DIALOG = 32800;
constexpr UINT ID_MANAGE_ADDONS = 42826;
constexpr UINT ID_PRIVACY_REPORT_MENU = 57055;
constexpr UINT ID_PAGE_BY_EMAIL = 57051;
constexpr UINT ID_LINK_BY_EMAIL = 57052;
constexpr UINT ID_SHORTCUT_TO_DESKTOP = 57053;
constexpr UINT ID_HELP_FILE = 57043;
constexpr UINT ID_DONATE_PAGE = 57045;
constexpr UINT ID_SUPPORT_PAGE = 57046;
constexpr UINT ID_WELCOME_PAGE = 57047;
constexpr UINT ID_SOUND = 57516;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT ID_TAB_BAR_QUICK_TABS = 45283;
constexpr UINT kHotKeyMessage = 0x0312;

constexpr const char* kNoPrivacyReport =
    "There is no privacy report to show: the web engine keeps no privacy records of a page.";

// The maker's pages; no such site is run for this program, so they are of the reserved
// example domain.
const char* const kMakerPages[] = {"https://www.example.org/orvella/donate", "https://www.example.org/orvella/support",
                                   "https://www.example.org/orvella/whatsnew"};

// Null when there is no active tab or when its view is not a COrvView, so every caller below
// checks the result before using it.
COrvView* activeView(const CMainFrame* frame) { return dynamic_cast<COrvView*>(frame->GetActiveTabView()); }

QString documentTitle(COrvView* view)
{
    // The browser's location name comes first. The document's title is used only when that name is
    // empty, and with neither the result is empty.
    QString title = view->GetBrowserApp() ? view->GetBrowserApp()->LocationName() : QString();
    if (title.isEmpty() && view->GetOrvDoc())
        title = view->GetOrvDoc()->GetTitle();
    return title;
}

QString documentAddress(COrvView* view);

// The name a printed page's job and PDF file take, as Print gives them.
QString printJobName(COrvView* view)
{
    QString name = TitleAsFileName(documentTitle(view)).trimmed();
    if (name.isEmpty())
        name = TitleAsFileName(QUrl(documentAddress(view)).host()).trimmed();
    return name.isEmpty() ? QStringLiteral("page") : name.left(200);
}

QString documentAddress(COrvView* view)
{
    // The browser's current URL wins unless it is empty. Otherwise the document's stored URL is
    // used, and an empty string when the view has neither.
    if (view->GetBrowserApp() && !view->GetBrowserApp()->LocationURL().isEmpty())
        return view->GetBrowserApp()->LocationURL();
    return view->GetOrvDoc() ? view->GetOrvDoc()->GetUrl() : QString();
}

bool pageIsInteractive(COrvView* view)
{
    // False without a browser. Otherwise true once the ready state reaches interactive, so the
    // capture commands refuse a page that is still loading.
    return view->GetBrowserApp() && view->GetBrowserApp()->ReadyState() >= READYSTATE_INTERACTIVE;
}

// Waits for a condition that signals report, at most timeoutMs; false on time-out.
bool waitUntil(const std::function<bool()>& done, QObject* source, const char* signal, int timeoutMs)
{
    // A condition that is already met returns at once, without spinning an event loop.
    if (done())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The string-based connection lets callers name any signal. Each emission only wakes the loop
    // so that the condition is tested again.
    QObject::connect(source, signal, &loop, SLOT(quit()));
    limit.start(timeoutMs);
    // A signal that fires while the condition is still false starts the loop again. Once the
    // single-shot timer has fired, isActive is false and the loop stops.
    while (!done() && limit.isActive())
        loop.exec();
    // Read once more, so a condition met at the same moment as the time-out still counts as
    // success.
    return done();
}

// Prints the page and waits for the engine to finish, at most timeoutMs or until the browser
// goes. The engine's answer may come after the wait gave up: it finds the printer and its state
// still there, shared with it, never this function's frame.
bool printAndWait(orv::webcontrol::WebBrowser* browser, const std::shared_ptr<QPrinter>& printer, int timeoutMs)
{
    // Kept on the heap and shared with the callback. The QPointer turns null when the local loop
    // is destroyed, so a late callback only sets finished.
    struct State
    {
        bool finished = false;
        QPointer<QEventLoop> loop;
    };
    const auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A browser deleted during the wait ends the wait at once, and the result is false unless the
    // callback already ran.
    QObject::connect(browser, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The lambda holds the printer's shared pointer, which keeps the QPrinter alive until the
    // engine reports. The flag it receives is ignored, so a true result only means printing ended.
    browser->Print(printer.get(), [state, printer](bool) {
        state->finished = true;
        if (state->loop)
            state->loop->quit();
    });
    limit.start(timeoutMs);
    // The callback may already have run inside Print; in that case the loop is never entered.
    if (!state->finished)
        loop.exec();
    return state->finished;
}

} // namespace

// Copies a yes/no value under HKEY_CURRENT_USER into g_nScriptErrorDialog: "yes" in any letter
// case gives 1, and any other text gives 0. A missing key or value leaves the global unchanged.
void LoadScriptErrorSetting()
{
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\Main"), KEY_READ))
        return;
    const QString name = QStringLiteral("Error Dlg Displayed On Every Error");
    if (!key.ValueExists(name))
        return;
    g_nScriptErrorDialog = key.ReadString(name, QString()).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

void CMainFrame::MapPageCommands()
{
    // Every command from ID_ZOOM_IN through ID_ZOOM_CUSTOM goes to OnZoomCommand, which tells them
    // apart by id.
    MapCommandRange(ID_ZOOM_IN, ID_ZOOM_CUSTOM, [this](UINT id) { OnZoomCommand(id); });
    // View > Zoom checks the active tab's zoom, as the status bar's zoom menu does.
    MapUpdateCommandUIRange(ID_ZOOM_400, ID_ZOOM_25, [this](CCmdUI* ui) {
        // Only the entry that ZoomMenuEntry picks for the current zoom is checked; every other id
        // in the range is unchecked.
        ui->SetCheck(ZoomMenuEntry(GetZoom()) == ui->m_nID ? 1 : 0);
    });
    MapCommand(ID_PANE_ZOOM, [this] { OnZoomPane(); });
    // At idle the progress is reset, but not under a page that is still loading or a capture:
    // their reports come between idle moments and would be hidden again at once.
    MapUpdateCommandUI(ID_PANE_PROGRESS, [this](CCmdUI*) {
        if (m_wndStatusBar && !m_wndStatusBar->IsProgressShown())
            m_wndStatusBar->SetProgress(0);
    });
    MapCommand(ID_PANE_ZOOM_MENU, [this] { ShowZoomMenu(); });
    MapCommand(ID_PANE_POPUP_BLOCKER, [this] { ShowPopupBlockerMenu(); });
    MapCommand(ID_PANE_SAFETY, [this] { ShowSafetyMenu(); });
    MapCommand(ID_POPUP_BLOCKER_ON, [this] {
        // FilterAll is a shared view setting. RefreshStatusPanes makes the status panes show the
        // new state straight away.
        g_ViewSettings.FilterAll = 1;
        RefreshStatusPanes();
    });
    MapCommand(ID_POPUP_BLOCKER_OFF, [this] {
        g_ViewSettings.FilterAll = 0;
        RefreshStatusPanes();
    });
    // SendMessage dispatches synchronously, so the filter dialog command's handler runs before
    // this handler returns.
    MapCommand(ID_POPUP_BLOCKER_SETTINGS, [this] { SendMessage(WM_COMMAND, ID_POPUP_FILTER_DIALOG, 0); });
    MapCommand(ID_PANE_ADDONS, [this] { SendMessage(WM_COMMAND, ID_MANAGE_ADDONS, 0); });
    // The engine keeps no privacy records of a page: the user is told why there is no report.
    for (UINT id : {ID_PANE_PRIVACY, ID_PRIVACY_REPORT_MENU})
        MapCommand(id, [] { AfxMessageBox(QString::fromLatin1(kNoPrivacyReport), MB_OK | MB_ICONINFORMATION); });
    MapCommand(ID_PANE_ZONE, [this] { OnShowZoneInfo(); });
    MapCommand(ID_SHOW_SECURITY_INFO, [this] { OnShowSecurityInfo(); });
    MapCommand(ID_SECURITY_INFO_MENU, [this] { OnShowSecurityInfo(); });
    // These stay disabled while no tab is open, because their handlers need an active view.
    for (UINT id : {ID_SHOW_SECURITY_INFO, ID_SECURITY_INFO_MENU, ID_PANE_ZONE})
        MapUpdateCommandUI(id, [this](CCmdUI* ui) { ui->Enable(GetTabCount() > 0); });

    MapCommand(ID_PRINT_AS_WEB_PAGE, [this] { OnPrintAsWebPage(); });
    // The mode number goes to OnCaptureImage and on to the capture: 1 edits, 2 saves, and
    // OnPrintAsWebPage uses 0.
    MapCommand(ID_EDIT_AS_IMAGE, [this] { OnCaptureImage(1); });
    MapCommand(ID_SAVE_AS_IMAGE, [this] { OnCaptureImage(2); });
    for (UINT id : {ID_PRINT_AS_WEB_PAGE, ID_EDIT_AS_IMAGE, ID_SAVE_AS_IMAGE, ID_UPDATE_TAB_COMMAND})
        MapUpdateCommandUI(id, [this](CCmdUI* ui) { ui->Enable(GetTabCount() > 0); });

    MapCommand(ID_PAGE_BY_EMAIL, [this] { OnPageByEmail(); });
    MapCommand(ID_LINK_BY_EMAIL, [this] { OnLinkByEmail(); });
    MapCommand(ID_SHORTCUT_TO_DESKTOP, [this] { OnShortcutToDesktop(); });
    // Add to Favorites (57054) is the favorites' own command (MainFrameFavorites.cpp).
    MapCommand(ID_HELP_FILE, [this] { OnHelp(); });
    // The three ids are consecutive, so id minus ID_DONATE_PAGE indexes kMakerPages. For example,
    // 57046 gives index 1, the support page.
    MapCommandRange(ID_DONATE_PAGE, ID_WELCOME_PAGE, [](UINT id) {
        ::OpenUrlInTab(FALSE, QString::fromLatin1(kMakerPages[id - ID_DONATE_PAGE]), FALSE, FALSE,
                     g_Settings.AlwaysSwitch2NewTab);
    });
    MapCommand(ID_SOUND, [this] { OnSound(); });
    // View > Status Bar shows or hides the status bar.
    MapCommand(ID_VIEW_STATUS_BAR, [this] {
        if (m_wndStatusBar)
            m_wndStatusBar->setVisible(!m_wndStatusBar->isVisible());
    });
    // A missing status bar reads as unchecked.
    MapUpdateCommandUI(ID_VIEW_STATUS_BAR, [this](CCmdUI* ui) { ui->SetCheck(m_wndStatusBar && m_wndStatusBar->isVisible() ? 1 : 0); });
    MapCommand(ID_TAB_BAR_QUICK_TABS, [this] { ShowQuickTabs(); });
    // Checked only when g_bSoundOn is exactly 1, the same test OnSound uses.
    MapUpdateCommandUI(ID_SOUND, [](CCmdUI* ui) { ui->SetCheck(g_bSoundOn == 1 ? 1 : 0); });
    // The script-error setting is read once, at the time the frame's commands are mapped.
    LoadScriptErrorSetting();
}

// --- Zoom ----------------------------------------------------------------------------------

int CMainFrame::GetZoom()
{
    // Without an active browser the zoom reads as 100 percent.
    COrvView* view = activeView(this);
    if (!view || !view->GetBrowserApp())
        return 100;
    // Only the low 16 bits of the engine's value are used.
    const int zoom = view->GetBrowserApp()->OpticalZoom() & 0xFFFF;
    // With g_bBrowserVersion7 set, the engine's zoom is returned as it is; otherwise it is mapped
    // to a step's percent.
    if (g_bBrowserVersion7)
        return zoom;
    // The text-size steps stand on the engine's zoom too: the step at or below it names it.
    return StepPercentOfZoom(zoom);
}

void CMainFrame::SetZoom(int percent)
{
    COrvView* view = activeView(this);
    if (!view || !view->GetBrowserApp())
        return;
    // The same flag picks the path. The percent is either clamped, or passed through PercentToStep
    // and back through StepToPercent, so that only a step's percent reaches the engine.
    if (g_bBrowserVersion7)
        view->GetBrowserApp()->SetOpticalZoom(ClampOpticalZoom(percent));
    else
        view->GetBrowserApp()->SetOpticalZoom(StepToPercent(PercentToStep(percent)));
}

void CMainFrame::OnIdleUpdateCmdUI()
{
    // The base update runs first. The panes' handlers, such as the progress reset, are reached
    // through the loop below, and only while the bar is visible.
    CMDIFrameWnd::OnIdleUpdateCmdUI();
    // The status bar's panes have update handlers too, run while the bar shows.
    if (!m_wndStatusBar || !m_wndStatusBar->isVisible())
        return;
    for (int i = 0; i < m_wndStatusBar->paneCount(); ++i) {
        const orv::toolkit::StatusBarPane* pane = m_wndStatusBar->paneAt(i);
        // Panes without a positive id have no handler to call.
        if (!pane || pane->id() <= 0)
            continue;
        CCmdUI state;
        state.m_nID = UINT(pane->id());
        state.m_nIndex = UINT(i);
        // m_nIndex and m_pOther tell the handler which pane of which bar it is updating.
        state.m_pOther = m_wndStatusBar;
        state.DoUpdate(this, FALSE);
    }
}

void CMainFrame::UpdateZoomIndicator()
{
    if (!m_wndStatusBar)
        return;
    for (int i = 0; i < m_wndStatusBar->paneCount(); ++i) {
        orv::toolkit::StatusBarPane* pane = m_wndStatusBar->paneAt(i);
        if (pane && pane->id() == int(ID_PANE_ZOOM)) {
            // Only the first pane with ID_PANE_ZOOM is written. A zoom of 125 shows as "125%".
            const QString text = QString::number(GetZoom()) + QChar('%');
            pane->setText(text.isEmpty() ? QStringLiteral("100%") : text);
            return;
        }
    }
}

void CMainFrame::OnZoomCommand(UINT id)
{
    const int current = GetZoom();
    // ZoomForCommand turns the command and the current zoom into the new value. For ID_ZOOM_CUSTOM
    // that result is replaced by the dialog's value.
    int zoom = ZoomForCommand(id, current);
    if (id == ID_ZOOM_CUSTOM) {
        CPT_CustomZoom dialog(this);
        dialog.percentage = current;
        // The dialog starts at the current zoom. Cancel keeps that zoom, so SetZoom then sets the
        // same value again.
        zoom = dialog.DoModal() == IDOK ? dialog.percentage : current;
    }
    SetZoom(zoom);
    // Refreshed after every zoom command so that the pane matches what SetZoom set.
    UpdateZoomIndicator();
}

void CMainFrame::OnZoomPane()
{
    // A click on the zoom pane moves to the value NextPaneZoom gives for the current zoom, under
    // the same flag that GetZoom and SetZoom use.
    SetZoom(NextPaneZoom(GetZoom(), g_bBrowserVersion7 != 0));
    UpdateZoomIndicator();
}

namespace {

// Pane menus open at the pane's left edge and the bottom of its rectangle.
QPoint paneMenuPoint(const orv::toolkit::StatusBar* bar, int paneId)
{
    const orv::toolkit::StatusBarPane* pane = bar ? bar->findPane(paneId) : nullptr;
    const QWidget* shown = pane ? pane->widget() : nullptr;
    // Falls back to the cursor position when the pane or its widget is missing or hidden, so the
    // menu still opens where the user is.
    return shown && shown->isVisible() ? shown->mapToGlobal(QPoint(0, shown->height())) : QCursor::pos();
}

// The entries of a pane menu are the popup that heads its resource.
orv::toolkit::CommandBar* paneMenuEntries(orv::toolkit::CommandBar& menu)
{
    // Null when the menu has no controls or its first control has no popup. The callers then skip
    // marking entries but still show the menu.
    orv::toolkit::Control* head = menu.controlAt(0);
    return head ? head->popupBar() : nullptr;
}

} // namespace

void CMainFrame::ShowZoomMenu()
{
    // The flag picks which of two menu resources is loaded. If the load fails, no menu is shown.
    const UINT resource = g_bBrowserVersion7 ? 50250 : 55189;
    orv::toolkit::CommandBar menu(orv::toolkit::BarKind::Popup, QStringLiteral("Zoom"), int(resource));
    if (!LoadMenuResource(&menu, resource))
        return;
    if (orv::toolkit::CommandBar* entries = paneMenuEntries(menu)) {
        // The entry whose id matches the current zoom gets the check mark, by the same rule View >
        // Zoom uses.
        if (orv::toolkit::Control* current = entries->findControl(int(ZoomMenuEntry(GetZoom()))))
            current->setChecked(true);
    }
    // TrackMenuCommand gives 0 when nothing is chosen. A chosen id, cut to its low 16 bits, is
    // sent as a command, so it reaches OnZoomCommand just like a menu click.
    if (const int chosen = TrackMenuCommand(&menu, paneMenuPoint(m_wndStatusBar, int(ID_PANE_ZOOM_MENU))))
        SendMessage(WM_COMMAND, WPARAM(UINT(chosen) & 0xFFFF), 0);
    RedrawTabBar();
}

void CMainFrame::ShowPopupBlockerMenu()
{
    orv::toolkit::CommandBar menu(orv::toolkit::BarKind::Popup, QStringLiteral("Pop-up Blocker"), 0);
    // The first item toggles. While blocking, it offers the off command with string 57090 and is
    // checked; otherwise it offers the on command with string 57092.
    const bool blocking = g_ViewSettings.FilterAll == 1;
    CBarResources::AddMenuEntries(
        &menu, QJsonArray{QJsonObject{
                   {QStringLiteral("text"), QStringLiteral("Pop-up Blocker")},
                   {QStringLiteral("items"),
                    QJsonArray{QJsonObject{{QStringLiteral("id"), int(blocking ? ID_POPUP_BLOCKER_OFF : ID_POPUP_BLOCKER_ON)},
                                           {QStringLiteral("text"), ResString(blocking ? 57090 : 57092)}},
                               QJsonObject{{QStringLiteral("id"), int(ID_POPUP_BLOCKER_SETTINGS)},
                                           {QStringLiteral("text"), ResString(57091)}}}}}});
    if (orv::toolkit::CommandBar* entries = paneMenuEntries(menu)) {
        if (blocking)
            entries->controlAt(0)->setChecked(true);
        // The settings entry is enabled only while FilterAll is nonzero. Both indexed controls
        // come from the two items the JSON above builds.
        entries->controlAt(1)->setEnabled(g_ViewSettings.FilterAll != 0);
    }
    if (const int chosen = TrackMenuCommand(&menu, paneMenuPoint(m_wndStatusBar, int(ID_PANE_POPUP_BLOCKER))))
        SendMessage(WM_COMMAND, WPARAM(UINT(chosen) & 0xFFFF), 0);
}

void CMainFrame::ShowSafetyMenu()
{
    orv::toolkit::CommandBar menu(orv::toolkit::BarKind::Popup, QStringLiteral("Safety Filter"), 50245);
    if (!LoadMenuResource(&menu, 50245))
        return;
    if (orv::toolkit::CommandBar* entries = paneMenuEntries(menu)) {
        // The on/off entry takes its caption from CSafetyFilterCommands and its check from
        // m_bEnableSafetyFilter. Other entries stay as the resource defines them.
        if (orv::toolkit::Control* onOff = entries->findControl(56008)) {
            onOff->setCaption(CSafetyFilterCommands::OnOffCaption());
            onOff->setChecked(g_Settings.m_bEnableSafetyFilter != 0);
        }
    }
    if (const int chosen = TrackMenuCommand(&menu, paneMenuPoint(m_wndStatusBar, int(ID_PANE_SAFETY))))
        SendMessage(WM_COMMAND, WPARAM(UINT(chosen) & 0xFFFF), 0);
    RedrawTabBar();
}

// --- Capture commands ----------------------------------------------------------------------

void CMainFrame::OnPrintAsWebPage()
{
    // The capture pumps and goes on with the frame after.
    const CloseHold printing(*this);
    {
        // The wait dialog runs modally and closes before the page is examined.
        CDlgPrn wait(this);
        wait.m_strTitle = QStringLiteral("Print as Web Page");
        wait.DoModal();
    }
    COrvView* view = activeView(this);
    if (!view)
        return;
    // A page that has not reached the interactive state is not captured: the user is told, and
    // nothing else happens.
    if (!pageIsInteractive(view)) {
        ::MessageBox(nullptr, ResString(57085), ResString(57086), MB_OK | MB_ICONINFORMATION);
        return;
    }
    CPT_PrintAsWebPage capture(this);
    capture.m_nMode = 0;
    capture.MeasurePage();
    if (capture.DoModal() != IDOK)
        return;
    if (!capture.CapturePage()) {
        // The capture's progress is cleared whether CapturePage failed or succeeded.
        SetCaptureProgress(0);
        return;
    }
    SetCaptureProgress(0);
    PumpPendingMessages();
    if (!capture.BuildPrintPage()) {
        // The message names the folder of the image path, where the pictures were to be written.
        AfxMessageBox(QStringLiteral("The page could not be prepared for printing: its pictures could not be written to\n%1")
                          .arg(QDir::toNativeSeparators(QFileInfo(capture.GetImagePath()).absolutePath())),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    QString path = capture.GetImagePath();
    // The HTML page sits beside the captured image with the same base name. For example, if
    // GetImagePath is C:/tmp/cap.png and m_strImageExt is ".png", the page is C:/tmp/cap.html.
    path = path.left(path.size() - capture.m_strImageExt.size()) + QStringLiteral(".html");

    // There are no early returns after this point, so the flag is always cleared at the end of the
    // function.
    m_bPrintInProgress = TRUE;
    // The printed page's name for the job, and its tab to come back to.
    const QString jobName = printJobName(view);
    // Held as a QPointer, so an origin tab that has been closed reads as null and is not
    // reactivated.
    QPointer<CMDIChildWnd> origin = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
    // The tab opened here is the one printed and closed, whatever tab is active meanwhile.
    QPointer<COrvView> printView = ::OpenUrlInTab(FALSE, QUrl::fromLocalFile(path).toString(), FALSE, FALSE,
                                                g_Settings.AlwaysSwitch2NewTab);
    PumpPendingMessages();
    if (printView && printView->GetBrowserApp()) {
        // Painting is turned off while the print tab loads. It is turned back on right after the
        // wait, and once more at the end.
        setUpdatesEnabled(false);
        orv::webcontrol::WebBrowser* browser = printView->GetBrowserApp();
        // The wait ends when the print tab is interactive, when the tab closes, or after
        // m_nPrintTimeout milliseconds; each DocumentComplete only triggers a re-check. Printing
        // starts only if the page is ready and the tab still exists.
        const bool ready = waitUntil([&] { return !printView || pageIsInteractive(printView); }, browser,
                                     SIGNAL(DocumentComplete(QUrl, bool)), m_nPrintTimeout);
        setUpdatesEnabled(true);
        if (ready && printView) {
            const auto printer = std::make_shared<QPrinter>();
            PreparePageOutput(*printer, jobName);
            // printView is checked again after the dialog, because the QPointer turns null if the
            // tab was closed in the meantime.
            if (RunPrintDialog(*printer) && printView)
                printAndWait(printView->GetBrowserApp(), printer, m_nPrintTimeout);
        }
        if (printView) {
            // The print tab is closed even when printing was cancelled or timed out.
            if (CFrameWnd* child = printView->GetParentFrame())
                child->DestroyWindow();
        }
        // The tab that was active at the start comes back, provided it still exists and another
        // tab is active.
        if (origin && MDIGetActive() != origin)
            MDIActivate(origin);
    }
    m_bPrintInProgress = FALSE;
    setUpdatesEnabled(true);
}

void CMainFrame::OnCaptureImage(int mode)
{
    const CloseHold capturing(*this);
    const QString title = mode == 1 ? QStringLiteral("Edit as Image") : QStringLiteral("Save as Image");
    {
        CDlgPrn wait(this);
        wait.m_strTitle = title;
        wait.DoModal();
    }
    COrvView* view = activeView(this);
    if (!view)
        return;
    if (!pageIsInteractive(view)) {
        ::MessageBox(nullptr, ResString(57085), ResString(mode == 1 ? 57087 : 57088), MB_OK | MB_ICONINFORMATION);
        return;
    }
    CPT_PrintAsWebPage capture(this);
    capture.m_nMode = mode;
    capture.MeasurePage();
    if (capture.DoModal() != IDOK)
        return;
    if (!capture.CapturePage()) {
        SetCaptureProgress(0);
        return;
    }
    SetCaptureProgress(0);
    PumpPendingMessages();
    if (mode == 1) {
        // Mode 1 hands the image file to the desktop's opener and stops there. A failed open shows
        // string 57089.
        if (!orv::os::openLocalFile(capture.GetImagePath()))
            AfxMessageBox(ResString(57089));
        return;
    }
    // The dialog's filter index counts from 1, while m_iSelectedFormat counts from 0, so format 0
    // is filter 1. The suggested file name is cut to 260 characters.
    int filterIndex = capture.m_iSelectedFormat + 1;
    const QString chosen = RunSaveImageDialog(capture.m_strSavedImageFolder,
                                              QFileInfo(capture.GetImagePath()).fileName().left(260), filterIndex);
    if (chosen.isEmpty())
        return;
    // The chosen folder is remembered with its trailing slash, so "C:/pics/a.png" keeps
    // "C:/pics/". A name without any slash leaves an empty folder.
    capture.m_strSavedImageFolder = chosen.left(chosen.lastIndexOf(QChar('/')) + 1);
    const QString target = SaveImageTarget(chosen, filterIndex);
    // When SaveImageTarget gives an empty target, nothing is saved.
    if (!target.isEmpty())
        capture.SaveImageAs(MimeForFilter(filterIndex), target);
}

// --- Mail, shortcut, favorites, help, sound ------------------------------------------------

namespace {

const QString kNoMailProgram =
    QStringLiteral("No program on this desktop sends e-mail, so the message could not be made.\n"
                   "Choose an e-mail program in the desktop's settings, then try again.");

void sendPageFile(QPointer<CMainFrame> frame, const QString& subject, const QString& path)
{
    // Does nothing once the frame is gone. The QPointer copied into the callback lets a late
    // answer be dropped in the same way, and the message appears only when the mail program did
    // not take the file.
    if (!frame)
        return;
    // The mail program's answer comes while the window goes on.
    CInetTools::SendMailWithMapi(subject, QString(), path, frame, [frame](bool taken) {
        if (frame && !taken)
            ::MessageBox(frame, kNoMailProgram, AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
    });
}

} // namespace

void CMainFrame::OnPageByEmail()
{
    COrvView* view = activeView(this);
    orv::webcontrol::WebBrowser* browser = view ? view->GetBrowserApp() : nullptr;
    // Both a browser and a private temp folder are needed; if either is missing, the command does
    // nothing.
    const QString folder = orv::os::privateTempFolder();
    if (!browser || folder.isEmpty())
        return;
    const QString subject = documentTitle(view);
    QPointer<CMainFrame> self(this);
    // A page shown from a file on this machine (a saved ".mht" archive too) is that file: the
    // engine would hand such a page to the download path instead of saving it.
    const QUrl shown(documentAddress(view));
    if (shown.isLocalFile() && QFileInfo(shown.toLocalFile()).isFile()) {
        sendPageFile(self, subject, shown.toLocalFile());
        return;
    }
    // The temp folder is joined without a separator, so it must end with one. Every send reuses
    // this same file name.
    const QString path = folder + QStringLiteral("htmlpage.html");
    // A failed save sends nothing: the file there may be an earlier page's.
    browser->SaveAs(path, orv::webcontrol::SaveFormat::HtmlOnly, [self, path, subject](bool saved) {
        if (!saved || !self)
            return;
        // The saved copy is limited to its owner before the mail program is given it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // The mail program is not started from inside the engine's signal.
        QTimer::singleShot(0, self, [self, path, subject] { sendPageFile(self, subject, path); });
    });
}

void CMainFrame::OnLinkByEmail()
{
    COrvView* view = activeView(this);
    if (!view)
        return;
    // Guards the callback, which may run after the frame is closed.
    QPointer<CMainFrame> self(this);
    // The desktop's opener starts even when nothing handles mail; its answer tells.
    orv::os::openDocumentReporting(QUrl(MailLink(documentTitle(view), documentAddress(view)), QUrl::StrictMode),
                                   [self](bool opened) {
                                       if (!opened && self)
                                           ::MessageBox(self, kNoMailProgram, AfxGetAppName(),
                                                        MB_OK | MB_ICONEXCLAMATION);
                                   });
}

void CMainFrame::OnShortcutToDesktop()
{
    COrvView* view = activeView(this);
    if (!view)
        return;
    // Without a desktop folder, no shortcut is made.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed or
    // short write leaves any existing shortcut as it was.
    QSaveFile file(ShortcutPath(desktop, documentTitle(view)));
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray content = ShortcutContent(documentTitle(view), documentAddress(view));
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

void CMainFrame::OnHelp()
{
    // The program's own help pages beside it, shown in a tab.
    const QString folder = GetProgramFolder();
    // The folder is joined directly to the relative path, so GetProgramFolder's result must end
    // with a separator. An empty folder, or a page that will not show, gives the warning.
    if (folder.isEmpty() || !ShowHelpPage(folder + QStringLiteral("FennickHelp/index.htm")))
        AfxMessageBox(QStringLiteral("The help pages of Orvella are not installed."), MB_OK | MB_ICONWARNING);
}

void CMainFrame::OnSound()
{
    // Any value other than 1 counts as off: the sound is unmuted and the switch becomes 1.
    if (g_bSoundOn == 1)
        MuteSound();
    else
        UnmuteSound();
    g_bSoundOn = g_bSoundOn == 1 ? 0 : 1;
    // The profiles are updated after the global flips, using the mute state that IsSoundMuted
    // reports.
    ApplySoundSwitch();
}

void CMainFrame::ApplySoundSwitch()
{
    // Every page, open or opened later, follows the switch; a profile made later takes it then.
    const bool muted = IsSoundMuted() != FALSE;
    orv::webcontrol::WebProfile::whenCreated([muted](orv::webcontrol::WebProfile& profile) { profile.setAudioMuted(muted); });
}

// --- Security information ------------------------------------------------------------------

void CMainFrame::OnShowSecurityInfo()
{
    COrvView* view = activeView(this);
    if (!view)
        return;
    PageSecurity page;
    page.address = documentAddress(view);
    page.label = view->m_strSecurityLabel;
    // The page counts as secure only when the engine says so and the address is https. Any other
    // scheme, or a missing browser, gives the warning icon.
    page.secure = view->GetBrowserApp() && view->GetBrowserApp()->IsSecure()
                  && QUrl(page.address).scheme() == QLatin1String("https");
    AfxMessageBox(SecurityInfoText(page), MB_OK | (page.secure ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void CMainFrame::OnShowZoneInfo()
{
    COrvView* view = activeView(this);
    if (!view)
        return;
    const QString address = documentAddress(view);
    // An empty address, or about:blank in any letter case, counts as the local machine zone
    // without asking CZoneResolver.
    const int zone = address.isEmpty() || address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0
                         ? int(ZoneLocalMachine)
                         : CZoneResolver::Instance().ZoneOf(address);
    // The text also depends on g_bInternetConnected, which is read atomically.
    AfxMessageBox(ZoneInfoText(address, zone, g_bInternetConnected.load() != 0), MB_OK | MB_ICONINFORMATION);
}

// --- Quick tabs ----------------------------------------------------------------------------

void CMainFrame::ShowQuickTabs()
{
    // Acts as a toggle. An open window, disabled quick tabs, or fewer than two tabs send the call
    // to CloseQuickTabs instead of opening a window.
    if ((m_pQuickTabs && m_pQuickTabs->isVisible()) || g_Settings.EnableQuickTabs == 0 || GetTabCount() < 2) {
        CloseQuickTabs(16);
        return;
    }
    COrvView* view = activeView(this);
    // s_bOpen keeps a second window from being made while one already exists.
    if (!view || CDlgQuickTabs::s_bOpen)
        return;
    // The active tab is maximized before the window opens over it.
    if (CMDIChildWnd* child = MDIGetActive())
        child->showMaximized();
    auto* window = new CDlgQuickTabs(this, view);
    // This pointer is what CloseQuickTabs later checks and closes.
    m_pQuickTabs = window;
    m_nQuickTabsKeyTime = m_nLastKeyTime;
    window->show();
    window->view()->update();
}

void CMainFrame::CloseQuickTabs(UINT message)
{
    if (!m_pQuickTabs)
        return;
    // For other messages, the window stays open while the cursor is over its visible frame. A key
    // press, the hot-key message or 0 closes it regardless of the cursor.
    const bool inside = m_pQuickTabs->isVisible() && m_pQuickTabs->frameGeometry().contains(QCursor::pos());
    if (inside && message != WM_KEYDOWN && message != kHotKeyMessage && message != 0)
        return;
    QWidget* window = m_pQuickTabs;
    // The member is cleared before close, so a call that arrives during the close finds nothing to
    // close.
    m_pQuickTabs = nullptr;
    window->close();
}
