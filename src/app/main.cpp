#include "CloseAfterShow.h"
#include "LoadTimeObjects.h"

#include "shell/OrvApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvella"));

    LoadTimeObjects loadTimeObjects;
    COrvApp app;
    InstallCloseAfterShow(app);
    return app.Execute();
}
