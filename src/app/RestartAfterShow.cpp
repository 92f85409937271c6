/*
 * Test hooks for the restart. ExitIfRestartedForTest reads "reload_mode_" from the program's
 * profile to end a restarted copy at load. InstallRestartAfterShow polls every 50 ms until
 * start-up has ended and the main frame is visible. A first copy then stores its pid and restarts.
 * A restarted copy polls until that pid is gone and then closes.
 */
#include "RestartAfterShow.h"

#include "frame/MainFrame.h"
#include "OrvApp.h"

#include "platform/registry/AppProfile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// Passed on to the new copy, which closes only once the old one has ended.
const char* const kOldCopyVariable = "ORVELLA_TEST_OLD_COPY";

void CloseWhenOldCopyEnded(CMainFrame* frame)
{
    const pid_t oldCopy = pid_t(qEnvironmentVariableIntValue(kOldCopyVariable));
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [frame, oldCopy, timer] {
        // Signal 0 only tests whether the process exists; EPERM still means it runs, so only ESRCH
        // counts as ended. An unset variable reads as 0 and closes at once.
        if (oldCopy > 0 && (::kill(oldCopy, 0) == 0 || errno != ESRCH))
            return;
        timer->stop();
        frame->PostMessage(WM_CLOSE);
    });
    timer->start();
}

} // namespace

bool ExitIfRestartedForTest()
{
    if (qEnvironmentVariableIntValue("ORVELLA_TEST_EXIT_IF_RESTARTED") != 1)
        return false;
    CAppProfile profile;
    profile.SetProfileName(QStringLiteral("Orvella"));
    profile.SetRegistryKey(QString::fromLatin1(COrvApp::kRegistryKey));
    // A missing value reads as 0, so the copy goes on as usual.
    if (profile.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), 0) == 0)
        return false;
    std::fprintf(stderr, "restarted copy ends at load\n");
    return true;
}

void InstallRestartAfterShow(COrvApp& app)
{
    if (qEnvironmentVariableIntValue("ORVELLA_TEST_RESTART_AFTER_SHOW") != 1)
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [&app, timer] {
        auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        if (!app.IsStarted() || !frame || !frame->IsWindowVisible())
            return;
        timer->stop();
        const long long pid = QCoreApplication::applicationPid();
        if (g_bRestarted) {
            std::fprintf(stderr, "restarted copy %lld shown\n", pid);
            CloseWhenOldCopyEnded(frame);
            return;
        }
        std::fprintf(stderr, "copy %lld restarts\n", pid);
        std::fflush(stderr);
        // Set before the restart so that it is already in the environment the new copy starts
        // from.
        qputenv(kOldCopyVariable, QByteArray::number(pid));
        // The guarded pointer clears if the window is destroyed during the restart; a window that
        // survives with a live frame means the restart did not happen.
        const QPointer<QWidget> window = frame->GetSafeHwnd();
        frame->RestartInReloadMode();
        if (window && !frame->IsDestroyed()) {
            std::fprintf(stderr, "restart failed; copy %lld still running\n", pid);
            frame->PostMessage(WM_CLOSE);
        }
    });
    timer->start();
}
