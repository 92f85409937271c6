// The add-on loading pass of the main frame: the add-ons popup of the Tools menu, the buttons and
// menu entries of browser extensions, the toolbar add-ons in bars of their own and the browser
// helper objects, with the loading marker naming the add-on being created or sited.

#include "MainFrame.h"

#include "CommandIcons.h"

#include "commands/CommandIds.h"
#include "platform/framework/MessagePump.h"
#include "platform/framework/StringTable.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "addons/AddToolWnd.h"
#include "addons/AddonConfig.h"
#include "addons/AddonInstance.h"
#include "addons/AddonPromptDlgs.h"
#include "addons/Addons.h"
#include "addons/NewAddons.h"
#include "system/PreferencesPaths.h"

#include <QToolBar>

#include <memory>

using orv::toolkit::CommandBar;
using orv::toolkit::Control;
using orv::toolkit::ControlType;

// Starts true and is set false only at the end of a completed LoadAddons pass; while it is true,
// an add-on's bar that is not its host's bar is emptied before hosting.
bool g_bFirstAddonLoad = true;

namespace {

constexpr int ID_DOWNLOAD_MANAGER = 57040;
constexpr int ID_MANAGE_ADDONS = 42826;
constexpr int ID_FIND_MORE_ADDONS = 42828;
// Command ids and add-on bar ids both come from this inclusive range: an extension's id is
// kAddonFirst plus its index in g_AddonItems (index 3 gives 43829), and a toolbar add-on's bar id
// is kAddonFirst plus its m_nToolbarPos.
constexpr int kAddonFirst = 43826;
constexpr int kAddonLast = 44825;

constexpr UINT IDS_MANAGE_ADDONS = 50048;
constexpr UINT IDS_ENABLE_DISABLE_ADDONS = 50049;
constexpr UINT IDS_FIND_MORE_ADDONS = 50050;
constexpr UINT IDS_REMOVE_ALL_ADDONS = 57536;
constexpr UINT IDS_ADDONS_ICON = 50242;
constexpr UINT IDS_LOADING_TOOLBAR = 57074;
constexpr UINT IDS_LOADING_BHOS = 57075;
constexpr UINT IDS_LOADING_BHO = 57076;
constexpr UINT IDS_INSTANTIATING_TOOLBARS = 57077;
constexpr UINT IDS_ADDON_COMPLETE = 57081;
constexpr UINT IDS_ATTACHING_BHOS = 57082;
constexpr UINT IDS_ATTACHING_BHO = 57083;
constexpr UINT IDS_LOADING_BHOS_DONE = 57084;

// Width given to a bar created in this pass; a bar that already exists keeps the add-on's stored
// m_nToolbarWidth.
constexpr int kNewToolbarWidth = 300;

// The program sets the control's state itself.
constexpr int kFlagManualUpdate = 8;

// Null gives false; both ends of the range count as add-on bars.
bool isAddonBar(const CommandBar* bar)
{
    return bar && bar->barId() >= kAddonFirst && bar->barId() <= kAddonLast;
}

// Extension controls check only deleted and disabled, so this stricter test is for toolbars and
// helper objects.
bool isUsable(const CAddonItem& addon)
{
    return !addon.m_bDeleted && !addon.m_bDisabled && !addon.m_bBlocked;
}

// The bar the add-on's host sits in, if it has one.
CommandBar* hostBar(const CAddonItem& addon)
{
    // Null when the host is not a CAddToolWnd or has no control to take the bar from.
    auto* host = qobject_cast<CAddToolWnd*>(addon.m_pToolbarHost);
    return host && host->m_pControl ? host->m_pControl->parentBar() : nullptr;
}

// The add-on's code may throw; such an exception is the add-on's failure, not the pass's.
template <class Call>
bool guarded(Call call)
{
    // Any exception is swallowed and turned into false, so the caller decides what a failure
    // means.
    try {
        call();
        return true;
    } catch (...) {
        return false;
    }
}

// The menu (the bar or popup) that holds a visible control with the id: the menu bar's popups
// are searched first, depth first, then the other bars.
CommandBar* holding(CommandBar* bar, int id)
{
    // Hidden controls with the id do not count, and each level's own controls are checked before
    // any popup under it.
    if (!bar)
        return nullptr;
    for (Control* control : bar->controls()) {
        if (control->id() == id && control->isVisible())
            return bar;
    }
    for (Control* control : bar->controls()) {
        if (CommandBar* found = holding(control->popupBar(), id))
            return found;
    }
    return nullptr;
}

// Null when there are no bars or no visible control with the id.
CommandBar* collectionHolding(const orv::toolkit::CommandBars* bars, int id)
{
    if (!bars)
        return nullptr;
    if (CommandBar* found = holding(bars->menuBar(), id))
        return found;
    for (int i = 0; i < bars->count(); ++i) {
        if (CommandBar* found = holding(bars->bar(i), id))
            return found;
    }
    return nullptr;
}

// The new control also gets kFlagManualUpdate; a negative before goes straight to addControl.
Control* addTemporary(CommandBar* bar, ControlType type, int id, const QString& caption, int before = -1)
{
    Control* control = bar->addControl(type, id, caption, before, true);
    control->setFlags(control->flags() | kFlagManualUpdate);
    return control;
}

} // namespace

// The startup build shows the popup with its icon; LoadAddons rebuilds it without one.
void CMainFrame::CreateAddonsMenu()
{
    BuildAddonsPopup(true);
}

void CMainFrame::BuildAddonsPopup(bool withIcon)
{
    // The Tools menu is the menu that holds the download-manager control; without one nothing is
    // built.
    CommandBar* tools = collectionHolding(m_pCommandBars, ID_DOWNLOAD_MANAGER);
    if (!tools)
        return;
    // One popup, whatever passes ran before.
    for (int i = tools->controlCount() - 1; i >= 0; --i) {
        // Counting down keeps the indexes not yet visited valid while entries are removed.
        if (tools->controlAt(i)->id() == ID_MANAGE_ADDONS)
            tools->removeAt(i);
    }
    // Position 1 of the menu, or 0 when the menu is empty.
    Control* popup = addTemporary(tools, ControlType::Popup, ID_MANAGE_ADDONS, ResString(IDS_MANAGE_ADDONS),
                                  qMin(1, tools->controlCount()));
    popup->setBeginGroup(true);
    if (withIcon)
        popup->setIcon(ResourceIcon(IDS_ADDONS_ICON));
    CommandBar* entries = popup->popupBar();
    // Without a popup bar the popup stays empty and m_pRemoveAllAddonsControl keeps its earlier
    // value.
    if (!entries)
        return;
    // This entry shares ID_MANAGE_ADDONS with the popup, so it runs the Manage Add-ons command.
    addTemporary(entries, ControlType::Button, ID_MANAGE_ADDONS, ResString(IDS_ENABLE_DISABLE_ADDONS));
    addTemporary(entries, ControlType::Button, ID_FIND_MORE_ADDONS, ResString(IDS_FIND_MORE_ADDONS));
    // Kept so the entry's enabled state can follow bAddonsEnabled after it is built.
    m_pRemoveAllAddonsControl
        = addTemporary(entries, ControlType::Button, int(ID_REMOVE_ALL_ADDONS), ResString(IDS_REMOVE_ALL_ADDONS));
    m_pRemoveAllAddonsControl->setEnabled(bAddonsEnabled);
}

void CMainFrame::AddExtensionControls()
{
    CommandBar* tools = collectionHolding(m_pCommandBars, ID_DOWNLOAD_MANAGER);
    CommandBar* toolsByOptions = collectionHolding(m_pCommandBars, ID_TOOLS_MENU_ANCHOR);
    CommandBar* help = collectionHolding(m_pCommandBars, ID_HELP_MENU_ANCHOR);
    bool firstInTools = true;
    // The loop stops at whichever comes first, the list's end or the last id, so the 1000 ids of
    // the range cap the extensions given controls.
    for (size_t i = 0; i < g_AddonItems.size() && kAddonFirst + int(i) <= kAddonLast; ++i) {
        const CAddonItem& addon = *g_AddonItems[i];
        if (addon.m_nType != ADDON_EXTENSION || addon.m_bDeleted || addon.m_bDisabled)
            continue;
        const int id = kAddonFirst + int(i);
        // A button needs button text, the navigation bar and an icon that loads; its caption is
        // empty and the text becomes the tooltip.
        if (!addon.m_strButtonText.isEmpty() && m_pNavigateBar) {
            const QIcon icon = LoadAddonIcon(addon.m_strIcon);
            if (!icon.isNull()) {
                Control* button = m_pNavigateBar->addControl(ControlType::Button, id, QString(), -1, true);
                button->setIcon(icon);
                button->setTooltip(addon.m_strButtonText);
            }
        }
        if (addon.m_strMenuText.isEmpty())
            continue;
        CommandBar* menu = nullptr;
        bool separator = false;
        // An empty customize value goes to the Tools menu, and only the first such entry opens a
        // group; "Tools" uses the menu that holds ID_TOOLS_MENU_ANCHOR, and any other value uses
        // the Help menu.
        if (addon.m_strMenuCustomize.isEmpty()) {
            menu = tools;
            separator = firstInTools;
            firstInTools = false;
        } else if (addon.m_strMenuCustomize == QLatin1String("Tools")) {
            menu = toolsByOptions;
        } else {
            menu = help;
        }
        // A missing menu drops only the entry; the button above is already added.
        if (!menu)
            continue;
        Control* entry = addTemporary(menu, ControlType::Button, id, addon.m_strMenuText);
        entry->setBeginGroup(separator);
    }
}

BOOL CMainFrame::LoadAddons()
{
    // It pumps between add-ons and goes on with the frame after.
    const CloseHold loading(*this);
    // Controls from an earlier pass go first, so a repeated pass does not add them twice.
    RemoveAddonButtons();
    BuildAddonsPopup(false);
    // With add-ons off, the popup is still rebuilt but no extension, toolbar or helper object is
    // loaded.
    if (!bAddonsEnabled)
        return 1;
    AddExtensionControls();

    // The loading notice is made only when it is shown.
    std::unique_ptr<CShowProgress> notice;
    if (bShowAddonsLoading) {
        notice = std::make_unique<CShowProgress>(this);
        notice->Create(this);
        notice->ShowWindow(SW_SHOW);
    }
    // Does nothing without the notice; the text is the resource string followed by the add-on's
    // title.
    const auto show = [&notice](UINT id, const QString& title = QString()) {
        if (notice)
            notice->SetProgressText(ResString(id) + title);
    };

    // Taken here because LoadAddonInstances turns drawing off, and an exception would skip its own
    // restore.
    const bool drawing = updatesEnabled();
    try {
        LoadAddonInstances(show);
    } catch (...) {
        // The pass ends here; the marker stays and names the add-on that was loading, so the
        // next start disables it.
        qWarning("Add-on loading ended early by an exception");
        setUpdatesEnabled(drawing);
        return 1;
    }

    // Empty add-on bars are removed counting down, so removal does not shift bars not yet checked.
    show(IDS_LOADING_BHOS_DONE);
    // Only the add-ons' own bars go when empty; the frame's bars stay whatever they hold.
    if (m_pCommandBars) {
        for (int i = m_pCommandBars->count() - 1; i >= 0; --i) {
            CommandBar* bar = m_pCommandBars->bar(i);
            if (isAddonBar(bar) && bar->controlCount() == 0)
                m_pCommandBars->removeBar(bar);
        }
    }
    if (notice)
        notice->hide();
    // The marker is written with no add-on only after the whole pass has run.
    WriteAddonLoadMarker(nullptr);
    g_bFirstAddonLoad = false;
    // Runs after g_bFirstAddonLoad is false, so later passes keep the contents of bars that
    // already exist.
    RestoreAddonToolbars();
    PumpPendingMessages();
    RefreshFrame();
    return 1;
}

void CMainFrame::LoadAddonInstances(const std::function<void(UINT, const QString&)>& show)
{
    // Toolbars.
    for (const auto& item : g_AddonItems) {
        CAddonItem* addon = item.get();
        if (addon->m_nType != ADDON_TOOLBAR || !isUsable(*addon) || addon->m_strTitle.isEmpty())
            continue;
        // Written before the add-on's code runs, so a crash here leaves the marker naming this
        // add-on; on failure it is written again before the offer to disable.
        WriteAddonLoadMarker(addon);
        show(IDS_LOADING_TOOLBAR, addon->m_strTitle);
        if (!CreateAddonInstance(addon)) {
            WriteAddonLoadMarker(addon);
            OfferToDisableAddon(addon);
        }
    }
    show(IDS_LOADING_BHOS, QString());

    // Browser helper objects; those created by an earlier pass keep their instance.
    bool helperHostNeeded = true;
    for (const auto& item : g_AddonItems) {
        CAddonItem* addon = item.get();
        if (addon->m_nType != ADDON_HELPER_OBJECT || !isUsable(*addon))
            continue;
        if (addon->m_pInstance) {
            helperHostNeeded = false;
            continue;
        }
        show(IDS_LOADING_BHO, addon->m_strTitle);
        WriteAddonLoadMarker(addon);
        // Success clears the disabled flag; failure drops the instance and disables the add-on, so
        // the siting loop skips it.
        if (addon->CreateHelperInstance()) {
            addon->m_bDisabled = 0;
        } else {
            addon->m_pInstance = nullptr;
            addon->m_bDisabled = 1;
            WriteAddonLoadMarker(addon);
        }
    }
    show(IDS_INSTANTIATING_TOOLBARS, QString());

    // The toolbar add-ons' bars, built with the frame's drawing held.
    const bool drawing = updatesEnabled();
    setUpdatesEnabled(false);
    // The index i is passed on to HostAddonToolbar along with the bar.
    for (size_t i = 0; i < g_AddonItems.size(); ++i) {
        CAddonItem* addon = g_AddonItems[i].get();
        if (addon->m_nType != ADDON_TOOLBAR)
            continue;
        // A position of 2 gives the bar id kAddonFirst + 2.
        const int barId = kAddonFirst + addon->m_nToolbarPos;
        CommandBar* bar = hostBar(*addon);
        // Bars are matched by id only when the add-on has no host bar and a position above 0.
        if (!bar && addon->m_nToolbarPos > 0 && m_pCommandBars) {
            for (int b = m_pCommandBars->count() - 1; b >= 0 && !bar; --b) {
                if (m_pCommandBars->bar(b)->barId() == barId)
                    bar = m_pCommandBars->bar(b);
            }
        }
        // Only a bar that exists is removed; an unusable add-on without a bar is passed over
        // below.
        if (bar && (addon->m_bDeleted || addon->m_bDisabled || addon->m_bBlocked || addon->m_strTitle.isEmpty())) {
            // The bar goes, and the add-on lets go of its instance.
            RemoveAddonToolbarHost(addon);
            m_pCommandBars->removeBar(bar);
            continue;
        }
        if (!isUsable(*addon) || addon->m_strTitle.isEmpty())
            continue;
        // Toolbars whose creation failed have no instance and get no bar.
        if (!addon->m_pInstance)
            continue;

        int width = addon->m_nToolbarWidth;
        if (!bar) {
            width = kNewToolbarWidth;
            // A new bar failing to appear is treated like a failed add-on, with the marker naming
            // it and the offer to disable.
            bar = m_pCommandBars ? m_pCommandBars->addToolBar(addon->m_strTitle, barId) : nullptr;
            if (!bar) {
                WriteAddonLoadMarker(addon);
                OfferToDisableAddon(addon);
                continue;
            }
        }
        const bool wasVisible = bar->isVisible();
        bar->setBarId(barId);
        // On the first pass, a bar found by id rather than through the host is emptied so the
        // add-on is hosted in it afresh.
        if (g_bFirstAddonLoad && !hostBar(*addon))
            bar->removeAll();
        // Only an empty bar gets a host; a bar that still has controls keeps them.
        if (bar->controlCount() == 0) {
            WriteAddonLoadMarker(addon);
            CAddToolWnd* host = HostAddonToolbar(bar, int(i), width, [&show, addon](unsigned id) {
                show(id, addon->m_strTitle);
            });
            // A failed host takes its bar with it before the user is offered to disable the
            // add-on.
            if (!host) {
                WriteAddonLoadMarker(addon);
                m_pCommandBars->removeBar(bar);
                OfferToDisableAddon(addon);
                continue;
            }
            if (QToolBar* shown = bar->toolBar())
                shown->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
            show(IDS_ADDON_COMPLETE, addon->m_strTitle);
        }
        // A bar that was hidden is shown once and hidden again, so it ends as hidden as it
        // started.
        if (!wasVisible) {
            bar->setVisible(true);
            bar->setVisible(false);
        }
    }

    // The hidden host whose browser part is the site of every helper object.
    if (helperHostNeeded) {
        // Any host from an earlier pass is deleted before the new one is made.
        delete m_pHelperObjectHost.data();
        m_pHelperObjectHost = new CAddToolWnd(this, QString(), 1);
        m_pHelperObjectHost->hide();
        show(IDS_ATTACHING_BHOS, QString());
        if (IAddonUnknown* site = m_pHelperObjectHost->GetSite()) {
            void* browser = nullptr;
            // Helper objects are sited only when the host's site answers for IAddonWebBrowser.
            if (site->QueryInterface(IID_IAddonWebBrowser, &browser) == ADDON_S_OK && browser) {
                auto* forwarding = static_cast<IAddonWebBrowser*>(browser);
                for (const auto& item : g_AddonItems) {
                    CAddonItem* addon = item.get();
                    if (addon->m_nType != ADDON_HELPER_OBJECT || !isUsable(*addon) || !addon->m_pInstance)
                        continue;
                    void* unknown = nullptr;
                    // Each helper gets its own IAddonUnknown reference from the browser, released
                    // after its SetSite.
                    if (forwarding->QueryInterface(IID_IAddonUnknown, &unknown) != ADDON_S_OK || !unknown)
                        continue;
                    show(IDS_ATTACHING_BHO, addon->m_strTitle);
                    // Written before SetSite so a crash in the add-on's code leaves the marker
                    // naming it.
                    WriteAddonLoadMarker(addon);
                    // An exception from SetSite is logged and the next helper object is still
                    // sited.
                    if (!guarded([&] { addon->m_pInstance->SetSite(static_cast<IAddonUnknown*>(unknown)); }))
                        qWarning("Add-on %s raised an exception while it was sited", qPrintable(addon->m_strClsid));
                    static_cast<IAddonUnknown*>(unknown)->Release();
                }
                forwarding->Release();
            }
            site->Release();
        }
    }
    // The frame's drawing returns to what it was before this pass turned it off.
    setUpdatesEnabled(drawing);
}
