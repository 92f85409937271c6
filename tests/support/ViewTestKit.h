#pragma once

// Shared by the view's web tests: an application with the tab template, a main frame shown on
// the offscreen screen, and waits for a tab's page.

#include "view/OrvView.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"
#include "platform/webcontrol/HtmlDocument.h"
#include "platform/webcontrol/WebBrowser.h"
#include "tabs/ChildFrame.h"
#include "view/OrvDoc.h"
#include "tabs/TabOpening.h"
#include "tabs/TabViewHost.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace viewtest {

// The main frame's caption is the tabs' business: the frame leaves it alone.
class TestMainFrame : public CMDIFrameWnd, public CTabViewHost
{
public:
    void OnUpdateFrameTitle(BOOL) override {}
};

class TabsFixture
{
public:
    TabsFixture()
    {
        app = std::make_unique<CWinApp>(QStringLiteral("Orvella"));
        app->AddDocTemplate(CMultiDocTemplate::Make<COrvDoc, CChildFrame, COrvView>(2));
        frame = new TestMainFrame;
        app->m_pMainWnd = frame;
        frame->resize(900, 700);
        frame->show();
        exposed = QTest::qWaitForWindowExposed(frame);
    }
    ~TabsFixture()
    {
        app->m_pMainWnd = nullptr;
        for (CMDIChildWnd* child : frame->MDIGetChildren())
            child->DestroyWindow();
        delete frame;
        app.reset();
    }

    std::unique_ptr<CWinApp> app;
    TestMainFrame* frame = nullptr;
    bool exposed = false;
};

// Waits for the view's next top-level document completion.
inline bool waitForPage(COrvView* view, QSignalSpy& spy)
{
    for (int seen = 0;;) {
        for (; seen < spy.count(); ++seen) {
            if (spy.at(seen).at(1).toBool())
                return true;
        }
        if (!spy.wait(20000))
            return false;
    }
    (void)view;
}

inline bool openAndWait(COrvView*& view, BOOL reuse, const QUrl& url)
{
    // The spy must exist before the navigation, so a reused view is watched first.
    if (reuse && view) {
        QSignalSpy spy(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        if (OpenUrlInTab(reuse, url.toString(), FALSE, FALSE, TRUE) != view)
            return false;
        return waitForPage(view, spy);
    }
    view = OpenUrlInTab(reuse, url.toString(), FALSE, FALSE, TRUE);
    if (!view)
        return false;
    QSignalSpy spy(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
    return waitForPage(view, spy);
}

inline QJsonValue call(COrvView* view, const QString& body, const QJsonArray& args = {})
{
    QJsonValue result;
    bool done = false;
    QObject relay;
    QSignalSpy answered(&relay, &QObject::objectNameChanged);
    view->GetBrowserApp()->Document().Call(body, args, [&](const QJsonValue& value) {
        result = value;
        done = true;
        relay.setObjectName(QStringLiteral("done"));
    });
    if (!done)
        answered.wait(20000);
    return result;
}

inline QPoint centreOf(COrvView* view, const QString& id)
{
    const QJsonArray xy = call(view,
                               QStringLiteral("var r = document.getElementById(arguments[0]).getBoundingClientRect();"
                                              "return [r.left + r.width / 2, r.top + r.height / 2];"),
                               {id}).toArray();
    return QPoint(qRound(xy.at(0).toDouble()), qRound(xy.at(1).toDouble()));
}

inline QWidget* inputWidget(COrvView* view)
{
    QWidget* widget = view->GetBrowserApp()->widget();
    QWidget* proxy = widget->focusProxy();
    return proxy ? proxy : widget;
}

} // namespace viewtest
