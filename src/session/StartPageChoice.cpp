/*
 * Maps the parsed shell command and the Startup setting to what start-up opens: the restored
 * session, the start pages, or the command itself, which may be turned into nothing.
 */
#include "StartPageChoice.h"

CCommandLineInfo::ShellCommand ShellCommandForStartup(CCommandLineInfo::ShellCommand command, int startup)
{
    if (command == CCommandLineInfo::FileNew && (startup == 2 || startup == 3))
        return CCommandLineInfo::FileNothing;
    return command;
}

StartPageChoice ChooseStartPages(CCommandLineInfo::ShellCommand command, int startup)
{
    StartPageChoice choice;
    choice.command = command;
    switch (command) {
    case CCommandLineInfo::FileNothing:
        if (startup == 2)
            choice.action = StartPageAction::RestoreSession;
        break;
    case CCommandLineInfo::FileNew:
        // Settings 0, 1 and 4 turn a plain start into the start pages and drop the new document.
        if (startup == 0 || startup == 1 || startup == 4) {
            choice.action = StartPageAction::OpenStartPages;
            choice.command = CCommandLineInfo::FileNothing;
        }
        break;
    default:
        // Startup 3 opens nothing, not even the argument.
        if (startup == 3)
            choice.command = CCommandLineInfo::FileNothing;
        break;
    }
    return choice;
}
