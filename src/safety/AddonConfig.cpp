#include "AddonConfig.h"

void SaveAddonConfig()
{
    // Nothing to write until the configuration is read and kept.
}
