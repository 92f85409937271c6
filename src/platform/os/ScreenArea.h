#pragma once

#include <QMargins>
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

// A starting window's rectangle, stored at an earlier run (perhaps on a larger screen): on the
// screen it shares the most area with (the primary screen when it touches none), no larger than
// that screen's available area less the window's frame, and moved so that the window and its
// frame lie wholly inside that area. Empty for an empty rectangle.
QRect placeRectInsideScreen(const QRect& rect, const QMargins& frame = {});

// The window's frame around it (title bar and borders); none while the window manager has put
// none around it.
QMargins frameMarginsOf(const QWidget* window);

// Places a shown top-level window in its normal state by placeRectInsideScreen with its frame,
// now when the frame is there, again when the window is first exposed (the window manager puts
// the frame, and with it the title bar, around the window only once it is shown) and at each
// change of its size in the two seconds after. A window maximised, full screen or minimised is
// left where the window manager puts it.
void keepWindowInsideScreen(QWidget* window);

// For the running application: a top-level window that is maximised, full screen or minimised
// keeps that state while it is laid out. Its layout leaves its minimum size alone meanwhile (a
// minimum that grows would resize it, and Qt's X11 layer takes a window that the program resizes
// out of its state, also one the window manager maximises only later); back in its normal state,
// the window gets the minimum its layout asks. Only on X11.
void keepWindowStatesThroughResizes();

} // namespace orv::os
