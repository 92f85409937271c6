#pragma once

#include <QList>
#include <QString>

namespace orv::os {

// The platform adds nothing to an executable's base name.
inline constexpr const char* kExecutableSuffix = "";

struct ProcessInfo
{
    qint64 pid = 0;
    QString executablePath; // resolved /proc/<pid>/exe, without a " (deleted)" mark
};

// The running processes of the current user (real, effective and saved user all this user's),
// in ascending process id order, the order the system lists them. Other users' processes are
// never listed.
QList<ProcessInfo> listUserProcesses();

// File name part of an executable path.
QString executableFileName(const QString& executablePath);

// Ends one process of the current user (SIGKILL), after checking again, through a process
// handle, that it is still this user's process running the expected executable. Refuses this
// process. False when nothing was ended.
bool terminateUserProcess(const ProcessInfo& process);

// Whether a process's main thread gets on: since the last look it ran, or it is waiting for the
// processor or the disk (a busy machine). A stopped process, or one whose main thread sleeps (a
// hang), does not. Another process's only: for this process, or one that cannot be read, never.
class MainThreadActivity
{
public:
    explicit MainThreadActivity(qint64 pid);
    bool advancedSinceLastLook();

private:
    qint64 m_pid;
    quint64 m_ticks = 0;
};

enum class SelfPolicy { Skip, Include };

// Ends every process of the current user whose executable's file name equals the name exactly
// (case-sensitive), in listing order. With SelfPolicy::Include this process ends (exit code 0)
// when its own turn comes, so processes listed after it keep running. Answers how many other
// processes were ended.
int terminateProcessesByFileName(const QString& fileName, SelfPolicy self);

} // namespace orv::os
