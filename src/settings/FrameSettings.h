#pragma once

// The user settings kept in sections "MainFrame" and "General": process-wide for the whole run,
// each named after its registry value, read at start-up, written soon after they change and at
// close.

#include <QString>

class CAppProfile;

struct FrameSettings
{
    int ConfirmExit = 1;
    int ConfirmCloseAll = 1;
    int OneInstance = 0;
    int Startup = 1;
    int RestoreWindowPos = 1;
    int Theme = 6;
    int RibbonStyle = 57509;
    int DeleteURLsOnExit = 0;
    int StartupVideoView = 1;
    int PromptVideoView = 1;
    int PromptVideoView2 = 1;
    int AlwaysSwitch2NewTab = 1;
    int EnableQuickTabs = 1;
    int OpenOnlyFirstHomePage = 1;
    int OpenHomePageInstead = 1;
    int ShowWebpageSnapshotTooltip = 0;
    int ShowTabAnimation = 0;
    int OpenPopups = 0;
    int OpenLinks = 1;
    int ShowCloseTabsDialog = 1;
    int ShowCloseTabsDialogOptions = 0;
    int CloakingDeviceEnable = 0;
    int CloakingDevicePrompt = 1;
    int CloakingDeviceDisableOnStart = 1;
    int CloakingTransparencyValue = 75;
    int CloakingWaitValue = 5;
    int CloakingDeviceBI = 2;
    int ThemesSkin = 0;
    int HighlightAll = 1;
    int MatchCase = 0;
    int WholeWord = 0;
    int InstantSearch = 1;
    int TypingSearch = 0;
    int MouseGestures = 0;
    int ExplorerBars = 4095;
    int DownloadsUseDM = 0;
    int DownloadsStart = 1;
    int DownloadsClose = 0;
    int DownloadsAskForFolder = 1;
    int UseSpeedLimit = 0;
    // Also stored as "bUpdateCheckOnStart" and "iUpdateWhatToDo"; the later read wins.
    int UpdateCheckOnStart = 1;
    int UpdateWhatToDo = 0;
    int DisplayAlerts = 1;
    int ShowDonate = 1;
    int bSafetyFilterIsOn = 0;
    int bGlobalDonotShowSafetyWarning = 0;
    int m_bEnableSafetyFilter = 0;
    int m_bCheckWebSites = 0;
    int m_bCheckDocLoaded = 0;
    int m_bWarnUser = 0;
    int m_bEnableCaching = 0;
    int m_iUpdateDays = 0;
    int m_iMaxSize = 0;
    int m_bShowWelcome = 0;
    int m_bPrefferedActions = 0;
    int m_bGlobalSound = 0;
    int m_bGlobalShowInfo = 0;
    int m_iPopupLevel = 0;
    int bUseFennickHomePage = 0;
    // Section "General".
    int TestDefaultWebBrowser = 1;

    QString ThemesLastSkinName;
    QString ThemesLastSkinPath;
    QString DownloadsFolder;
    QString SpeedLimit = QStringLiteral("0");
    QString LastAlertTime;
    QString bFirstRun;
    QString TimeOfFirstRun;

    bool operator==(const FrameSettings&) const = default;
};

// The one settings object of the process.
extern FrameSettings g_Settings;

// Reads every value in the loader's order; a missing or mistyped value leaves its default.
void LoadFrameSettingValues(const CAppProfile& profile, FrameSettings& settings);
// Writes every value in the saver's order; false when a write failed (the store reports it).
bool SaveFrameSettingValues(const CAppProfile& profile, const FrameSettings& settings);

// g_Settings as the store holds it; what was read is this copy's image of the stored values.
void LoadFrameSettings(const CAppProfile& profile);
// Writes, in the saver's order, only the values of g_Settings that differ from what this copy
// last read or wrote of them: several copies run on one profile, and a value this copy did not
// change stays as the store holds it, changed by another copy or not. False when a write failed;
// the values are tried again at the next save.
bool SaveFrameSettingChanges(const CAppProfile& profile);
