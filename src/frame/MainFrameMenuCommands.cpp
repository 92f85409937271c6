// The main frame's commands that are not page commands: closing all tabs, favorites links and
// folders, the filters, the user style sheet, the encoding auto-detection, new and duplicate
// tabs, the tab position, the information page and the Options dialog.

#include "MainFrame.h"
#include "videoview/VideoSearch.h"
#include "platform/toolkit/AppProfileStore.h"
#include "platform/toolkit/ComboBoxControl.h"

#include "CommandIcons.h"
#include "FrameCommandRules.h"
#include "OptionsCopy.h"
#include "PT_StatusBar.h"
#include "downloads/DlgDM.h"

#include "navigation/ComboBoxSearch.h"
#include "navigation/ComboBoxURL.h"
#include "options/MouseClicks.h"
#include "frame/DefaultBrowser.h"
#include "platform/toolkit/CommandBars.h"
#include "settings/BrowserSettingsHelpers.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "tabs/Tabs.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "navigation/FavoritesPane.h"
#include "platform/toolkit/ImageManager.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr UINT ID_CLOSE_ALL = 150;
constexpr UINT ID_FAVORITE_LINK = 32777;
constexpr UINT ID_OPEN_FOLDER_ITEMS = 1501;
constexpr UINT ID_ORGANIZE_FAVORITES = 32770;
constexpr UINT ID_NEW_BLANK = 129;
constexpr UINT ID_NEW_HOME = 135;
constexpr UINT ID_DUPLICATE_DOCUMENT = 134;
constexpr UINT ID_TAB_POSITION = 56814;
constexpr UINT ID_INFORMATION_PAGE = 32802;
constexpr UINT ID_OPTIONS = 32803;
constexpr UINT ID_SEARCH_ENGINES = 32811;
constexpr UINT IDS_CLOSE_ALL_PROMPT = 32804;
constexpr int kCloseAllIcon = 57025;
constexpr int kShortcutUrlLength = 2048;

const QString kInternationalKey = QStringLiteral("Software\\Microsoft\\Internet Explorer\\International");
// The value OnAutoDetect toggles under kInternationalKey.
const QString kAutoDetect = QStringLiteral("AutoDetect");
// The maker's information page.
const QString kInformationPage = QStringLiteral("https://www.example.com/orvella/");

// Gives the toolkit control that sent a notification, or null when the header is null or the
// sender is not a Control.
orv::toolkit::Control* notifyControl(NMHDR* header)
{
    return header ? qobject_cast<orv::toolkit::Control*>(header->hwndFrom) : nullptr;
}

COrvView* activeOrvView(const CMainFrame* frame)
{
    return dynamic_cast<COrvView*>(frame->GetActiveTabView());
}

} // namespace

void CMainFrame::MapMenuCommands()
{
    MapCommand(ID_CLOSE_ALL, [this] { OnCloseAll(); });
    MapUpdateCommandUI(ID_CLOSE_ALL, [this](CCmdUI* ui) {
        // A function-level static: the icon goes into the shared image manager on the first update
        // of this command in the process and never again.
        static bool iconSet = false;
        if (!iconSet) {
            orv::toolkit::ImageManager::shared().setIcon(int(ID_CLOSE_ALL), ResourceIcon(kCloseAllIcon), 16);
            iconSet = true;
        }
        ui->Enable(GetActiveTabView() != nullptr);
    });
    MapNotify(orv::toolkit::NotifyExecute, ID_FAVORITE_LINK, [this](NMHDR* header, LRESULT* result) {
        // The control's parameter carries the shortcut path for a link and the folder path for a
        // folder item.
        if (orv::toolkit::Control* link = notifyControl(header))
            OpenFavoriteLink(link->parameter());
        if (result)
            *result = 1;
    });
    MapNotify(orv::toolkit::NotifyExecute, ID_OPEN_FOLDER_ITEMS, [this](NMHDR* header, LRESULT* result) {
        if (orv::toolkit::Control* folder = notifyControl(header))
            OpenFolderItems(folder->parameter());
        if (result)
            *result = 1;
    });
    MapCommand(ID_ORGANIZE_FAVORITES, [this] {
        OrganizeFavorites(this);
        // The favorites are refreshed after the modal organiser returns, whether or not anything
        // changed.
        RefreshFavorites();
    });
    // Work Offline, the filter dialogs and the user style sheet: MainFrameFilters.cpp.
    MapCommand(ID_ENCODING_AUTOSELECT, [this] { OnAutoDetect(); });
    MapUpdateCommandUI(ID_ENCODING_AUTOSELECT, [this](CCmdUI* ui) { ui->SetCheck(m_nAutoDetect != 0 ? 1 : 0); });
    MapCommand(ID_NEW_TAB, [this] { OnNewTab(); });
    MapCommand(ID_NEW_BLANK, [this] {
        // OpenNewTabForTyping gets the opened view; a null one makes its focus check fail, so
        // nothing is focused.
        OpenNewTabForTyping(::OpenUrlInTab(FALSE, QString(), FALSE, TRUE, g_Settings.AlwaysSwitch2NewTab));
    });
    MapCommand(ID_NEW_HOME, [this] {
        OpenNewTabForTyping(::OpenUrlInTab(FALSE, QString(), TRUE, FALSE, g_Settings.AlwaysSwitch2NewTab));
    });
    MapCommand(UINT(ID_DUPLICATE_TAB), [this] { OnDuplicateTab(); });
    // Duplicate Document is sent on synchronously as ID_DUPLICATE_TAB, so both ids run one
    // handler.
    MapCommand(ID_DUPLICATE_DOCUMENT, [this] { SendMessage(WM_COMMAND, WPARAM(ID_DUPLICATE_TAB)); });
    for (UINT id : {UINT(ID_DUPLICATE_TAB), ID_DUPLICATE_DOCUMENT})
        MapUpdateCommandUI(id, [this](CCmdUI* ui) { ui->Enable(GetActiveTabView() != nullptr); });
    MapCommand(ID_TAB_POSITION, [this] { OnToggleTabPosition(); });
    MapCommand(ID_INFORMATION_PAGE, [] {
        // The default-browser attempt comes first; a failure only warns, and the information page
        // opens either way.
        if (!MakeDefaultBrowser())
            AfxMessageBox(QStringLiteral("Orvella could not be made your default browser."), MB_OK | MB_ICONWARNING);
        ::OpenUrlInTab(FALSE, kInformationPage, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
    });
    // Nothing to do while the program is the default already.
    MapUpdateCommandUI(ID_INFORMATION_PAGE, [](CCmdUI* ui) {
        const bool isDefault = IsDefaultBrowser() != FALSE;
        ui->SetCheck(isDefault ? 1 : 0);
        ui->Enable(!isDefault);
    });
    MapCommand(ID_OPTIONS, [this] { ShowOptionsDialog(0); });
    MapCommand(ID_SEARCH_ENGINES, [this] {
        ShowOptionsDialog(4);
        // The search box starts on the last ticked engine again.
        if (auto* box = m_pCommandBars ? qobject_cast<CComboBoxSearch*>(m_pCommandBars->findControl(CComboBoxSearch::kCommandId)) : nullptr)
            box->SelectCheckedEngine();
    });
}

// Close All

void CMainFrame::OnCloseAll()
{
    // With confirmation on, any answer but Yes cancels; with it off, all documents close at once.
    if (g_Settings.ConfirmCloseAll
        && AfxMessageBox(ResString(IDS_CLOSE_ALL_PROMPT), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (CWinApp* app = AfxGetApp())
        app->CloseAllDocuments(FALSE);
}

// Favorites

BOOL CMainFrame::OpenFavoriteLink(const QString& shortcutPath)
{
    const QString url = GetShortcutUrl(shortcutPath);
    if (!IsFavoriteAddress(url))
        return FALSE;
    OpenChosenPage(TRUE, url, g_Settings.AlwaysSwitch2NewTab);
    return TRUE;
}

int CMainFrame::OpenFolderItems(const QString& folder)
{
    int opened = 0;
    // Each shortcut's URL is read from its InternetShortcut section and cut to 2048 characters;
    // each accepted one opens in its own tab and is counted, so the result is the number of tabs
    // asked for.
    for (const QString& file : FolderShortcutFiles(folder)) {
        const QString url = GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), file)
                                .left(kShortcutUrlLength);
        if (!IsFavoriteAddress(url))
            continue;
        ::OpenUrlInTab(FALSE, url, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
        ++opened;
    }
    return opened;
}

// Encodings

void CMainFrame::OnAutoDetect()
{
    HKEY key = nullptr;
    // One handle needs both read and write access; when the key cannot be opened nothing changes,
    // m_nAutoDetect included.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kInternationalKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    DWORD stored = 0;
    int state = 0;
    // The stored value wins over the member: a stored 0 turns detection on and any nonzero value
    // turns it off; with no stored value the member is flipped. Example: stored 1 gives state 0,
    // written back as 0.
    if (orv::registry::values::readDword(key, kAutoDetect, &stored))
        state = stored == 0 ? 1 : 0;
    else
        state = m_nAutoDetect == 0 ? 1 : 0;
    m_nAutoDetect = state;
    orv::registry::values::writeDword(key, kAutoDetect, DWORD(state));
    // Only the active tab is refreshed to apply the change.
    if (COrvView* view = activeOrvView(this); view && view->GetBrowserApp())
        view->GetBrowserApp()->Refresh2(1);
    RegCloseKey(key);
}

// Tabs

void CMainFrame::OnNewTab()
{
    SendMessage(WM_COMMAND, WPARAM(g_Settings.OpenHomePageInstead ? ID_NEW_HOME : ID_NEW_BLANK));
}

void CMainFrame::OpenNewTabForTyping(COrvView* opened)
{
    // A new tab shown waits for an address: what the user types next goes into the box, also
    // after the tab's activation has settled.
    const QPointer<COrvView> view(opened);
    // Focuses only while the view still exists and its frame is the active child, so a tab closed
    // or left meanwhile keeps the focus where it is.
    const auto focusIfShown = [this, view] {
        if (view && view->GetParentFrame() == static_cast<CFrameWnd*>(MDIGetActive()))
            FocusAddressBox();
    };
    focusIfShown();
    // A zero-delay single shot runs once control returns to the event loop, after the events
    // already queued.
    QTimer::singleShot(0, this, [this, focusIfShown] {
        // Keys typed meanwhile stay: selected, the next key would replace them.
        if (CComboBoxURL* box = GetAddressCombo(); box && box->IsUserEditing())
            return;
        focusIfShown();
    });
}

void CMainFrame::FocusAddressBox()
{
    CComboBoxURL* box = GetAddressCombo();
    QLineEdit* edit = box ? box->lineEdit() : nullptr;
    // A missing or hidden address box leaves the focus unchanged.
    if (!edit || !edit->isVisible())
        return;
    edit->setFocus(Qt::ShortcutFocusReason);
    edit->selectAll();
}

void CMainFrame::OnDuplicateTab()
{
    COrvView* view = activeOrvView(this);
    // Only the location URL is passed on to the new tab.
    if (!view || !view->GetBrowserApp())
        return;
    ::OpenUrlInTab(FALSE, view->GetBrowserApp()->LocationURL(), FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
}

int CMainFrame::GetTabPosition() const
{
    orv::toolkit::TabWorkspace* workspace = m_pTabClient ? m_pTabClient->GetWorkspace() : nullptr;
    // Without a workspace 0 is reported, the value the toggle treats as the top.
    return workspace ? workspace->position() : 0;
}

void CMainFrame::OnToggleTabPosition()
{
    orv::toolkit::TabWorkspace* workspace = m_pTabClient ? m_pTabClient->GetWorkspace() : nullptr;
    if (!workspace)
        return;
    // Only 0 and 2 are produced: 2 goes to 0 and anything else goes to 2, which PlaceTabBar reads
    // as the bottom edge.
    const int position = workspace->position() == 2 ? 0 : 2;
    workspace->setPosition(position);
    // The toolkit keeps the position for the next start.
    orv::toolkit::AppProfileStore store(AppProfile());
    // A failed save only logs a warning; the new position still applies for this session.
    if (!workspace->savePosition(store))
        qWarning("Tab position: the new position could not be stored");
    PlaceTabBar(position);
    RefreshFrame();
}

void CMainFrame::PlaceTabBar(int position)
{
    // The tab bar carries the tabs: it moves to the bottom edge or back to the top.
    QToolBar* bar = m_pTabBar ? m_pTabBar->toolBar() : nullptr;
    if (!bar)
        return;
    const Qt::ToolBarArea area = position == 2 ? Qt::BottomToolBarArea : Qt::TopToolBarArea;
    // Already on the target edge, the bar is not moved, so no extra break is added.
    if (toolBarArea(bar) == area)
        return;
    removeToolBar(bar);
    // A row of its own, as it had, not a place beside the last bar of that edge.
    bool areaHasBar = false;
    // Looks through every command bar for another toolbar already on the target edge.
    for (int i = 0; m_pCommandBars && i < m_pCommandBars->count(); ++i) {
        QToolBar* other = m_pCommandBars->bar(i)->toolBar();
        areaHasBar = areaHasBar || (other && other != bar && toolBarArea(other) == area);
    }
    if (areaHasBar)
        addToolBarBreak(area);
    addToolBar(area, bar);
    bar->show();
}

// Options

int CMainFrame::ShowOptionsDialog(int startPage)
{
    // Captured before the dialog so the TabsAtBottom answer can be compared with it afterwards.
    const int startPosition = GetTabPosition();
    COptionsValues values = CopyOptionsIn(g_Settings, startPosition, QString());
    const int result = RunOptionsDialog(values, startPage);
    // The Video Sites page may have changed the catalogue, whichever way the dialog closed.
    if (auto* box = m_pCommandBars ? qobject_cast<orv::toolkit::ComboBoxControl*>(m_pCommandBars->findControl(57578)) : nullptr)
        ::FillVideoSiteCombo(box, 0);
    if (result == IDOK) {
        // Toggled before the options are copied back, and only when the answer differs from the
        // starting position; a start of 0 with TabsAtBottom 1 moves the tabs to 2.
        if (values.TabsAtBottom != (startPosition == 2 ? 1 : 0))
            OnToggleTabPosition();
        // Cancel leaves g_Settings untouched and saves nothing, though the Video Sites combo and
        // the gestures are still refreshed.
        CopyOptionsBack(values, g_Settings);
        if (m_pDlgDM)
            m_pDlgDM->SettingsChanged();
    }
    // The gesture switch as the dialog left it; rows added or removed on the Mouse page take
    // effect at once, whichever way the dialog closed.
    if (g_Settings.MouseGestures)
        BuildMouseGestures(this, m_MouseGesture);
    else
        m_MouseGesture.RemoveAllGestures();
    // Saving comes after the gestures are rebuilt, and only on OK.
    if (result == IDOK)
        SaveFrameSettings();
    return result;
}
