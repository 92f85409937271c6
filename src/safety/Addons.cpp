#include "Addons.h"

#include "AddonConfig.h"

void ScanAddons()
{
    // Nothing is scanned yet, so the list stays empty.
    LoadAddonConfig();
}

int GetAddonCount()
{
    return 0;
}
