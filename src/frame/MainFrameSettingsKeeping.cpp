#include "MainFrame.h"

#include "SettingsKeeper.h"

#include "addons/AddonConfig.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/SearchEngines.h"
#include "options/MouseClicks.h"
#include "platform/toolkit/AppProfileStore.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/DockingPaneManager.h"
#include "platform/toolkit/ShortcutManager.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "updates/UpdateFlags.h"
#include "view/OrvView.h"
#include "view/ViewSettings.h"

namespace {

// As often as the session is looked at: a change is on disk within a second.
constexpr int kSettingsKeepingMs = 1000;
const QString kCommandBarsLayout = QStringLiteral("CommandBarsv2");

// Which toolbars and whether the status bar show, as the layout stores them.
QStringList shownBars(const orv::toolkit::CommandBars& bars, const QWidget* statusBar)
{
    QStringList shown;
    for (int i = 0; i < bars.count(); ++i) {
        const orv::toolkit::CommandBar* bar = bars.bar(i);
        if (bar && bar->kind() != orv::toolkit::BarKind::Popup)
            shown << QStringLiteral("%1 %2 %3").arg(bar->barId()).arg(bar->isVisible() ? 1 : 0).arg(bar->title());
    }
    shown << QStringLiteral("status %1").arg(statusBar && !statusBar->isHidden() ? 1 : 0);
    return shown;
}

} // namespace

void CMainFrame::StartSettingsKeeping()
{
    if (m_pSettingsKeeper)
        return;
    // What the settings hold now counts as written: only a change from here on is written.
    auto* keeper = new CSettingsKeeper(this);
    keeper->Keep<FrameSettings>("frame settings", [] { return g_Settings; },
                                [](const FrameSettings&, const FrameSettings&) {
                                    return SaveFrameSettingChanges(AppProfile());
                                });
    keeper->Keep<ViewSettings>("view settings", [] { return g_ViewSettings; },
                               [](const ViewSettings&, const ViewSettings&) { return WriteViewSettings(); });
    keeper->Keep<QByteArray>("mouse commands", [] { return SerializeMouseClicks(g_MouseClicks); },
                             [](const QByteArray&, const QByteArray&) { return SaveMouseClicks(); });
    keeper->Keep<QByteArray>("search engines", [] { return FormatQuickSearch(); },
                             [](const QByteArray&, const QByteArray&) { return SaveQuickSearch(); });
    // The start-up dialog's "always show" switch and the add-on prompt's live here.
    keeper->Keep<QByteArray>("add-on configuration", [] { return FormatAddonConfig(); },
                             [](const QByteArray&, const QByteArray&) { return SaveAddonConfig(); });
    // The Keyboard options' table.
    if (orv::toolkit::CommandBars* bars = m_pCommandBars) {
        keeper->Keep<QByteArray>("keyboard shortcuts", [bars] { return bars->shortcuts()->toBinary(); },
                                 [bars](const QByteArray&, const QByteArray&) {
                                     orv::toolkit::AppProfileStore store(AppProfile());
                                     return bars->saveShortcuts(store, kCommandBarsLayout);
                                 });
        // Which bars show is the user's choice: the layout goes with it. Full screen hides them
        // for a while; the layout written on its way in stays until it is left.
        keeper->Keep<QStringList>("bar layout", [this, bars] { return shownBars(*bars, m_wndStatusBar); },
                                  [this, bars](const QStringList&, const QStringList&) {
                                      if (m_bFullScreen)
                                          return true;
                                      orv::toolkit::AppProfileStore store(AppProfile());
                                      return bars->saveState(store, kCommandBarsLayout);
                                  });
    }
    // The side panes: where each is, which are open and which is in front. Full screen hides
    // the bars for a while, which the frame's layout would take along. The bars' layout holds
    // the frame's too, and is applied after the panes' at the start: it goes with it.
    if (m_paneManager) {
        keeper->Keep<QByteArray>("pane layout", [this] { return m_bFullScreen ? QByteArray() : PaneLayoutNow(); },
                                 [this](const QByteArray& now, const QByteArray&) {
                                     if (now.isEmpty())
                                         return true;
                                     const bool panes = KeepPaneLayout();
                                     orv::toolkit::AppProfileStore store(AppProfile());
                                     return (!m_pCommandBars || m_pCommandBars->saveState(store, kCommandBarsLayout))
                                            && panes;
                                 });
    }
    // The address history, as the session is; not while the user has it deleted at every exit.
    keeper->Keep<QString>("address history",
                          [] {
                              CComboBoxURL* box = GetAddressCombo();
                              return box && !g_Settings.DeleteURLsOnExit ? box->Sites().FileText() : QString();
                          },
                          [](const QString& now, const QString&) {
                              CComboBoxURL* box = GetAddressCombo();
                              return now.isEmpty() || !box || box->Sites().Keep();
                          });
    // The bars and panes as the window shows them once it is up are the stored layouts: what the
    // user changes from then on is this window's own, and only that goes over another copy's.
    QTimer::singleShot(kSettingsKeepingMs, this, [this] {
        if (m_pCommandBars)
            m_pCommandBars->takeLayoutAsStored();
        if (orv::toolkit::DockingPaneManager* panes = GetDockingPaneManager(); panes && !IsDestroyed())
            panes->takeLayoutAsStored();
    });
    // The close writes them all itself.
    keeper->SetHeld([this] { return g_bClosing || IsDestroyed(); });
    keeper->Start(kSettingsKeepingMs);
    m_pSettingsKeeper = keeper;
}
