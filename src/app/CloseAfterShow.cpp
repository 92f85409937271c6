/*
 * Polls every 50 ms until the application reports its start-up over and the main window is
 * visible. It then installs answerers for message boxes and dialogs and posts a single WM_CLOSE.
 */
#include "CloseAfterShow.h"

#include "OrvApp.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

void InstallCloseAfterShow(COrvApp& app)
{
    // Only the exact value 1 turns this on; an unset or non-numeric variable reads as 0.
    if (qEnvironmentVariableIntValue("ORVELLA_CLOSE_AFTER_SHOW") != 1)
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [&app, timer] {
        CWnd* main = app.m_pMainWnd;
        if (!app.IsStarted() || !main || !main->IsWindowVisible())
            return;
        // The timer stops first, so the close is posted only once.
        timer->stop();
        std::fprintf(stderr, "main window shown: %s\n", qPrintable(main->GetWindowText()));
        // The close's questions are answered as by Enter: each box's default button, Close Tabs.
        // They stay installed until the process ends.
        auto* boxes = new CMessageBoxResponder;
        boxes->setAnswerFunction([](const MessageBoxRequest& request) {
            std::fprintf(stderr, "asked: %s\n", qPrintable(request.text));
            return MessageBoxDefaultResult(request.type);
        });
        auto* dialogs = new CDialogResponder;
        dialogs->setAnswerFunction([](CDialog&) { return IDOK; });
        main->PostMessage(WM_CLOSE);
    });
    timer->start();
}
