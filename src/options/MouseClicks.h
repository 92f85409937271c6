#pragma once

// The mouse command table: which command a click on a tab, the tab bar or the page runs.
//
// Stand-in: the table lives in memory only. Still missing: reading and writing profile section
// "MouseManager", value "State" (LoadMouseClicks always finds nothing stored, SaveMouseClicks
// writes nothing), FindMouseCommand, GestureCommand, feeding the gesture rows to the recogniser,
// and the string cache of the Mouse options page.

#include <QList>
#include <QWidget>

class CMouseGesture;

struct MOUSECLICKS
{
    unsigned int message = 0; // mouse message number; above 519 a gesture row
    int area = 0;             // 0 a tab, 1 the empty tab bar, 2 the web page
    unsigned char modifiers = 0; // Shift 4, Ctrl 8, Alt 16
    unsigned int command = 0;
};

// The process-wide table, empty at load.
extern QList<MOUSECLICKS> g_MouseClicks;

// FALSE when no table is stored.
bool LoadMouseClicks();
// Appends a left-button-press row for a tab (area 0) with those modifiers and that command.
void AddMouseClick(unsigned char modifiers, unsigned int command);
void SaveMouseClicks();
// Attaches the recogniser to the frame and gives it the gesture rows of the table.
void BuildMouseGestures(QWidget* frame, CMouseGesture& gesture);
