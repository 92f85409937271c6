#pragma once

#include <QPoint>

#include <optional>

class QWidget;

namespace orv::os {

// Where the X server has the top-level window's top-left corner on the screen; nothing off X or
// for a window not made yet.
std::optional<QPoint> serverPlaceOf(const QWidget* window);

// Brings Qt's own idea of a shown top-level window's place in line with the X server's. A window
// manager reparents a new window into its frame and moves the frame after; when Qt asks where the
// window is in between, it keeps the frame's first place, and no later event corrects it. Called
// once the window is exposed (the window manager has placed it by then). True when it changed.
bool takeServerPlace(QWidget* window);

// takeServerPlace for the widget each time it is exposed as a window of its own (a bar floated
// out of the frame), as long as the widget lives.
void followServerPlace(QWidget* widget);

} // namespace orv::os
