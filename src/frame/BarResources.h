#pragma once

// The program's menus, toolbars and key accelerators, compiled in from resources/menus and
// resources/toolbars (JSON; the format is described in resources/menus/FORMAT.md). Loading
// makes the controls through the command bars, so the frame's control factory sees each one.

#include "platform/Win32Types.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orv::toolkit {
class CommandBar;
class ShortcutManager;
}

class CBarResources
{
public:
    // The resource's top-level object; empty when it is missing or not valid JSON.
    static QJsonObject Menu(UINT id);
    static QJsonObject ToolBar(UINT id);

    // Appends the entries of menu resource id to the bar (the menu bar or a popup). FALSE when
    // the resource is missing or holds no entries.
    static BOOL LoadMenu(orv::toolkit::CommandBar* bar, UINT id);
    // Appends the buttons of toolbar resource id. FALSE when the resource is missing or empty.
    static BOOL LoadToolBar(orv::toolkit::CommandBar* bar, UINT id);
    // Appends menu entries in the file's entry form (commands, separators, popups).
    static void AddMenuEntries(orv::toolkit::CommandBar* bar, const QJsonArray& entries);
    // The default key table of the main frame; FALSE when the resource is missing.
    static BOOL LoadAccelerators(orv::toolkit::ShortcutManager* shortcuts);

private:
    static QJsonObject Read(const QString& path);
};
