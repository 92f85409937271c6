#pragma once

class QWidget;

namespace orv::webcontrol {

// Makes a top-level window ready to hold web controls; called before the window is first shown.
// The engine draws a page through a texture-based widget, and Qt gives a window that is already
// on screen a new native window when the first such widget enters it: the new one comes up in
// the normal state, so a window shown maximised would lose that. A hidden widget of that kind in
// the window from the start makes its first native window the right one.
void PrepareHostWindow(QWidget* window);

} // namespace orv::webcontrol
