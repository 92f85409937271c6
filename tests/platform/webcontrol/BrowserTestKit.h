#pragma once

// Shared by the web control tests: waiting for a page, a host that records what the control
// asked, and running a document helper to its answer.

#include "platform/webcontrol/HtmlDocument.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebBrowserHost.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

namespace browsertest {

// Navigates and waits for the top-level document to complete.
inline bool loadAndWait(orv::webcontrol::WebBrowser& browser, const QUrl& url)
{
    QSignalSpy spy(&browser, &orv::webcontrol::WebBrowser::DocumentComplete);
    browser.Navigate(url);
    for (int seen = 0;;) {
        for (; seen < spy.count(); ++seen) {
            if (spy.at(seen).at(1).toBool())
                return true;
        }
        if (!spy.wait(20000))
            return false;
    }
}

// Waits for the next top-level completion of a browser that is already loading.
inline bool waitForTopLevel(QSignalSpy& spy)
{
    for (int seen = 0;;) {
        for (; seen < spy.count(); ++seen) {
            if (spy.at(seen).at(1).toBool())
                return true;
        }
        if (!spy.wait(20000))
            return false;
    }
}

// Runs a function in the page's document and waits for its JSON answer.
inline QJsonValue call(orv::webcontrol::WebBrowser& browser, const QString& body, const QJsonArray& args = {})
{
    QJsonValue result;
    bool done = false;
    QObject relay;
    QSignalSpy answered(&relay, &QObject::objectNameChanged);
    browser.Document().Call(body, args, [&](const QJsonValue& value) {
        result = value;
        done = true;
        relay.setObjectName(QStringLiteral("done"));
    });
    if (!done)
        answered.wait(20000);
    return result;
}

// Waits for a document helper: `start` is given the callback to pass on.
template <typename T, typename Start>
T answer(Start start)
{
    T result{};
    bool done = false;
    QObject relay;
    QSignalSpy answered(&relay, &QObject::objectNameChanged);
    start([&](const T& value) {
        result = value;
        done = true;
        relay.setObjectName(QStringLiteral("done"));
    });
    if (!done)
        answered.wait(20000);
    return result;
}

// The centre of an element in the browser widget's coordinates (100 % zoom).
inline QPoint centreOf(orv::webcontrol::WebBrowser& browser, const QString& id)
{
    const QJsonArray xy = call(browser,
                               QStringLiteral("var r = document.getElementById(arguments[0]).getBoundingClientRect();"
                                              "return [r.left + r.width / 2, r.top + r.height / 2];"),
                               {id}).toArray();
    return QPoint(qRound(xy.at(0).toDouble()), qRound(xy.at(1).toDouble()));
}

// Shows the browser's widget at a fixed size and waits until it is on screen.
inline bool show(orv::webcontrol::WebBrowser& browser)
{
    QWidget* widget = browser.widget();
    widget->resize(800, 600);
    widget->show();
    return QTest::qWaitForWindowExposed(widget);
}

// The widget that receives the page's input.
inline QWidget* inputWidget(orv::webcontrol::WebBrowser& browser)
{
    QWidget* proxy = browser.widget()->focusProxy();
    return proxy ? proxy : browser.widget();
}

class RecordingHost : public QObject, public orv::webcontrol::WebBrowserHost
{
    Q_OBJECT
public:
    DWORD flags = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
    bool swallowInput = false;
    bool handleMenus = true;
    QList<orv::webcontrol::NewWindowInfo> windowsAsked;
    QList<orv::webcontrol::ContextMenuInfo> menus;
    QList<orv::webcontrol::ScriptErrorInfo> scriptErrors;
    int mousePresses = 0;
    std::vector<std::unique_ptr<orv::webcontrol::WebBrowser>> opened;

    bool ShowContextMenu(orv::webcontrol::WebBrowser&, const orv::webcontrol::ContextMenuInfo& context) override
    {
        menus.append(context);
        emit menuShown();
        return handleMenus;
    }
    void ScriptError(orv::webcontrol::WebBrowser&, const orv::webcontrol::ScriptErrorInfo& error) override
    {
        scriptErrors.append(error);
        emit scriptErrorSeen();
    }
    DWORD AmbientDownloadControl(orv::webcontrol::WebBrowser&) override { return flags; }
    orv::webcontrol::WebBrowser* CreateNewWindow(orv::webcontrol::WebBrowser&, const orv::webcontrol::NewWindowInfo& info) override
    {
        windowsAsked.append(info);
        opened.push_back(std::make_unique<orv::webcontrol::WebBrowser>(this));
        emit windowCreated(opened.back().get());
        return opened.back().get();
    }
    bool PreTranslateInput(orv::webcontrol::WebBrowser&, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++mousePresses;
        return swallowInput && event->type() == QEvent::MouseButtonPress;
    }

signals:
    void menuShown();
    void scriptErrorSeen();
    void windowCreated(orv::webcontrol::WebBrowser* browser);
};

} // namespace browsertest
