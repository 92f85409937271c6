#include "Url.h"

QString DownloadStateName(int state)
{
    static const char* const names[kDownloadStateCount] = {
        "Ready for download", "In progress", "Completed", "Paused/Stopped", "Stopped",
    };
    if (state < 0 || state >= kDownloadStateCount)
        return QString();
    return QString::fromLatin1(names[state]);
}
