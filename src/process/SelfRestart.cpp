/*
 * Saves, reads and puts back the eleven settings a restart overrides, starts the program's own
 * executable with a restart mark in its environment, and waits for that new copy. Read and Write
 * both walk kEntries through member pointers, so they use the same value names in the same order.
 * Live and Apply copy the same fields by hand, from and to g_Settings and bShowStartup.
 * CRestartHandshake::Wait alternates between checking the process list and reading the bare
 * "reload_mode_" value until it can decide.
 */
#include "SelfRestart.h"

#include "system/FolderHelpers.h"
#include "settings/FrameSettings.h"

#include "platform/os/Launcher.h"
#include "platform/os/Processes.h"
#include "platform/registry/AppProfile.h"
#include "addons/NewAddons.h"

#include <QElapsedTimer>
#include <QThread>

BOOL g_bRestarted = FALSE;

namespace {

const QString kSection = QStringLiteral("MainFrame");
// Serves both as the prefix of each saved setting's name and, on its own, as the name of the
// restart flag read by ReadReloadMode.
const QString kReloadMode = QStringLiteral("reload_mode_");
// In the environment of the new copy a restart starts.
constexpr char kRestartMark[] = "ORVELLA_RESTART_NEW_COPY";

// One saved setting: the part of its name after the prefix, and a member pointer to the field that
// holds it.
struct Entry
{
    const char* suffix;
    int ReloadModeSettings::*field;
};

// Table order: saved, read and applied in this order.
constexpr Entry kEntries[] = {
    {"m_bConfirmExit", &ReloadModeSettings::ConfirmExit},
    {"m_bConfirmCloseAll", &ReloadModeSettings::ConfirmCloseAll},
    {"m_bOneInstance", &ReloadModeSettings::OneInstance},
    {"m_nStartup", &ReloadModeSettings::Startup},
    {"RestoreWindowPos", &ReloadModeSettings::RestoreWindowPos},
    {"DeleteURLsOnExit", &ReloadModeSettings::DeleteURLsOnExit},
    {"StartupVideoView", &ReloadModeSettings::StartupVideoView},
    {"PromptVideoView", &ReloadModeSettings::PromptVideoView},
    {"PromptVideoView2", &ReloadModeSettings::PromptVideoView2},
    {"bShowStartup", &ReloadModeSettings::ShowStartup},
    {"TestDefaultWebBrowser", &ReloadModeSettings::TestDefaultWebBrowser},
};

// For example, the entry "m_nStartup" gives the value name "reload_mode_m_nStartup".
QString valueName(const Entry& entry)
{
    return kReloadMode + QLatin1String(entry.suffix);
}

} // namespace

ReloadModeSettings ReloadModeSettings::Live()
{
    ReloadModeSettings live;
    live.ConfirmExit = g_Settings.ConfirmExit;
    live.ConfirmCloseAll = g_Settings.ConfirmCloseAll;
    live.OneInstance = g_Settings.OneInstance;
    live.Startup = g_Settings.Startup;
    live.RestoreWindowPos = g_Settings.RestoreWindowPos;
    live.DeleteURLsOnExit = g_Settings.DeleteURLsOnExit;
    live.StartupVideoView = g_Settings.StartupVideoView;
    live.PromptVideoView = g_Settings.PromptVideoView;
    live.PromptVideoView2 = g_Settings.PromptVideoView2;
    // The setting is a bool, stored here as 1 or 0; Apply treats any nonzero value as true.
    live.ShowStartup = bShowStartup ? 1 : 0;
    live.TestDefaultWebBrowser = g_Settings.TestDefaultWebBrowser;
    return live;
}

ReloadModeSettings ReloadModeSettings::ForRestart()
{
    ReloadModeSettings restart;
    restart.ConfirmExit = 0;
    restart.ConfirmCloseAll = 0;
    restart.OneInstance = g_Settings.OneInstance;
    restart.Startup = 2;
    restart.RestoreWindowPos = 1;
    restart.DeleteURLsOnExit = 0;
    restart.StartupVideoView = 0;
    restart.PromptVideoView = 0;
    restart.PromptVideoView2 = 0;
    restart.ShowStartup = 0;
    restart.TestDefaultWebBrowser = 0;
    return restart;
}

ReloadModeSettings ReloadModeSettings::Read(const CAppProfile& profile)
{
    ReloadModeSettings saved;
    // Each field's default is passed as the fallback, so a value missing from the profile leaves
    // that field at its default.
    for (const Entry& entry : kEntries)
        saved.*entry.field = int(profile.GetProfileInt(kSection, valueName(entry), saved.*entry.field));
    return saved;
}

void ReloadModeSettings::Write(const CAppProfile& profile) const
{
    for (const Entry& entry : kEntries)
        profile.WriteProfileInt(kSection, valueName(entry), this->*entry.field);
}

void ReloadModeSettings::Apply() const
{
    g_Settings.ConfirmExit = ConfirmExit;
    g_Settings.ConfirmCloseAll = ConfirmCloseAll;
    g_Settings.OneInstance = OneInstance;
    g_Settings.Startup = Startup;
    g_Settings.RestoreWindowPos = RestoreWindowPos;
    g_Settings.DeleteURLsOnExit = DeleteURLsOnExit;
    g_Settings.StartupVideoView = StartupVideoView;
    g_Settings.PromptVideoView = PromptVideoView;
    g_Settings.PromptVideoView2 = PromptVideoView2;
    bShowStartup = ShowStartup != 0;
    g_Settings.TestDefaultWebBrowser = TestDefaultWebBrowser;
}

int ReadReloadMode(const CAppProfile& profile)
{
    return int(profile.GetProfileInt(kSection, kReloadMode, 0));
}

void WriteReloadMode(const CAppProfile& profile, int value)
{
    profile.WriteProfileInt(kSection, kReloadMode, value);
}

bool StartOwnCopy(qint64* pid)
{
    const QString program = GetModulePath();
    // Without a path to its own executable, nothing is started.
    if (program.isEmpty())
        return false;
    // The mark goes into the child's environment as NAME=1, the only value TakeRestartMark
    // accepts.
    return orv::os::startProgram(program, {}, {}, pid, {QLatin1String(kRestartMark) + QStringLiteral("=1")});
}

bool TakeRestartMark()
{
    if (!qEnvironmentVariableIsSet(kRestartMark))
        return false;
    const bool marked = qEnvironmentVariableIntValue(kRestartMark) == 1;
    // The variable is removed even when its value is not 1, so children started later never see
    // it.
    qunsetenv(kRestartMark);
    return marked;
}

CRestartHandshake::CRestartHandshake(const CAppProfile& profile, qint64 pid)
    : m_profile(profile)
    , m_pid(pid)
{
}

bool CRestartHandshake::IsNewCopyRunning() const
{
    // Without a pid there is no process to look for, so the new copy counts as running.
    if (m_pid <= 0)
        return true;
    const auto processes = orv::os::listUserProcesses();
    for (const orv::os::ProcessInfo& process : processes) {
        if (process.pid == m_pid)
            return !process.executablePath.isEmpty();
    }
    // A pid missing from the list means the new copy has ended.
    return false;
}

bool CRestartHandshake::Wait() const
{
    QElapsedTimer elapsed;
    elapsed.start();
    bool cleared = false;
    for (;;) {
        const bool running = IsNewCopyRunning();
        if (!running)
            return false;
        // With the default 200 ms interval: one poll reads 0 and sets cleared. If the process
        // still runs at the next poll and the value is still 0, Wait returns true. If the process
        // is gone by then, the running check returns false.
        if (ReadReloadMode(m_profile) == 0) {
            // A copy whose start-up failed also clears the value on its way out: it must still
            // be there one poll later.
            if (cleared || m_pid <= 0)
                return true;
            cleared = true;
        } else if (elapsed.elapsed() >= m_timeout) {
            return false;
        }
        QThread::msleep(ulong(m_pollInterval));
    }
}
