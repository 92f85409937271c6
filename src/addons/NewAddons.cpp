/*
 * Holds the add-on switches with their start values, matches scanned add-ons with their saved
 * records, and decides how an add-on that failed while loading gets disabled. The switches are
 * plain globals shared with the configuration reading and writing and with the dialogs.
 */
#include "NewAddons.h"

#include "AddonConfig.h"
#include "AddonPromptDlgs.h"
#include "Addons.h"
#include "system/PreferencesPaths.h"

#include "platform/os/PathNames.h"

#include <QFileInfo>

bool bShowStartup = true;
bool bPromptNewAddons = true;
int iTheme = 6;
bool bPromptUnstableAddons = true;
bool bShowAddonsLoading = false;
bool bAddonsEnabled = false;

bool DetectNewAddons()
{
    bool found = false;
    for (const auto& item : g_AddonItems) {
        // A saved record wins: its disabled, deleted and type values replace the scanned ones.
        // Without a record the add-on is marked new, and one such add-on makes the result true.
        if (const CAddonConfig* config = FindAddonConfig(item->m_strClsid, item->m_nType)) {
            item->m_bNew = 0;
            item->m_bDisabled = config->m_bDisabled;
            item->m_bDeleted = config->m_bDeleted;
            item->m_nType = config->m_nType;
        } else {
            item->m_bNew = 1;
            found = true;
        }
    }
    return found;
}

bool IsAddonConfigMissing()
{
    // Because the path is static, it is read on the first call only. An empty path counts as a
    // missing file.
    static const QString path = GetUserConfigPath();
    return path.isEmpty() || !QFileInfo(orv::os::resolvePath(path)).isFile();
}

void LoadAddons(QWidget* frame)
{
    // Nothing runs when the frame is null or is not a loading host.
    if (auto* host = dynamic_cast<CAddonLoadingHost*>(frame))
        host->LoadAddons();
}

void OfferToDisableAddon(CAddonItem* addon)
{
    if (!addon)
        return;
    const QString config = GetUserConfigPath();
    if (config.isEmpty() || !QFileInfo::exists(orv::os::resolvePath(config)) || !bPromptUnstableAddons) {
        addon->m_bDisabled = 1;
        return;
    }
    CUnecpectedCrash ask;
    ask.m_strAddonName = !addon->m_strTitle.isEmpty() ? addon->m_strTitle
                         : !addon->m_strName.isEmpty() ? addon->m_strName
                                                       : addon->m_strClsid;
    // This is always TRUE here, because the switch was checked above. The user's answer is read
    // back only on OK.
    ask.m_bAlwaysCheck = bPromptUnstableAddons ? TRUE : FALSE;
    if (ask.DoModal() != IDOK)
        return;
    bPromptUnstableAddons = ask.m_bAlwaysCheck != FALSE;
    addon->m_bDisabled = 1;
}
