/*
 * Keeps up to 99 unique closed-tab addresses, oldest first; a repeated address keeps its earlier
 * place.
 */
#include "ClosedTabs.h"

QStringList g_ClosedTabUrls;

void AppendClosedTabUrls(const QStringList& urls)
{
    for (const QString& url : urls) {
        if (g_ClosedTabUrls.contains(url))
            continue;
        while (g_ClosedTabUrls.size() >= kMaxClosedTabUrls)
            g_ClosedTabUrls.removeFirst();
        g_ClosedTabUrls.append(url);
    }
}
