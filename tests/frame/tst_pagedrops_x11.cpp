// What a person drags out of a page in the real web engine, dropped with the mouse on a real X
// display onto the window's boxes and its tab bar, does what the cursor showed: a link or a
// picture opens its web address (in the tab from the address box, in a new tab from the tab
// bar; a picture never as the engine's temporary copy), and text replaces a box's text.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "TestImages.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"

#include "frame/MainFrame.h"
#include "navigation/ComboBoxFind.h"
#include "navigation/ComboBoxSearch.h"
#include "navigation/ComboBoxURL.h"
#include "tabs/TabOpening.h"
#include "tabs/Tabs.h"
#include "view/OrvView.h"

#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// The whole window on the virtual display's screen, where the mouse reaches it.
void fitOnScreen(QWidget* frame)
{
    frame->move(frame->screen()->availableGeometry().topLeft());
    frame->resize(frame->screen()->availableGeometry().size() - QSize(40, 60));
    QTRY_VERIFY_WITH_TIMEOUT(frame->frameGeometry().right() < frame->screen()->geometry().right(), orvtest::kSlowWorkMs);
}

// The page's address as the tab shows it, once it loaded.
QString pageOf(COrvView* view)
{
    return view->GetBrowserApp()->LocationURL();
}

} // namespace

class TestPageDrops : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    // One window and one tab of the page for every row: a window and a page process of their own
    // for each would cost many times the drag itself on two busy cores.
    std::unique_ptr<mainframe_test::ShownFrame> m_run;
    QPointer<COrvView> m_view;

    QString address(const char* path) const { return m_server.url(QString::fromLatin1(path)).toString(); }

    // Where the user drags from: the element of the page, or its text selected first.
    QPoint dragStart(COrvView* view, const QString& element) const
    {
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        if (element == QLatin1String("words")) {
            browsertest::call(browser, QStringLiteral("var r = document.createRange();"
                                                      "r.selectNodeContents(document.getElementById('words'));"
                                                      "getSelection().removeAllRanges(); getSelection().addRange(r);"
                                                      "return true;"));
        }
        return browser.widget()->mapToGlobal(browsertest::centreOf(browser, element));
    }

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        m_server.addPage(QStringLiteral("/picture.png"), orvtest::redPng(200, 100), "image/png");
        m_server.addPage(QStringLiteral("/page.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Drops</title></head>"
                         "<body style=\"margin:0\"><a id=\"link\" href=\"/target.html\" style=\"display:block;"
                         "width:400px;height:80px;font-size:40px\">Expense form</a>"
                         "<img id=\"picture\" src=\"/picture.png\" alt=\"Red box\" style=\"display:block\">"
                         "<p id=\"words\" style=\"font-size:40px\">Python policy</p></body></html>");
        m_server.addPage(QStringLiteral("/target.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"></head><body>target</body></html>");
        mainframe_test::appWithTabs();
        m_run = std::make_unique<mainframe_test::ShownFrame>();
        QVERIFY(m_run->created && m_run->exposed);
        fitOnScreen(m_run->frame);
        // As the program's start makes it.
        m_run->frame->DragAcceptFiles();
        m_view = mainframe_test::openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(m_view);
    }

    void cleanupTestCase() { m_run.reset(); }

    // Each row starts from the page just loaded in the window's only tab.
    void init()
    {
        QVERIFY(m_run && m_run->frame && m_view);
        auto* pageTab = dynamic_cast<CMDIChildWnd*>(m_view->GetParentFrame());
        QVERIFY(pageTab);
        for (CMDIChildWnd* child : m_run->frame->MDIGetChildren()) {
            if (child != pageTab)
                child->DestroyWindow();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_run->frame->MDIGetChildren().size(), 1);
        m_run->frame->MDIActivate(pageTab);
        QSignalSpy loads(m_view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        m_view->Navigate2(address("/page.html"));
        QVERIFY(browsertest::waitForTopLevel(loads, m_server.url(QStringLiteral("/page.html"))));
        QCOMPARE(m_run->frame->GetActiveTabView(), m_view.data());
    }

    // Dropped on the address box: a link or a picture opens its web address in the tab; text
    // takes the box's place, for the user to enter, and nothing opens.
    void addressBox_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("boxText");
        QTest::newRow("link") << "link" << address("/target.html") << address("/target.html");
        QTest::newRow("picture") << "picture" << address("/picture.png") << address("/picture.png");
        QTest::newRow("text") << "words" << address("/page.html") << "Python policy";
    }
    void addressBox()
    {
        QFETCH(QString, element);
        QFETCH(QString, page);
        QFETCH(QString, boxText);
        CMainFrame* frame = m_run->frame;
        COrvView* view = m_view;
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QTRY_VERIFY(box->lineEdit()->isVisible());
        QSignalSpy loads(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        const QPoint from = dragStart(view, element);
        const QPoint to = box->lineEdit()->mapToGlobal(box->lineEdit()->rect().center());
        QVERIFY(orvtest::xdoWhileRunning(orvtest::dragSteps(from, to)));
        QTRY_COMPARE_WITH_TIMEOUT(box->editText(), boxText, orvtest::kSlowWorkMs);
        if (page != address("/page.html"))
            QVERIFY(browsertest::waitForTopLevel(loads, QUrl(page)));
        QCOMPARE(pageOf(view), page);
        QCOMPARE(frame->MDIGetChildren().size(), 1);
    }

    // Dropped on the search box or the find box: the dropped text replaces the box's text (a
    // link's and a picture's text: what the page shows of them).
    void textBoxes_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("boxText");
        QTest::newRow("search box, link") << "search" << "link" << "Expense form";
        QTest::newRow("search box, picture") << "search" << "picture" << "Red box";
        QTest::newRow("search box, text") << "search" << "words" << "Python policy";
        QTest::newRow("find box, link") << "find" << "link" << "Expense form";
        QTest::newRow("find box, text") << "find" << "words" << "Python policy";
    }
    void textBoxes()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, element);
        QFETCH(QString, boxText);
        CMainFrame* frame = m_run->frame;
        COrvView* view = m_view;
        QLineEdit* edit = nullptr;
        if (boxName == QLatin1String("search")) {
            auto* box = qobject_cast<CComboBoxSearch*>(frame->GetCommandBars()->findControl(CComboBoxSearch::kCommandId));
            QVERIFY(box);
            box->setEditText(QStringLiteral("Google"));
            edit = box->lineEdit();
        } else {
            auto* box = qobject_cast<CComboBoxFind*>(frame->GetCommandBars()->findControl(CComboBoxFind::kCommandId));
            QVERIFY(box);
            box->setEditText(QStringLiteral("earlier"));
            edit = box->lineEdit();
        }
        QTRY_VERIFY(edit->isVisible());
        const QPoint from = dragStart(view, element);
        const QPoint to = edit->mapToGlobal(edit->rect().center());
        QVERIFY(orvtest::xdoWhileRunning(orvtest::dragSteps(from, to)));
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), boxText, orvtest::kSlowWorkMs);
        QCOMPARE(pageOf(view), address("/page.html"));
        QCOMPARE(frame->MDIGetChildren().size(), 1);
    }

    // Dropped on the tab bar: a link or a picture opens its web address in a new tab.
    void tabBar_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("page");
        QTest::newRow("link") << "link" << address("/target.html");
        QTest::newRow("picture") << "picture" << address("/picture.png");
    }
    void tabBar()
    {
        QFETCH(QString, element);
        QFETCH(QString, page);
        CMainFrame* frame = m_run->frame;
        COrvView* view = m_view;
        QTabBar* bar = frame->GetTabClient()->GetWorkspace()->tabBar();
        QTRY_VERIFY(bar->isVisible());
        const QRect tab = bar->tabRect(bar->count() - 1);
        const QPoint to = bar->mapToGlobal(QPoint(qMin(tab.right() + 200, bar->width() - 10), tab.center().y()));
        QVERIFY(orvtest::xdoWhileRunning(orvtest::dragSteps(dragStart(view, element), to)));
        QTRY_COMPARE_WITH_TIMEOUT(frame->MDIGetChildren().size(), 2, orvtest::kSlowWorkMs);
        auto* opened = dynamic_cast<COrvView*>(frame->GetActiveTabView());
        QVERIFY(opened && opened != view);
        QTRY_COMPARE_WITH_TIMEOUT(pageOf(opened), page, orvtest::kSlowWorkMs);
        QCOMPARE(pageOf(view), address("/page.html"));
    }
};

ORV_TEST_MAIN_X11(TestPageDrops)
#include "tst_pagedrops_x11.moc"
