// The feeds pane: names of feed files, Update on a feed and on a folder, Update All over every
// top-level item, and Search Feeds by name, against a local server.

#include "navigation/FavoriteDialogs.h"
#include "navigation/FeedsPane.h"
#include "navigation/FileTreeCtrl.h"
#include "navigation/ListControls.h"

#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "system/FolderHelpers.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QtTest>

using orvtest::HttpResponse;
using orvtest::HttpServer;

namespace {

// Feeds live in the "RSS" folder under the config folder; init deletes it so each test starts from
// only the three files it writes.
QString feedsFolder()
{
    return GetConfigFolder() + QStringLiteral("RSS");
}

// Creates missing parent folders first so "Sub/Beta" can be written into an empty tree; Truncate
// replaces any earlier content. A failing QVERIFY returns from this helper only, but the test is
// still marked failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// An unreadable or absent file gives the marker "<missing>" instead of an empty array, so a
// comparison against the expected content fails visibly.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Reports url as the active tab's page with a fixed title, so a test chooses which page the pane
// sees by setting url before it acts.
struct Host : CFavoritesHost
{
    QString url;
    bool GetActiveTabPage(QString* pageUrl, QString* title) const override
    {
        *pageUrl = url;
        *title = QStringLiteral("Page");
        return true;
    }
    void RefreshFavorites() override {}
};

// Reports no closed tabs and no history; the active tab's feeds are whatever the test puts in
// feeds, which the pane lists in its add menu.
struct PageFeeds : CListControlHost
{
    QList<QPair<QString, QString>> feeds;
    QStringList ClosedTabUrls() const override { return {}; }
    bool ActiveTabHistory(QStringList*, int*) const override { return false; }
    bool ActiveTabFeeds(QList<QPair<QString, QString>>* out) override
    {
        *out = feeds;
        return true;
    }
};

// Records the path of every RenderFeedFile call so tests can tell whether an update redrew a feed;
// open and update requests are ignored.
struct TreeHost : CFileTreeHost
{
    QStringList rendered;
    void OpenUrlInTab(bool, const QString&) override {}
    void RenderFeedFile(const QString& path, bool) override { rendered << path; }
    void UpdateFeed(const QString&) override {}
};

} // namespace

class TestFeedsPane : public QObject
{
    Q_OBJECT

private slots:
    // Each feed file holds its address, then CRLF, then a body. The server answers each address
    // with a "fresh" body, so an updated file differs from the "old" one written here. rendered is
    // cleared because m_treeHost outlives each test.
    void init()
    {
        QDir(feedsFolder()).removeRecursively();
        m_server.route(QStringLiteral("/a"), HttpResponse::ok("fresh a"));
        m_server.route(QStringLiteral("/b"), HttpResponse::ok("fresh b"));
        m_server.route(QStringLiteral("/z"), HttpResponse::ok("fresh z"));
        writeFile(feedsFolder() + "/Alpha", address("/a") + "\r\nold a");
        writeFile(feedsFolder() + "/Sub/Beta", address("/b") + "\r\nold b");
        writeFile(feedsFolder() + "/Zulu", address("/z") + "\r\nold z");
        SetFavoritesHost(&m_host);
        CFileTreeCtrl::SetDefaultHost(&m_treeHost);
        m_treeHost.rendered.clear();
    }

    // The hosts are unset so nothing keeps pointing at this fixture's objects between tests.
    void cleanup()
    {
        SetFavoritesHost(nullptr);
        CFileTreeCtrl::SetDefaultHost(nullptr);
    }

    // Each row maps a feed title to its file name, for example "News: World/Today": the colon
    // becomes a space beside the existing one and the slash a '-', giving "News  World-Today".
    void feedFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("colon and slash") << "News: World/Today" << "News  World-Today";
        QTest::newRow("backslash and bar") << "a\\b|c" << "a-b c";
        // The leading dots are dropped and the slash turned into '-', so the result is one name
        // inside the feeds folder.
        QTest::newRow("leading dots") << "../etc" << "-etc";
        // The newline and the tab each become a space.
        QTest::newRow("control characters") << QString("x\ny\tz") << "x y z";
    }

    void feedFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(CFeedsView::FeedFileName(title), name);
    }

    // Command 1007, with nothing selected, refreshes all three files, Beta inside Sub included,
    // and redraws no feed, since rendered stays empty.
    void updateAllTakesEveryTopLevelItem()
    {
        CFeedsView pane;
        QVERIFY(pane.Create());
        pane.OnCommand(1007);
        QCOMPARE(readFile(feedsFolder() + "/Alpha"), address("/a") + "\r\nfresh a");
        QCOMPARE(readFile(feedsFolder() + "/Sub/Beta"), address("/b") + "\r\nfresh b");
        QCOMPARE(readFile(feedsFolder() + "/Zulu"), address("/z") + "\r\nfresh z");
        QVERIFY(m_treeHost.rendered.isEmpty());
    }

    // Rows: the path to select, the address shown in the active tab, whether Zulu gets the fresh
    // body, and whether Zulu is redrawn. Selecting the Sub folder updates nothing.
    void updateOneFeed_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("tabUrl");
        QTest::addColumn<bool>("updated");
        QTest::addColumn<bool>("rendered");
        QTest::newRow("feed shown in the tab is redrawn") << "/Zulu" << "/z" << true << true;
        QTest::newRow("feed not shown") << "/Zulu" << "/other" << true << false;
        QTest::newRow("a folder does nothing") << "/Sub" << "/b" << false << false;
    }

    void updateOneFeed()
    {
        QFETCH(QString, select);
        QFETCH(QString, tabUrl);
        QFETCH(bool, updated);
        QFETCH(bool, rendered);
        // The redraw depends on this page matching the feed's stored address: "/z" is Zulu's first
        // line, "/other" is not.
        m_host.url = QString::fromUtf8(address(tabUrl));
        CFeedsView pane;
        QVERIFY(pane.Create());
        QVERIFY(pane.Tree()->SelectPath(feedsFolder() + select));
        pane.OnCommand(1008);
        QCOMPARE(readFile(feedsFolder() + "/Zulu") == address("/z") + "\r\nfresh z", updated);
        // Beta stays old in every row, even when its folder Sub is selected.
        QCOMPARE(readFile(feedsFolder() + "/Sub/Beta"), address("/b") + "\r\nold b");
        QCOMPARE(m_treeHost.rendered, rendered ? QStringList{feedsFolder() + "/Zulu"} : QStringList{});
    }

    void pageFeedChosenFromTheAddMenu()
    {
        PageFeeds page;
        // The page offers one feed, named "Zed news", whose address is the server's /z.
        page.feeds = {{QStringLiteral("Zed news"), QString::fromUtf8(address("/z"))}};
        SetListControlHost(&page);
        m_host.url = QStringLiteral("http://page.example/");
        CFeedsView pane;
        QVERIFY(pane.Create());
        // Control 1005 must carry a popup bar. Emitting aboutToShow fills that menu from the
        // page's feeds before entry 33301 is looked up.
        orv::toolkit::Control* add = pane.ToolBar()->findControl(1005);
        QVERIFY(add && add->popupBar());
        emit add->popupBar()->menu()->aboutToShow();
        orv::toolkit::Control* entry = add->popupBar()->findControl(33301);
        QVERIFY(entry);
        QCOMPARE(entry->caption(), QStringLiteral("Zed news"));
        QString offered;
        // Answers the add dialog with IDOK and captures the address the dialog was filled with.
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            offered = static_cast<CDlgRSSAdd&>(dialog).m_strAddress;
            return IDOK;
        });
        // Choosing the page's feed offers that feed, not the page, and saves it.
        entry->action()->trigger();
        // Unset before the checks, because a failing QCOMPARE returns at once and would leave the
        // stack object page installed.
        SetListControlHost(nullptr);
        QCOMPARE(offered, QString::fromUtf8(address("/z")));
        // The new file is named after the feed's title and ends with the server's /z body, so
        // adding it also fetched the feed.
        QVERIFY(readFile(feedsFolder() + "/Zed news").endsWith("fresh z"));
    }

    void failedUpdateKeepsTheFeed()
    {
        // Replaces the /z route for this test only; init routes it again before the next test.
        m_server.route(QStringLiteral("/z"), HttpResponse::withStatus(500, "broken"));
        CFeedsView pane;
        QVERIFY(pane.Create());
        QVERIFY(pane.Tree()->SelectPath(feedsFolder() + "/Zulu"));
        pane.OnCommand(1008);
        // A 500 answer leaves the whole file as it was, the address line and the old body.
        QCOMPARE(readFile(feedsFolder() + "/Zulu"), address("/z") + "\r\nold z");
    }

    // Rows: the text typed into the search dialog and the path expected to be selected, empty
    // where a "Not found." box is expected.
    void searchMatchesNamesNotAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::newRow("name") << "beta" << "/Sub/Beta";
        QTest::newRow("address is not searched") << "127.0.0.1" << "";
    }

    void searchMatchesNamesNotAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        CFeedsView pane;
        QVERIFY(pane.Create());
        // The box responder counts message boxes; the dialog responder types the text and checks
        // IDC_FROM_ROOT so the search starts at the top.
        CMessageBoxResponder boxes;
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            dialog.SetDlgItemText(CDlgFeedsSearch::IDC_TEXT, text);
            dialog.CheckDlgButton(CDlgFeedsSearch::IDC_FROM_ROOT, BST_CHECKED);
            return IDOK;
        });
        pane.OnCommand(1004);
        if (found.isEmpty()) {
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.last().text, QStringLiteral("Not found."));
        } else {
            QCOMPARE(boxes.count(), 0);
            QCOMPARE(pane.Tree()->GetSelectedPath(), feedsFolder() + found);
        }
    }

private:
    // Full server URL of a path as UTF-8 bytes, the form in which feed files store their first
    // line.
    QByteArray address(const QString& path) const { return m_server.url(path).toString().toUtf8(); }

    HttpServer m_server;
    Host m_host;
    TreeHost m_treeHost;
};

ORV_TEST_MAIN(TestFeedsPane)
#include "tst_feedspane.moc"
