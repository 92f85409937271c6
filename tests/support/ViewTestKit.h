#pragma once

// Views in real tabs: an application with the tab template, a main frame shown on the offscreen
// screen, opening an address in a tab and waiting for it, and the web control kit's helpers
// for a view. Tests that include it link orv_tabs (or a library above it).

#include "BrowserTestKit.h"

#include "view/OrvView.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"
#include "platform/webcontrol/WebBrowser.h"
#include "tabs/ChildFrame.h"
#include "view/OrvDoc.h"
#include "tabs/TabOpening.h"
#include "tabs/TabViewHost.h"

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

inline orv::webcontrol::WebBrowser& browserOf(COrvView* view)
{
    return *view->GetBrowserApp();
}

inline bool openAndWait(COrvView*& view, BOOL reuse, const QUrl& url)
{
    // The spy must exist before the navigation, so a reused view is watched first.
    if (reuse && view) {
        QSignalSpy spy(&browserOf(view), &orv::webcontrol::WebBrowser::DocumentComplete);
        if (OpenUrlInTab(reuse, url.toString(), FALSE, FALSE, TRUE) != view)
            return false;
        return browsertest::waitForTopLevel(spy);
    }
    view = OpenUrlInTab(reuse, url.toString(), FALSE, FALSE, TRUE);
    if (!view)
        return false;
    QSignalSpy spy(&browserOf(view), &orv::webcontrol::WebBrowser::DocumentComplete);
    return browsertest::waitForTopLevel(spy);
}

inline QJsonValue call(COrvView* view, const QString& body, const QJsonArray& args = {})
{
    return browsertest::call(browserOf(view), body, args);
}

inline QPoint centreOf(COrvView* view, const QString& id)
{
    return browsertest::centreOf(browserOf(view), id);
}

inline QWidget* inputWidget(COrvView* view)
{
    return browsertest::inputWidget(browserOf(view));
}

} // namespace viewtest
