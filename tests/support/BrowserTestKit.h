#pragma once

// Driving a real web control: showing it, waiting for its pages, running script in its document,
// and finding where to click. Header-only and free of Q_OBJECT, so that orv_test_support stays
// free of our libraries; tests that include it link orv_webcontrol (or a library above it).

#include "platform/webcontrol/HtmlDocument.h"
#include "platform/webcontrol/WebBrowser.h"

#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace browsertest {

// Waits until `spy`, made on DocumentComplete, holds a top-level completion (of `url`, if given).
// Completions already in the spy count.
inline bool waitForTopLevel(QSignalSpy& spy, const QUrl& url = {})
{
    for (int seen = 0;;) {
        for (; seen < spy.count(); ++seen) {
            if (spy.at(seen).at(1).toBool() && (url.isEmpty() || spy.at(seen).at(0).toUrl() == url))
                return true;
        }
        if (!spy.wait(orvtest::kSlowWorkMs))
            return false;
    }
}

// Navigates and waits for the top-level document to complete.
inline bool loadAndWait(orv::webcontrol::WebBrowser& browser, const QUrl& url)
{
    QSignalSpy spy(&browser, &orv::webcontrol::WebBrowser::DocumentComplete);
    browser.Navigate(url);
    return waitForTopLevel(spy);
}

// Waits for a document helper: `start` is given the callback to pass on.
template <typename T, typename Start>
T answer(Start start)
{
    // The callback may come at once, later, or after the wait gave up: it writes into state it
    // shares, never into this frame. A signal lets QSignalSpy::wait see it.
    struct State
    {
        T result{};
        bool done = false;
        QObject relay;
    };
    const auto state = std::make_shared<State>();
    QSignalSpy answered(&state->relay, &QObject::objectNameChanged);
    start([state](const T& value) {
        state->result = value;
        state->done = true;
        state->relay.setObjectName(QStringLiteral("done"));
    });
    if (!state->done)
        answered.wait(orvtest::kSlowWorkMs);
    return state->result;
}

// Runs a function in the page's document and waits for its JSON answer.
inline QJsonValue call(orv::webcontrol::WebBrowser& browser, const QString& body, const QJsonArray& args = {})
{
    return answer<QJsonValue>([&](auto done) { browser.Document().Call(body, args, done); });
}

// Waits until the script answers true: for page state the engine applies on its own time after a
// call returns (autofocus, zoom, a selection). Bounded; false when it never came.
inline bool waitForScript(orv::webcontrol::WebBrowser& browser, const QString& body)
{
    for (const QDeadlineTimer deadline(orvtest::kSlowWorkMs); !deadline.hasExpired();) {
        if (call(browser, body) == QJsonValue(true))
            return true;
        QObject tick;
        QSignalSpy ticked(&tick, &QObject::objectNameChanged);
        QTimer::singleShot(10, &tick, [&tick] { tick.setObjectName(QStringLiteral("tick")); });
        ticked.wait(1000);
    }
    return false;
}

// Waits until the page has drawn two more frames: input sent before its first frame after a load
// can be dropped by the engine on a busy machine. A document that replaced the asked one (a load
// still under way) is asked again.
inline bool waitForFrames(orv::webcontrol::WebBrowser& browser)
{
    const QString ask = QStringLiteral("window.orvTestFramesDrawn = false;"
                                       "requestAnimationFrame(function() { requestAnimationFrame(function() {"
                                       "  window.orvTestFramesDrawn = true; }); });");
    call(browser, ask);
    return waitForScript(browser, QStringLiteral("if (window.orvTestFramesDrawn === undefined) {") + ask
                                      + QStringLiteral("} return window.orvTestFramesDrawn === true;"));
}

// The centre of an element in the browser widget's coordinates (100 % zoom), once the page is drawn
// so that a click there reaches it.
inline QPoint centreOf(orv::webcontrol::WebBrowser& browser, const QString& id)
{
    waitForFrames(browser);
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

// The control's view inside a window of the program, as in a tab.
struct BrowserInWindow
{
    QWidget window;
    orv::webcontrol::WebBrowser browser;

    BrowserInWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser.widget());
    }
    // Shown at a fixed size, and on screen.
    bool show()
    {
        window.resize(480, 360);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

// The widget that receives the page's input.
inline QWidget* inputWidget(orv::webcontrol::WebBrowser& browser)
{
    QWidget* proxy = browser.widget()->focusProxy();
    return proxy ? proxy : browser.widget();
}

} // namespace browsertest
