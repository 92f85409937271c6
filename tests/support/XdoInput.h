#pragma once

// Keys and clicks as a person gives them on the virtual display, through xdotool: they reach
// whatever window has the keyboard or lies under the pointer, as the window manager decides.

#include "VirtualDisplay.h"

#include <QEventLoop>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>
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

// xdotool's steps of a person's left-button drag: the press at `from`, a pause, the pointer
// moved to `to` in steps, a pause, the release there. Each step is a real X event, so a drag
// the program (or the web engine) starts runs as it does for a person.
inline QStringList dragSteps(QPoint from, QPoint to, int steps = 10)
{
    const auto point = [](QPoint at) { return QStringList{QString::number(at.x()), QString::number(at.y())}; };
    QStringList arguments{QStringLiteral("mousemove")};
    arguments << point(from) << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mousedown")
              << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.3");
    for (int i = 1; i <= steps; ++i) {
        arguments << QStringLiteral("mousemove") << point(from + (to - from) * i / steps) << QStringLiteral("sleep")
                  << QStringLiteral("0.1");
    }
    arguments << QStringLiteral("sleep") << QStringLiteral("0.4") << QStringLiteral("mouseup") << QStringLiteral("1");
    return arguments;
}

// xdotool run with these arguments while this thread goes on handling its events (a drag runs
// in the program's own loop); false when it failed or did not end within the slow-work limit.
inline bool xdoWhileRunning(const QStringList& arguments)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted())
        return false;
    limit.start(kSlowWorkMs);
    loop.exec();
    return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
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
