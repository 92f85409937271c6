// The frame's add-on commands: Manage Add-ons and Remove All Add-ons.

#include "MainFrame.h"

#include "commands/CommandIds.h"
#include "platform/framework/MessageBox.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "safety/AddonConfig.h"
#include "safety/Addons.h"
#include "safety/MngAddons.h"
#include "safety/NewAddons.h"

namespace {

constexpr UINT ID_MANAGE_ADDONS = 42826;
constexpr UINT ID_ADDON_FIRST = 43826;
constexpr UINT ID_ADDON_LAST = 44826;

} // namespace

void CMainFrame::MapAddonCommands()
{
    MapCommand(ID_MANAGE_ADDONS, [this] { OnManageAddons(); });
    MapCommand(ID_REMOVE_ALL_ADDONS, [this] { OnRemoveAllAddons(); });
    MapCommandRange(ID_ADDON_FIRST, ID_ADDON_LAST, [this](UINT id) { OnAddonCommand(id); });
}

void CMainFrame::OnAddonCommand(UINT nID)
{
    const size_t index = nID - ID_ADDON_FIRST;
    if (index >= g_AddonItems.size())
        return;
    CAddonItem& addon = *g_AddonItems[index];
    if (!addon.Execute())
        ::MessageBox(nullptr,
                     QStringLiteral("Requested add-on not found, corrupted or isn't standard add-on - ") + addon.m_strName,
                     QString(), MB_OK);
}

void CMainFrame::OnManageAddons()
{
    if (!bAddonsEnabled) {
        CDoYouWantToInitAddons ask(this);
        if (ask.DoModal() != IDOK)
            return;
        bAddonsEnabled = true;
        // The helper that tries the add-ons outside the process does not exist here: the
        // command goes on as when it is not found, with add-ons enabled.
    }
    CMngAddons manager(this);
    manager.DoModal();
    SaveAddonConfig();
    LoadAddons(this);
}

void CMainFrame::OnRemoveAllAddons()
{
    const QString caption = QStringLiteral("Remove All Add-ons");
    if (::MessageBox(this, QStringLiteral("Are you sure you want to remove (un-initialize) all\nadd-ons from Orvella?"),
                   caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
        != IDYES)
        return;
    bAddonsEnabled = false;
    ::MessageBox(this,
               QStringLiteral("All add-ons have been disabled. Please close and re-start Orvella for this change to "
                              "take effect."),
               caption, MB_OK | MB_ICONINFORMATION);
    // The update handler of the command follows the switch; its controls are disabled now.
    if (m_pCommandBars) {
        for (orv::toolkit::Control* control : m_pCommandBars->controls(int(ID_REMOVE_ALL_ADDONS)))
            control->setEnabled(false);
    }
}
