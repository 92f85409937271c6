#pragma once

// The restart that keeps the open tabs: the old copy saves eleven settings under
// "reload_mode_..." values of section "MainFrame", sets them for the new copy, starts it and
// waits until the new copy clears "reload_mode_" at the end of its start-up.

#include "platform/Win32Types.h"

#include <QString>

class CAppProfile;

// The eleven settings a restart changes, in the order they are saved and put back.
struct ReloadModeSettings
{
    int ConfirmExit = 1;
    int ConfirmCloseAll = 1;
    int OneInstance = 0;
    int Startup = 1;
    int RestoreWindowPos = 1;
    int DeleteURLsOnExit = 0;
    int StartupVideoView = 1;
    int PromptVideoView = 1;
    int PromptVideoView2 = 1;
    int ShowStartup = 1;
    int TestDefaultWebBrowser = 1;

    // The live values of the settings in memory.
    static ReloadModeSettings Live();
    // What the new copy starts with: no confirmations, no start-up questions, the last session.
    // OneInstance stays as it is: a start that comes during the restart reads it, and goes to the
    // new copy's window; the new copy itself knows itself by its mark (TakeRestartMark).
    static ReloadModeSettings ForRestart();
    // The saved values; a missing one reads as its field's default above.
    static ReloadModeSettings Read(const CAppProfile& profile);
    void Write(const CAppProfile& profile) const;
    // Puts every value into its setting in memory.
    void Apply() const;

    bool operator==(const ReloadModeSettings&) const = default;
};

// "reload_mode_" of section "MainFrame": 1 while a restart is under way.
int ReadReloadMode(const CAppProfile& profile);
void WriteReloadMode(const CAppProfile& profile, int value);

// Starts the program's own executable without arguments, marked as the new copy of a restart;
// pid receives the new process's id (0 when not known). False when it could not be started.
bool StartOwnCopy(qint64* pid);

// Whether this process is the new copy of a restart. Read once: the mark is taken out of the
// environment, so nothing this copy starts inherits it.
bool TakeRestartMark();

// The old copy's wait for the new copy. It blocks the calling thread between polls.
class CRestartHandshake
{
public:
    // pid 0: the new process cannot be watched, only the value is polled.
    CRestartHandshake(const CAppProfile& profile, qint64 pid);

    void SetTimeout(int milliseconds) { m_timeout = milliseconds; }
    void SetPollInterval(int milliseconds) { m_pollInterval = milliseconds; }

    // True once the new copy has cleared "reload_mode_" and still runs one poll later. False
    // when the new copy ended first or the time-out passed.
    bool Wait() const;
    // Whether the new process still runs (true when it cannot be watched).
    bool IsNewCopyRunning() const;

private:
    const CAppProfile& m_profile;
    qint64 m_pid;
    int m_timeout = 30000;
    int m_pollInterval = 200;
};

// Set when this process was started by the program's own restart ("reload_mode_" not 0).
extern BOOL g_bRestarted;
