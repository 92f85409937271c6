#include "MainFrame.h"
#include "system/AudioMute.h"
#include "tabs/TabOpening.h"
#include "platform/os/HelpPages.h"

#include "view/OrvView.h"

#include <QUrl>
#include <QMouseEvent>

#include "navigation/FavoritesPane.h"
#include "process/SingleInstance.h"

#include "AddonBrowserHost.h"
#include "BarResources.h"
#include "CommandIcons.h"
#include "settings/FrameSettings.h"
#include "tabs/MisWorkspace.h"
#include "MisXTPPopupControl.h"
#include "PT_StatusBar.h"
#include "tabs/Tabs.h"
#include "Transparency.h"

#include "downloads/DlgDM.h"
#include "view/ContentFilter.h"
#include "view/InetTools.h"
#include "downloads/DownloadLists.h"
#include "downloads/DownloadManager.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"
#include "platform/os/KnownFolders.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/toolkit/AppProfileStore.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/DockingPaneManager.h"
#include "platform/toolkit/ImageManager.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/HostWindow.h"
#include "addons/AddonInstance.h"
#include "addons/Addons.h"
#include "safety/PhishingCache.h"
#include "safety/PhishingLookup.h"
#include "safety/SafetyFilterCommands.h"
#include "view/LoadingIconAnimation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

using orv::toolkit::BarPosition;
using orv::toolkit::CommandBar;
using orv::toolkit::Control;
using orv::toolkit::ControlType;

CommandBar* g_pTabBar = nullptr;
BOOL g_bSoundOn = FALSE;

namespace {

const QString kMainWindowClass = QStringLiteral("OrvellaMainWindow");
const QString kCommandBarsLayout = QStringLiteral("CommandBarsv2");

// Toolkit flags and options, kept as values on the bars and options.
constexpr int MenuBarFlags = 0x1700;
constexpr int AppearanceBarFlags = 31;
constexpr int NavigateBarFlag = 64;
constexpr int FavoritesBarFlags = 97;
constexpr int FindBarFlags = 31;
constexpr int FindBarStyleBit = 0x400000;
constexpr int TabBarFlags = 0x101003;
constexpr int TabClientFlags = 3;
constexpr int TabClientWorkspaceFlags = 35;
constexpr int WorkspaceControlFlag = 0x20;

enum CommandBarOption {
    OptionAnimation = 1,
    OptionMenuSetting1,
    OptionMenuSetting2,
    OptionPaintManagerIcons,
    OptionTabPaintManager,
};
enum ImageOption { ImageOptionFirst = 183, ImageOptionIcons = 161 };

// The hidden commands of the command bars, shown only in expanded menus.
const QList<int> kHiddenCommands = {57607, 57609, 57606, 132, 147, 145, 166, 32802, 159};

struct PaneRow
{
    int id;
    int height;
};
// The docking panes in creation order; Favorites heads the tab group.
constexpr PaneRow kPanes[] = {
    {IDR_PANE_FAVORITES, 170}, {IDR_PANE_HISTORY, 120}, {IDR_PANE_SEARCH, 120}, {IDR_PANE_RSS, 170},
    {IDR_PANE_SOURCE, 120},    {IDR_PANE_FOLDERS, 120}, {IDR_PANE_NOTEPAD, 120},
};

// Navigate toolbar positions.
constexpr int NavStop = 2;
constexpr int NavRefresh = 3;
constexpr int NavBrowserView = 5;
constexpr int NavRemoveNoise = 6;
constexpr int NavVideoSites = 12;
constexpr int NavVideoSearch = 13;
constexpr int NavVideoAddress = 14;

void setControlVisible(CommandBar* bar, int index, bool visible)
{
    if (Control* control = bar ? bar->controlAt(index) : nullptr)
        control->setVisible(visible);
}

} // namespace

// Construction

CMainFrame::CMainFrame()
    : m_paneManager(new orv::toolkit::DockingPaneManager(this))
{
    // The styles folder beside the executable.
    const QString module = orv::os::modulePath();
    const int slash = module.lastIndexOf(u'/');
    m_strStylesFolder = (slash > 0 ? module.left(slash) : QString()) + QStringLiteral("/Styles/");

    // Full-screen rectangle: the window's frame and caption pushed off the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize();
    const int fx = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int fy = fx;
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    m_rcFullScreen = QRect(QPoint(-fx, -fy - caption), QPoint(size.width() + fx - 1, size.height() + fy - 1));

    UseInstalledIconTheme();
    if (g_TabLoadingIcons.isEmpty())
        g_TabLoadingIcons = LoadingIconAnimation::DrawLoadingIcons();

    // Before the tab list's update range, which covers the Customize entry's id.
    MapBarHandlers();
    MapMessage(UM_STARTUP_PROMPTS, [this](WPARAM wParam, LPARAM lParam) { return OnStartupPrompts(wParam, lParam); });
    MapMessage(handover::UM_OPEN_FORWARDED, [this](WPARAM wParam, LPARAM lParam) { return OnOpenForwarded(wParam, lParam); });
    MapAddressBoxHandlers();
    MapFavoritesHandlers();
    MapFindHandlers();
    MapSmallFrameCommands();
    MapAppearanceCommands();
    MapMenuCommands();
    MapWindowCommands();
    MapDownloadCommands();
    MapVideoViewCommands();
    MapUpdateCommands();
    MapFilterCommands();
    MapPageCommands();
    MapAddonCommands();
    MapSafetyCommands();
    MapPaneCommands();
    MapCommand(ID_APP_EXIT_ORV, [this] { SendMessage(WM_CLOSE); });
}

CMainFrame::~CMainFrame()
{
    if (&PhishingCacheText() == &m_strPhishingCache)
        SetPhishingCacheText(nullptr);
    delete m_pSafetyCommands;
    m_pSafetyCommands = nullptr;
    delete m_pSafetyHost;
    m_pSafetyHost = nullptr;
    if (m_bUserStyleSheet) {
        CInetTools::SetUserStyleSheet(FALSE, FALSE);
        m_bUserStyleSheet = FALSE;
    }
    if (m_pFilterContent) {
        UnregisterContentFilter(m_pFilterContent.get());
        m_pFilterContent.reset();
    }
    if (m_pAlertPopup) {
        m_pAlertPopup->close();
        delete m_pAlertPopup;
        m_pAlertPopup = nullptr;
    }
    DestroyUpdateService();
    delete m_pDlgDM;
    m_pDlgDM = nullptr;
    if (g_pTabBar == m_pTabBar)
        g_pTabBar = nullptr;
}

const CAppProfile& CMainFrame::AppProfile()
{
    static const CAppProfile none;
    CWinApp* app = AfxGetApp();
    return app ? app->GetAppProfile() : none;
}

// Settings

void CMainFrame::LoadFrameSettings()
{
    ::LoadFrameSettings(AppProfile());
    theDownloadManager.LoadDownloadList();
}

void CMainFrame::SaveFrameSettings()
{
    // Other copies run on the same profile: only what this copy changed is written, and the
    // download list takes in what they queued.
    SaveFrameSettingChanges(AppProfile());
    theDownloadManager.SaveDownloadList();
}

// Window class

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIFrameWnd::PreCreateWindow(cs))
        return FALSE;
    static bool registered = false;
    if (!registered) {
        // The class carries the frame's icon; the single-instance check finds the running
        // window by the class name.
        QApplication::setWindowIcon(ResourceIcon(IDR_MAINFRAME));
        registered = true;
    }
    cs.style |= FWS_ADDTOTITLE | FWS_PREFIXTITLE;
    cs.lpszClass = kMainWindowClass;
    setWindowIcon(ResourceIcon(IDR_MAINFRAME));
    return TRUE;
}

// Creation

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // Base creation.
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The tabs' pages draw into this window: ready for them before its first show, so that the
    // first page does not replace the native window (and its maximised state) under it.
    orv::webcontrol::PrepareHostWindow(this);
    // Add-ons reach the active tab through the frame.
    InstallAddonBrowserHost(true);
    // Status bar.
    if (!CreateStatusBar())
        return -1;
    // Command bars (the theme hook always agrees).
    if (!CreateCommandBars())
        return -1;
    // Image manager.
    orv::toolkit::ImageManager* images = m_pCommandBars->imageManager();
    images->setMaskColor(QColor(0, 255, 0));
    images->setOption(ImageOptionFirst, 1);
    // The bars of the bar table.
    if (!CreateBars())
        return -1;
    // Docking panes.
    CreateDockingPanes();
    // Skin or theme.
    ApplyAppearance();
    // The content filter.
    m_pFilterContent = std::make_unique<CFilterContent>();
    RegisterContentFilter(m_pFilterContent.get());
    // The system browser's automatic encoding detection.
    ReadAutoDetect();
    // Command icons; the paint-manager option they need is set back.
    RegisterCommandIcons();
    m_pCommandBars->setOption(OptionPaintManagerIcons, 0);
    // The saved bar layout, silently.
    {
        orv::toolkit::AppProfileStore store(AppProfile());
        m_pCommandBars->loadState(store, kCommandBarsLayout);
    }
    // Add-ons.
    HideAddonToolbars();
    ScanAddons();
    // Start-up flag; phishing cache.
    m_bStartup = TRUE;
    m_strPhishingCache = LoadPhishingCache();
    SetPhishingCacheText(&m_strPhishingCache);
    // Command-bar options.
    SetCommandBarOptions();
    // Cloaking.
    ApplyCloaking();
    // System menu.
    AddSystemMenuItem();
    // Tabbed workspace and the tab bar.
    if (!CreateTabBar())
        return -1;
    AddTabBarControls();
    CloseAllPanes();
    if (m_pTabClient) {
        orv::toolkit::TabWorkspace* workspace = m_pTabClient->GetWorkspace();
        orv::toolkit::AppProfileStore store(AppProfile());
        workspace->loadPosition(store);
        PlaceTabBar(workspace->position());
        m_pTabClient->SetFlags(TabClientWorkspaceFlags);
        m_pWorkspace->SetWorkspace(workspace);
        m_pWorkspace->setFlags(m_pWorkspace->flags() | WorkspaceControlFlag);
        workspace->setMouseHandler([this](QMouseEvent* event, int tabIndex) {
            UINT message = 0;
            const bool dbl = event->type() == QEvent::MouseButtonDblClick;
            switch (event->button()) {
            case Qt::LeftButton:
                message = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
                break;
            case Qt::RightButton:
                message = dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
                break;
            case Qt::MiddleButton:
                message = dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
                break;
            default:
                return false;
            }
            if (message == WM_LBUTTONDOWN)
                m_tabsAtPress = m_pTabClient->GetWorkspace()->childFrames();
            return OnTabBarMouse(message, event->globalPosition().toPoint(), tabIndex) != 0;
        });
    }
    // Navigate bar: the Video View controls hidden; Stop or Refresh.
    for (int index : {NavBrowserView, NavVideoSites, NavVideoSearch, NavVideoAddress})
        setControlVisible(m_pNavigateBar, index, false);
    ShowStopOrRefresh(FALSE);
    m_pCommandBars->setOption(OptionTabPaintManager, 1);
    // Start-up prompts timer.
    SetTimer(TIMER_SHOW_FRAME, 1500);
    // Download folder, download engine notify window, Download Manager window.
    CreateDownloadManager();
    m_pCommandBars->setOption(OptionAnimation, 0);
    // Pane state, script-error setting, control icons.
    LoadPaneState();
    SetControlIcons();
    // Sound on unless the program's audio was switched off already; Remove Noise hidden.
    g_bSoundOn = IsSoundMuted() ? FALSE : TRUE;
    ApplySoundSwitch();
    // Help pages open in a tab of this window.
    SetHelpPageHandler([](const QString& path) {
        return ::OpenUrlInTab(FALSE, QUrl::fromLocalFile(path).toString(), FALSE, FALSE, TRUE) ? TRUE : FALSE;
    });
    setControlVisible(m_pNavigateBar, NavRemoveNoise, false);
    ConnectCommandBars();
    StartHandOverListener();
    m_bCreated = TRUE;
    return 0;
}

BOOL CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = new CPT_StatusBar(this);
    m_wndStatusBar->setObjectName(QStringLiteral("StatusBar %1").arg(IDW_STATUS_BAR));
    m_wndStatusBar->setProperty(kControlIdProperty, IDW_STATUS_BAR);
    setStatusBar(m_wndStatusBar);
    if (!m_wndStatusBar->setIndicators({int(ID_INDICATOR_FIRST), int(ID_INDICATOR_SECOND)}))
        return FALSE;
    m_wndStatusBar->SetupPanes();
    // A click on a button pane runs the pane's id as a command.
    QObject::connect(m_wndStatusBar, &orv::toolkit::StatusBar::paneClicked, this,
                     [this](int id) { SendMessage(WM_COMMAND, WPARAM(UINT(id) & 0xFFFF), 0); });
    return TRUE;
}

BOOL CMainFrame::CreateCommandBars()
{
    m_pCommandBars = new orv::toolkit::CommandBars(this, &orv::toolkit::ImageManager::shared());
    m_pCommandBars->setControlFactory([this](orv::toolkit::ControlCreation& record) { return OnCreateControl(record) == 1; });
    return TRUE;
}

CommandBar* CMainFrame::CreateToolBar(const QString& title, UINT barId, BarPosition position)
{
    // The favorites bar is a bar of its own class: it rebuilds itself from the folder.
    if (barId == IDR_TOOLBAR_FAVORITES)
        return m_pCommandBars->addToolBar(new CFavoritesToolBar, position);
    return m_pCommandBars->addToolBar(title, int(barId), position);
}

BOOL CMainFrame::LoadToolBarResource(CommandBar* bar, UINT resourceId)
{
    return CBarResources::LoadToolBar(bar, resourceId);
}

BOOL CMainFrame::LoadMenuResource(CommandBar* bar, UINT resourceId)
{
    return CBarResources::LoadMenu(bar, resourceId);
}

BOOL CMainFrame::CreateBars()
{
    // Menu Bar: replaces the frame's own menu.
    m_pMenuBar = m_pCommandBars->setMenuBar(QStringLiteral("Menu Bar"));
    if (m_pMenuBar) {
        LoadMenuResource(m_pMenuBar, IDR_MAINFRAME);
        m_pMenuBar->setFlags(m_pMenuBar->flags() | MenuBarFlags);
    }
    CBarResources::LoadAccelerators(m_pCommandBars->shortcuts());

    m_pStandardBar = CreateToolBar(QStringLiteral("Standard"), IDR_MAINFRAME, BarPosition::Top);
    if (!m_pStandardBar || !LoadToolBarResource(m_pStandardBar, IDR_MAINFRAME))
        return FALSE;

    m_pAppearanceBar = CreateToolBar(QStringLiteral("Appearance"), IDR_TOOLBAR_APPEARANCE, BarPosition::Top);
    if (!m_pAppearanceBar || !LoadToolBarResource(m_pAppearanceBar, IDR_TOOLBAR_APPEARANCE))
        return FALSE;
    m_pAppearanceBar->setFlags(AppearanceBarFlags);

    m_pNavigateBar = CreateToolBar(QStringLiteral("Navigate"), IDR_TOOLBAR_NAVIGATE, BarPosition::Top);
    if (!m_pNavigateBar || !LoadToolBarResource(m_pNavigateBar, IDR_TOOLBAR_NAVIGATE))
        return FALSE;
    m_pNavigateBar->setFlags(m_pNavigateBar->flags() | NavigateBarFlag);
    m_pNavigateBar->setButtonSize(QSize(24, 24));

    // The favorites bar lists the Favorites folder's links itself; it has no resource.
    m_pFavoritesBar = CreateToolBar(QStringLiteral("Favorites"), IDR_TOOLBAR_FAVORITES, BarPosition::Top);
    if (!m_pFavoritesBar)
        return FALSE;
    m_pFavoritesBar->setFlags(FavoritesBarFlags);

    m_pFindBar = CreateToolBar(QStringLiteral("Advanced Find"), IDR_TOOLBAR_FIND, BarPosition::Bottom);
    if (!m_pFindBar || !LoadToolBarResource(m_pFindBar, IDR_TOOLBAR_FIND))
        return FALSE;
    m_pFindBar->setFlags(FindBarFlags & ~FindBarStyleBit);
    m_pFindBar->setButtonSize(QSize(16, 16));
    return TRUE;
}

void CMainFrame::CreateDockingPanes()
{
    m_paneManager->setNotifyHandler([this](int code, orv::toolkit::DockingPane* pane) { return OnPaneShowWindow(code, pane) != 0; });
    // A pane that comes into view again shows what is now: the Source pane the page of the tab
    // in front (the tab may have moved on, or another been chosen, while it was closed), the
    // History pane the pages visited meanwhile.
    QObject::connect(m_paneManager, &orv::toolkit::DockingPaneManager::paneShown, this, [this](int id) {
        m_sidePanes.PaneShown(id);
        if (id == IDR_PANE_SOURCE)
            RefreshSourcePane(dynamic_cast<COrvView*>(GetActiveTabView()));
    });
    QObject::connect(m_paneManager, &orv::toolkit::DockingPaneManager::paneClosed, this,
                     [this](int id) { m_sidePanes.PaneClosed(id); });
    orv::toolkit::DockingPane* previous = nullptr;
    orv::toolkit::DockingPane* favorites = nullptr;
    for (const PaneRow& row : kPanes) {
        orv::toolkit::DockingPane* pane = m_paneManager->createPane(row.id, ResString(UINT(row.id)), QSize(200, row.height),
                                                               orv::toolkit::DockSide::Left, previous);
        if (!pane)
            continue;
        pane->setIconId(int(PaneToggleCommand(row.id)));
        if (!favorites)
            favorites = pane;
        else
            m_paneManager->attachPane(pane, favorites);
        previous = pane;
    }
    // Favorites heads the group; its content is made when the pane is first shown, like the
    // others.
    orv::toolkit::AppProfileStore store(AppProfile());
    m_paneManager->loadState(store, CMainFrame::kPaneLayoutName);
}

void CMainFrame::ApplyAppearance()
{
    // The stored skin, over its Native XP theme, or else the stored theme.
    if (g_Settings.ThemesSkin)
        LoadSkin(g_Settings.ThemesLastSkinPath);
    else
        SetTheme(g_Settings.Theme);
}

void CMainFrame::ReadAutoDetect()
{
    m_nAutoDetect = 0;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\International"), 0,
                     KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD value = 0;
    if (orv::registry::values::readDword(key, QStringLiteral("AutoDetect"), &value))
        m_nAutoDetect = int(value);
    RegCloseKey(key);
}

void CMainFrame::SetCommandBarOptions()
{
    m_pCommandBars->setHiddenCommands(kHiddenCommands);
    m_pCommandBars->setOption(OptionAnimation, 2);
    m_pCommandBars->setOption(OptionMenuSetting1, 2);
    m_pCommandBars->setOption(OptionMenuSetting2, 2);
    m_pCommandBars->setIconSizes(QSize(16, 16), QSize(24, 24));
}

void CMainFrame::ApplyCloaking()
{
    if (!g_Settings.CloakingDeviceEnable)
        return;
    if (g_Settings.CloakingDeviceDisableOnStart) {
        g_Settings.CloakingDeviceEnable = 0;
        return;
    }
    if (g_Settings.CloakingDevicePrompt)
        MessageBox(QStringLiteral("The Cloaking Device is enabled."), QString(), MB_OK);
    SetWindowTransparency(this, g_Settings.CloakingTransparencyValue);
}

void CMainFrame::AddSystemMenuItem()
{
    // The window manager owns the real system menu; the frame keeps its own copy of the item
    // so that its command can be reached.
    const QString text = ResString(IDS_TOGGLE_TRANSPARENCY);
    if (text.isEmpty())
        return;
    if (!m_pSystemMenu)
        m_pSystemMenu = new QMenu(this);
    QAction* first = m_pSystemMenu->actions().value(0);
    auto* item = new QAction(text, m_pSystemMenu);
    SetCommandId(item, IDM_TOGGLE_TRANSPARENCY);
    QObject::connect(item, &QAction::triggered, this, [this] { SendMessage(WM_SYSCOMMAND, IDM_TOGGLE_TRANSPARENCY, 0); });
    m_pSystemMenu->insertAction(first, item);
    m_pSystemMenu->insertSeparator(first);
}

BOOL CMainFrame::CreateTabBar()
{
    auto tabs = std::make_unique<CTabs>(this);
    m_pTabClient = tabs.get();
    m_pTabClient->SetFlags(TabClientFlags);
    SetMDIClient(std::move(tabs));

    m_pTabBar = CreateToolBar(ResString(IDS_TAB_BAR), IDR_TOOLBAR_TABBAR, BarPosition::Top);
    if (!m_pTabBar || !LoadToolBarResource(m_pTabBar, IDR_TOOLBAR_TABBAR))
        return FALSE;
    m_pTabBar->setFlags(TabBarFlags);
    m_pTabBar->setBarId(int(IDR_TOOLBAR_TABBAR));
    m_pTabBar->setButtonSize(QSize(24, 24));
    g_pTabBar = m_pTabBar;
    InstallTabToolTip(m_pTabClient);
    return TRUE;
}

void CMainFrame::AddTabBarControls()
{
    const auto addButton = [this](int before, UINT id, UINT iconId, int style, const QString& tip) {
        Control* button = m_pTabBar->addControl(ControlType::Button, int(id), QString(), before, true);
        button->setStyle(style);
        if (!tip.isEmpty())
            button->setTooltip(tip);
        if (iconId && iconId != id)
            button->setIcon(ResourceIcon(iconId));
        return button;
    };
    Control* panes = addButton(0, ID_TABBAR_PANES, 268, 3, ResString(IDS_TIP_EXPLORER_BAR));
    Control* freeWindows = addButton(1, ID_TABBAR_FREE_WINDOWS, 226, 2, ResString(ID_TABBAR_FREE_WINDOWS));
    Control* spacer = addButton(2, ID_TABBAR_SPACER, 57015, 2, QString());
    spacer->setEnabled(false);
    m_pWorkspace = new CMisWorkspace;
    m_pWorkspace->setTemporary(true);
    m_pTabBar->insertControl(m_pWorkspace, 3);
    Control* newTab = addButton(4, ID_TABBAR_NEW, 269, 3, ResString(IDS_TIP_NEW_TAB));
    Control* closeTab = addButton(7, ID_TABBAR_CLOSE, 266, 3, ResString(IDS_TIP_CLOSE_TAB));
    for (Control* button : {panes, freeWindows, spacer, newTab})
        button->setFlags(button->flags() | 4);
    closeTab->setFlags(closeTab->flags() | 8);
    m_pTabBarButtons = {panes, freeWindows, spacer, newTab, closeTab};
}

void CMainFrame::ConnectCommandBars()
{
    ConnectBarHandlers();
    // Commands of bars and keys go to the frame's routing; control notifications (execute 100,
    // drop button, drag) are offered to the routing first.
    QObject::connect(m_pCommandBars, &orv::toolkit::CommandBars::commandExecuted, this,
                     [this](int id, Control*) { SendMessage(WM_COMMAND, WPARAM(UINT(id) & 0xFFFF), 0); });
    QObject::connect(m_pCommandBars, &orv::toolkit::CommandBars::controlRightClicked, this,
                     [this](Control* control) { OnControlRButton(control); });
    m_pCommandBars->setNotifyHandler([this](int id, int code, Control* control) {
        NMHDR header;
        header.hwndFrom = control;
        header.idFrom = UINT_PTR(id);
        header.code = UINT(code);
        LRESULT result = 0;
        AFX_NOTIFY notify{&result, &header};
        return OnCmdMsg(UINT(id), NotifyCode(UINT(code)), &notify, nullptr) != FALSE;
    });
    // Menus bring their entries up to date before they show.
    for (int i = 0; i < m_pCommandBars->count(); ++i) {
        for (Control* control : m_pCommandBars->bar(i)->controls()) {
            if (CommandBar* popup = control->popupBar())
                ConnectMenuCmdUI(popup->menu(), this);
        }
    }
}

// Destruction

void CMainFrame::OnDestroy()
{
    SetHelpPageHandler({});
    InstallAddonBrowserHost(false);
    // The add-ons are unsited while their hosts still stand; nothing else would let them go.
    ReleaseAddonInstances();
    StopHandOverListener();
    ApplyPendingReloadRestore();
    // A frame whose creation failed has nothing to save.
    if (m_bCreated) {
        orv::toolkit::AppProfileStore store(AppProfile());
        m_paneManager->saveState(store, CMainFrame::kPaneLayoutName);
        // The close saved the download list while the queue held it; nothing saves it after this.
        theDownloadManager.ClearQueue();
    }
    KillTimer(TIMER_SHOW_FRAME);
    CMDIFrameWnd::OnDestroy();
}

// Tabs

CView* CMainFrame::GetActiveTabView() const
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

int CMainFrame::GetTabCount() const
{
    return m_pTabClient ? m_pTabClient->GetItemCount() : 0;
}

// Side panes

void CMainFrame::CloseAllPanes()
{
    for (int id : {IDR_PANE_SOURCE, IDR_PANE_SEARCH, IDR_PANE_HISTORY, IDR_PANE_FOLDERS, IDR_PANE_NOTEPAD,
                   IDR_PANE_FAVORITES, IDR_PANE_RSS})
        m_paneManager->closePane(id);
}

int CMainFrame::OnPaneShowWindow(int code, orv::toolkit::DockingPane* pane)
{
    if (code != orv::toolkit::PaneActionShowWindow || !pane)
        return 0;
    if (pane->content())
        return 1;
    // The Source pane is filled as it comes into view (paneShown).
    if (QWidget* content = m_sidePanes.ContentFor(pane->id(), this))
        pane->setContent(content);
    return 1;
}

// Navigate bar

void CMainFrame::ShowStopOrRefresh(BOOL bLoading)
{
    setControlVisible(m_pNavigateBar, NavStop, bLoading != FALSE);
    setControlVisible(m_pNavigateBar, NavRefresh, bLoading == FALSE);
}
