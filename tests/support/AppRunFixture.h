#pragma once

// The application object started as the program starts it, with no argument. A test's own Run
// derives from it, sets up its responders and calls start(); the main window is destroyed and the
// exit runs at end(), or after the user's close at close(), at the latest when the run goes.
// Header-only: the test links orv_app.

#include "app/OrvApp.h"
#include "frame/MainFrame.h"
#include "settings/FrameSettings.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WindowMessages.h"
#include "view/OrvView.h"

#include <QCoreApplication>
#include <QDebug>

#include <optional>

namespace orvtest {

struct AppRun
{
    // How the run's message boxes come: answered at once, or shown as to a person, who answers
    // them (a test that looks at what a shown box takes and leaves to the window).
    enum class Boxes { Answered, Shown };

    // With Boxes::Answered, any message box is answered, never waited for.
    std::optional<CMessageBoxResponder> boxes;
    COrvApp app{[] { return qint64(5000); }};
    BOOL started = FALSE;

    explicit AppRun(Boxes shown = Boxes::Answered)
    {
        if (shown == Boxes::Answered)
            boxes.emplace();
    }
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;
    ~AppRun() { end(); }

    void start()
    {
        app.m_nCmdShow = SW_SHOWNORMAL;
        app.SetCommandLine({});
        started = app.InitInstance();
        if (boxes) {
            for (const MessageBoxRequest& box : boxes->requests())
                qInfo() << "message box:" << box.text;
        }
    }

    // The user closes the window, not asked whether to exit; then end(). True when the close
    // destroyed the window.
    bool close()
    {
        g_Settings.ConfirmExit = 0;
        if (app.m_pMainWnd && !app.m_pMainWnd->IsDestroyed())
            app.m_pMainWnd->SendMessage(WM_CLOSE);
        const bool closed = !app.m_pMainWnd || app.m_pMainWnd->IsDestroyed();
        end();
        return closed;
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
