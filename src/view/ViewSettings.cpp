#include "ViewSettings.h"

#include "platform/webcontrol/WebControlTypes.h"

ViewSettings g_ViewSettings;

DWORD DownloadControlFlags(const ViewSettings& settings)
{
    DWORD flags = 0;
    if (settings.EnableImages)
        flags |= DLCTL_DLIMAGES;
    if (settings.EnableAnimations)
        flags |= DLCTL_VIDEOS;
    if (settings.EnableSounds)
        flags |= DLCTL_BGSOUNDS;
    if (!settings.EnableActiveX)
        flags |= DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS;
    if (!settings.EnableScripts)
        flags |= DLCTL_NO_SCRIPTS;
    if (!settings.EnableJava)
        flags |= DLCTL_NO_JAVA;
    return flags;
}
