#pragma once

// Icons of the program's commands: names of the freedesktop icon theme, and small icons of our
// own (resources/icons) where the theme has no fitting name.

#include "platform/Win32Types.h"

#include <QIcon>
#include <QList>
#include <QString>

// Makes the installed freedesktop theme (Adwaita) the icon theme when the session gives none.
void UseInstalledIconTheme();

// An icon by theme name ("go-previous"; the theme's "-symbolic" variant when it has only that),
// or by the name of one of our own icons (":/icons/<name>.svg"). A null icon when neither has it.
QIcon ThemeIcon(const QString& name);

// Reads the icon theme and looks up every icon the frame and its status bar take from it, so
// that their lookups are answered from Qt's caches. For a thread of its own while the window's
// thread waits on something else and touches no icon (Qt's icon caches are not locked).
void PrepareThemeIcons();

// The program's icon resources by number (the frame's icon 2, the tab-bar icons...).
QIcon ResourceIcon(UINT iconId);

struct CommandIconEntry
{
    UINT commandId;
    const char* icon; // theme name or own icon name
    int size;         // 16, 24, or 0 for every size
    int state;        // 0 normal, 1 the alternative image
};

// Every icon the frame registers with the image manager, in registration order.
const QList<CommandIconEntry>& CommandIconTable();

// Icons of the docking panes' tabs: the 16-pixel image of each pane's toggle command.
UINT PaneToggleCommand(int paneId);
