// Video View in a real main frame with real tabs: F7, F8 and F9 through the window's keys, the
// Navigate toolbar's two layouts, the welcome dialog of the first entry, the Video View search
// box's Enter, the completion of pages in Video View and a catalogue file opened as a document.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "frame/OptionsCopy.h"
#include "frame/OptionsDialogRun.h"
#include "frame/StartupDlgs.h"
#include "frame/VideoViewMode.h"
#include "navigation/ComboBoxURL.h"
#include "settings/FrameSettings.h"
#include "videoview/ComboBoxSearchVideo.h"
#include "videoview/VideoDialogs.h"
#include "videoview/VideoSearch.h"
#include "videoview/VideoSitesPage.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"
#include "options/OptionsDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

namespace {

QByteArray page(const QByteArray& title)
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body><p id=p>" + title
           + "</p></body></html>";
}

// The Navigate toolbar's controls 4 to 14 that show.
QList<int> shownSlots(CMainFrame* frame)
{
    QList<int> shown;
    for (int i = 4; i <= 14; ++i) {
        if (frame->m_pNavigateBar->controlAt(i)->isVisible())
            shown << i;
    }
    return shown;
}
const QList<int> kBrowserLayout{4, 7, 8, 9, 10, 11};
const QList<int> kVideoLayout{5, 12, 13, 14};

// A key of the window (its accelerators), as the user presses it.
bool pressKey(CMainFrame* frame, Qt::Key key)
{
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame))
        return false;
    QTest::keyClick(frame, key);
    return true;
}

// The Remove Noise control's enabled state: a hidden action always reads as disabled, so it is
// read while shown for a moment.
bool removeNoiseEnabled(CMainFrame* frame)
{
    orv::toolkit::Control* control = frame->m_pNavigateBar->controlAt(6);
    const bool visible = control->isVisible();
    control->setVisible(true);
    const bool enabled = control->isEnabled();
    control->setVisible(visible);
    return enabled;
}

QString bodyText(COrvView* view)
{
    return browsertest::call(*view->GetBrowserApp(), QStringLiteral("return document.body.innerHTML;")).toString();
}

bool showsWelcome(COrvView* view)
{
    return QTest::qWaitFor([&] {
        return browsertest::call(*view->GetBrowserApp(), QStringLiteral("return document.body ? document.body.innerText : '';"))
            .toString()
            .contains(QStringLiteral("Select the Video Sites button to get started."));
    }, orvtest::kSlowWorkMs);
}

template <typename T>
T* navigateControl(CMainFrame* frame, int id)
{
    return qobject_cast<T*>(frame->GetCommandBars()->findControl(id));
}

} // namespace

using mainframe_test::openTab;

class TestMainFrameVideoView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/a.html"), page("Page A"));
        m_server.addPage(QStringLiteral("/youtube.com/watch"), page("Watch"));
        m_server.addPage(QStringLiteral("/search"), page("Results"));
    }

    void init()
    {
        g_Settings = FrameSettings();
        g_Settings.PromptVideoView2 = 0;
        g_bStartupPhase = false;
        g_bVideoWelcomeDue = false;
        ClearVideoCategories();
        m_server.clearRequests();
    }
    void cleanup()
    {
        ClearVideoCategories();
        SetOptionsDialogRunner(nullptr);
    }

    void f7WithoutTabOpensABlankTabInVideoView()
    {
        mainframe_test::ShownFrame shown;
        QVERIFY(shown.exposed);
        QVERIFY(!shown.activeView());
        QCOMPARE(shownSlots(shown.frame), kBrowserLayout);
        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        COrvView* view = shown.activeView();
        QVERIFY(view);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), QStringLiteral("about:blank"));
        QVERIFY(view->m_bVideoView);
        QVERIFY(view->m_bVideoWelcome);
        QCOMPARE(shownSlots(shown.frame), kVideoLayout);
        QCOMPARE(shown.frame->windowTitle(), QStringLiteral("Welcome to Video View - Orvella"));
        // The blank tab shows the welcome page, which tells what to do first.
        QVERIFY(showsWelcome(view));
    }

    // The engine reloads a blank page it has shown without a navigation of its own.
    void f7OnAShownBlankTabShowsTheWelcome()
    {
        mainframe_test::ShownFrame shown;
        COrvView* view = openTab(QUrl(QStringLiteral("about:blank")));
        QVERIFY(view);
        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        QVERIFY(view->m_bVideoWelcome);
        QVERIFY(showsWelcome(view));
        // The blank page's completion leaves the welcome's caption.
        QCOMPARE(shown.frame->windowTitle(), QStringLiteral("Welcome to Video View - Orvella"));
    }

    void f7TwiceReloadsAndReturns()
    {
        mainframe_test::ShownFrame shown;
        COrvView* view = openTab(m_server.url("/a.html"));
        QVERIFY(view);
        const QString address = m_server.url("/a.html").toString();
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        QVERIFY(view->m_bVideoView);
        QCOMPARE(shownSlots(shown.frame), kVideoLayout);
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(m_server.requestsFor("/a.html").size(), 2);
        // The completion in Video View writes the page into the Video View address box.
        auto* videoAddress = navigateControl<CComboBoxURLVideo>(shown.frame, 57579);
        QVERIFY(videoAddress);
        QCOMPARE(videoAddress->editText(), address);

        done.clear();
        view->m_nVideoSel = 3;
        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        QVERIFY(!view->m_bVideoView);
        QVERIFY(!view->m_bVideoWelcome);
        QCOMPARE(view->m_nVideoSel, -2);
        QCOMPARE(shownSlots(shown.frame), kBrowserLayout);
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(m_server.requestsFor("/a.html").size(), 3);
    }

    // The layout belongs to the tab: switching to a tab never in Video View, or closing the
    // Video View tab, gives back the address box; switching back restores the Video layout.
    void layoutFollowsTheActiveTab()
    {
        mainframe_test::ShownFrame shown;
        COrvView* video = openTab(m_server.url("/a.html"));
        QVERIFY(video);
        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        QCOMPARE(shownSlots(shown.frame), kVideoLayout);

        COrvView* plain = openTab(m_server.url("/search"));
        QVERIFY(plain);
        QCOMPARE(shown.activeView(), plain);
        QCOMPARE(shownSlots(shown.frame), kBrowserLayout);
        auto* address = navigateControl<CComboBoxURL>(shown.frame, 32776);
        QVERIFY(address);
        QCOMPARE(address->editText(), m_server.url("/search").toString());

        shown.frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(video->GetParentFrame()));
        QCOMPARE(shown.activeView(), video);
        QCOMPARE(shownSlots(shown.frame), kVideoLayout);
        // No video chosen yet: the caption is the welcome's, the other tab's its title.
        QCOMPARE(shown.frame->windowTitle(), QStringLiteral("Welcome to Video View - Orvella"));
        shown.frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(plain->GetParentFrame()));
        QCOMPARE(shownSlots(shown.frame), kBrowserLayout);
        QCOMPARE(shown.frame->windowTitle(), QStringLiteral("Results - Orvella"));

        // F7 on the plain tab now enters Video View at the first press.
        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        QVERIFY(plain->m_bVideoView);
        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        QVERIFY(!plain->m_bVideoView);

        // Closing the active Video View tab leaves the other tab with its address box.
        shown.frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(video->GetParentFrame()));
        QCOMPARE(shownSlots(shown.frame), kVideoLayout);
        shown.frame->SendMessage(WM_COMMAND, 57602, 0);
        QTRY_COMPARE(shown.activeView(), plain);
        QCOMPARE(shownSlots(shown.frame), kBrowserLayout);
    }

    // Leaving Video View on the engine's error page: the welcome caption does not stay; the
    // typed video search does, and is there again in the next Video View.
    void leavingVideoViewOnAnErrorPage()
    {
        QUrl refused;
        {
            orvtest::HttpServer closed;
            refused = closed.url(QStringLiteral("/gone.html"));
        }
        mainframe_test::ShownFrame shown;
        COrvView* view = openTab(m_server.url("/a.html"));
        QVERIFY(view);
        QSignalSpy failed(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::NavigateError);
        view->Navigate2(refused.toString());
        QVERIFY(failed.wait(orvtest::kSlowWorkMs));
        const QString before = shown.frame->windowTitle();

        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        QCOMPARE(shown.frame->windowTitle(), QStringLiteral("Welcome to Video View - Orvella"));
        QVERIFY(failed.wait(orvtest::kSlowWorkMs));
        auto* search = navigateControl<orv::toolkit::ComboBoxControl>(shown.frame, 57578);
        QVERIFY(search);
        search->setEditText(QStringLiteral("typed words"));

        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        QVERIFY(!view->m_bVideoView);
        QVERIFY(failed.wait(orvtest::kSlowWorkMs));
        QCOMPARE(shown.frame->windowTitle(), before);
        QCOMPARE(search->editText(), QStringLiteral("typed words"));

        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        QVERIFY(view->m_bVideoView);
        QCOMPARE(search->editText(), QStringLiteral("typed words"));
    }

    // F7 while a new tab's first page is still on its way (its server has not answered yet): the
    // switch asks for the page again, the page shows in the tab once it comes, and the caption,
    // the tab's label and the address boxes tell of it; F7 again before it comes shows it in
    // Browser View.
    void f7WhileANewTabsFirstPageLoads_data()
    {
        QTest::addColumn<bool>("startsTab"); // the tab takes the page the start prepares
        QTest::addColumn<bool>("welcomeDialog");
        QTest::addColumn<bool>("backBeforeAnswer");
        QTest::newRow("Video View") << false << false << false;
        QTest::newRow("Video View, first tab of the start, with the welcome") << true << true << false;
        QTest::newRow("F7 again before the answer") << false << false << true;
        QTest::newRow("F7 again before the answer, first tab of the start") << true << false << true;
    }
    void f7WhileANewTabsFirstPageLoads()
    {
        QFETCH(bool, startsTab);
        QFETCH(bool, welcomeDialog);
        QFETCH(bool, backBeforeAnswer);
        g_bStartupPhase = welcomeDialog;
        g_bVideoWelcomeDue = welcomeDialog;
        CDialogResponder dialogs;
        dialogs.queueAnswer(IDOK); // Continue
        // A path of the row's own: no request of an earlier row's tab counts.
        static int row = 0;
        const QString path = QStringLiteral("/late%1.html").arg(++row);
        m_server.route(path, orvtest::HttpResponse::ok(page("Late")).answeringOnRelease());
        const QString late = m_server.url(path).toString();
        mainframe_test::ShownFrame shown;
        if (startsTab) {
            // As the start makes it: set up by the engine before the tab takes it.
            QSignalSpy prepared(&orv::webcontrol::WebProfile::instance(), &orv::webcontrol::WebProfile::firstPagePrepared);
            orv::webcontrol::WebProfile::instance().prepareFirstPage();
            QVERIFY(prepared.wait(orvtest::kSlowWorkMs));
        }
        COrvView* view = OpenUrlInTab(FALSE, late, FALSE, FALSE, TRUE);
        QVERIFY(view);
        QVERIFY(m_server.waitForRequestsFor(path, 1));

        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        QVERIFY(view->m_bVideoView);
        // The switch loads the page again.
        QVERIFY(m_server.waitForRequestsFor(path, 2));
        int requestCount = 2;
        if (backBeforeAnswer) {
            QVERIFY(pressKey(shown.frame, Qt::Key_F7));
            QVERIFY(!view->m_bVideoView);
            QVERIFY(m_server.waitForRequestsFor(path, 3));
            requestCount = 3;
        }
        auto* address = navigateControl<CComboBoxURL>(shown.frame, 32776);
        auto* videoAddress = navigateControl<CComboBoxURLVideo>(shown.frame, 57579);
        QVERIFY(address && videoAddress);
        // On its way, the address box names it.
        QCOMPARE(address->editText(), late);

        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        m_server.releaseStalled();
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(late)));
        QCOMPARE(browsertest::call(*view->GetBrowserApp(), QStringLiteral("return document.title;")).toString(),
                 QStringLiteral("Late"));
        QCOMPARE(shown.frame->windowTitle(),
                 backBeforeAnswer ? QStringLiteral("Late - Orvella") : QStringLiteral("Welcome to Video View - Orvella"));
        auto* workspace = shown.frame->findChild<orv::toolkit::TabWorkspace*>();
        QVERIFY(workspace);
        QCOMPARE(workspace->tabText(workspace->indexOf(view->GetParentFrame()->GetSafeHwnd())), QStringLiteral("Late"));
        QCOMPARE(address->editText(), late);
        QCOMPARE(shownSlots(shown.frame), backBeforeAnswer ? kBrowserLayout : kVideoLayout);
        if (!backBeforeAnswer)
            QCOMPARE(videoAddress->editText(), late);
        QCOMPARE(m_server.requestsFor(path).size(), requestCount);
        QCOMPARE(dialogs.templates().count(2014u), welcomeDialog ? 1 : 0);
    }

    // F7 while an address typed into a tab that already showed a page is still on its way: that
    // page is asked for anew and is the one that comes, in Video View (or in Browser View after
    // F7 again before it came); the page shown before is not loaded again.
    void f7WhileATypedAddressLoads_data()
    {
        QTest::addColumn<bool>("newTab"); // Ctrl+T first: the tab shows its blank page
        QTest::addColumn<bool>("backBeforeAnswer");
        QTest::newRow("tab with a page") << false << false;
        QTest::newRow("F7 again before the answer") << false << true;
        QTest::newRow("new tab") << true << false;
    }
    void f7WhileATypedAddressLoads()
    {
        QFETCH(bool, newTab);
        QFETCH(bool, backBeforeAnswer);
        // Paths of the row's own: no request of an earlier row's tab counts.
        static int row = 0;
        ++row;
        const QString beforePath = QStringLiteral("/before%1.html").arg(row);
        const QString slowPath = QStringLiteral("/slow%1.html").arg(row);
        m_server.addPage(beforePath, page("Before"));
        m_server.route(slowPath, orvtest::HttpResponse::ok(page("Slow")).answeringOnRelease());
        const QString slow = m_server.url(slowPath).toString();
        QSignalSpy requests(&m_server, &orvtest::HttpServer::requestReceived);
        // Until the page is asked for that many times, or the one before it is asked for again.
        const auto asked = [&](qsizetype count) {
            while (m_server.requestsFor(slowPath).size() < count && m_server.requestsFor(beforePath).size() < 2) {
                if (!requests.wait(20000))
                    return false;
            }
            return m_server.requestsFor(slowPath).size() == count;
        };

        mainframe_test::ShownFrame shown;
        shown.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown.frame));
        COrvView* view = nullptr;
        if (newTab) {
            QTest::keyClick(shown.frame, Qt::Key_T, Qt::ControlModifier);
            view = shown.activeView();
            QVERIFY(view);
            QSignalSpy blank(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            QVERIFY(view->m_nLoadStage == 3 || browsertest::waitForTopLevel(blank));
        } else {
            view = openTab(m_server.url(beforePath));
            QVERIFY(view);
        }
        auto* address = navigateControl<CComboBoxURL>(shown.frame, 32776);
        auto* videoAddress = navigateControl<CComboBoxURLVideo>(shown.frame, 57579);
        QVERIFY(address && videoAddress);
        // The address is pasted into the box (typed, it would open the list of the sites it
        // matches on the way), then entered.
        QApplication::clipboard()->setText(slow);
        address->lineEdit()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(address->editText(), slow);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(asked(1));

        QVERIFY(pressKey(shown.frame, Qt::Key_F7));
        QVERIFY(view->m_bVideoView);
        QVERIFY(asked(2));
        if (backBeforeAnswer) {
            QVERIFY(pressKey(shown.frame, Qt::Key_F7));
            QVERIFY(!view->m_bVideoView);
            QVERIFY(asked(3));
        }
        QCOMPARE(address->editText(), slow);

        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        m_server.releaseStalled();
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(slow)));
        QCOMPARE(browsertest::call(*view->GetBrowserApp(), QStringLiteral("return document.title;")).toString(),
                 QStringLiteral("Slow"));
        QCOMPARE(view->GetBrowserApp()->LocationURL(), slow);
        QCOMPARE(address->editText(), slow);
        if (!backBeforeAnswer)
            QCOMPARE(videoAddress->editText(), slow);
        QCOMPARE(shownSlots(shown.frame), backBeforeAnswer ? kBrowserLayout : kVideoLayout);
        QCOMPARE(m_server.requestsFor(beforePath).size(), newTab ? 0 : 1);
    }

    void firstEntryWelcome_data()
    {
        QTest::addColumn<bool>("startupVideoView");
        QTest::addColumn<bool>("startupPhase");
        QTest::addColumn<int>("firstEntry");
        QTest::newRow("first entry of the run") << true << true << 1;
        QTest::newRow("welcome turned off") << false << true << 0;
        QTest::newRow("after the start-up dialog") << true << false << 0;
    }
    void firstEntryWelcome()
    {
        QFETCH(bool, startupVideoView);
        QFETCH(bool, startupPhase);
        QFETCH(int, firstEntry);
        g_Settings.StartupVideoView = startupVideoView ? 1 : 0;
        g_bStartupPhase = startupPhase;
        g_bVideoWelcomeDue = true;
        mainframe_test::ShownFrame shown;
        COrvView* view = openTab(m_server.url("/a.html"));
        QVERIFY(view);
        CDialogResponder dialogs;
        dialogs.queueAnswer(IDOK);
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        shown.frame->SendMessage(WM_COMMAND, 57545);
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(dialogs.templates().count(2014u), firstEntry);
        QVERIFY(!g_bStartupPhase);
        QCOMPARE(g_bVideoWelcomeDue, firstEntry == 0);

        // A later entry posts nothing.
        shown.frame->SendMessage(WM_COMMAND, 57546);
        done.clear();
        shown.frame->SendMessage(WM_COMMAND, 57545);
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(dialogs.templates().count(2014u), firstEntry);
    }

    void f8OnAnotherPageShowsOnlyTheNotice()
    {
        mainframe_test::ShownFrame shown;
        COrvView* view = openTab(m_server.url("/a.html"));
        QVERIFY(view);
        const QString before = bodyText(view);
        CDialogResponder dialogs;
        QVERIFY(pressKey(shown.frame, Qt::Key_F8));
        QCOMPARE(dialogs.templates(), QList<UINT>({57910}));
        QVERIFY(!view->m_bNoiseRemoved);
        QVERIFY(!view->m_bVideoView);
        QCOMPARE(shownSlots(shown.frame), kBrowserLayout);
        QCOMPARE(bodyText(view), before);
        QCOMPARE(m_server.requestsFor("/a.html").size(), 1);
    }

    void f8OnAWatchPageShowsTheVideoAndBack()
    {
        mainframe_test::ShownFrame shown;
        COrvView* view = openTab(m_server.url("/youtube.com/watch?v=abc_1&t=10"));
        QVERIFY(view);
        QCOMPARE(view->m_arrPageVideos.size(), 1);
        CDialogResponder dialogs;
        QVERIFY(pressKey(shown.frame, Qt::Key_F8));
        QVERIFY(dialogs.templates().isEmpty());
        QVERIFY(view->m_bNoiseRemoved);
        QVERIFY(view->m_bVideoView);
        QCOMPARE(shownSlots(shown.frame), kVideoLayout);
        // The frame first, then the first video in it: the scripts and their answers keep their
        // order, so the second read comes after the video was written.
        QVERIFY(bodyText(view).contains("height:500px"));
        const QString body = bodyText(view);
        QVERIFY2(body.contains("youtube.com/v/abc_1&amp;rel=0"), qPrintable(body));
        QVERIFY(!body.contains("id=\"p\""));
        QCOMPARE(view->m_nVideoSel, 0);
        QCOMPARE(shown.frame->windowTitle(), QStringLiteral("Watch - Orvella"));
        // Remove Noise is enabled (though hidden) with a video found.
        QVERIFY(removeNoiseEnabled(shown.frame));
        QVERIFY(!shown.frame->m_pNavigateBar->controlAt(6)->isVisible());

        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(pressKey(shown.frame, Qt::Key_F8));
        QVERIFY(browsertest::waitForTopLevel(done));
        QVERIFY(!view->m_bNoiseRemoved);
        QVERIFY(bodyText(view).contains("id=\"p\""));
        QCOMPARE(shownSlots(shown.frame), kVideoLayout);
    }

    void f9OpensTheVideoSitesPage()
    {
        mainframe_test::ShownFrame shown;
        SetOptionsDialogRunner(&RunFrameOptionsDialog);
        CMessageBoxResponder boxes;
        CDialogResponder dialogs;
        QString selected;
        dialogs.setAnswerFunction([&](CDialog& running) {
            if (auto* options = dynamic_cast<COptionsDialog*>(&running))
                selected = options->Pages().value(options->SelectedPage())->m_strTitle;
            return int(IDCANCEL);
        });
        QVERIFY(pressKey(shown.frame, Qt::Key_F9));
        QCOMPARE(selected, QStringLiteral("Video Sites"));
    }

    void searchBoxEnterGoesToTheSitesResults()
    {
        VIDEO_CATEGORY local("Local");
        local.AddSite("Here", m_server.url("/search").toString() + "?q=%s&x=1", "hr", true);
        AppendVideoCategory(local);
        VIDEO_CATEGORY other("Other");
        other.AddSite("Watch", m_server.url("/youtube.com/watch").toString() + "?v=%s", "wt", true);
        AppendVideoCategory(other);
        mainframe_test::ShownFrame shown;
        auto* box = navigateControl<CComboBoxSearchVideo>(shown.frame, 57578);
        QVERIFY(box);
        COrvView* view = openTab(m_server.url("/youtube.com/watch?v=first"));
        QVERIFY(view);
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        shown.frame->SendMessage(WM_COMMAND, 57545);
        QVERIFY(browsertest::waitForTopLevel(done));
        QVERIFY(box->comboBox()->isVisible());
        // A watch page in Video View is a video page: Remove Noise follows its video.
        QVERIFY(removeNoiseEnabled(shown.frame));

        box->lineEdit()->setFocus();
        box->setEditText(QString::fromUtf8("red fox \xc3\xa9&"));
        done.clear();
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QVERIFY(browsertest::waitForTopLevel(done));
        const QList<orvtest::HttpRequest> searches = m_server.requestsFor("/search");
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.first().query, QString::fromUtf8("q=red fox \xc3\xa9&&x=1"));
        // The results page has the keyboard, as after Enter in the other boxes.
        QWidget* page = view->GetBrowserApp()->widget();
        QWidget* keyboard = shown.frame->focusWidget();
        QVERIFY(keyboard && (keyboard == page || page->isAncestorOf(keyboard)));
        box->lineEdit()->setFocus();
        // The completion puts the results page into the Video View address box.
        QCOMPARE(navigateControl<CComboBoxURLVideo>(shown.frame, 57579)->editText(),
                 view->GetBrowserApp()->LocationURL());
        // A results page is no video page: Remove Noise keeps its state.
        QVERIFY(removeNoiseEnabled(shown.frame));

        // A keyword of another category, then an ordinary page: Remove Noise follows it.
        box->setEditText("wt second");
        done.clear();
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(m_server.requestsFor("/youtube.com/watch").last().query, QStringLiteral("v=second"));
        done.clear();
        view->Navigate2(m_server.url("/a.html").toString());
        QVERIFY(browsertest::waitForTopLevel(done));
        QVERIFY(!removeNoiseEnabled(shown.frame));
    }

    void catalogueFileOpensTheImport_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("messages");
        QTest::newRow("imported") << int(IDOK) << QStringList({"Music", "News"}) << 1;
        QTest::newRow("cancelled") << int(IDCANCEL) << QStringList({"Music"}) << 0;
    }
    void catalogueFileOpensTheImport()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, names);
        QFETCH(int, messages);
        VIDEO_CATEGORY music("Music");
        music.AddSite("Tube", "http://tube.example/?q=%s", "yt", true);
        AppendVideoCategory(music);
        const QString file = orvtest::TestEnvironment::instance()->home() + "/Sites.SEQ";
        QFile seq(file);
        QVERIFY(seq.open(QIODevice::WriteOnly | QIODevice::Truncate));
        seq.write("[VideoSearch]\r\nM0=News\r\nT0=Daily\r\nK0=nw\r\nA0=http://daily.example/?q=%s\r\nC0=1\r\n");
        seq.close();

        mainframe_test::ShownFrame shown;
        COrvView* view = openTab(m_server.url("/a.html"));
        QVERIFY(view);
        CMessageBoxResponder boxes;
        CDialogResponder dialogs;
        QStringList listed;
        dialogs.setAnswerFunction([&](CDialog& running) {
            auto* import = dynamic_cast<CVideoImportCategoryDialog*>(&running);
            if (!import)
                return int(IDCANCEL);
            QTreeWidget* list = import->List();
            for (int r = 0; r < list->topLevelItemCount(); ++r) {
                listed << list->topLevelItem(r)->text(1);
                list->topLevelItem(r)->setCheckState(0, Qt::Checked);
            }
            return answer;
        });
        QVERIFY(view->GetOrvDoc()->OnOpenDocument(file));
        QCOMPARE(listed, QStringList({"News"}));
        QCOMPARE(VideoCategoryNames(), names);
        QCOMPARE(boxes.count(), messages);
        if (messages)
            QCOMPARE(boxes.last().text, QStringLiteral("The selected categories have been imported successfully."));
        QCOMPARE(view->GetOrvDoc()->GetUrl(), file);
    }

private:
    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN(TestMainFrameVideoView)

#include "tst_mainframe_videoview.moc"
