// The frame's add-on commands: Manage Add-ons with the first initialisation of add-ons, Find
// More Add-ons, Remove All Add-ons and the commands of the add-on buttons and menu entries.

#include "MainFrame.h"

#include "CommandIcons.h"

#include "commands/CommandIds.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/Launcher.h"
#include "platform/os/Processes.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "addons/AddToolWnd.h"
#include "addons/AddonConfig.h"
#include "addons/AddonInstance.h"
#include "addons/AddonPromptDlgs.h"
#include "addons/Addons.h"
#include "addons/MngAddons.h"
#include "addons/NewAddons.h"
#include "settings/ServiceAddresses.h"
#include "tabs/TabOpening.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

constexpr UINT ID_MANAGE_ADDONS = 42826;
constexpr UINT ID_FIND_MORE_ADDONS = 42828;
constexpr UINT ID_ADDON_FIRST = 43826;
constexpr UINT ID_ADDON_LAST = 44826;
// The add-ons report's row icon.
constexpr UINT kAddonRowIcon = 50005;

// The helper program that tries the add-ons outside this process, beside the executable.
const char* const kAddonHelperName = "Orvaddons";

} // namespace

void CMainFrame::MapAddonCommands()
{
    MapCommand(ID_MANAGE_ADDONS, [this] { OnManageAddons(); });
    MapCommand(ID_FIND_MORE_ADDONS, [this] { OnFindMoreAddons(); });
    MapCommand(ID_REMOVE_ALL_ADDONS, [this] { OnRemoveAllAddons(); });
    MapCommandRange(ID_ADDON_FIRST, ID_ADDON_LAST, [this](UINT id) { OnAddonCommand(id); });
}

void CMainFrame::OnAddonCommand(UINT nID)
{
    const size_t index = nID - ID_ADDON_FIRST;
    if (index >= g_AddonItems.size())
        return;
    CAddonItem& addon = *g_AddonItems[index];
    IAddonObjectWithSite* sited = nullptr;
    std::unique_ptr<CAddToolWnd> siteHost;
    try {
        // The extension's class, when it has one, is sited on the active tab's browser while its
        // command runs.
        IAddonClassFactory* factory = nullptr;
        if (!ResolveAddonClassId(addon.m_strClsid).isEmpty()
            && GetAddonClassObject(addon.m_strClsid, &factory) == ADDON_S_OK && factory) {
            void* object = nullptr;
            if (factory->CreateInstance(nullptr, IID_IAddonObjectWithSite, &object) == ADDON_S_OK && object) {
                sited = static_cast<IAddonObjectWithSite*>(object);
                if (MDIGetActive()) {
                    siteHost = std::make_unique<CAddToolWnd>(this, QString(), 1);
                    siteHost->hide();
                    if (IAddonUnknown* site = siteHost->GetSite()) {
                        sited->SetSite(site);
                        site->Release();
                    }
                }
            }
            factory->Release();
        }
        if (!addon.Execute())
            ::MessageBox(nullptr,
                         QStringLiteral("Requested add-on not found, corrupted or isn't standard add-on - ")
                             + addon.m_strName,
                         QString(), MB_OK);
        if (sited) {
            sited->SetSite(nullptr);
            sited->Release();
        }
    } catch (...) {
        // An add-on's failure ends the command without a word.
    }
}

void CMainFrame::OnManageAddons()
{
    if (!bAddonsEnabled) {
        CDoYouWantToInitAddons ask(this);
        if (ask.DoModal() != IDOK)
            return;
        bAddonsEnabled = true;
        if (!InitializeAddonsWithHelper())
            return;
    }
    CMngAddons manager(this);
    manager.m_hRowIcon = ResourceIcon(kAddonRowIcon);
    manager.m_openAddress = [](const QString& address) {
        ::OpenUrlInTab(FALSE, address, FALSE, FALSE, TRUE);
    };
    manager.DoModal();
    SaveAddonConfig();
    LoadAddons();
}

bool CMainFrame::InitializeAddonsWithHelper()
{
    const QString folder = orv::os::programFolder();
    if (folder.isEmpty())
        return true;
    const QString helper = folder + QLatin1String(kAddonHelperName) + QLatin1String(orv::os::kExecutableSuffix);
    // The helper runs with this user's rights, so it must keep the rules of an add-on library:
    // owned by root or the user, writable by no one else. One that does not goes on as missing.
    QString reason;
    if (!IsAddonLibraryTrusted(helper, &reason)) {
        if (QFileInfo::exists(helper))
            qWarning("Add-on helper not started: %s", qPrintable(reason));
        return true;
    }
    qint64 pid = 0;
    const bool started = orv::os::startProgram(helper, {}, QString(), &pid);
    // Not found: the manager opens at once and add-ons stay enabled. Any other failure counts
    // as started, as the shell's answers do.
    if (!started && !QFileInfo::exists(helper))
        return true;

    CTestLoadingProgress progress(this);
    const bool finished = progress.DoModal() == IDOK;
    // The helper this command started ends by its own process id; nothing is ended by name.
    if (started && pid > 0)
        orv::os::terminateUserProcess(orv::os::ProcessInfo{pid, helper});
    if (!finished) {
        bAddonsEnabled = false;
        return false;
    }

    QString key;
    QString name;
    if (!ReadAddonLoadMarker(&key, &name))
        return true;
    for (const auto& addon : g_AddonItems) {
        if (addon->m_strClsid != key)
            continue;
        addon->m_bDisabled = 1;
        if (CAddonConfig* config = FindAddonConfig(addon->m_strClsid, addon->m_nType))
            config->m_bDisabled = 1;
    }
    SaveAddonConfig();
    bAddonsEnabled = false;
    CProblemAddonFound problem(this);
    problem.m_strAddonName = name;
    problem.DoModal();
    WriteAddonLoadMarker(nullptr);
    return false;
}

void CMainFrame::OnFindMoreAddons()
{
    NavigateInTab(MDIGetActive(), GetServiceAddress(ServiceAddress::AddonGallery));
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
    if (m_pRemoveAllAddonsControl)
        m_pRemoveAllAddonsControl->setEnabled(false);
    // The update handler of the command follows the switch; its other controls go off now too.
    if (m_pCommandBars) {
        for (orv::toolkit::Control* control : m_pCommandBars->controls(int(ID_REMOVE_ALL_ADDONS)))
            control->setEnabled(false);
    }
}
