#pragma once

// The program's one main window: a multiple-document frame with the command bars (menu bar and
// six toolbars), the seven docking side panes, the tabbed workspace of the tabs, the status bar
// and the Download Manager window.

#include "MainFrameIds.h"
#include "SidePaneSet.h"

#include "downloads/DownloadHandOff.h"
#include "navigation/ComboBoxFind.h"
#include "options/MouseGesture.h"
#include "session/CopySessions.h"
#include "tabs/TabViewHost.h"
#include "platform/framework/FrameWnd.h"
#include "addons/NewAddons.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class CFilterContent;

class CAddressBoxHost;
class CDlgDM;
class CSafetyFilterCommands;
class CSafetyFilterHost;
class CAppProfile;
class CHandOverListener;
class CCmdUI;
class CMisWorkspace;
class CMisXTPPopupControl;
class CSettingsKeeper;
class CPT_StatusBar;
class CTabs;
class QTimer;
class CUpdateAlertThread;
class CUpdateWizard;
class CView;
class CFrameUpdateHost;
struct AlertInfo;

class CAddToolWnd;
namespace orv::toolkit {
class CommandBar;
class CommandBars;
class Control;
class DockingPane;
class DockingPaneManager;
struct ControlCreation;
enum class BarPosition;
}

// The tab bar's command bar, for redrawing the tabs.
extern orv::toolkit::CommandBar* g_pTabBar;
// 1 while the program's sound is on.
extern BOOL g_bSoundOn;
// The encoding names of the encoding menu, by position (command 8193 + index).
extern QStringList g_Encodings;

class CMainFrame : public CMDIFrameWnd, public CTabViewHost, public CFindBoxHost,
                   public IDownloadHandOffHost, public CAddonLoadingHost
{
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnDestroy() override;

    // The toolkit's create-control notification: makes the program's own controls; 1 when it
    // made or adjusted the control, else 0.
    int OnCreateControl(orv::toolkit::ControlCreation& record);
    // The address boxes (MainFrameAddressBox.cpp): Enter in a box (execute notification 100),
    // the boxes' host, and the commands GoTo search and Delete browser history.
    void OnAddressEnter(NMHDR* pNMHDR, LRESULT* pResult);
    CAddressBoxHost* GetAddressBoxHost() const;
    void MapAddressBoxHandlers();
    // The favorites' commands and the hosts of the folder trees and list controls
    // (MainFrameFavorites.cpp).
    void MapFavoritesHandlers();
    // The search box, the find bar, its options, type-to-find, the gesture test and recognised
    // gestures (MainFrameFind.cpp).
    void MapFindHandlers();
    void OnSearchEnter(NMHDR* pNMHDR, LRESULT* pResult);
    void OnShowFindBar();
    void OnFindStep(bool backwards);
    void OnHighlightAll();
    void OnClearFindSelection();
    void OnCloseFindBar();
    LRESULT OnGestureMessage(WPARAM wParam, LPARAM lParam);
    // The gesture just ended was made in the area (a tab, the tab bar, the page) and moved
    // nothing there: a tab dragged along the bar is a move, not a gesture.
    bool GestureMadeIn(int area) const;
    // The visible find box of the bars, or null.
    CComboBoxFind* FindFindBox() const;
    void StartTypeToFind(const QString& text) override;
    // The bars' right-click on a control: the menu of a favorite link. 1 when handled.
    LRESULT OnControlRButton(orv::toolkit::Control* control);
    // Shows the first popup of the menu at the cursor and answers the chosen command, 0 for
    // none (a test frame answers in place of the user).
    virtual int TrackMenuCommand(orv::toolkit::CommandBar* menu, const QPoint& screenPos);
    // The find box's page operations on the active tab.
    void FindTextInPage(const QString& text, int flags, std::function<void(bool)> done) override;
    void HighlightAllInPage(const QString& text, bool on, std::function<void(bool)> done) override;
    void ClearPageHighlights(const QString& spanId, std::function<void(bool)> done) override;
    void FocusPage() override;
    // Fills the image manager with the commands' icons.
    void RegisterCommandIcons();
    // Icons of a few popup controls' entries.
    void SetControlIcons();
    // Fills the popup with the encoding menu of the encoding list file; TRUE when it has items.
    BOOL BuildEncodingMenu(orv::toolkit::CommandBar* popup);
    // Stop (control 2) shown while loading, Refresh (control 3) otherwise, on the Navigate bar.
    void ShowStopOrRefresh(BOOL bLoading) override;

    // The views' host: the bars and panes that follow the active tab's page
    // (MainFrameViewHost.cpp).
    void RedrawNavigateBar() override;
    void RedrawTabBar() override;
    void RefreshStatusPanes() override;
    void RefreshLayout() override;
    void RefreshSourcePane(COrvView* view) override;
    int FindEncoding(const QString& charset) const override;
    QString EncodingName(int index) const override;
    QList<EncodingMenuEntry> EncodingMenuEntries() const override;
    // Add to Favorites of a link of the page (MainFrameFavorites.cpp).
    void AddFavorite(const QString& address, const QString& title) override;
    // A new window of the program showing the address (MainFrameWindowCommands.cpp).
    void OpenInNewWindow(const QString& address) override;
    void SetStatusProgress(int percent) override;
    void RefreshTabThumbnail(COrvView* view) override;
    BOOL IsPrintingPage() const override;
    BOOL ShowRemoveNoiseNotice(BOOL bShowAgain) override;

    // Downloads a page starts, and the download manager's window (MainFrameDownloads.cpp).
    BOOL PromptDownload(const QString& url, const QString& name, const QString& size) override;
    // The window a download's question opens above: the Download Manager window while it shows.
    QWidget* DownloadQuestionOwner();
    QWidget* QuestionOwner() override { return DownloadQuestionOwner(); }
    void ShowActiveLoadingIcon(bool start) override;
    void QueueDownload(const QString& url, const QString& name) override;
    CDlgDM* GetDownloadManagerWindow() const { return m_pDlgDM; }
    // Feeds in tabs (MainFrameFeeds.cpp): renders a feed file into the target view, a new tab or
    // the active tab; TRUE when the page went into a tab.
    BOOL RenderFeedFile(const QString& path, BOOL bNewTab, COrvView* target = nullptr);
    // Downloads a stored feed again; with bRender, redraws it when the active tab shows it.
    void UpdateFeedFile(const QString& path, BOOL bRender);
    void DetectFeedPage(COrvView* view) override;

    // Side panes.
    void CloseAllPanes();
    void LoadPaneState();
    void ApplyPaneState();
    // Shows a closed pane (with the focus) or closes an open one.
    void TogglePane(int paneId);
    // The tab bar's buttons (range 44827-45427) and their update.
    void OnTabBarButton(UINT nID);
    void OnUpdateTabBarButton(CCmdUI* pCmdUI);
    // Opens the clipboard's text, trimmed, in a new tab.
    void OpenClipboardInTab();
    // Links and pictures dropped on the window where no control takes them (the tab bar, the
    // bars, the panes' frames): each web address opens in a new tab.
    bool CanOpenDroppedAddresses() const override { return true; }
    void OnDropAddresses(const QList<QUrl>& addresses) override;
    // A mouse message on the tab bar with the tab under it (-1 for none); 1 when handled.
    LRESULT OnTabBarMouse(UINT message, const QPoint& point, int tabIndex);
    // 1 while the panes button is on.
    BOOL m_bPanesShown = FALSE;
    // The pane brought to the front when the frame is first shown (0 none).
    int m_iFrontPaneOnShow = 0;
    // The docking-pane manager's notification; code 1 makes a pane's content on first show.
    int OnPaneShowWindow(int code, orv::toolkit::DockingPane* pane);
    // The command bars' layout messages (45001 at the start, 45002 at the end, lParam the bar):
    // on the tab bar the New Tab button follows the last tab. Answers 0.
    LRESULT OnTabBarLayout(WPARAM wParam, LPARAM lParam);
    // The toolkit's toolbar menu before it shows (message 10332; wParam the bar right-clicked,
    // lParam the popup). Answers 1.
    LRESULT OnToolbarContextMenu(WPARAM wParam, LPARAM lParam);
    // The command-bar control the toolkit last reported under the mouse (message 10326), 0 none.
    int m_nHighlightedControl = 0;
    // Customize (35001): the command bars' customisation dialog; its update hides a second
    // Customize entry at the end of the bar that shows the entry.
    void OnCustomize();
    void OnUpdateCustomize(CCmdUI* pCmdUI);
    QPointer<QWidget> m_pCustomizeDialog;

    // Appearance (MainFrameAppearance.cpp). Applies a skin file; FALSE when it could not be
    // loaded (the skin is then not recorded).
    BOOL LoadSkin(const QString& path);
    // Applies and stores a paint theme 0-6.
    void SetTheme(int theme);
    // Lets the bars and the frame lay themselves out again and redraws the whole window.
    void RefreshFrame();
    void OnThemeCommand(UINT nID);
    void OnThemeCycle();
    void OnRibbonStyle(UINT nID);
    void OnSkin(UINT nID);
    void OnTransparency(UINT nID);
    void OnToggleTransparency();
    // The system browser's automatic encoding detection.
    void ReadAutoDetect();
    void HideAddonToolbars();
    void RestoreAddonToolbars();
    // Downloads a page starts (MainFrameDownloads.cpp).
    void OnDownloadQueueEnded();
    QList<ContextSearchEngine> ContextSearchEngines() const override;

    // The settings of sections "MainFrame" and "General", and the download list after them.
    static void LoadFrameSettings();
    static void SaveFrameSettings();

    // The session and the window placement, in section "MainFrame" (MainFrameSession.cpp). The
    // close's save: the last copy to close leaves its tabs as the session (see CCopySessions).
    void SaveSession();
    // Once start-up is over and until the close saves them, this copy's tabs and the placement
    // are written again whenever the open tabs changed, at most once a second: a crash or a kill
    // loses at most the last second's tabs.
    void StartSessionKeeping();
    void StopSessionKeeping();
    // The self-restart: the tabs go to the session the new copy resumes; taken back when the
    // hand-shake ended without it, unless a copy that still runs took them (false: the window
    // is to close).
    void HandOverSession();
    bool TakeBackSession(bool newCopyEnded);
    // The close that comes is the end of the desktop session (a logout), not the user's: while
    // other copies run, this copy's tabs stay for the next resume.
    void KeepTabsAtClose() { m_bKeepTabsAtClose = true; }
    // From start-up until the close saves them, the settings the run keeps in memory (the frame
    // and view settings, mouse commands, search engines, the add-on configuration with the
    // start-up dialog's switch) are written within a second of a change (MainFrameSettingsKeeping.cpp).
    void StartSettingsKeeping();
    void RestoreSession() override;
    void OpenStartPages();
    // Shows the window, at its stored placement when bRestore is set.
    void LoadWindowPlacement(int nCmdShow, BOOL bRestore);
    void SaveWindowPlacement();

    // WM_CLOSE and the Exit command (MainFrameClose.cpp).
    void OnClose() override;
    // While one lives, a close (a signal, the window's close button during a pump) waits: the
    // work that holds it goes on using the frame once its pumps return.
    class CloseHold
    {
    public:
        explicit CloseHold(CMainFrame& frame) : m_frame(frame) { ++m_frame.m_nCloseHolds; }
        ~CloseHold() { --m_frame.m_nCloseHolds; }
        CloseHold(const CloseHold&) = delete;
        CloseHold& operator=(const CloseHold&) = delete;

    private:
        CMainFrame& m_frame;
    };
    // Sets the closing flag; FALSE when the update wizard started a download meanwhile.
    BOOL CanFinishClose();
    // The add-on controls out of the Tools and Help menus and the Navigate bar, while add-ons
    // are enabled.
    void RemoveAddonButtons();
    // The loading pass (MainFrameAddonLoading.cpp): the add-ons popup, then, while add-ons are
    // enabled, the extensions' buttons and entries, the toolbar add-ons and the helper objects.
    // Always 1.
    BOOL LoadAddons() override;
    // The add-ons popup alone, with its icon: start-up while add-ons are off or not configured.
    void CreateAddonsMenu();
    // Which panes are open and which is in front, in section "MainFrame" (MainFramePanes.cpp).
    void SavePaneState();
    struct PaneState
    {
        int selectedPane = 0;
        BOOL floatingPane = FALSE;
        BOOL paneHidden = FALSE;
        int explorerBars = 0;
        int theme = 0;
    };
    // What SavePaneState would store now, and its store in section "MainFrame".
    PaneState PaneStateNow() const;
    bool WritePaneState(const PaneState& state);
    // Writes the value unless this window holds it as stored and the store has one.
    bool WriteChangedPaneValue(const QString& name, int value);
    // The name of the panes' layout in the store.
    static inline const QString kPaneLayoutName = QStringLiteral("Standard");
    // The whole pane layout as a close would keep it now, and its store (kept within a second of
    // a change, so that a crash loses no change of the panes).
    QByteArray PaneLayoutNow() const;
    bool KeepPaneLayout();
    int m_iSelectedPane = 0;
    BOOL m_bSelectedPane = FALSE;
    BOOL m_bFloatingPane = FALSE;
    BOOL m_bIsPaneHidden = FALSE;
    // The pane-state values as this window last read or wrote them: another copy's newer
    // values stay unless this window changed its own.
    QHash<QString, int> m_storedPaneValues;

    // Frame timers, the start-up prompts and the restart that keeps the tabs (MainFrameTimers.cpp).
    void OnTimer(UINT_PTR nIDEvent) override;
    LRESULT OnStartupPrompts(WPARAM wParam, LPARAM lParam);
    void RestartInReloadMode();
    // Puts back the settings saved for a restart when timer 120 has not done it yet (a restarted
    // copy closed within its first second).
    void ApplyPendingReloadRestore();
    // The small keyboard commands, Compatibility View, Reopen tab and the tab list
    // (MainFrameCommands.cpp).
    void OnToggleCompatView();
    void OnAltEnter();
    void OnReopenTab();
    void OnOpenFavorites();
    void OnUpdateToggleCompatView(CCmdUI* pCmdUI);
    void OnUpdateTabList(CCmdUI* pCmdUI);
    void OnTabListEntry(UINT nID);
    void OnUpdateRemoveAllAddons(CCmdUI* pCmdUI);

    // The start-up dialog and the new add-ons prompt (MainFrameStartupDialog.cpp).
    void ShowStartupDialog();
    void PromptNewAddons();

    // The argument of a second start, handed over by that copy (MainFrameHandOver.cpp).
    LRESULT OnOpenForwarded(WPARAM wParam, LPARAM lParam);
    // Second starts find the frame from its creation to its destruction.
    void StartHandOverListener();
    void StopHandOverListener();
    CHandOverListener* m_pHandOverListener = nullptr;

    // Frame commands (MainFrameMenuCommands.cpp).
    void OnCloseAll();
    // Opens the address of a favorite's ".url" file in the active tab; FALSE when it holds no
    // http, https, ftp or file address.
    BOOL OpenFavoriteLink(const QString& shortcutPath);
    // Opens every favorite of the folder in a new tab; the number opened.
    int OpenFolderItems(const QString& folder);
    void RefreshFavorites();
    void OnAutoDetect();
    void OnNewTab();
    // The keyboard into the address box with its text selected.
    void FocusAddressBox();
    // After the New Tab commands: the keyboard into the address box when the tab is shown.
    void OpenNewTabForTyping(COrvView* opened);
    void OnDuplicateTab();
    // The tab workspace's position: 0 top, 2 bottom.
    int GetTabPosition() const;
    void OnToggleTabPosition();
    // Puts the tab bar at the edge of a tab position (0 top, 2 bottom).
    void PlaceTabBar(int position);
    // The Options dialog on the start page; its result (IDOK or IDCANCEL).
    int ShowOptionsDialog(int startPage);

    // Window commands (MainFrameWindowCommands.cpp).
    enum ArrangeMode { ArrangeNone = 0, ArrangeCascade = 1, ArrangeStacked = 2, ArrangeSideBySide = 3 };
    void OnNewWindow();
    // Tabs or free windows; the free windows are arranged by the given arrangement.
    void OnToggleTabbedWorkspace(int freeArrangement = ArrangeCascade);
    void ArrangeWindows(int mode);
    int GetArrangeMode() const { return m_nArrangeMode; }
    // The free windows of the tabs, in tab order.
    QList<QWidget*> FreeWindows() const;
    void OnToggleFullScreen();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Page commands: zoom, pane menus, capture, mail, shortcut, help, sound
    // (MainFramePageCommands.cpp).
    void MapPageCommands();
    // Add-on commands: Manage Add-ons, Find More Add-ons, Remove All Add-ons (MainFrameAddons.cpp).
    void MapAddonCommands();
    void OnManageAddons();
    // The first initialisation: the helper program tries the add-ons while the progress dialog
    // runs; an add-on it leaves in the loading marker is disabled and reported. False when the
    // command ends there (cancelled, or a problem add-on found).
    bool InitializeAddonsWithHelper();
    void OnFindMoreAddons();
    void OnRemoveAllAddons();
    // Runs the command of the add-on at index nID - 43826 of the add-on list.
    void OnAddonCommand(UINT nID);
    int GetZoom();
    void SetZoom(int percent);
    void UpdateZoomIndicator() override;
    // Idle work of the frame and the update handlers of the status bar's panes.
    void OnIdleUpdateCmdUI() override;
    void OnZoomCommand(UINT id);
    void OnZoomPane();
    void ShowZoomMenu();
    void ShowPopupBlockerMenu();
    void ShowSafetyMenu();
    void OnPrintAsWebPage();
    // Edit as Image (mode 1) and Save as Image (mode 2).
    void OnCaptureImage(int mode);
    void OnPageByEmail();
    void OnLinkByEmail();
    void OnShortcutToDesktop();
    void OnHelp();
    void OnSound();
    // What the active tab's page connection and security zone are, in a message box.
    void OnShowSecurityInfo();
    void OnShowZoneInfo();
    // The pages' audio follows the program's sound switch.
    void ApplySoundSwitch();
    // The quick-tabs window (QuickTabs.cpp): opened over the active tab by the tab bar's
    // button and the active view's Tab Browser command; closed unless the cursor is inside it
    // and the message is no key or hot key.
    void ShowQuickTabs() override;
    void CloseQuickTabs(UINT message);
    // The key or button press runs the Tab Browser (its shortcut, a button of its command).
    bool IsQuickTabsInput(const MSG& msg) const;
    // How long Print as Web Page waits for its page and for the print, milliseconds.
    int m_nPrintTimeout = 30000;

    // The view of the active child frame, or null; the number of tabs.
    CView* GetActiveTabView() const;
    int GetTabCount() const;

    orv::toolkit::CommandBars* GetCommandBars() const { return m_pCommandBars; }
    orv::toolkit::DockingPaneManager* GetDockingPaneManager() const { return m_paneManager; }
    CPT_StatusBar* GetStatusBar() const { return m_wndStatusBar; }
    CTabs* GetTabClient() const { return m_pTabClient; }
    CMisWorkspace* GetWorkspaceControl() const { return m_pWorkspace; }
    QMenu* GetSystemMenu() const { return m_pSystemMenu; }
    const QRect& GetFullScreenRect() const { return m_rcFullScreen; }
    const QString& GetStylesFolder() const { return m_strStylesFolder; }
    // TRUE once every step of the creation has run.
    BOOL IsCreated() const { return m_bCreated; }

    // The Safety Filter menu's commands (MainFrameSafety.cpp).
    CSafetyFilterCommands* GetSafetyCommands() const { return m_pSafetyCommands; }

    // Bars, by the frame's own pointers.
    orv::toolkit::CommandBar* m_pMenuBar = nullptr;
    orv::toolkit::CommandBar* m_pStandardBar = nullptr;
    orv::toolkit::CommandBar* m_pAppearanceBar = nullptr;
    orv::toolkit::CommandBar* m_pNavigateBar = nullptr;
    orv::toolkit::CommandBar* m_pFavoritesBar = nullptr;
    orv::toolkit::CommandBar* m_pFindBar = nullptr;
    orv::toolkit::CommandBar* m_pTabBar = nullptr;
    std::array<orv::toolkit::Control*, 5> m_pTabBarButtons{};

    // Page-wait flag of Print as Web Page.
    BOOL m_bWaitForPage = FALSE;
    // Set while Print as Web Page loads and prints its generated page in a temporary tab; that
    // page is not remembered by the address boxes.
    BOOL m_bPrintInProgress = FALSE;
    CMouseGesture m_MouseGesture;
    // The order of the tabs at the last left press on the tab bar.
    QList<QWidget*> m_tabsAtPress;
    QWidget* m_pQuickTabs = nullptr;
    // The time of the latest key press pre-translated, and of the one before the quick-tabs
    // window opened.
    ulong m_nLastKeyTime = 0;
    ulong m_nQuickTabsKeyTime = 0;
    BOOL m_bFullScreen = FALSE;
    bool m_bCloseRetry = false;
    int m_nCloseHolds = 0;
    // The Download Manager window (owned; made by the creation).
    CDlgDM* m_pDlgDM = nullptr;
    int m_nAutoDetect = 0;
    BOOL m_bUserStyleSheet = FALSE;
    // The content filter, registered while the frame exists.
    std::unique_ptr<CFilterContent> m_pFilterContent;
    CMisXTPPopupControl* m_pAlertPopup = nullptr;
    // Set by the creation; start-up runs its last steps once while it is set.
    BOOL m_bStartup = FALSE;
    // The session's values as last written, and the timer that looks for a change.
    QString m_strKeptSession;
    QPointer<QTimer> m_pSessionKeeper;
    // This copy's tabs among the running copies'; made at first use.
    CCopySessions& CopySessions();
    void KeepSession();
    // Tells the user, once, that this copy cannot mark itself as running.
    void TellCopySessionsNotice();
    std::unique_ptr<CCopySessions> m_pCopySessions;
    bool m_bKeepTabsAtClose = false;
    bool m_bRestoringSession = false;
    QPointer<CSettingsKeeper> m_pSettingsKeeper;
    QString m_strPhishingCache;
    // The update service (MainFrameUpdates.cpp): the wizard, the background check and the alert.
    void MapUpdateCommands();
    void OnCheckForUpdates();
    void OnUpdateCheckForUpdates(CCmdUI* pCmdUI);
    void StartUpdateThread();
    // Stops the background check and waits for its thread.
    void StopUpdateThread();
    // The background check's alert arrived (on this thread): keeps its values and shows it when new.
    void OnAlertFetched(const AlertInfo& alert);
    LRESULT OnShowAlert(WPARAM wParam, LPARAM lParam);
    // The toast's notification: code 1 is a click on the item.
    LRESULT OnAlertPopupNotify(WPARAM wParam, LPARAM lParam);
    CUpdateWizard* GetUpdateWizard();
    // The thread stopped, the wizard and its pages deleted.
    void DestroyUpdateService();
    QString m_strAlertImageUrl;
    QString m_strAlertUrl;
    QString m_strAlertImagePath;
    CUpdateWizard* m_pUpdateWizard = nullptr;
    CFrameUpdateHost* m_pUpdateHost = nullptr;
    CUpdateAlertThread* m_pUpdateThread = nullptr;
    int m_nTheme = 6;
    // The docking panes' theme number for the paint theme.
    int m_nDockingTheme = 10;
    QString m_strSkinPath;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Makes one bar of the bar table (null when it cannot be made) and loads its resource.
    virtual orv::toolkit::CommandBar* CreateToolBar(const QString& title, UINT barId, orv::toolkit::BarPosition position);
    virtual BOOL LoadToolBarResource(orv::toolkit::CommandBar* bar, UINT resourceId);
    virtual BOOL LoadMenuResource(orv::toolkit::CommandBar* bar, UINT resourceId);

private:
    static const CAppProfile& AppProfile();
    // Registers the handlers of MainFrameTimers.cpp and MainFrameCommands.cpp.
    void MapSmallFrameCommands();
    void MapAppearanceCommands();
    void MapMenuCommands();
    void MapWindowCommands();
    void MapDownloadCommands();
    void MapVideoViewCommands();

public:
    // Video View: the commands that switch the active tab between the views, Remove Noise, the
    // Video Sites page, the start-up dialogs, and the Navigate toolbar's two layouts.
    void OnVideoViewToggle();
    void OnVideoView();
    void OnBrowserView();
    void OnRemoveNoise();
    void OnVideoSites();
    void OnStartupVideoDialogs();
    void OnVideoWelcomeDialog();
    void ShowVideoViewWelcome();
    void ApplyVideoViewLayout(bool videoView) override;
    void EnableRemoveNoise(bool enable) override;

private:
    // Content filter, pop-up site list, Compatibility View Settings, Work Offline, user style
    // sheet.
    void MapFilterCommands();
    void OnContentFilter();
    void OnPopupFilter();
    void OnCompatViewSettings();
    void OnWorkOffline();
    void OnUserStyleSheet();
    void MapSafetyCommands();
    void MapPaneCommands();
    BOOL CreateStatusBar();
    BOOL CreateCommandBars();
    BOOL CreateBars();
    void CreateDockingPanes();
    void ApplyAppearance();
    void SetCommandBarOptions();
    void ApplyCloaking();
    void AddSystemMenuItem();
    BOOL CreateTabBar();
    void AddTabBarControls();
    void CreateDownloadManager();
    void InstallDownloadHook();
    // The download hook is offered while the active page came over http, https or ftp and the
    // download manager takes the browser's downloads.
    bool OffersDownloadHook() const;
    void ConnectCommandBars();
    void MapBarHandlers();
    void ConnectBarHandlers();
    BOOL MakeEncodingPopup(orv::toolkit::ControlCreation& record);

    // Cached icons of SetControlIcons.
    std::array<QIcon, 5> m_hIcons;
    CTabs* m_pTabClient = nullptr;
    orv::toolkit::DockingPaneManager* m_paneManager = nullptr;
    CPT_StatusBar* m_wndStatusBar = nullptr;
    SidePaneSet m_sidePanes;
    QRect m_rcFullScreen;
    QString m_strStylesFolder;
    orv::toolkit::CommandBars* m_pCommandBars = nullptr;
    CMisWorkspace* m_pWorkspace = nullptr;
    QMenu* m_pSystemMenu = nullptr;
    BOOL m_bCreated = FALSE;
    void EnterFullScreen();
    void LeaveFullScreen();
    int m_nArrangeMode = ArrangeNone;
    // Full screen: the toolbars it hid (by index), the way-out button, the window before it.
    QList<int> m_arrFullScreenHidden;
    orv::toolkit::Control* m_pFullScreenButton = nullptr;
    QRect m_rcFullScreenSaved;
    Qt::WindowStates m_fullScreenSavedState;
    QString m_strFullScreenAddress;
    bool m_bStatusBarHiddenBeforeFullScreen = false;
    CSafetyFilterHost* m_pSafetyHost = nullptr;
    CSafetyFilterCommands* m_pSafetyCommands = nullptr;
    // Visibility of the add-on toolbars at creation, from the last bar to the first.
    QList<bool> m_arrAddonBarVisible;
    // The "Remove All Add-ons..." entry of the add-ons popup; its enabled state follows the switch.
    QPointer<orv::toolkit::Control> m_pRemoveAllAddonsControl;
    // The hidden host whose browser part is the site of every browser helper object.
    QPointer<CAddToolWnd> m_pHelperObjectHost;
    void BuildAddonsPopup(bool withIcon);
    void AddExtensionControls();
    // Steps of the pass that create and site add-on objects; show puts a text on the notice.
    void LoadAddonInstances(const std::function<void(UINT, const QString&)>& show);
};

// 1 until the first loading pass of the process ends.
extern bool g_bFirstAddonLoad;

// Reads whether script errors are shown in a dialog (the system browser's switch).
void LoadScriptErrorSetting();

// Stores the Office 2007 colour style (a command id); the next CMainFrame::SetTheme uses it.
void SetRibbonStyle(int style);
