/*
 * Holds the add-on switches with their start-up defaults, marks each scanned add-on as new or
 * gives it its saved choice, and tells whether the per-user configuration file exists.
 */
#include "NewAddons.h"

#include "AddonConfig.h"
#include "Addons.h"
#include "PreferencesPaths.h"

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
        // Matching needs both class id and kind; a matched item also takes the saved disabled,
        // deleted and kind values.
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
    // Looked up on the first call only; an empty path counts as a missing file.
    static const QString path = GetUserConfigPath();
    return path.isEmpty() || !QFileInfo(orv::os::resolvePath(path)).isFile();
}

void LoadAddons(QWidget*)
{
}

void CreateAddonsMenu(QWidget*)
{
}
