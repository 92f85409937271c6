#pragma once

// The mouse command table: which command a click on a tab, on the tab bar or in the page runs,
// and which command each left-button gesture row runs. Kept in profile section "MouseManager",
// value "State" (REG_BINARY): a 16-bit row count (0xFFFF and a 32-bit count from 65535 rows
// on) followed by the rows, 16 bytes each, little-endian.

#include "platform/Win32Types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class CMouseGesture;

// Modifier flag bits of a row.
inline constexpr BYTE kMouseShift = 4;
inline constexpr BYTE kMouseControl = 8;
inline constexpr BYTE kMouseAlt = 16;
inline constexpr BYTE kMouseWindowsKey = 32;

// Areas of a row.
inline constexpr int kMouseAreaTab = 0;
inline constexpr int kMouseAreaTabBar = 1;
inline constexpr int kMouseAreaWebBrowser = 2;

// Events from this number on are gesture rows.
inline constexpr UINT kFirstGestureEvent = 520;

struct ACCEL
{
    BYTE fVirt = 0; // modifier flags
    WORD key = 0;   // no meaning in the table
    WORD cmd = 0;   // the command posted
    bool operator==(const ACCEL&) const = default;
};

struct MOUSECLICKS
{
    UINT nEvent = 0; // mouse message number of the click, or a gesture event (520 to 529)
    int nArea = 0;   // 0 a tab, 1 the tab bar outside the tabs, 2 the page
    ACCEL accel;
    bool operator==(const MOUSECLICKS&) const = default;
};

inline constexpr int kMouseClickRowSize = 16;

// The process-wide table, in the order rows were added.
extern QList<MOUSECLICKS> g_MouseClicks;

// 1 when the stored value was read whole; 0 when it is missing or damaged (its length does not
// match its count), leaving the table as it was. What was read is this copy's image of the
// stored table.
BOOL LoadMouseClicks();
// Writes the rows this copy added, changed, moved or removed since it last read or wrote the
// table into the table as the store holds it now (another copy may have changed other rows):
// a row is its area, event and modifier flags, and its command is what changes. False when the
// table could not be written (the store reports it).
bool SaveMouseClicks();
// Appends {event 513, area "Tab", accel}; the start-up's default row.
void AddMouseClick(const ACCEL& accel);
// Appends a row the user made; FALSE, adding nothing, when it holds the Windows key flag or a
// bit that is no modifier.
BOOL AppendMouseClick(const MOUSECLICKS& row);

// The command of the first click row whose area, event and modifier flags equal the arguments;
// -1 when none. Gesture rows never answer a click lookup, so a wheel turn (522) matches
// nothing. Without modifiers given, the keys held now are used.
int FindMouseCommand(int area, UINT event, std::optional<BYTE> modifiers = std::nullopt);
// The modifier flags of Qt's modifier state.
BYTE MouseModifierFlags(Qt::KeyboardModifiers modifiers);

// Replaces the recogniser's definitions with gesture 1 (right button, Shift, up) and one
// definition per gesture row (ids from 2, one per row), and attaches it to the window.
void BuildMouseGestures(QWidget* frame, CMouseGesture& gesture);
// The command of the gesture row with that id, -1 when none.
int GestureCommand(UINT id);
// The area the gesture row with that id names, -1 when there is no such row: its gesture acts
// only when made there.
int GestureArea(UINT id);
// Some gesture row names the area.
bool HasGestureIn(int area);

// The string-table text of an id, loaded once.
QString LoadCachedString(UINT id);

// The stored form of a table and its reading. Reading sets whole when every row of the count was
// there; a value that ends early gives the whole rows before the damage, one without a count nothing.
QByteArray SerializeMouseClicks(const QList<MOUSECLICKS>& rows);
std::optional<QList<MOUSECLICKS>> DeserializeMouseClicks(const QByteArray& data, bool* whole);
