#pragma once

// What the window manager of the virtual display shows: its stacking order of the program's
// windows and the window with the keyboard, read with xprop (x11-utils) from the root window.
// For tests under ORV_TEST_MAIN_X11 only.

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "TestEnvironment.h"

#include <optional>

namespace orvtest {

inline QString xprop(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), arguments);
    if (!process.waitForFinished(kSlowWorkMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromLatin1(process.readAllStandardOutput());
}

inline QList<quint64> windowIdsOf(const QString& line)
{
    QList<quint64> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(line.section(u'#', 1)); it.hasNext();)
        ids << it.next().captured().toULongLong(nullptr, 16);
    return ids;
}

// Where the X server has the window's own area, in screen coordinates (xwininfo, x11-utils).
// Qt's geometry of a top-level may keep the frame offsets of its last state for a while.
inline QRect serverGeometry(const QWidget* window)
{
    QProcess process;
    process.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())});
    if (!process.waitForFinished(kSlowWorkMs) || process.exitCode() != 0)
        return QRect();
    const QString text = QString::fromLatin1(process.readAllStandardOutput());
    const auto field = [&text](const char* name) {
        static const QString pattern = QStringLiteral("%1:\\s*(-?\\d+)");
        const QRegularExpressionMatch match = QRegularExpression(pattern.arg(QLatin1String(name))).match(text);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

// The managed windows bottom to top.
inline QList<quint64> stackingOrder()
{
    return windowIdsOf(xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
}

inline quint64 activeWindow()
{
    const QList<quint64> ids = windowIdsOf(xprop({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}));
    return ids.isEmpty() ? 0 : ids.first();
}

// True when upper is managed and shown above lower (both top-level windows of this program).
inline bool isStackedAbove(const QWidget* upper, const QWidget* lower)
{
    const QList<quint64> order = stackingOrder();
    const qsizetype u = order.indexOf(quint64(upper->winId()));
    const qsizetype l = order.indexOf(quint64(lower->winId()));
    return u >= 0 && l >= 0 && u > l;
}

inline bool hasKeyboard(const QWidget* window)
{
    return activeWindow() == quint64(window->winId());
}

// True when the window manager lets the window be maximised (a dialog may not be).
inline bool offersMaximising(const QWidget* window)
{
    return xprop({QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_ALLOWED_ACTIONS")})
        .contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE_VERT"));
}

// True when the window manager shows the window maximised.
inline bool maximisedOnScreen(const QWidget* window)
{
    const QString state = xprop({QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_STATE")});
    return state.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT"))
           && state.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

// Waits until the window manager has put the window on screen.
inline bool shownOnScreen(const QWidget* window, int timeoutMs)
{
    return QTest::qWaitFor([window] { return window->windowHandle() && window->windowHandle()->isExposed(); },
                           timeoutMs);
}

// Waits until the window manager has handled what this program asked of it before the call (its
// windows' states, sizes and showing), however late it answers: it handles a program's requests
// in order, so a window shown now comes on screen only after them.
inline bool windowManagerCaughtUp()
{
    QWidget probe;
    probe.setAttribute(Qt::WA_ShowWithoutActivating);
    probe.setWindowFlags(Qt::Tool);
    probe.setGeometry(0, 0, 8, 8);
    probe.show();
    return shownOnScreen(&probe, kSlowWorkMs);
}

// The window manager's state of the window (_NET_WM_STATE), its atoms' names.
inline QString netWmStateOf(const QWidget* window)
{
    return xprop({QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_STATE")});
}

// True when the window manager has the window minimised (WM_STATE Iconic).
inline bool minimisedOnScreen(const QWidget* window)
{
    return xprop({QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("WM_STATE")})
        .contains(QLatin1String("Iconic"));
}

} // namespace orvtest
