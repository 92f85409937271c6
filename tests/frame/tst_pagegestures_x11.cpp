// A left-button gesture set for the page ("Left Button Right" closes the tab) acts only in the
// page and only for a drag that moved nothing: on a real X display, with the mouse pressed,
// moved and released by xdotool, a drag that selects text in the page, a tab dragged along the
// bar and the address selected by dragging in the box leave every tab open; a drag over the
// page's empty space closes the tab, once.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"

#include "commands/CommandIds.h"
#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "options/MouseClicks.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "tabs/Tabs.h"
#include "view/OrvView.h"

#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QtTest>

#include <memory>

namespace {

constexpr UINT kLeftButtonRight = 521;

// The tabs of the window, in the bar's order.
QList<QWidget*> tabsOf(CMainFrame* frame)
{
    return frame->GetTabClient()->GetWorkspace()->childFrames();
}

// The whole window on the virtual display's screen, where the mouse reaches it.
void fitOnScreen(QWidget* frame)
{
    frame->move(frame->screen()->availableGeometry().topLeft());
    frame->resize(frame->screen()->availableGeometry().size() - QSize(40, 60));
    QTRY_VERIFY_WITH_TIMEOUT(frame->frameGeometry().right() < frame->screen()->geometry().right(), orvtest::kSlowWorkMs);
}

// What the page shows selected.
QString selectionOf(COrvView* view)
{
    return browsertest::call(*view->GetBrowserApp(), QStringLiteral("return String(window.getSelection());")).toString();
}

} // namespace

class TestPageGestures : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    // One window for every row, with two tabs of the page: a window and two page processes of
    // their own for each would cost many times the drag itself on two busy cores.
    std::unique_ptr<mainframe_test::ShownFrame> m_run;
    // The active tab's view, the last tab of the bar.
    QPointer<COrvView> m_view;

    // The drag's release has been handled by the program (its gesture message posted, if any),
    // and that message too.
    static void waitForRelease()
    {
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::mouseButtons() == Qt::NoButton, orvtest::kSlowWorkMs);
        QCoreApplication::sendPostedEvents();
    }

    // The page's answer about the drag, asked after the window asked it: once it is in, the
    // window has had its own answer and run what it runs.
    static void waitForPageAnswer(COrvView* view)
    {
        bool answered = false;
        view->AskPageDragEnd([&answered](bool) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, orvtest::kSlowWorkMs);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        m_server.addPage(QStringLiteral("/words.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Words</title></head>"
                         "<body style=\"margin:0;height:2000px\"><p id=\"words\" style=\"margin:0;font-size:40px;"
                         "white-space:nowrap\">Python policy and more words to select</p></body></html>");
        mainframe_test::appWithTabs();
        g_MouseClicks.clear();
        MOUSECLICKS gesture;
        gesture.nEvent = kLeftButtonRight;
        gesture.nArea = kMouseAreaWebBrowser;
        gesture.accel.cmd = WORD(ID_CLOSE_TAB);
        g_MouseClicks.append(gesture);
        g_Settings.MouseGestures = 1;
        m_run = std::make_unique<mainframe_test::ShownFrame>();
        QVERIFY(m_run->created && m_run->exposed);
        fitOnScreen(m_run->frame);
        BuildMouseGestures(m_run->frame, m_run->frame->m_MouseGesture);
    }

    void cleanupTestCase() { m_run.reset(); }

    // Each row starts with two tabs of the page, each just loaded, the last one active.
    void init()
    {
        QVERIFY(m_run && m_run->frame);
        const QUrl address = m_server.url(QStringLiteral("/words.html"));
        while (tabsOf(m_run->frame).size() < 2)
            QVERIFY(mainframe_test::openTab(address));
        const QList<QWidget*> tabs = tabsOf(m_run->frame);
        QCOMPARE(tabs.size(), 2);
        for (QWidget* tab : tabs) {
            auto* child = dynamic_cast<CMDIChildWnd*>(tab);
            QVERIFY(child);
            m_run->frame->MDIActivate(child);
            m_view = dynamic_cast<COrvView*>(m_run->frame->GetActiveTabView());
            QVERIFY(m_view);
            QSignalSpy loads(m_view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            m_view->Navigate2(address.toString());
            QVERIFY(browsertest::waitForTopLevel(loads, address));
        }
    }

    // Drags that select or move something: no tab closes.
    void dragThatMovesSomething_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("text selected in the page") << "text";
        QTest::newRow("tab dragged along the bar") << "tab";
        QTest::newRow("address selected in the box") << "address";
    }
    void dragThatMovesSomething()
    {
        QFETCH(QString, where);
        CMainFrame* frame = m_run->frame;
        COrvView* view = m_view;
        const QList<QWidget*> before = tabsOf(frame);
        QCOMPARE(before.size(), 2);
        QWidget* page = view->GetBrowserApp()->widget();
        QTabBar* bar = frame->GetTabClient()->GetWorkspace()->tabBar();
        QLineEdit* box = GetAddressCombo()->lineEdit();
        QVERIFY(page && bar && box);
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible() && box->isVisible(), orvtest::kSlowWorkMs);

        if (where == QLatin1String("text")) {
            const QPoint words = page->mapToGlobal(browsertest::centreOf(*view->GetBrowserApp(), QStringLiteral("words")));
            const QPoint from(page->mapToGlobal(QPoint(4, 0)).x(), words.y());
            QVERIFY(orvtest::xdoWhileRunning(orvtest::dragSteps(from, from + QPoint(300, 0))));
            QTRY_VERIFY_WITH_TIMEOUT(!selectionOf(view).isEmpty(), orvtest::kSlowWorkMs);
            waitForRelease();
            waitForPageAnswer(view);
        } else if (where == QLatin1String("tab")) {
            const QPoint from = bar->mapToGlobal(bar->tabRect(0).center());
            const QPoint to = bar->mapToGlobal(bar->tabRect(1).center() + QPoint(bar->tabRect(1).width() / 3, 0));
            QVERIFY(orvtest::xdoWhileRunning(orvtest::dragSteps(from, to)));
            waitForRelease();
            QCOMPARE(tabsOf(frame), (QList<QWidget*>{before[1], before[0]}));
        } else {
            // From the middle of the address's text to the right, past its end.
            box->end(false);
            const int textEnd = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            const int textWidth = box->fontMetrics().horizontalAdvance(box->text());
            const QPoint from = box->mapToGlobal(QPoint(textEnd - textWidth / 2, box->height() / 2));
            QVERIFY(orvtest::xdoWhileRunning(orvtest::dragSteps(from, from + QPoint(textWidth, 0))));
            waitForRelease();
            QTRY_VERIFY_WITH_TIMEOUT(box->hasSelectedText(), orvtest::kSlowWorkMs);
        }
        QCoreApplication::sendPostedEvents();
        QCOMPARE(tabsOf(frame).size(), 2);
    }

    // The gesture made where it is set, over the page's empty space: the tab closes, once.
    void gestureInThePage()
    {
        CMainFrame* frame = m_run->frame;
        COrvView* view = m_view;
        // The active tab is the last one.
        QWidget* closing = tabsOf(frame).last();
        QCOMPARE(tabsOf(frame).size(), 2);
        QWidget* page = view->GetBrowserApp()->widget();
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && page->height() > 300, orvtest::kSlowWorkMs);
        const QPoint from = page->mapToGlobal(QPoint(40, page->height() - 100));
        QVERIFY(orvtest::xdoWhileRunning(orvtest::dragSteps(from, from + QPoint(200, 0))));
        QTRY_COMPARE_WITH_TIMEOUT(tabsOf(frame).size(), 1, orvtest::kSlowWorkMs);
        QVERIFY(!tabsOf(frame).contains(closing));
        waitForRelease();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(tabsOf(frame).size(), 1);
    }
};

ORV_TEST_MAIN_X11(TestPageGestures)
#include "tst_pagegestures_x11.moc"
