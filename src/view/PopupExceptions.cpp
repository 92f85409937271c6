/*
 * Holds the process-wide pop-up site list. It reads and writes the list as numbered keys in a file
 * of the configuration folder, and matches addresses against it by plain substring.
 */
#include "PopupExceptions.h"

#include "ContentFilter.h"

#include "system/FolderHelpers.h"

QStringList g_PopupExceptions;

namespace {
const QString kSection = QStringLiteral("Popups");
const QString kKey = QStringLiteral("popup");
const QString kFile = QStringLiteral("popups.ini");
}

void LoadPopupExceptions()
{
    const QString folder = GetConfigFolder();
    if (folder.isEmpty())
        return;
    // Appends to whatever the list already holds. Without a configuration folder nothing is read.
    g_PopupExceptions.append(LoadNumberedList(folder + kFile, kSection, kKey));
}

BOOL SavePopupExceptions()
{
    const QString folder = GetConfigFolder();
    if (folder.isEmpty())
        return FALSE;
    return SaveNumberedList(folder + kFile, kSection, kKey, g_PopupExceptions);
}

bool IsPopupListed(const QString& url)
{
    for (const QString& entry : std::as_const(g_PopupExceptions)) {
        // Empty entries are skipped, since every address contains the empty string and would
        // match.
        if (!entry.isEmpty() && url.contains(entry))
            return true;
    }
    return false;
}
