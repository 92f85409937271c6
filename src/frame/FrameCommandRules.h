#pragma once

// The rules behind the frame's tab and window commands that need no window: which addresses a
// favorite or a middle click may open, the ".url" files of a favorites folder, where the
// arrangement commands put the free windows, and the entries of the closed-tab list.

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// Addresses a favorite link or a favorites folder may open: http, https, ftp and file (any case).
bool IsFavoriteAddress(const QString& address);
// The status-bar text a middle click opens: it begins with "http", "https" or "ftp" exactly as
// written (so "HTTP://" does not count) and parses as an http, https or ftp address with a host.
bool IsMiddleClickLink(const QString& text);
// The ".url" files of a folder (ending compared ignoring case) in the order the file system lists
// them; folders, hidden and other files are left out.
QStringList FolderShortcutFiles(const QString& folder);

// Free-window arrangements in a client area of the given size, one rectangle per window.
QList<QRect> StackedRects(int count, int width, int height);
QList<QRect> SideBySideRects(int count, int width, int height);
// The cascade: windows of three quarters of the area, 25 pixels apart; from the window whose
// left edge reaches half the window width on, each window starts a further cascade at
// (half, 0), so no window is placed beyond the area's right part.
QList<QRect> CascadeRects(int count, int width, int height);

// The index into the closed-tab list of a closed-tab command 33102-33200, or -1 when the list
// has no such entry.
int ClosedTabIndex(unsigned id, int listSize);
