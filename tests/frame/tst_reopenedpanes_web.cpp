// Side panes in a real frame that come into view again show what is now: the Source pane the
// source of the page of the tab in front, also when that tab moved on, or another tab was chosen,
// while it was closed; the History pane the pages visited while it was closed.

#include "BrowserTestKit.h"
#include "CommandReach.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "commands/CommandIds.h"
#include "frame/MainFrame.h"
#include "tabs/Tabs.h"
#include "view/OrvView.h"
#include "view/SourceCtrl.h"

#include "platform/toolkit/DockingPaneManager.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QSignalSpy>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

namespace {

// Pane ids passed to findPane and isPaneClosed to reach the Source and History panes.
constexpr int kSourcePane = 20013;
constexpr int kHistoryPane = 20000;

QByteArray page(const char* text)
{
    // The text goes into both the title and the body, so either the page title or its markup
    // carries it.
    return QByteArray("<html><head><title>") + text + "</title></head><body><p>" + text + "</p></body></html>";
}

// The text the pane shows; empty when it has none yet.
QString shownSource(CMainFrame* frame)
{
    orv::toolkit::DockingPane* pane = frame->GetDockingPaneManager()->findPane(kSourcePane);
    auto* source = pane ? qobject_cast<CSourceCtrl*>(pane->content()) : nullptr;
    return source ? source->toPlainText() : QString();
}

// Every text of the History pane's tree, its groups, sites and pages.
QStringList historyTexts(CMainFrame* frame)
{
    orv::toolkit::DockingPane* pane = frame->GetDockingPaneManager()->findPane(kHistoryPane);
    auto* tree = pane ? qobject_cast<QTreeWidget*>(pane->content()) : nullptr;
    QStringList texts;
    if (!tree)
        return texts;
    // The iterator visits every item depth-first, children included, and collects only column 0. A
    // missing pane or non-tree content gives an empty list.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        texts << (*it)->text(0);
    return texts;
}

} // namespace

class TestReopenedPanesWeb : public QObject
{
    Q_OBJECT

    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        // The application is set up before the pages are registered, and each test then builds its
        // own shown frame.
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/first.html"), page("First words"));
        m_server.addPage(QStringLiteral("/second.html"), page("Second words"));
        m_server.addPage(QStringLiteral("/earlier.html"), page("Earlier visit"));
        m_server.addPage(QStringLiteral("/later.html"), page("Later visit"));
    }

    void reopenedSourcePaneShowsThePageInFront_data()
    {
        QTest::addColumn<bool>("otherTab"); // another tab chosen, or the tab moved on
        QTest::newRow("the tab moved on") << false;
        QTest::newRow("another tab chosen") << true;
    }
    void reopenedSourcePaneShowsThePageInFront()
    {
        QFETCH(bool, otherTab);
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        const QUrl second = m_server.url(QStringLiteral("/second.html"));
        // In the other-tab case second.html is opened first, so it sits behind the first.html tab
        // opened next, which becomes the active one.
        COrvView* behind = otherTab ? mainframe_test::openTab(second) : nullptr;
        QVERIFY(!otherTab || behind);
        COrvView* view = mainframe_test::openTab(m_server.url(QStringLiteral("/first.html")));
        QVERIFY(view);

        // View > Source Bar.
        QVERIFY(commandreach::clickMenuEntry(run.frame, ID_VIEW_SOURCE));
        // QTRY waits because the source text fills in asynchronously after the pane opens. The
        // second click closes the pane, which must really be closed for the reopen to matter.
        QTRY_VERIFY(shownSource(run.frame).contains(QLatin1String("First words")));
        QVERIFY(commandreach::clickMenuEntry(run.frame, ID_VIEW_SOURCE));
        QVERIFY(run.frame->GetDockingPaneManager()->isPaneClosed(kSourcePane));

        if (otherTab) {
            // The first tab clicked.
            orv::toolkit::TabWorkspace* workspace = run.frame->GetTabClient()->GetWorkspace();
            // Tab 0 is expected to hold the tab opened first. QTRY_COMPARE confirms it has become
            // the active view before the pane is reopened.
            QTest::mouseClick(workspace->tabBar(), Qt::LeftButton, {}, workspace->tabRect(0).center());
            QTRY_COMPARE(run.activeView(), behind);
        } else {
            // The spy exists before Navigate2, so a quickly fired DocumentComplete is still caught
            // while waiting for the load of second.html.
            QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            view->Navigate2(second.toString());
            QVERIFY(browsertest::waitForTopLevel(done, second));
        }
        QVERIFY(commandreach::clickMenuEntry(run.frame, ID_VIEW_SOURCE));
        QVERIFY(!run.frame->GetDockingPaneManager()->isPaneClosed(kSourcePane));
        // In both cases second.html is now in front. The reopened pane must show its source and
        // must not keep the stale first.html text.
        QTRY_VERIFY(shownSource(run.frame).contains(QLatin1String("Second words")));
        QVERIFY(!shownSource(run.frame).contains(QLatin1String("First words")));
    }

    void reopenedHistoryPaneListsThePagesVisitedMeanwhile()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = mainframe_test::openTab(m_server.url(QStringLiteral("/earlier.html")));
        QVERIFY(view);
        // View > History Bar, and again to close it.
        QVERIFY(commandreach::clickMenuEntry(run.frame, ID_VIEW_HISTORY));
        QTRY_VERIFY(historyTexts(run.frame).contains(QStringLiteral("Earlier visit")));
        // Later visit is not listed yet, so its appearance below can only come from the visit made
        // while the pane was closed.
        QVERIFY(!historyTexts(run.frame).contains(QStringLiteral("Later visit")));
        QVERIFY(commandreach::clickMenuEntry(run.frame, ID_VIEW_HISTORY));
        QVERIFY(run.frame->GetDockingPaneManager()->isPaneClosed(kHistoryPane));

        const QUrl later = m_server.url(QStringLiteral("/later.html"));
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // This visit happens while the History pane is closed.
        view->Navigate2(later.toString());
        QVERIFY(browsertest::waitForTopLevel(done, later));
        QVERIFY(commandreach::clickMenuEntry(run.frame, ID_VIEW_HISTORY));
        QVERIFY(!run.frame->GetDockingPaneManager()->isPaneClosed(kHistoryPane));
        QTRY_VERIFY(historyTexts(run.frame).contains(QStringLiteral("Later visit")));
        // The earlier entry stays listed alongside the new one.
        QVERIFY(historyTexts(run.frame).contains(QStringLiteral("Earlier visit")));
    }
};

ORV_TEST_MAIN(TestReopenedPanesWeb)
#include "tst_reopenedpanes_web.moc"
