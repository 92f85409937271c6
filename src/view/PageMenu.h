#pragma once

// The page's context menu. The system browser's menu library is not here, so the menu is the
// control's own: for the element under the pointer (a link, a picture, a selection, editable text
// or the page) it offers what such a menu offers and works here, each entry with its command.

#include "platform/webcontrol/WebControlTypes.h"

#include <QList>
#include <QString>

// Entries without a command of the program keep the control's own numbers.
inline constexpr int ID_PAGE_MENU_DELETE = 17;
inline constexpr int ID_PAGE_MENU_UNDO = 43;
inline constexpr int ID_OPEN_LINK = 2136;
// The control's "open in new window", which opens the link in a new tab of this window.
inline constexpr int ID_OPEN_LINK_NEW_WINDOW = 2137;
// The link in a new window of the program.
inline constexpr int ID_OPEN_LINK_OWN_WINDOW = 2138;
inline constexpr int ID_ADD_LINK_TO_FAVORITES = 2261;
inline constexpr int ID_COPY_SHORTCUT = 2262;
inline constexpr int ID_SAVE_LINK_TARGET = 2268;
inline constexpr int ID_SAVE_IMAGE = 2270;
inline constexpr int ID_COPY_IMAGE = 2271;

struct PageMenuEntry
{
    enum Kind { Command, Separator, Encodings };
    Kind kind = Command;
    int id = 0;
    QString text;
    bool enabled = true;
};

// What the entries' states depend on beyond the element.
struct PageMenuState
{
    bool canGoBack = false;
    bool canGoForward = false;
    bool printing = false;   // a print of the page is under way
};

// The entries for the element the context names, in order; the context searches come after them.
QList<PageMenuEntry> PageMenuEntries(const orv::webcontrol::ContextMenuInfo& context, const PageMenuState& state);
