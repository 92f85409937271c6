/*
 * Turns each signal of one WebBrowser into a text line appended to lines, so a test can check
 * which events came and in what order by comparing indexOf positions. Navigation lines hold only
 * the URL's path, not its host or query, and say top or frame.
 */
#pragma once

// Records the events of a browser as "Name url" lines, in the order they came.

#include "platform/webcontrol/WebBrowser.h"

#include <QStringList>

class EventLog : public QObject
{
public:
    // Each connection has this log as its context, so it ends when the log is destroyed, even if
    // the browser lives on.
    explicit EventLog(orv::webcontrol::WebBrowser& browser)
    {
        using namespace orv::webcontrol;
        // The cancel flag is ignored, so logging never stops a navigation.
        connect(&browser, &WebBrowser::BeforeNavigate2, this,
                [this](const NavigationInfo& info, bool*) {
                    add(QStringLiteral("BeforeNavigate2 %1 %2").arg(top(info.topLevel), info.url.path()));
                });
        connect(&browser, &WebBrowser::NavigateComplete2, this, [this](const QUrl& url, bool topLevel) {
            add(QStringLiteral("NavigateComplete2 %1 %2").arg(top(topLevel), url.path()));
        });
        connect(&browser, &WebBrowser::DocumentComplete, this, [this](const QUrl& url, bool topLevel) {
            add(QStringLiteral("DocumentComplete %1 %2").arg(top(topLevel), url.path()));
        });
        connect(&browser, &WebBrowser::TitleChange, this,
                [this](const QString& text) { add(QStringLiteral("TitleChange ") + text); });
        connect(&browser, &WebBrowser::NavigateError, this, [this](const NavigateErrorInfo& info) {
            add(QStringLiteral("NavigateError %1 %2").arg(info.url.path()).arg(info.statusCode));
        });
        connect(&browser, &WebBrowser::CommandStateChange, this, [this](LONG command, bool enable) {
            add(QStringLiteral("CommandStateChange %1 %2").arg(command).arg(enable));
        });
        connect(&browser, &WebBrowser::WindowClosing, this, [this] { add(QStringLiteral("WindowClosing")); });
    }

    // Lines are only appended, never cleared, for as long as the log lives.
    QStringList lines;

    // Position of the first line starting with the text, -1 when none.
    int indexOf(const QString& start) const
    {
        // This is a prefix match: indexOf("DocumentComplete top") finds the first top-level
        // completion, whatever its path.
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(start))
                return i;
        }
        return -1;
    }
    bool contains(const QString& start) const { return indexOf(start) >= 0; }

private:
    static QString top(bool topLevel) { return topLevel ? QStringLiteral("top") : QStringLiteral("frame"); }
    void add(const QString& line)
    {
        // With ORV_TEST_LOG_EVENTS set, each line is also printed to the debug output as it is
        // recorded.
        if (qEnvironmentVariableIsSet("ORV_TEST_LOG_EVENTS"))
            qDebug().noquote() << line;
        lines.append(line);
    }
};
