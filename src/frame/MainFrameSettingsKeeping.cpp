#include "MainFrame.h"

#include "SettingsKeeper.h"

#include "addons/AddonConfig.h"
#include "navigation/SearchEngines.h"
#include "options/MouseClicks.h"
#include "platform/toolkit/AppProfileStore.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/ShortcutManager.h"
#include "settings/FrameSettings.h"
#include "updates/UpdateFlags.h"
#include "view/OrvView.h"
#include "view/ViewSettings.h"

namespace {

// As often as the session is looked at: a change is on disk within a second.
constexpr int kSettingsKeepingMs = 1000;
const QString kCommandBarsLayout = QStringLiteral("CommandBarsv2");

} // namespace

void CMainFrame::StartSettingsKeeping()
{
    if (m_pSettingsKeeper)
        return;
    // What the settings hold now counts as written: only a change from here on is written.
    auto* keeper = new CSettingsKeeper(this);
    keeper->Keep<FrameSettings>("frame settings", [] { return g_Settings; },
                                [](const FrameSettings& now, const FrameSettings& written) {
                                    return SaveChangedFrameSettingValues(AppProfile(), now, written);
                                });
    keeper->Keep<ViewSettings>("view settings", [] { return g_ViewSettings; },
                               [](const ViewSettings&, const ViewSettings&) { return COrvView::WriteViewSettings(); });
    keeper->Keep<QByteArray>("mouse commands", [] { return SerializeMouseClicks(g_MouseClicks); },
                             [](const QByteArray&, const QByteArray&) { return SaveMouseClicks(); });
    keeper->Keep<QByteArray>("search engines", [] { return FormatQuickSearch(); },
                             [](const QByteArray&, const QByteArray&) { return SaveQuickSearch(); });
    // The start-up dialog's "always show" switch and the add-on prompt's live here.
    keeper->Keep<QByteArray>("add-on configuration", [] { return FormatAddonConfig(); },
                             [](const QByteArray&, const QByteArray&) { return SaveAddonConfig(); });
    // The Keyboard options' table; the bars' layout is window state, written at the close.
    if (orv::toolkit::CommandBars* bars = m_pCommandBars) {
        keeper->Keep<QByteArray>("keyboard shortcuts", [bars] { return bars->shortcuts()->toBinary(); },
                                 [bars](const QByteArray&, const QByteArray&) {
                                     orv::toolkit::AppProfileStore store(AppProfile());
                                     return bars->saveShortcuts(store, kCommandBarsLayout);
                                 });
    }
    // The close writes them all itself.
    keeper->SetHeld([this] { return g_bClosing || IsDestroyed(); });
    keeper->Start(kSettingsKeepingMs);
    m_pSettingsKeeper = keeper;
}
