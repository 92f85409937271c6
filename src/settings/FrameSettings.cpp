/*
 * Maps each FrameSettings field to its registry value name through one table of member pointers,
 * and drives both loading and saving from that table. The table's order is the write order;
 * loading uses a copy in which "DownloadsUseDM" is moved to just after "ExplorerBars". When an
 * integer is missing from the store it keeps either the field's value before the read or a fixed
 * number; a missing string gets a fixed text. LoadFrameSettings fills g_Settings and takes a
 * snapshot of it. SaveFrameSettingChanges then writes only values that differ from that snapshot
 * or are absent from the store, and it refreshes the snapshot only when every write succeeded.
 */
#include "FrameSettings.h"

#include "platform/registry/AppProfile.h"

#include <variant>

FrameSettings g_Settings;

namespace {

// IntSetting rows hold the address of one of these section names, so both names must live as long
// as the tables do.
const QString kMainFrame = QStringLiteral("MainFrame");
const QString kGeneral = QStringLiteral("General");

// How a missing integer is filled: with what the variable holds, or with a fixed value.
struct CurrentValue {};
// The number a missing value is read as; the field's value before the read is ignored.
struct Fixed { int value; };

// One integer value; the member pointer lets the same row read or write any FrameSettings
// instance.
struct IntSetting
{
    const char* name;
    int FrameSettings::*field;
    std::variant<CurrentValue, Fixed> missing;
    // Every row keeps "MainFrame" except TestDefaultWebBrowser, which names "General".
    const QString* section = &kMainFrame;
};

struct StringSetting
{
    const char* name;
    QString FrameSettings::*field;
    // Latin-1 text returned on load when the value is missing; saving does not use it.
    const char* stringDefault;
};

using Setting = std::variant<IntSetting, StringSetting>;

// With a default-constructed FrameSettings, a missing "ConfirmExit" leaves its member default of
// 1.
IntSetting current(const char* name, int FrameSettings::*field)
{
    return {name, field, CurrentValue{}};
}

// The fallback ignores the member default: a missing "m_iMaxSize" loads as 4000, although the
// member starts at 0.
IntSetting fixed(const char* name, int FrameSettings::*field, int value)
{
    return {name, field, Fixed{value}};
}

// The saver's order; the loader reads "DownloadsUseDM" right after "ExplorerBars".
const std::vector<Setting>& saveOrder()
{
    using S = FrameSettings;
    // Built once, on the first call. The fields UpdateCheckOnStart and UpdateWhatToDo each appear
    // in two rows, so on load the second row overwrites the first. For example, stored
    // UpdateCheckOnStart=0 with no "bUpdateCheckOnStart" value ends as 1.
    static const std::vector<Setting> order = {
        current("ConfirmExit", &S::ConfirmExit),
        current("ConfirmCloseAll", &S::ConfirmCloseAll),
        current("OneInstance", &S::OneInstance),
        current("Startup", &S::Startup),
        current("RestoreWindowPos", &S::RestoreWindowPos),
        current("Theme", &S::Theme),
        current("RibbonStyle", &S::RibbonStyle),
        current("DeleteURLsOnExit", &S::DeleteURLsOnExit),
        current("StartupVideoView", &S::StartupVideoView),
        current("PromptVideoView", &S::PromptVideoView),
        current("PromptVideoView2", &S::PromptVideoView2),
        current("AlwaysSwitch2NewTab", &S::AlwaysSwitch2NewTab),
        current("EnableQuickTabs", &S::EnableQuickTabs),
        current("OpenOnlyFirstHomePage", &S::OpenOnlyFirstHomePage),
        current("OpenHomePageInstead", &S::OpenHomePageInstead),
        current("ShowWebpageSnapshotTooltip", &S::ShowWebpageSnapshotTooltip),
        current("ShowTabAnimation", &S::ShowTabAnimation),
        current("OpenPopups", &S::OpenPopups),
        current("OpenLinks", &S::OpenLinks),
        current("ShowCloseTabsDialog", &S::ShowCloseTabsDialog),
        current("ShowCloseTabsDialogOptions", &S::ShowCloseTabsDialogOptions),
        current("CloakingDeviceEnable", &S::CloakingDeviceEnable),
        current("CloakingDevicePrompt", &S::CloakingDevicePrompt),
        current("CloakingDeviceDisableOnStart", &S::CloakingDeviceDisableOnStart),
        current("CloakingTransparencyValue", &S::CloakingTransparencyValue),
        current("CloakingWaitValue", &S::CloakingWaitValue),
        current("CloakingDeviceBI", &S::CloakingDeviceBI),
        current("ThemesSkin", &S::ThemesSkin),
        StringSetting{"ThemesLastSkinName", &S::ThemesLastSkinName, ""},
        StringSetting{"ThemesLastSkinPath", &S::ThemesLastSkinPath, ""},
        current("HighlightAll", &S::HighlightAll),
        current("MatchCase", &S::MatchCase),
        current("WholeWord", &S::WholeWord),
        current("InstantSearch", &S::InstantSearch),
        current("TypingSearch", &S::TypingSearch),
        current("MouseGestures", &S::MouseGestures),
        current("ExplorerBars", &S::ExplorerBars),
        current("DownloadsStart", &S::DownloadsStart),
        current("DownloadsClose", &S::DownloadsClose),
        current("DownloadsAskForFolder", &S::DownloadsAskForFolder),
        StringSetting{"DownloadsFolder", &S::DownloadsFolder, ""},
        current("DownloadsUseDM", &S::DownloadsUseDM),
        current("UseSpeedLimit", &S::UseSpeedLimit),
        StringSetting{"SpeedLimit", &S::SpeedLimit, "0"},
        current("UpdateCheckOnStart", &S::UpdateCheckOnStart),
        current("UpdateWhatToDo", &S::UpdateWhatToDo),
        current("DisplayAlerts", &S::DisplayAlerts),
        StringSetting{"LastAlertTime", &S::LastAlertTime, ""},
        IntSetting{"TestDefaultWebBrowser", &S::TestDefaultWebBrowser, CurrentValue{}, &kGeneral},
        StringSetting{"bFirstRun", &S::bFirstRun, ""},
        current("ShowDonate", &S::ShowDonate),
        StringSetting{"TimeOfFirstRun", &S::TimeOfFirstRun, ""},
        fixed("bSafetyFilterIsOn", &S::bSafetyFilterIsOn, 1),
        fixed("bGlobalDonotShowSafetyWarning", &S::bGlobalDonotShowSafetyWarning, 0),
        fixed("m_bEnableSafetyFilter", &S::m_bEnableSafetyFilter, 0),
        fixed("m_bCheckWebSites", &S::m_bCheckWebSites, 1),
        fixed("m_bCheckDocLoaded", &S::m_bCheckDocLoaded, 1),
        fixed("m_bWarnUser", &S::m_bWarnUser, 1),
        fixed("m_bEnableCaching", &S::m_bEnableCaching, 1),
        fixed("m_iUpdateDays", &S::m_iUpdateDays, 5),
        fixed("m_iMaxSize", &S::m_iMaxSize, 4000),
        fixed("m_bShowWelcome", &S::m_bShowWelcome, 1),
        fixed("m_bPrefferedActions", &S::m_bPrefferedActions, 3),
        fixed("m_bGlobalSound", &S::m_bGlobalSound, 1),
        fixed("m_bGlobalShowInfo", &S::m_bGlobalShowInfo, 1),
        fixed("m_iPopupLevel", &S::m_iPopupLevel, 1),
        fixed("bUpdateCheckOnStart", &S::UpdateCheckOnStart, 1),
        fixed("iUpdateWhatToDo", &S::UpdateWhatToDo, 0),
        fixed("bUseFennickHomePage", &S::bUseFennickHomePage, 1),
    };
    return order;
}

// Copies the save order, drops the "DownloadsUseDM" row and reinserts it after "ExplorerBars",
// giving ..., ExplorerBars, DownloadsUseDM, DownloadsStart, .... It relies on both names being in
// the table.
std::vector<Setting> loadOrder()
{
    std::vector<Setting> order;
    const Setting* deferred = nullptr;
    for (const Setting& setting : saveOrder()) {
        const auto* integer = std::get_if<IntSetting>(&setting);
        if (integer && qstrcmp(integer->name, "DownloadsUseDM") == 0) {
            // The pointer goes into the static vector from saveOrder, which lives for the whole
            // process, so it is still valid at the insert below.
            deferred = &setting;
            continue;
        }
        order.push_back(setting);
    }
    for (auto it = order.begin(); it != order.end(); ++it) {
        const auto* integer = std::get_if<IntSetting>(&*it);
        if (integer && qstrcmp(integer->name, "ExplorerBars") == 0) {
            // The insert invalidates the loop's iterators, so the loop must stop right after it.
            order.insert(it + 1, *deferred);
            break;
        }
    }
    return order;
}

} // namespace

void LoadFrameSettingValues(const CAppProfile& profile, FrameSettings& settings)
{
    // Computed once per process, on the first load.
    static const std::vector<Setting> order = loadOrder();
    for (const Setting& setting : order) {
        if (const auto* integer = std::get_if<IntSetting>(&setting)) {
            // A reference into the caller's object, so its current value can serve as the fallback
            // before it is overwritten.
            int& target = settings.*(integer->field);
            const int missing = std::holds_alternative<Fixed>(integer->missing)
                                    ? std::get<Fixed>(integer->missing).value
                                    : target;
            // GetProfileInt returns the third argument when the value cannot be read, so a missing
            // value leaves either the prior value or the Fixed number.
            target = static_cast<int>(profile.GetProfileInt(*integer->section,
                                                            QLatin1String(integer->name), missing));
        } else {
            const auto& text = std::get<StringSetting>(setting);
            // Strings are read only from "MainFrame".
            settings.*(text.field) = profile.GetProfileString(
                kMainFrame, QLatin1String(text.name), QString::fromLatin1(text.stringDefault));
        }
    }
}

namespace {

// Writes the values of `settings` that differ from `stored` (every value without it), and those
// the store does not hold at all: writing one no copy stored loses no copy's choice. The values
// written are taken into `stored` once all were, so that one not written is tried again.
bool saveValues(const CAppProfile& profile, const FrameSettings& settings, FrameSettings* stored)
{
    // Starts true and is AND-ed with each result. One failure makes it false, but the loop still
    // tries every remaining value.
    bool written = true;
    for (const Setting& setting : saveOrder()) {
        if (const auto* integer = std::get_if<IntSetting>(&setting)) {
            const int value = settings.*(integer->field);
            // A value is skipped only when a snapshot exists, the value equals it and the store
            // already holds the name. With no snapshot (SaveFrameSettingValues), every row is
            // written.
            if (stored && stored->*(integer->field) == value
                && profile.HasProfileValue(*integer->section, QLatin1String(integer->name)))
                continue;
            const bool saved = profile.WriteProfileInt(*integer->section, QLatin1String(integer->name), value);
            written = saved && written;
        } else {
            const auto& text = std::get<StringSetting>(setting);
            const QString& value = settings.*(text.field);
            if (stored && stored->*(text.field) == value && profile.HasProfileValue(kMainFrame, QLatin1String(text.name)))
                continue;
            written = profile.WriteProfileString(kMainFrame, QLatin1String(text.name), value) && written;
        }
    }
    // Two names share a field ("UpdateCheckOnStart" and "bUpdateCheckOnStart"): the field is
    // taken as written only when every name of it was.
    if (stored && written)
        *stored = settings;
    return written;
}

// What this copy last read from the store or wrote there of g_Settings.
FrameSettings& storedImage()
{
    // Constructed on first use with the member defaults; LoadFrameSettings overwrites it with what
    // was read.
    static FrameSettings image;
    return image;
}

} // namespace

bool SaveFrameSettingValues(const CAppProfile& profile, const FrameSettings& settings)
{
    // With no snapshot, every row is written and no snapshot is updated.
    return saveValues(profile, settings, nullptr);
}

void LoadFrameSettings(const CAppProfile& profile)
{
    LoadFrameSettingValues(profile, g_Settings);
    // Taken right after the load, so the next save writes only what has changed since then.
    storedImage() = g_Settings;
}

bool SaveFrameSettingChanges(const CAppProfile& profile)
{
    // Compares against, and on full success updates, the snapshot taken at load or at the last
    // fully written save.
    return saveValues(profile, g_Settings, &storedImage());
}
