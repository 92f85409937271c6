/*
 * Appends addresses to the global closed-tab list, skipping duplicates and stopping at the cap.
 */
#include "ClosedTabs.h"

QStringList g_ClosedTabUrls;

void AppendClosedTabUrls(const QStringList& urls)
{
    for (const QString& url : urls) {
        // Once 99 addresses are held, every remaining input is dropped.
        if (g_ClosedTabUrls.size() >= kMaxClosedTabUrls)
            return;
        if (!g_ClosedTabUrls.contains(url))
            g_ClosedTabUrls.append(url);
    }
}
