#include "CloseAfterShow.h"

#include "shell/OrvApp.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

void InstallCloseAfterShow(COrvApp& app)
{
    if (qEnvironmentVariableIntValue("ORVELLA_CLOSE_AFTER_SHOW") != 1)
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [&app, timer] {
        CWnd* main = app.m_pMainWnd;
        if (!app.IsStarted() || !main || !main->IsWindowVisible())
            return;
        timer->stop();
        std::fprintf(stderr, "main window shown: %s\n", qPrintable(main->GetWindowText()));
        main->PostMessage(WM_CLOSE);
    });
    timer->start();
}
