#pragma once

// A real copy of the program on a virtual display, seen and driven as the desktop sees it:
// its windows found by title through xdotool, dialogs told from other windows by their window
// type, keys pressed into a window once it has the keyboard.

#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <optional>

namespace orvtest {

inline std::optional<QByteArray> currentEnvValue(const char* name)
{
    return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
}

// A virtual display for one test: the display settings it gives this process go when the test
// ends, as the other tests run offscreen.
struct RealDisplay
{
    const ScopedEnv display{"DISPLAY", currentEnvValue("DISPLAY")};
    const ScopedEnv platform{"QT_QPA_PLATFORM", currentEnvValue("QT_QPA_PLATFORM")};
    VirtualDisplay screen;
};

// xdotool's answer, empty when it failed.
inline QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(orvtest::kSlowWorkMs) || tool.exitStatus() != QProcess::NormalExit)
        return {};
    return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
}

// The window's types as the window manager reads them (_NET_WM_WINDOW_TYPE), the one it prefers
// first: Qt names a dialog "_NET_WM_WINDOW_TYPE_DIALOG, _NET_WM_WINDOW_TYPE_NORMAL".
inline QByteArrayList windowTypes(const QString& window)
{
    QProcess prop;
    prop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")});
    if (!prop.waitForFinished(orvtest::kSlowWorkMs))
        return {};
    const QByteArray answer = prop.readAllStandardOutput();
    const qsizetype equals = answer.indexOf('=');
    if (equals < 0)
        return {};
    QByteArrayList types;
    for (const QByteArray& type : answer.mid(equals + 1).split(','))
        types << type.trimmed();
    return types;
}

inline bool isDialogWindow(const QString& window)
{
    return windowTypes(window).contains("_NET_WM_WINDOW_TYPE_DIALOG");
}

// A window of its own, such as a main window: no dialog, menu or tip.
inline bool isNormalWindow(const QString& window)
{
    return windowTypes(window).value(0) == "_NET_WM_WINDOW_TYPE_NORMAL";
}

// The visible windows whose title matches the pattern: the dialogs, or the others.
inline QStringList windowsNamed(const QString& pattern, bool dialogs)
{
    QStringList found;
    const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                     pattern})
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        if (isDialogWindow(id) == dialogs)
            found << id;
    }
    return found;
}

// The first such window, waited for; empty when none came.
inline QString waitForWindow(const QString& pattern, bool dialog)
{
    QString window;
    const bool shown = QTest::qWaitFor([&] {
        window = windowsNamed(pattern, dialog).value(0);
        return !window.isEmpty();
    }, 120000);
    return shown ? window : QString();
}

// Keys pressed into the window as a person presses them, once it has the keyboard. A person
// turns to a dialog with a click in it (here in its margin, beside its controls): a dialog that
// came up by itself passes on the keys typed without one for its first second.
inline bool pressKeys(const QString& window, const QStringList& keys)
{
    if (window.isEmpty())
        return false;
    QStringList arguments{QStringLiteral("windowactivate"), QStringLiteral("--sync"), window};
    if (isDialogWindow(window))
        arguments << QStringLiteral("mousemove") << QStringLiteral("--window") << window << QStringLiteral("3")
                  << QStringLiteral("3") << QStringLiteral("click") << QStringLiteral("1");
    arguments << QStringLiteral("key") << QStringLiteral("--delay") << QStringLiteral("200") << keys;
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace orvtest
