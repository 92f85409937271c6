#pragma once

#include <QMetaObject>
#include <QWidget>
#include <QWindow>

namespace orv::os {

// An application-wide event filter sees every object, the web engine's own too, and some of those
// classes are built without the compiler's type information: only their meta-object can tell what
// they are. These ask it, never the object's own members.
inline QWidget* WatchedWidget(QObject* watched)
{
    return static_cast<QWidget*>(QWidget::staticMetaObject.cast(watched));
}

inline QWindow* WatchedWindow(QObject* watched)
{
    return static_cast<QWindow*>(QWindow::staticMetaObject.cast(watched));
}

} // namespace orv::os
