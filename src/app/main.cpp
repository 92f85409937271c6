#include "CloseAfterShow.h"
#include "LoadTimeObjects.h"
#include "RestartAfterShow.h"
#include "SessionEnd.h"
#include "StartupWarmUp.h"

#include "OrvApp.h"

#include "view/ContentFilter.h"

#include <QApplication>

int main(int argc, char** argv)
{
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
