#pragma once

// Keys and clicks as a person gives them on the virtual display, through xdotool: they reach
// whatever window has the keyboard or lies under the pointer, as the window manager decides.

#include "VirtualDisplay.h"

#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace orvtest {

// xdotool run with these arguments; false when it failed.
inline bool xdo(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Typed into whatever window has the keyboard, a key every delayMs.
inline bool typeText(const QString& text, int delayMs = 20)
{
    return xdo({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
}

inline bool pressKey(const QString& key)
{
    return xdo({QStringLiteral("key"), key});
}

// A left click on the widget where it shows on the screen: at the point given in the widget, or
// at its centre.
inline bool clickOnScreen(const QWidget* widget, QPoint local = QPoint(-1, -1))
{
    const QPoint at = widget->mapToGlobal(local.x() < 0 ? widget->rect().center() : local);
    return xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                QStringLiteral("1")});
}

} // namespace orvtest

// First thing in the initTestCase of a test that types and clicks on the virtual display: as
// ORV_REQUIRE_VIRTUAL_DISPLAY, and skips when xdotool is not installed.
#define ORV_REQUIRE_XDOTOOL()                                                                           \
    do {                                                                                                \
        ORV_REQUIRE_VIRTUAL_DISPLAY();                                                                  \
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())                       \
            QSKIP("not installed: xdotool");                                                            \
    } while (false)
