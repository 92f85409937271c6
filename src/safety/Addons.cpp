#include "Addons.h"

void ScanAddons()
{
    // Nothing is scanned yet, so the list stays empty.
}

int GetAddonCount()
{
    return 0;
}
