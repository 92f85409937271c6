#pragma once

#include <QRect>

class QWidget;

namespace orv::os {

// A stored window rectangle as a window can take it: on the screen it shares the most area with
// (the primary screen when it touches none), a rectangle wider or taller than that screen's
// available area is brought down to it and moved inside it along that side. A rectangle that
// fits is left as it is, also when part of it lies off the screen. Empty for an empty rectangle.
QRect fitRectToScreen(const QRect& rect);

// The same for a top-level window's geometry as restored from a stored layout.
void fitWindowToScreen(QWidget* window);

} // namespace orv::os
