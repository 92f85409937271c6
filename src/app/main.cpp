#include "CloseAfterShow.h"
#include "LoadTimeObjects.h"
#include "RestartAfterShow.h"
#include "SessionEnd.h"
#include "StartupWarmUp.h"

#include "OrvApp.h"

#include "view/ContentFilter.h"

#include <QApplication>

namespace {

// Mesa keeps compiled shaders in files of the user's cache folder that it maps into memory; on a
// full disk a page of such a file cannot be filled and the process dies of SIGBUS, at the start
// or later. The program's shaders stay off the disk unless the user asked for the cache.
void keepShaderCacheOffDisk()
{
    if (!qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE"))
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}

} // namespace

int main(int argc, char** argv)
{
    keepShaderCacheOffDisk();
    // The engine takes the program's own schemes before the application object exists.
    RegisterContentFilterScheme();
    QApplication qtApp(argc, argv);
    StartupWarmUp warmUp;
    QApplication::setApplicationName(QStringLiteral("Orvella"));

    if (ExitIfRestartedForTest())
        return 3;
    LoadTimeObjects loadTimeObjects;
    COrvApp app;
    InstallSessionEndSignals(app);
    InstallCloseAfterShow(app);
    InstallRestartAfterShow(app);
    return app.Execute();
}
