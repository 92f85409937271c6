#include "CloseAfterShow.h"
#include "LoadTimeObjects.h"
#include "RestartAfterShow.h"
#include "SessionEnd.h"

#include "OrvApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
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
