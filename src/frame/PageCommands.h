#pragma once

// The rules of the frame's page commands that need no window: zoom steps and menus, the mail
// link and the desktop shortcut's file; and the two dialogs tests answer in place of a person.

#include "platform/Win32Types.h"

#include <QString>

#include <functional>

class QPrinter;

namespace pagecommands {

inline constexpr UINT ID_ZOOM_IN = 49034;
inline constexpr UINT ID_ZOOM_OUT = 49035;
inline constexpr UINT ID_ZOOM_400 = 49036;
inline constexpr UINT ID_ZOOM_25 = 49043;
inline constexpr UINT ID_ZOOM_CUSTOM = 49044;

// Text-size step 0-4 as a percent (50, 75, 100, 150, 200); another value as it is.
int StepToPercent(int step);
// Percent to text-size step: clamped to 50-200; 50, 75, 100, 125/150, 200 give 0-4, others 2.
int PercentToStep(int percent);
// The text-size step's percent an engine zoom stands for: the step at or below it (the engine
// zooms between steps by itself, Ctrl and the wheel).
int StepPercentOfZoom(int enginePercent);
// The zoom pane's next zoom.
int NextPaneZoom(int current, bool browser7);
// The new zoom of a zoom command (not Custom); the current one for another id.
int ZoomForCommand(UINT id, int current);
// The zoom menu entry checked for a zoom, 0 for none.
UINT ZoomMenuEntry(int zoom);
// The engine's optical zoom range.
int ClampOpticalZoom(int percent);

// "mailto:?subject=<title>&BODY=<address>" with each field percent-encoded.
QString MailLink(const QString& title, const QString& address);
// The shortcut file for a page title inside the desktop folder: one safe file name.
QString ShortcutPath(const QString& desktopFolder, const QString& title);
// The text of a desktop link to the address.
QByteArray ShortcutContent(const QString& title, const QString& address);

// Save as Image: the chosen file with its suffix replaced by the format of the filter (1-5);
// empty for another index.
QString SaveImageTarget(const QString& chosen, int filterIndex);
QString MimeForFilter(int filterIndex);

// The print dialog of Print as Web Page: true to print with the printer as set up. Tests
// replace it; null puts back the real dialog.
void SetPrintDialogFunction(std::function<bool(QPrinter&)> function);
bool RunPrintDialog(QPrinter& printer);
// The Save as Image file dialog: the start folder and name, the filter index in and out; the
// chosen path, or empty when cancelled. Tests replace it.
void SetSaveImageDialogFunction(std::function<QString(const QString& folder, const QString& name, int& filterIndex)> function);
QString RunSaveImageDialog(const QString& folder, const QString& name, int& filterIndex);

} // namespace pagecommands
