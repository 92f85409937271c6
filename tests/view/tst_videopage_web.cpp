// The generated video page on the real engine: a page with content becomes the video page, and a
// hostile page title shown as its caption stays text.

#include "ViewTestKit.h"

#include "settings/FrameSettings.h"
#include "view/VideoPage.h"

#include "HttpServer.h"
#include "TestEnvironment.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

// The server's one page has an element with id old in its body, so a test can tell whether the
// video page replaced it; each slot starts from default settings and a new tabs fixture.
class TestVideoPageWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    std::unique_ptr<viewtest::TabsFixture> m_tabs;

    // Calls ShowVideoPage and waits in a local event loop until the completion callback runs, or
    // kSlowWorkMs passes, and returns whether the callback ran. The done check covers a callback
    // that fires before exec is reached.
    static bool show(COrvView* view, const QString& markup)
    {
        QEventLoop loop;
        bool done = false;
        view->ShowVideoPage(markup, [&] {
            done = true;
            loop.quit();
        });
        // The timer is tied to loop as its context, so it is dropped with the loop and never quits
        // a later one.
        QTimer::singleShot(orvtest::kSlowWorkMs, &loop, &QEventLoop::quit);
        if (!done)
            loop.exec();
        return done;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/page.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Page</title></head>"
                         "<body><p id=\"old\">old content</p></body></html>");
    }
    void init()
    {
        // Settings go back to their defaults, so options changed in one slot cannot alter the next
        // page.
        g_Settings = FrameSettings();
        m_tabs = std::make_unique<viewtest::TabsFixture>();
        QVERIFY(m_tabs->exposed);
    }
    void cleanup() { m_tabs.reset(); }

    void hostileTitleStaysText()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/page.html"))));
        const QString hostile = QStringLiteral("<img src=x onerror=\"window.pwned=1\"></div><script>window.pwned=2</script>");
        // With the welcome flag off, the stored title is used as the caption exactly as given.
        view->m_bVideoWelcome = false;
        view->m_strVideoTitle = hostile;
        QVERIFY(show(view, BuildVideoTableMarkup({QStringLiteral("<b id=\"v1\">one</b>")})));
        QVERIFY(view->m_bVideoView);
        // The script reports whether the old content is gone and the video arrived, whether any
        // img or script element reached the body, whether either injected handler ran, and whether
        // the script text appears as visible text.
        const QJsonValue state = viewtest::call(
            view, QStringLiteral("return { old: !!document.getElementById('old'), video: !!document.getElementById('v1'),"
                                 " imgs: document.body.getElementsByTagName('img').length,"
                                 " scripts: document.body.getElementsByTagName('script').length,"
                                 " pwned: window.pwned === undefined ? 0 : window.pwned, title: document.title,"
                                 " align: document.body.getAttribute('align'),"
                                 " caption: document.body.innerText.indexOf('window.pwned=2') >= 0 };"));
        const QJsonObject o = state.toObject();
        QCOMPARE(o.value("old").toBool(), false);
        QCOMPARE(o.value("video").toBool(), true);
        QCOMPARE(o.value("imgs").toInt(), 0);
        QCOMPARE(o.value("scripts").toInt(), 0);
        QCOMPARE(o.value("pwned").toInt(), 0);
        // document.title must hold the raw string unchanged.
        QCOMPARE(o.value("title").toString(), hostile);
        QCOMPARE(o.value("align").toString(), QString("center"));
        QCOMPARE(o.value("caption").toBool(), true);
    }

    void welcomeKeepsTitleAndTakesPageTitle()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/page.html"))));
        // With the welcome flag on, showing empty markup must replace the stored title Earlier
        // with the loaded page's title, Page, and must add the 500px filler.
        view->m_bVideoWelcome = true;
        view->m_strVideoTitle = QStringLiteral("Earlier");
        QVERIFY(show(view, QString()));
        QCOMPARE(view->m_strVideoTitle, QString("Page"));
        const QJsonObject o = viewtest::call(view, QStringLiteral("return { title: document.title,"
                                                                  " filler: document.body.innerHTML.indexOf('height:500px') >= 0 };"))
                                  .toObject();
        QCOMPARE(o.value("title").toString(), QString("Page"));
        QCOMPARE(o.value("filler").toBool(), true);
    }

    // A blank tab entering Video View gets the frame page, which tells a new user what to do first.
    void blankTabWelcomeSaysWhatToDoFirst()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, QUrl(QStringLiteral("about:blank"))));
        view->m_bVideoWelcome = true;
        QVERIFY(show(view, QString()));
        QVERIFY(view->m_bVideoView);
        // The welcome text is read as the user sees it, from the body's innerText.
        const QString text = viewtest::call(view, QStringLiteral("return document.body.innerText;")).toString();
        QVERIFY2(text.contains(QStringLiteral("Welcome to Video View")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Select your favorite site from the drop-down list")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Select the Video Sites button to get started.")), qPrintable(text));
    }

    void videoCommands_data()
    {
        QTest::addColumn<int>("videos");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("pageChanged");
        // The rows expect command 57550 plus n to select video n. 57560 is past the two videos, so
        // it leaves -2 and the page untouched. 57580 with no videos found selects -1 and still
        // rewrites the page.
        QTest::newRow("first video") << 2 << 57550 << 0 << true;
        QTest::newRow("second video") << 2 << 57551 << 1 << true;
        QTest::newRow("index 10 of two: none") << 2 << 57560 << -2 << false;
        QTest::newRow("all videos with none found") << 0 << 57580 << -1 << true;
    }
    void videoCommands()
    {
        QFETCH(int, videos);
        QFETCH(int, command);
        QFETCH(int, selected);
        QFETCH(bool, pageChanged);
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/page.html"))));
        for (int i = 0; i < videos; ++i)
            view->m_arrPageVideos << QStringLiteral("<b id=\"v%1\">v</b>").arg(i);
        view->OnCmdMsg(UINT(command), 0, nullptr, nullptr);
        QCOMPARE(view->m_nVideoSel, selected);
        // Every row, including the ignored index, must leave noise removed, video view on and the
        // welcome flag set.
        QVERIFY(view->m_bNoiseRemoved);
        QVERIFY(view->m_bVideoView);
        QVERIFY(view->m_bVideoWelcome);
        // The page write is asynchronous: a marker script runs after it in order.
        const bool changed = !viewtest::call(view, QStringLiteral("return !!document.getElementById('old');")).toBool();
        QCOMPARE(changed, pageChanged);
    }

    void categoryCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("category");
        // 57590 to 57689 map to categories 0 to 99; for example, 57689 - 57590 = 99. 57700 is past
        // that range and leaves the preset 3.
        QTest::newRow("first") << 57590 << 0;
        QTest::newRow("last usable") << 57689 << 99;
        QTest::newRow("beyond 99 ignored") << 57700 << 3;
    }
    void categoryCommands()
    {
        QFETCH(int, command);
        QFETCH(int, category);
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/page.html"))));
        // Starting from 3 rather than 0 shows whether a command changed the category or left it
        // alone.
        view->m_nVideoCategory = 3;
        view->OnCmdMsg(UINT(command), 0, nullptr, nullptr);
        QCOMPARE(view->m_nVideoCategory, category);
    }
};

ORV_TEST_MAIN(TestVideoPageWeb)
#include "tst_videopage_web.moc"
