#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace orv::webcontrol {

// The renderer (GL_RENDERER) of the window system's GL; empty where there is no GL.
QByteArray DisplayGlRenderer();

// Whether a GL renderer of this name (GL_RENDERER) draws on the processor.
bool IsSoftwareRenderer(QByteArrayView rendererName);

// Chooses once, before the first page or page view exists, how pages reach the screen. Through
// the window system's GL as a rule; where that GL is itself drawn on the processor (a virtual
// display, a machine without a graphics driver) every page frame and every repaint of the window
// would be composed there a second time, so pages are painted into the window directly, as
// Chromium does on such renderers. A scene graph or graphics interface the user chose
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is kept.
void ChoosePageComposition();

} // namespace orv::webcontrol
