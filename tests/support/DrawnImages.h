#pragma once

// What a widget drew, read from its grab: an icon found among the pixels, as a user would see it.

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QSize>

namespace orvtest {

// True when `shot` (a grab, with its device pixel ratio) shows `icon` at `size` inside `area`
// (logical pixels of the grabbed widget), drawn whole over a plain background.
bool showsIcon(const QImage& shot, const QRect& area, const QIcon& icon, const QSize& size,
               QIcon::Mode mode = QIcon::Normal);

} // namespace orvtest
