#pragma once

// What start-up opens, from the parsed shell command and the Startup setting.

#include "platform/framework/WinApp.h"

enum class StartPageAction { None, RestoreSession, OpenStartPages };

struct StartPageChoice
{
    StartPageAction action = StartPageAction::None;
    // The shell command start-up goes on with.
    CCommandLineInfo::ShellCommand command = CCommandLineInfo::FileNothing;
};

// Right after the frame exists: "new" becomes "nothing" when Startup restores the session (2) or
// opens nothing (3).
CCommandLineInfo::ShellCommand ShellCommandForStartup(CCommandLineInfo::ShellCommand command, int startup);

// The start-page table, applied to the command ShellCommandForStartup gave.
StartPageChoice ChooseStartPages(CCommandLineInfo::ShellCommand command, int startup);
