/*
 * Holds one handler for help pages; ShowHelpPage offers an existing file to it and, when the
 * handler is unset or answers FALSE, opens the file with openLocalFile.
 */
#include "HelpPages.h"

#include "Launcher.h"

#include <QFileInfo>

namespace {

std::function<BOOL(const QString&)>& handler()
{
    static std::function<BOOL(const QString&)> shown;
    return shown;
}

} // namespace

void SetHelpPageHandler(std::function<BOOL(const QString& path)> shown) { handler() = std::move(shown); }

BOOL ShowHelpPage(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return FALSE;
    if (handler() && handler()(path))
        return TRUE;
    return orv::os::openLocalFile(path) ? TRUE : FALSE;
}
