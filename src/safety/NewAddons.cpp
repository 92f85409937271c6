#include "NewAddons.h"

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
    return false;
}

bool IsAddonConfigMissing()
{
    static const QString path = GetUserConfigPath();
    return path.isEmpty() || !QFileInfo(orv::os::resolvePath(path)).isFile();
}

void LoadAddons(QWidget*)
{
}

void CreateAddonsMenu(QWidget*)
{
}
