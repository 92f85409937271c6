#pragma once

// The application object started as the program starts it, with no argument. A test's own Run
// derives from it, sets up its responders and calls start(); the main window is destroyed and the
// exit runs at end(), at the latest when the run goes. Header-only: the test links orv_app.

#include "app/OrvApp.h"
#include "frame/MainFrame.h"
#include "platform/framework/MessageBox.h"
#include "view/OrvView.h"

#include <QCoreApplication>
#include <QDebug>

namespace orvtest {

struct AppRun
{
    // Any message box is answered, never waited for.
    CMessageBoxResponder boxes;
    COrvApp app{[] { return qint64(5000); }};
    BOOL started = FALSE;

    AppRun() = default;
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;
    ~AppRun() { end(); }

    void start()
    {
        app.m_nCmdShow = SW_SHOWNORMAL;
        app.SetCommandLine({});
        started = app.InitInstance();
        for (const MessageBoxRequest& box : boxes.requests())
            qInfo() << "message box:" << box.text;
    }

    // Once: the main window goes (unless its close destroyed it already), then the exit runs.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        if (app.m_pMainWnd && !app.m_pMainWnd->IsDestroyed())
            app.m_pMainWnd->DestroyWindow();
        app.m_pMainWnd = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.ExitInstance();
    }

    CMainFrame* frame() const { return dynamic_cast<CMainFrame*>(app.m_pMainWnd); }
    COrvView* view() const { return frame() ? dynamic_cast<COrvView*>(frame()->GetActiveTabView()) : nullptr; }

private:
    bool m_ended = false;
};

} // namespace orvtest
