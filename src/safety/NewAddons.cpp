#include "NewAddons.h"

bool bShowStartup = true;
bool bPromptNewAddons = true;
bool bAddonsEnabled = false;

bool DetectNewAddons()
{
    return false;
}

bool IsAddonConfigMissing()
{
    return true;
}

void LoadAddons(QWidget*)
{
}

void CreateAddonsMenu(QWidget*)
{
}
