// What the main frame shows of the active tab's page, on the real engine: Stop while a page loads
// and Refresh once it has ended (completed, failed or stopped) or another tab is brought up; the
// encoding mark and the page's feeds, also of a page that completed behind the shown tab; the
// Remove Noise notice on a watch page; the address boxes' stores left alone by printed and
// downloaded pages; the address box's security label and the status bar's icon panes drawn from
// the tab's state; a page that changes its title and address without end.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "frame/PT_StatusBar.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/ListControls.h"
#include "settings/FrameSettings.h"
#include "tabs/ChildFrame.h"
#include "tabs/MainCaption.h"
#include "tabs/TabOpening.h"
#include "view/BrowserViewHost.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "view/ViewSettings.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace {

// Builds a page with an inline empty icon. The title is repeated in a paragraph so the page shows
// it, and the optional body follows.
QByteArray page(const QByteArray& title, const QByteArray& body = {})
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body><p>" + title
           + "</p>" + body + "</body></html>";
}

using mainframe_test::openTab;

class FrameRun : public mainframe_test::ShownFrame
{
public:
    // Navigate toolbar: Stop at position 2, Refresh at 3.
    bool stopShown() const { return control(2, ID_VIEW_STOP); }
    bool refreshShown() const { return control(3, ID_VIEW_REFRESH); }

private:
    bool control(int index, UINT id) const
    {
        const orv::toolkit::Control* button = frame->m_pNavigateBar->controlAt(index);
        return button && button->id() == int(id) && button->isVisible();
    }
};

// Opens the address in a new active tab and waits for its page.
bool navigateAndWait(COrvView* view, const QUrl& url)
{
    // The spy is made before Navigate2, so the top-level completion cannot be missed. A failed
    // load still completes, and the function then returns true.
    QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
    view->Navigate2(url.toString());
    return browsertest::waitForTopLevel(done);
}

// Script calls on a page answer in order: once this one has, an earlier document call of the
// view has answered too.
void settleDocumentCalls(COrvView* view)
{
    // The script's result is ignored; only its completion matters.
    browsertest::call(*view->GetBrowserApp(), QStringLiteral("return 1;"));
}

// Returns -1 when no handler set a check state for the id.
int checkOf(CMainFrame* frame, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(frame, FALSE);
    return ui.m_check.value_or(-1);
}

} // namespace

class TestMainFramePageEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The encoding menu the frame builds: three names, one group each.
        QVERIFY(mainframe_test::writeEncodingList("[Encoding]\r\nline0=utf-8,Unicode (UTF-8)\r\nline1=-\r\nline2=iso-8859-2,Central European (ISO)\r\n"
                                                  "line3=windows-1251,Cyrillic (Windows)\r\n"));

        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/a.html"), page("Page A"));
        m_server.addPage(QStringLiteral("/b.html"), page("Page B"));
        m_server.addPage(QStringLiteral("/c.html"), page("Page C"));
        // The character set comes in each page's Content-Type header.
        m_server.addPage(QStringLiteral("/latin2.html"), page("Latin 2"), "text/html; charset=iso-8859-2");
        m_server.addPage(QStringLiteral("/cyrillic.html"), page("Cyrillic"), "text/html; charset=windows-1251");
        m_server.addPage(QStringLiteral("/koi.html"), page("KOI8"), "text/html; charset=koi8-r");
        // Declares an RSS feed at a relative address and is served as iso-8859-2, which puts its
        // mark on the second entry.
        m_server.addPage(QStringLiteral("/news.html"),
                         "<html><head><title>News</title><link rel=\"alternate\" type=\"application/rss+xml\" "
                         "title=\"Latest\" href=\"/news.xml\"></head><body><p>News</p></body></html>",
                         "text/html; charset=iso-8859-2");
        m_server.addPage(QStringLiteral("/youtube.com/watch"), page("Watch"));
        // A 40 by 30 solid blue PNG, shown at 200 by 150 so the right click lands on it easily.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        m_server.addPage(QStringLiteral("/pic.png"), png, "image/png");
        m_server.addPage(QStringLiteral("/image.html"),
                         page("Image", "<img id=pic src=\"/pic.png\" style=\"width:200px;height:150px\">"));
        m_server.addPage(QStringLiteral("/flood.html"), page("Flood"));
        m_server.addPage(QStringLiteral("/link.html"),
                         page("Link", "<a id=link href=\"/b.html\" style=\"font-size:40px\">Page B</a>"));
        // Answers with status 204 and no body.
        m_server.addStatus(QStringLiteral("/nocontent"), 204);
        // Headers and the start of the page, then nothing until released.
        m_server.route(QStringLiteral("/slow.html"),
                       orvtest::HttpResponse::ok(page("Slow", QByteArray(4000, 'x'))).stallingAfter(200));
    }

    void init()
    {
        // The last-visited file is removed so the address boxes' stores start without earlier
        // tests' pages.
        g_Settings = FrameSettings();
        g_ViewSettings = ViewSettings();
        g_bDownloadHandedOff = 0;
        QFile::remove(CLastVisitedSites::DefaultFilePath());
    }

    // Releases any stalled response, so it cannot finish inside the next test.
    void cleanup() { m_server.releaseStalled(); }

    // A link opened in a new tab from the page's menu, with new tabs not brought up: the tab
    // opens behind and loads, and the address box keeps the address of the tab still shown.
    void linkOpenedBehindLeavesTheAddressBox()
    {
        // New tabs open behind the current one.
        g_Settings.AlwaysSwitch2NewTab = 0;
        FrameRun run;
        QVERIFY(run.created && run.exposed);
        const QString shownAddress = m_server.url(QStringLiteral("/link.html")).toString();
        COrvView* view = openTab(QUrl(shownAddress));
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QCOMPARE(box->editText(), shownAddress);

        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        const QPoint at = browsertest::centreOf(browser, QStringLiteral("link"));
        // The pointer over the link first: the menu opens the address the status bar shows.
        const QString linkAddress = m_server.url(QStringLiteral("/b.html")).toString();
        QSignalSpy status(&browser, &orv::webcontrol::WebBrowser::StatusTextChange);
        QTest::mouseMove(browsertest::inputWidget(browser), at);
        // Waits until the status text shows the link's address, so the page knows the pointer is
        // over the link before the right click.
        while (status.isEmpty() || status.last().at(0).toString() != linkAddress)
            QVERIFY(status.wait(orvtest::kSlowWorkMs));
        QTest::mouseClick(browsertest::inputWidget(browser), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        // Waits for a visible menu among the view's child widgets.
        QVERIFY(QTest::qWaitFor([&] { return (menu = view->findChild<QMenu*>()) && menu->isVisible(); }, orvtest::kSlowWorkMs));
        QAction* openInTab = nullptr;
        for (QAction* action : menu->actions()) {
            // Mnemonic ampersands are stripped before comparing captions.
            if (action->text().remove(u'&') == QStringLiteral("Open in New Tab"))
                openInTab = action;
        }
        QVERIFY(openInTab);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(openInTab).center());
        // The tab opened from the menu is the last child window.
        QTRY_COMPARE_WITH_TIMEOUT(run.frame->MDIGetChildren().size(), 2, orvtest::kSlowWorkMs);
        auto* behind = dynamic_cast<COrvView*>(run.frame->MDIGetChildren().last()->GetActiveView());
        QVERIFY(behind && behind != view);
        QTRY_COMPARE_WITH_TIMEOUT(behind->GetBrowserApp()->LocationURL(), m_server.url(QStringLiteral("/b.html")).toString(),
                                  20000);
        QTRY_COMPARE_WITH_TIMEOUT(behind->GetDocument()->GetTitle(), QStringLiteral("Page B"), orvtest::kSlowWorkMs);
        // The shown tab and the address box still belong to the first page.
        QCOMPARE(run.frame->GetActiveTabView(), view);
        QCOMPARE(box->editText(), shownAddress);
    }

    // A right click on an image offers the engine's own picture entries; Copy Picture puts the
    // image on the clipboard.
    void imageMenuCopiesThePicture()
    {
        FrameRun run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/image.html")));
        QVERIFY(view);
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        QTRY_VERIFY_WITH_TIMEOUT(
            browsertest::call(browser, QStringLiteral("return document.getElementById('pic').complete;")).toBool(), 20000);
        // The clipboard is cleared so an image left from earlier cannot pass the check.
        QGuiApplication::clipboard()->clear();
        const QPoint at = browsertest::centreOf(browser, QStringLiteral("pic"));
        QTest::mouseClick(browsertest::inputWidget(browser), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (menu = view->findChild<QMenu*>()) && menu->isVisible(); }, orvtest::kSlowWorkMs));
        QAction* copy = nullptr;
        bool save = false;
        for (QAction* action : menu->actions()) {
            // Both entries must be present; only the one with data 2271 is triggered.
            copy = action->data().toInt() == 2271 ? action : copy;
            save = save || action->data().toInt() == 2270;
        }
        QVERIFY(copy && save);
        copy->trigger();
        menu->close();
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->image().isNull(), orvtest::kSlowWorkMs);
        // Any pixel of the copied image is blue, since the picture is a single colour.
        QCOMPARE(QGuiApplication::clipboard()->image().pixelColor(5, 5), QColor(Qt::blue));
    }

    void stopWhileThePageLoadsRefreshOnceItCompletes()
    {
        FrameRun run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        // A completed page shows Refresh and hides Stop.
        QVERIFY(run.refreshShown());
        QVERIFY(!run.stopShown());

        QSignalSpy stalled(&m_server, &orvtest::HttpServer::bodyStalled);
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        view->Navigate2(m_server.url(QStringLiteral("/slow.html")).toString());
        // The stall means the headers and the start of the page have been sent, so the load is
        // still under way.
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        QVERIFY(run.stopShown());
        QVERIFY(!run.refreshShown());

        m_server.releaseStalled();
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(view->GetDocument()->GetTitle(), QStringLiteral("Slow"));
        QVERIFY(run.refreshShown());
        QVERIFY(!run.stopShown());
    }

    void refreshAfterAFailedNavigation()
    {
        // A port nothing listens on any more.
        QUrl refused;
        {
            orvtest::HttpServer closed;
            refused = closed.url(QStringLiteral("/gone.html"));
        }
        FrameRun run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        // Zoom is set to 150 so the check below can show that the completion step which would
        // reset it did not run after the failure.
        view->GetBrowserApp()->SetOpticalZoom(150);
        QSignalSpy failed(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::NavigateError);
        QSignalSpy started(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::BeforeNavigate2);
        QVERIFY(navigateAndWait(view, refused));
        // Exactly one error and at least one start were reported, and the view marks the
        // navigation as not OK.
        QCOMPARE(failed.size(), 1);
        QVERIFY(!started.isEmpty());
        QVERIFY(!view->m_bNavigationOk);
        QVERIFY(run.refreshShown());
        QVERIFY(!run.stopShown());
        // Nothing else of the completion ran: no zoom reset, and the failed address is no page
        // of the tab's history.
        QCOMPARE(view->GetBrowserApp()->OpticalZoom(), 150);
        QCOMPARE(view->m_history.m_arrHistory, QStringList{m_server.url(QStringLiteral("/a.html")).toString()});
        QCOMPARE(view->m_history.m_nHistoryPos, 0);
    }

    // An address typed into the box that answers 204 No Content loads nothing: the load ends,
    // Refresh is back, and the box shows the page the tab still shows.
    void addressWithoutContentEndsTheLoad()
    {
        FrameRun run;
        QVERIFY(run.created);
        const QString shown = m_server.url(QStringLiteral("/a.html")).toString();
        COrvView* view = openTab(QUrl(shown));
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        // Requests already logged for this path are counted so the wait below needs a new one.
        const int asked = int(m_server.requestsFor(QStringLiteral("/nocontent")).size());
        QSignalSpy ended(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DownloadComplete);
        QLineEdit* edit = box->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, m_server.url(QStringLiteral("/nocontent")).toString());
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(m_server.waitForRequestsFor(QStringLiteral("/nocontent"), asked + 1));
        // The load may already have ended before the wait, so the spy is checked first.
        QVERIFY(!ended.isEmpty() || ended.wait(20000));
        QVERIFY(run.refreshShown());
        QVERIFY(!run.stopShown());
        QCOMPARE(box->editText(), shown);
        QCOMPARE(view->GetBrowserApp()->LocationURL(), shown);
        // The stage is 3, the same value as after a completion or a Stop.
        QCOMPARE(view->m_nLoadStage, 3);

        // The next page loads and completes as any other.
        QVERIFY(navigateAndWait(view, m_server.url(QStringLiteral("/b.html"))));
        QCOMPARE(box->editText(), m_server.url(QStringLiteral("/b.html")).toString());
        QVERIFY(run.refreshShown());
        // The 204 address left no entry in the tab's history.
        QCOMPARE(view->m_history.m_arrHistory, (QStringList{shown, m_server.url(QStringLiteral("/b.html")).toString()}));
    }

    void stopCommandEndsTheLoad()
    {
        FrameRun run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        QSignalSpy stalled(&m_server, &orvtest::HttpServer::bodyStalled);
        view->Navigate2(m_server.url(QStringLiteral("/slow.html")).toString());
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        QVERIFY(run.stopShown());
        // The checks that follow do not wait, so Stop must switch the buttons at once.
        run.frame->SendMessage(WM_COMMAND, ID_VIEW_STOP);
        QVERIFY(run.refreshShown());
        QVERIFY(!run.stopShown());
        QCOMPARE(view->m_nLoadStage, 3);
    }

    // The blank page of a new tab completes like any page: Refresh, now and when the tab comes up
    // again.
    void refreshOnANewBlankTab()
    {
        FrameRun run;
        QVERIFY(run.created);
        COrvView* first = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(first);
        // Opens a tab with an empty address and waits for its blank page to complete.
        COrvView* blank = OpenUrlInTab(FALSE, QString(), FALSE, TRUE, TRUE);
        QVERIFY(blank);
        QSignalSpy done(blank->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(run.activeView(), blank);
        QVERIFY(run.refreshShown());
        QVERIFY(!run.stopShown());
        QCOMPARE(blank->m_nLoadStage, 3);
        // The view's MDI child frame, which MDIActivate needs.
        const auto childOf = [](COrvView* view) { return dynamic_cast<CMDIChildWnd*>(view->GetParentFrame()); };
        // Switching away and back makes the frame read the tab's state again.
        run.frame->MDIActivate(childOf(first));
        run.frame->MDIActivate(childOf(blank));
        QVERIFY(run.refreshShown());
        QVERIFY(!run.stopShown());
    }

    void eachTabShowsItsOwnLoadState()
    {
        FrameRun run;
        QVERIFY(run.created);
        COrvView* loaded = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(loaded);
        QSignalSpy stalled(&m_server, &orvtest::HttpServer::bodyStalled);
        // The second tab takes the stalling page and becomes the active tab.
        COrvView* loading = OpenUrlInTab(FALSE, m_server.url(QStringLiteral("/slow.html")).toString(), FALSE, FALSE, TRUE);
        QVERIFY(loading);
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        QCOMPARE(run.activeView(), loading);
        QVERIFY(run.stopShown());

        // A page completing behind the active tab leaves the toolbar to it.
        QVERIFY(navigateAndWait(loaded, m_server.url(QStringLiteral("/b.html"))));
        QVERIFY(run.stopShown());
        QVERIFY(!run.refreshShown());

        // Bringing a tab up shows its own state.
        const auto childOf = [](COrvView* view) { return dynamic_cast<CMDIChildWnd*>(view->GetParentFrame()); };
        run.frame->MDIActivate(childOf(loaded));
        QCOMPARE(run.activeView(), loaded);
        QVERIFY(run.refreshShown());
        QVERIFY(!run.stopShown());
        run.frame->MDIActivate(childOf(loading));
        QCOMPARE(run.activeView(), loading);
        QVERIFY(run.stopShown());
        QVERIFY(!run.refreshShown());

        // A page starting behind the active tab leaves it alone too.
        run.frame->MDIActivate(childOf(loaded));
        QSignalSpy done(loading->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        m_server.releaseStalled();
        QVERIFY(browsertest::waitForTopLevel(done));
        loading->Navigate2(m_server.url(QStringLiteral("/slow.html")).toString());
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        QVERIFY(run.refreshShown());
        QVERIFY(!run.stopShown());
    }

    void encodingMarkFollowsThePage()
    {
        FrameRun run;
        QVERIFY(run.created);
        QCOMPARE(g_Encodings, (QStringList{QStringLiteral("utf-8"), QStringLiteral("iso-8859-2"),
                                           QStringLiteral("windows-1251")}));
        COrvView* view = openTab(m_server.url(QStringLiteral("/latin2.html")));
        QVERIFY(view);
        settleDocumentCalls(view);
        // latin2 maps to the second entry and windows-1251 to the third, and the old mark is
        // cleared each time.
        QCOMPARE(view->m_nEncodingId, int(ID_ENCODING_FIRST) + 1);
        QCOMPARE(checkOf(run.frame, ID_ENCODING_FIRST + 1), 1);
        QCOMPARE(checkOf(run.frame, ID_ENCODING_FIRST), 0);

        QVERIFY(navigateAndWait(view, m_server.url(QStringLiteral("/cyrillic.html"))));
        settleDocumentCalls(view);
        QCOMPARE(view->m_nEncodingId, int(ID_ENCODING_FIRST) + 2);
        QCOMPARE(checkOf(run.frame, ID_ENCODING_FIRST + 2), 1);
        QCOMPARE(checkOf(run.frame, ID_ENCODING_FIRST + 1), 0);

        QVERIFY(navigateAndWait(view, m_server.url(QStringLiteral("/a.html"))));
        settleDocumentCalls(view);
        // a.html lands on the first entry.
        QCOMPARE(view->m_nEncodingId, int(ID_ENCODING_FIRST));

        // A character set the menu does not list leaves the mark where it was.
        QVERIFY(navigateAndWait(view, m_server.url(QStringLiteral("/koi.html"))));
        settleDocumentCalls(view);
        // koi8-r is not in the list, so the mark stays on the first entry from the previous page.
        QCOMPARE(view->m_nEncodingId, int(ID_ENCODING_FIRST));
    }

    // A page that completed behind the shown tab: once its tab comes up, the Encoding menu marks
    // its character set and the RSS list holds the feed it announces.
    void pageCompletedBehindShowsItsEncodingAndFeedsWhenBroughtUp()
    {
        FrameRun run;
        QVERIFY(run.created);
        COrvView* shown = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(shown);
        // The FALSE argument opens the tab behind, which the active-view check confirms.
        COrvView* behind = openTab(m_server.url(QStringLiteral("/news.html")), FALSE);
        QVERIFY(behind);
        QCOMPARE(run.activeView(), shown);
        settleDocumentCalls(shown);
        QCOMPARE(checkOf(run.frame, ID_ENCODING_FIRST), 1);

        run.frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(behind->GetParentFrame()));
        QCOMPARE(run.activeView(), behind);
        settleDocumentCalls(behind);
        // The news page's iso-8859-2 charset moves the mark to the second entry.
        QCOMPARE(checkOf(run.frame, ID_ENCODING_FIRST + 1), 1);
        QCOMPARE(checkOf(run.frame, ID_ENCODING_FIRST), 0);
        QList<QPair<QString, QString>> feeds;
        QVERIFY(GetListControlHost()->ActiveTabFeeds(&feeds));
        // The feed's title, with its address resolved against the page to an absolute address on
        // the test server.
        QCOMPARE(feeds, (QList<QPair<QString, QString>>{
                            {QStringLiteral("Latest"), m_server.url(QStringLiteral("/news.xml")).toString()}}));
    }

    void removeNoiseNoticeOnAWatchPage_data()
    {
        // Per row: the notice setting, the path visited, whether the user keeps the notice's box
        // checked, and whether the notice should appear.
        QTest::addColumn<int>("prompt");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("keepShowing");
        QTest::addColumn<bool>("shown");

        const QString watch = QStringLiteral("/youtube.com/watch?v=abc");
        QTest::newRow("watch page, turned off") << 1 << watch << false << true;
        QTest::newRow("watch page, kept on") << 1 << watch << true << true;
        QTest::newRow("watch page, notice off") << 0 << watch << true << false;
        QTest::newRow("another page") << 1 << QStringLiteral("/b.html") << true << false;
    }

    void removeNoiseNoticeOnAWatchPage()
    {
        QFETCH(int, prompt);
        QFETCH(QString, path);
        QFETCH(bool, keepShowing);
        QFETCH(bool, shown);
        g_Settings.PromptVideoView2 = prompt;
        CDialogResponder responder;
        bool startedChecked = false;
        std::optional<qsizetype> completionsSeenByNotice;
        QSignalSpy* completions = nullptr;
        // Records whether box 41029 started checked and how many completions the spy had seen when
        // the first notice appeared. It then sets the box as the row wants and answers OK.
        responder.setAnswerFunction([&](CDialog& notice) {
            startedChecked = notice.IsDlgButtonChecked(41029) == BST_CHECKED;
            if (completions && !completionsSeenByNotice)
                completionsSeenByNotice = completions->count();
            notice.CheckDlgButton(41029, keepShowing ? BST_CHECKED : BST_UNCHECKED);
            return IDOK;
        });
        FrameRun run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        // Made after the view's own handler, so it hears the completion once the view has.
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        completions = &done;
        view->Navigate2(m_server.url(path).toString());
        QVERIFY(browsertest::waitForTopLevel(done));
        // The notice may be posted rather than shown at once, so posted events are flushed before
        // the templates are read.
        QCoreApplication::sendPostedEvents();
        // Template 57909 appears only for the watch path with the notice setting on.
        QCOMPARE(responder.templates(), shown ? QList<UINT>{57909} : QList<UINT>{});
        if (shown) {
            // The notice waits for the engine's event to end: every listener had it before.
            QVERIFY(completionsSeenByNotice);
            QVERIFY(*completionsSeenByNotice >= 1);
            QVERIFY(startedChecked);
            // Unchecking the box turns the setting off, and keeping it checked leaves it at 1.
            QCOMPARE(g_Settings.PromptVideoView2, keepShowing ? 1 : 0);
        } else {
            QCOMPARE(g_Settings.PromptVideoView2, prompt);
        }

        // The next visit asks again only while the notice stays on.
        QVERIFY(navigateAndWait(view, m_server.url(path)));
        QCoreApplication::sendPostedEvents();
        // Turned off: one notice in all. Kept on: two. Never shown: none.
        QCOMPARE(responder.templates().size(), shown ? (keepShowing ? 2 : 1) : 0);
    }

    void addressBoxStoresSkipPrintedAndDownloadedPages_data()
    {
        // Per row: whether a print is in progress, whether the load was handed off as a download,
        // and whether the page should be stored.
        QTest::addColumn<bool>("printing");
        QTest::addColumn<bool>("handedOff");
        QTest::addColumn<bool>("stored");
        QTest::newRow("a visited page") << false << false << true;
        QTest::newRow("the print's generated page") << true << false << false;
        QTest::newRow("a page that became a download") << false << true << false;
    }

    void addressBoxStoresSkipPrintedAndDownloadedPages()
    {
        QFETCH(bool, printing);
        QFETCH(bool, handedOff);
        QFETCH(bool, stored);
        FrameRun run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        const QString address = m_server.url(QStringLiteral("/b.html")).toString();
        // Both flags are set before navigating, since the completion is where they are read.
        run.frame->m_bPrintInProgress = printing;
        g_bDownloadHandedOff = handedOff;
        QVERIFY(navigateAndWait(view, QUrl(address)));
        // The page goes into both the address store and the video address store only in the plain
        // visit row.
        QCOMPARE(GetAddressCombo()->Sites().Find(address) >= 0, stored);
        QCOMPARE(GetVideoAddressCombo()->Sites().Find(address) >= 0, stored);
        // The hand-off counts for one completion only.
        QCOMPARE(g_bDownloadHandedOff, BYTE(0));

        run.frame->m_bPrintInProgress = FALSE;
        const QString next = m_server.url(QStringLiteral("/c.html")).toString();
        // After the print flag is cleared and the hand-off flag has reset itself, the next page is
        // stored in every row.
        QVERIFY(navigateAndWait(view, QUrl(next)));
        QVERIFY(GetAddressCombo()->Sites().Find(next) >= 0);
        QVERIFY(GetVideoAddressCombo()->Sites().Find(next) >= 0);
    }

    void securityLabelIsDrawnFromTheTabsState_data()
    {
        QTest::addColumn<int>("phishingState");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("drawn");    // the text in the box, empty for no label
        QTest::addColumn<QString>("measured"); // the text its width is taken from
        QTest::addColumn<QColor>("fill");

        // The phishing text carries two trailing spaces and its width is measured with them. A
        // certificate label gets the two spaces only in the drawn text.
        const QString phishing = QStringLiteral("Phishing Website  ");
        const QColor red(255, 190, 190);
        const QColor yellow(255, 255, 190);
        // State 2 draws the phishing text in red whatever the label. States 1 and -1 draw a
        // certificate label in yellow, and with no label nothing is drawn.
        QTest::newRow("nothing to show") << 1 << QString() << QString() << QString() << QColor();
        QTest::newRow("phishing without a certificate") << 2 << QString() << phishing << phishing << red;
        QTest::newRow("phishing wins over a certificate")
            << 2 << QStringLiteral("Example") << phishing << phishing << red;
        QTest::newRow("certificate") << 1 << QStringLiteral("Example") << QStringLiteral("Example  ")
                                     << QStringLiteral("Example") << yellow;
        QTest::newRow("certificate, check pending") << -1 << QStringLiteral("Orvella Test Bank")
                                                    << QStringLiteral("Orvella Test Bank  ")
                                                    << QStringLiteral("Orvella Test Bank") << yellow;
    }

    void securityLabelIsDrawnFromTheTabsState()
    {
        QFETCH(int, phishingState);
        QFETCH(QString, label);
        QFETCH(QString, drawn);
        QFETCH(QString, measured);
        QFETCH(QColor, fill);
        FrameRun run;
        QVERIFY(run.created);
        QVERIFY(run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        view->m_nPhishingState = phishingState;
        view->m_strSecurityLabel = label;
        run.frame->RepaintAddressBox();

        QLineEdit* edit = box->lineEdit();
        // For example, with a text width of 50 the label is 86 wide, the box 216 and the edit's
        // right margin 106. With nothing to show they are 0, 166 and 20.
        const int textWidth = measured.isEmpty() ? 0 : QFontMetrics(edit->font()).horizontalAdvance(measured);
        const int l = measured.isEmpty() ? 0 : textWidth + 36;
        QCOMPARE(box->LabelText(), drawn);
        QCOMPARE(box->LabelColour(), fill);
        QCOMPARE(box->LabelWidth(), l);
        QCOMPARE(box->width(), textWidth + 166);
        // The edit text keeps clear of the label and the star.
        QCOMPARE(edit->textMargins().right(), l + 20);
        QWidget* shown = box->LabelWidget();
        QCOMPARE(shown->isVisible(), !drawn.isEmpty());
        if (drawn.isEmpty())
            return;
        // The label sits at the edit's right edge: it starts at edit width minus l plus 2 and is l
        // minus 3 wide.
        QCOMPARE(shown->geometry(), QRect(edit->width() - l + 2, 0, l - 3, edit->height()));
        QCOMPARE(shown->cursor().shape(), Qt::PointingHandCursor);

        // Drawn as a box of its colour with the text in it.
        const QImage image = shown->grab().toImage();
        // Three pixels in from the right at mid height, the label is its fill colour.
        QCOMPARE(QColor(image.pixel(image.width() - 3, image.height() / 2)), fill);
        int textPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Counts dark pixels (gray below 100) between x 24 and 4 pixels from the right. More
            // than 20 means the text was drawn.
            for (int x = 24; x < image.width() - 4; ++x)
                textPixels += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        }
        QVERIFY2(textPixels > 20, qPrintable(QString::number(textPixels)));
    }

    void statusPanesFollowTheActiveTab_data()
    {
        QTest::addColumn<int>("phishingState");
        QTest::addColumn<int>("safetyFilter");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("filterAll");
        QTest::addColumn<int>("safetyImage");
        QTest::addColumn<int>("safetyTip");
        QTest::addColumn<int>("certificateImage");
        QTest::addColumn<int>("certificateTip");
        QTest::addColumn<int>("popupImage");
        QTest::addColumn<int>("popupTip");
        // For example, state 3 with FilterAll 0 gives the pop-up pane image 1 and tip 57092, and a
        // certificate label gives the certificate pane image 12 instead of -1.
        QTest::newRow("not reported") << 1 << 1 << QString() << 1 << 5 << 57119 << -1 << 57117 << 0 << 57090;
        QTest::newRow("reported, with a certificate")
            << 2 << 1 << QStringLiteral("Example") << 1 << 21 << 57120 << 12 << 57116 << 0 << 57090;
        QTest::newRow("phishing-free, pop-ups let through") << 3 << 1 << QString() << 0 << 15 << 57118 << -1 << 57117
                                                            << 1 << 57092;
        QTest::newRow("unchecked, filter on") << -1 << 1 << QString() << 1 << 5 << 57121 << -1 << 57117 << 0 << 57090;
        QTest::newRow("unchecked, filter off") << -1 << 0 << QString() << 1 << 5 << 57122 << -1 << 57117 << 0 << 57090;
    }

    void statusPanesFollowTheActiveTab()
    {
        QFETCH(int, phishingState);
        QFETCH(int, safetyFilter);
        QFETCH(QString, label);
        QFETCH(int, filterAll);
        QFETCH(int, safetyImage);
        QFETCH(int, safetyTip);
        QFETCH(int, certificateImage);
        QFETCH(int, certificateTip);
        QFETCH(int, popupImage);
        QFETCH(int, popupTip);
        // FilterAll is set before the frame is built. The safety filter and the tab's state are
        // set after the page opens, then the panes are refreshed.
        g_ViewSettings.FilterAll = filterAll;
        FrameRun run;
        QVERIFY(run.created);
        QVERIFY(run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        g_Settings.m_bEnableSafetyFilter = safetyFilter;
        view->m_nPhishingState = phishingState;
        view->m_strSecurityLabel = label;
        run.frame->RefreshStatusPanes();
        const CPT_StatusBar* bar = run.frame->GetStatusBar();
        // Panes 3, 6 and 7 are compared with the row's pop-up, certificate and safety columns, and
        // each tooltip is the string with the row's id.
        QCOMPARE(bar->paneAt(3)->imageIndex(), popupImage);
        QCOMPARE(bar->paneAt(3)->tooltip(), ResString(UINT(popupTip)));
        QCOMPARE(bar->paneAt(6)->imageIndex(), certificateImage);
        QCOMPARE(bar->paneAt(6)->tooltip(), ResString(UINT(certificateTip)));
        QCOMPARE(bar->paneAt(7)->imageIndex(), safetyImage);
        QCOMPARE(bar->paneAt(7)->tooltip(), ResString(UINT(safetyTip)));
    }

    // A page that sets its title and pushes an address thousands of times in a row: the
    // caption, the tab and the address box follow a few times a second, not at every change,
    // and end on the page's last title and address, which the session keeps.
    void titleAndAddressFloodReachesTheWindowAFewTimesASecond()
    {
        FrameRun run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/flood.html")));
        QVERIFY(view);
        QCOMPARE(run.frame->GetWindowText(), MainCaptionText(QStringLiteral("Flood")));
        // The tab's frame widget, whose window title is the tab's text.
        QWidget* child = view->GetParentFrame() ? view->GetParentFrame()->GetSafeHwnd() : nullptr;
        QVERIFY(child);
        QSignalSpy captions(run.frame.data(), &QWidget::windowTitleChanged);
        QSignalSpy tabTexts(child, &QWidget::windowTitleChanged);

        // With 3000 changes, each window may see at most 149 title signals, the limit kChanges /
        // 20 checked below.
        constexpr int kChanges = 3000;
        // The engine may refuse pushes that come too fast; the page's own address tells the last.
        const QString last = browsertest::call(*view->GetBrowserApp(),
                                               QStringLiteral("for (let i = 1; i <= %1; ++i) {"
                                                              "  document.title = 'Step ' + i;"
                                                              "  try { history.pushState(null, '', '?step=' + i); } catch (e) {}"
                                                              "}"
                                                              "document.title = 'Flood done';"
                                                              "return location.href;")
                                                   .arg(kChanges))
                                 .toString();
        QVERIFY2(last.contains(QLatin1String("?step=")), qPrintable(last));
        const QString finalCaption = MainCaptionText(QStringLiteral("Flood done"));
        // Each wait lasts up to kSlowWorkMs, and the loop goes on until the caption shows the
        // final title.
        while (run.frame->GetWindowText() != finalCaption)
            QVERIFY2(captions.wait(orvtest::kSlowWorkMs), qPrintable(run.frame->GetWindowText()));

        QCOMPARE(child->windowTitle(), QStringLiteral("Flood done"));
        QCOMPARE(GetAddressCombo()->editText(), last);
        // The document keeps the same last address, and the session stores it from there.
        QCOMPARE(view->GetOrvDoc()->GetUrl(), last);
        QVERIFY2(captions.count() < kChanges / 20, qPrintable(QString::number(captions.count())));
        QVERIFY2(tabTexts.count() < kChanges / 20, qPrintable(QString::number(tabTexts.count())));
    }

private:
    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN(TestMainFramePageEvents)
#include "tst_mainframe_pageevents.moc"
