// The keyboard between the boxes and the page, on a real X display with a window manager and
// keys typed through the X server as a person types them, fast and at a person's pace: a page the
// user chose (an address entered, an entry of the address box's list, a favorite, a history entry)
// takes the keyboard once it opens, so Page Down scrolls it, unless the user went on typing in
// the box; and find-as-you-type puts every letter of a word typed in the page into the find box.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "PageKeyboard.h"
#include "QuestionKeys.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"

#include "frame/MainFrame.h"
#include "frame/MainFrameIds.h"
#include "navigation/ComboBoxFind.h"
#include "navigation/ComboBoxSearch.h"
#include "navigation/SearchEngines.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/FavoriteControls.h"
#include "navigation/FeedsPane.h"
#include "navigation/FileTreeCtrl.h"
#include "navigation/HistoryTree.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "platform/os/KnownFolders.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/DockingPaneManager.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using orvtest::HttpResponse;

using pagekeyboard::focusName;
using pagekeyboard::pageHasKeyboard;

namespace {

using orvtest::clickOnScreen;
using orvtest::pressKey;
using orvtest::xdo;

constexpr int kWaitMs = orvtest::kSlowWorkMs;

// A page taller than the window, its text made of the words the user looks for. A busy one
// works a while on every key, as a page of heavy scripts does.
QByteArray longPage(const QByteArray& title, bool busy = false)
{
    QByteArray body;
    if (busy)
        body += "<script>document.addEventListener('keydown', function() {"
                "  for (var start = Date.now(); Date.now() - start < 250;) {} });</script>";
    for (int i = 0; i < 60; ++i)
        body += "<p id=p" + QByteArray::number(i)
                + ">The memory of the machine keeps the letters typed, one leak after another, while the"
                  " window scrolls down the page.</p>";
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body>" + body
           + "</body></html>";
}

// Typed through the X server a key every delayMs, while this program goes on answering its
// events as it does for a person (a blocking wait would hand it all keys at once afterwards).
bool typeLive(const QString& text, int delayMs)
{
    QProcess typist;
    QSignalSpy finished(&typist, &QProcess::finished);
    // A line break is the Enter key, pressed in the stride of the typing (xdotool's own type
    // command takes every argument after it as text, so each piece is a run of its own).
    QString script = QStringLiteral("set -e");
    QStringList arguments{QStringLiteral("-c"), QString(), QStringLiteral("typist"), QString::number(delayMs)};
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            script += QStringLiteral("; xdotool key Return; sleep %1").arg(delayMs / 1000.0);
        if (!lines[i].isEmpty()) {
            arguments << lines[i];
            script += QStringLiteral("; xdotool type --delay \"$1\" -- \"${%1}\"").arg(arguments.size() - 3);
        }
    }
    arguments[1] = script;
    typist.start(QStringLiteral("sh"), arguments);
    if (!typist.waitForStarted())
        return false;
    return (!finished.isEmpty() || finished.wait(kWaitMs)) && typist.exitCode() == 0;
}

// Page Down, as the user presses it, scrolls the page further down.
bool pageDownScrolls(COrvView* view)
{
    orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
    if (!browsertest::waitForFrames(browser))
        return false;
    const int before = browsertest::call(browser, QStringLiteral("return window.scrollY;")).toInt();
    return pressKey(QStringLiteral("Next"))
           && browsertest::waitForScript(browser, QStringLiteral("return window.scrollY > %1;").arg(before));
}

// The window shown and active, a tab with the page at the address, and the keyboard in the
// address box, put there by the user's click, all of it selected.
struct Start
{
    mainframe_test::ShownFrame run;
    COrvView* view = nullptr;
    CComboBoxURL* box = nullptr;
};

bool startInTheBox(Start& start, const QUrl& first)
{
    if (!start.run.created || !start.run.exposed)
        return false;
    // All of the window on the screen, the address box's drop button too.
    start.run.frame->setGeometry(start.run.frame->screen()->availableGeometry().adjusted(20, 40, -20, -20));
    start.view = mainframe_test::openTab(first);
    start.box = GetAddressCombo();
    if (!start.view || !start.box)
        return false;
    QLineEdit* edit = start.box->lineEdit();
    return clickOnScreen(edit)
           && QTest::qWaitFor([&] { return orvtest::hasKeyboard(start.run.frame) && edit->hasFocus(); }, kWaitMs)
           && xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
}

} // namespace

class TestPageKeyboardX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        for (const char* name : {"start", "news", "mail", "gallery", "notes"})
            m_server.addPage(QStringLiteral("/%1.html").arg(QLatin1String(name)), longPage(name));
        m_server.route(QStringLiteral("/held.html"), HttpResponse::ok(longPage("held")).answeringOnRelease());
        m_server.addPage(QStringLiteral("/busy.html"), longPage("busy", true));
        m_server.addPage(QStringLiteral("/search"), longPage("results"));
    }

    void init() { g_Settings = FrameSettings(); }

    // An address typed into the box and Enter: once the page is in, Page Down scrolls it, and
    // the box shows its address. So too for a part of the page shown (an anchor of it).
    void enterGivesTheOpenedPageTheKeyboard_data()
    {
        QTest::addColumn<int>("keyDelayMs");
        QTest::addColumn<QString>("path");
        QTest::newRow("fast typing") << 20 << QStringLiteral("/news.html");
        QTest::newRow("a person's pace") << 120 << QStringLiteral("/news.html");
        QTest::newRow("an anchor of the page, fast typing") << 20 << QStringLiteral("/start.html#p20");
    }
    void enterGivesTheOpenedPageTheKeyboard()
    {
        QFETCH(int, keyDelayMs);
        QFETCH(QString, path);
        Start start;
        QVERIFY(startInTheBox(start, m_server.url(QStringLiteral("/start.html"))));
        const QUrl address = m_server.url(path);
        QVERIFY(typeLive(address.toString(), keyDelayMs));
        QTRY_COMPARE_WITH_TIMEOUT(start.box->editText(), address.toString(), kWaitMs);
        orv::webcontrol::WebBrowser* browser = start.view->GetBrowserApp();
        QSignalSpy done(browser, &orv::webcontrol::WebBrowser::DocumentComplete);
        QSignalSpy moved(browser, &orv::webcontrol::WebBrowser::NavigateComplete2);
        QVERIFY(pressKey(QStringLiteral("Return")));
        if (address.hasFragment())
            QTRY_VERIFY_WITH_TIMEOUT(!moved.isEmpty() && moved.last().first().toUrl() == address, kWaitMs);
        else
            QVERIFY(browsertest::waitForTopLevel(done, address));
        // The page takes the keyboard once every key pressed before it opened has been read: a
        // moment after the move is told on a busy machine.
        QTRY_VERIFY2_WITH_TIMEOUT(pageHasKeyboard(start.view), qPrintable(focusName()), kWaitMs);
        QVERIFY(pageDownScrolls(start.view));
        QCOMPARE(start.box->editText(), address.toString());
    }

    // Words typed into the search box and Enter: the results page takes the keyboard, so Page
    // Down scrolls it and leaves the box's engine as it was.
    void searchBoxEnterGivesTheResultsTheKeyboard_data()
    {
        QTest::addColumn<int>("keyDelayMs");
        QTest::newRow("fast typing") << 20;
        QTest::newRow("a person's pace") << 120;
    }
    void searchBoxEnterGivesTheResultsTheKeyboard()
    {
        QFETCH(int, keyDelayMs);
        const QList<ENGINE> engines = g_SearchEngines;
        ENGINE local;
        local.title = QStringLiteral("Local");
        local.keyword = QStringLiteral("l");
        local.url = m_server.url(QStringLiteral("/search")).toString() + QStringLiteral("?q=%s");
        ENGINE other = local;
        other.title = QStringLiteral("Other");
        other.keyword = QStringLiteral("o");
        g_SearchEngines = {local, other};
        const auto restore = qScopeGuard([&] { g_SearchEngines = engines; });
        Start start;
        QVERIFY(start.run.created && start.run.exposed);
        start.run.frame->setGeometry(start.run.frame->screen()->availableGeometry().adjusted(20, 40, -20, -20));
        start.view = mainframe_test::openTab(m_server.url(QStringLiteral("/start.html")));
        QVERIFY(start.view);
        auto* search = qobject_cast<CComboBoxSearch*>(start.run.frame->GetCommandBars()->findControl(CComboBoxSearch::kCommandId));
        QVERIFY(search);
        QVERIFY(search->lineEdit());
        QVERIFY(clickOnScreen(search->lineEdit()));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(start.run.frame) && search->lineEdit()->hasFocus(), kWaitMs);
        QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(typeLive(QStringLiteral("memory"), keyDelayMs));
        QTRY_COMPARE_WITH_TIMEOUT(search->editText(), QStringLiteral("memory"), kWaitMs);
        QCOMPARE(search->currentEngine, 0);
        QSignalSpy done(start.view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(pressKey(QStringLiteral("Return")));
        QVERIFY(browsertest::waitForTopLevel(done, m_server.url(QStringLiteral("/search?q=memory"))));
        QVERIFY2(pageHasKeyboard(start.view), qPrintable(focusName()));
        QVERIFY(pageDownScrolls(start.view));
        QCOMPARE(search->currentEngine, 0);
    }

    // The user types on in the box right after Enter, and the page comes in the middle of it:
    // every key goes on into the box, and the keyboard stays there.
    void typingOnAfterEnterKeepsTheBox_data()
    {
        QTest::addColumn<int>("keyDelayMs");
        QTest::newRow("fast typing") << 20;
        QTest::newRow("a person's pace") << 120;
    }
    void typingOnAfterEnterKeepsTheBox()
    {
        QFETCH(int, keyDelayMs);
        Start start;
        QVERIFY(startInTheBox(start, m_server.url(QStringLiteral("/start.html"))));
        const QString address = m_server.url(QStringLiteral("/held.html")).toString();
        const QString more = QStringLiteral("?section=letters-and-numbers");
        m_server.clearRequests();
        QSignalSpy done(start.view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QSignalSpy requests(&m_server, &orvtest::HttpServer::requestReceived);
        // The page answers once the typing went on after the Enter; the keys still come then.
        QMetaObject::Connection release = connect(start.box->lineEdit(), &QLineEdit::textChanged, this, [&](const QString& text) {
            if (text.size() > address.size() + 2 && text.startsWith(address) && !m_server.requestsFor(QStringLiteral("/held.html")).isEmpty())
                m_server.releaseStalled();
        });
        QVERIFY(typeLive(address + QLatin1Char('\n') + more, keyDelayMs));
        disconnect(release);
        QCOMPARE(m_server.requestsFor(QStringLiteral("/held.html")).size(), 1);
        m_server.releaseStalled();
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(address)));
        QCOMPARE(start.box->editText(), address + more);
        QVERIFY2(start.box->lineEdit()->hasFocus(), qPrintable(focusName()));
        // And on: the box has the keys.
        QVERIFY(typeLive(QStringLiteral("-9"), keyDelayMs));
        QTRY_COMPARE_WITH_TIMEOUT(start.box->editText(), address + more + QStringLiteral("-9"), kWaitMs);
    }

    // A page chosen elsewhere while the keyboard is in the address box: an entry of the box's
    // own list, a favorite on the Favorites bar, a page of the History pane. Once the page is in,
    // Page Down scrolls it.
    void chosenPageTakesTheKeyboard_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("the address box's list") << QStringLiteral("list");
        QTest::newRow("the Favorites bar") << QStringLiteral("favorites");
        QTest::newRow("the History pane") << QStringLiteral("history");
        QTest::newRow("the Feeds pane") << QStringLiteral("feeds");
    }
    void chosenPageTakesTheKeyboard()
    {
        QFETCH(QString, from);
        const QUrl chosen = m_server.url(QStringLiteral("/mail.html"));
        const QString favorite = orv::os::favoritesFolder() + QStringLiteral("Mail.url");
        QFile::remove(favorite);
        if (from == QLatin1String("favorites")) {
            QDir().mkpath(orv::os::favoritesFolder());
            QFile file(favorite);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[InternetShortcut]\r\nURL=" + chosen.toEncoded() + "\r\n");
        }
        // A stored feed with as many items as a page that scrolls.
        const QString feed = GetConfigFolder() + QStringLiteral("RSS/Mail feed");
        QFile::remove(feed);
        if (from == QLatin1String("feeds")) {
            QVERIFY(QDir().mkpath(GetConfigFolder() + QStringLiteral("RSS")));
            QByteArray items;
            for (int i = 0; i < 60; ++i)
                items += "<item><title>Letter " + QByteArray::number(i) + "</title><description>The memory of the machine"
                         "</description></item>\n";
            QFile file(feed);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(chosen.toEncoded() + "\r\n<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
                       "<title>Mail feed</title><link>" + chosen.toEncoded() + "</link><description>Mail</description>\n"
                       + items + "</channel></rss>\n");
        }
        Start start;
        // The chosen page was visited before: the box's list and the History pane hold it.
        QVERIFY(start.run.created && start.run.exposed);
        QVERIFY(mainframe_test::openTab(chosen));
        QVERIFY(startInTheBox(start, m_server.url(QStringLiteral("/start.html"))));
        COrvView* opened = start.view;
        QWidget* click = nullptr;
        QPoint at(-1, -1);
        if (from == QLatin1String("list")) {
            QComboBox* combo = start.box->comboBox();
            QVERIFY(clickOnScreen(combo, QPoint(combo->width() - 5, combo->height() / 2)));
            QAbstractItemView* list = combo->view();
            QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kWaitMs);
            const QModelIndexList rows = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, chosen.toString(), 1,
                                                              Qt::MatchFixedString);
            QVERIFY(!rows.isEmpty());
            click = list->viewport();
            at = list->visualRect(rows.first()).center();
        } else if (from == QLatin1String("favorites")) {
            auto* frame = start.run.frame.data();
            frame->m_pFavoritesBar->setVisible(true);
            frame->RefreshFavorites();
            for (orv::toolkit::Control* control : frame->m_pFavoritesBar->controls()) {
                if (qobject_cast<CControlFavoriteLink*>(control) && control->caption() == QLatin1String("Mail"))
                    click = control->widget();
            }
            QVERIFY(click);
            QTRY_VERIFY_WITH_TIMEOUT(click->isVisible(), kWaitMs);
        } else if (from == QLatin1String("feeds")) {
            start.run.frame->GetDockingPaneManager()->showPane(IDR_PANE_RSS);
            CFileTreeCtrl* tree = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((tree = start.run.frame->findChild<CFeedsView*>() ? start.run.frame->findChild<CFeedsView*>()->findChild<CFileTreeCtrl*>() : nullptr)
                                         && tree->isVisible() && tree->FindItem(feed),
                                     kWaitMs);
            QTreeWidgetItem* item = tree->FindItem(feed);
            tree->scrollToItem(item);
            click = tree->viewport();
            at = tree->visualItemRect(item).center();
            QVERIFY(clickOnScreen(start.box->lineEdit()));
            QTRY_VERIFY_WITH_TIMEOUT(start.box->lineEdit()->hasFocus(), kWaitMs);
        } else {
            start.run.frame->GetDockingPaneManager()->showPane(IDR_PANE_HISTORY);
            CHisTreeCtrl* tree = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((tree = start.run.frame->findChild<CHisTreeCtrl*>()) && tree->isVisible(), kWaitMs);
            // Today's group, the site, the page: each opened by the user's click.
            QTreeWidgetItem* item = tree->topLevelItem(0);
            while (item && item->childCount() > 0) {
                if (!item->isExpanded()) {
                    tree->scrollToItem(item);
                    QVERIFY(clickOnScreen(tree->viewport(), tree->visualItemRect(item).center()));
                    QTRY_VERIFY_WITH_TIMEOUT(item->isExpanded(), kWaitMs);
                }
                QTreeWidgetItem* next = nullptr;
                for (int i = 0; i < item->childCount() && !next; ++i) {
                    QTreeWidgetItem* child = item->child(i);
                    const QString text = child->text(0) + child->toolTip(0);
                    if (child->childCount() > 0 || text.contains(QLatin1String("mail")))
                        next = child;
                }
                item = next;
            }
            QVERIFY(item);
            tree->scrollToItem(item);
            click = tree->viewport();
            at = tree->visualItemRect(item).center();
            // Back in the box, as the other rows start.
            QVERIFY(clickOnScreen(start.box->lineEdit()));
            QTRY_VERIFY_WITH_TIMEOUT(start.box->lineEdit()->hasFocus(), kWaitMs);
        }
        const int tabs = int(start.run.frame->MDIGetChildren().size());
        QVERIFY(clickOnScreen(click, at));
        // The History pane opens its page in a new tab in front.
        if (from == QLatin1String("history")) {
            QTRY_VERIFY_WITH_TIMEOUT(start.run.frame->MDIGetChildren().size() == tabs + 1, kWaitMs);
            opened = start.run.activeView();
            QVERIFY(opened && opened != start.view);
        }
        QSignalSpy done(opened->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        if (from == QLatin1String("feeds")) {
            // The feed's page, written by the program, stands for the feed's address.
            QTRY_VERIFY_WITH_TIMEOUT(opened->GetBrowserApp()->ShowsWrittenPage() && !opened->GetBrowserApp()->Busy(), kWaitMs);
            QVERIFY(browsertest::waitForScript(*opened->GetBrowserApp(),
                                               QStringLiteral("return document.body && document.body.innerText.indexOf('Letter 59') >= 0;")));
        } else {
            QVERIFY(opened->GetBrowserApp()->LocationURL() == chosen.toString() || browsertest::waitForTopLevel(done, chosen));
        }
        QVERIFY2(pageHasKeyboard(opened), qPrintable(focusName()));
        QVERIFY(pageDownScrolls(opened));
        QFile::remove(favorite);
        QFile::remove(feed);
    }

    // "Search for text when I start typing": a click in the page's text, then a word typed.
    // Every letter goes into the find box, in order, word after word.
    void typeToFindKeepsEveryLetter_data()
    {
        QTest::addColumn<int>("keyDelayMs");
        QTest::addColumn<QString>("path");
        QTest::newRow("fast typing") << 20 << QStringLiteral("/notes.html");
        QTest::newRow("30 ms") << 30 << QStringLiteral("/notes.html");
        QTest::newRow("60 ms") << 60 << QStringLiteral("/notes.html");
        QTest::newRow("90 ms") << 90 << QStringLiteral("/notes.html");
        QTest::newRow("a person's pace") << 120 << QStringLiteral("/notes.html");
        // The page answers after the next key came.
        QTest::newRow("a person's pace, a busy page") << 120 << QStringLiteral("/busy.html");
        QTest::newRow("fast typing, a busy page") << 20 << QStringLiteral("/busy.html");
    }
    void typeToFindKeepsEveryLetter()
    {
        QFETCH(int, keyDelayMs);
        QFETCH(QString, path);
        g_Settings.TypingSearch = 1;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = mainframe_test::openTab(m_server.url(path));
        QVERIFY(view);
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        QWidget* page = browsertest::inputWidget(browser);
        for (const QString& word : {QStringLiteral("memory"), QStringLiteral("machine"), QStringLiteral("letters"),
                                    QStringLiteral("leak"), QStringLiteral("window"), QStringLiteral("scrolls")}) {
            // A click in the text of a paragraph, as the user makes it.
            const QPoint paragraph = browsertest::centreOf(browser, QStringLiteral("p1"));
            QVERIFY(clickOnScreen(page, paragraph));
            QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(run.frame) && pageHasKeyboard(view), kWaitMs);
            QVERIFY(typeLive(word, keyDelayMs));
            CComboBoxFind* box = run.frame->FindFindBox();
            QVERIFY(box);
            QTRY_VERIFY_WITH_TIMEOUT(box->lineEdit()->hasFocus(), kWaitMs);
            // The last keys may still be on their way.
            if (box->editText() != word)
                (void)QTest::qWaitFor([&] { return box->editText() == word; }, 5000);
            QCOMPARE(box->editText(), word);
        }
    }

    // With "Search for text when I start typing" on, Space is the page's own key: it scrolls the
    // page and starts no find, so Page Down after it scrolls on; a blank begins no word, and the
    // word typed after them is what the find box gets. A blank inside a phrase stays in it.
    void blankStartsNoFind_data()
    {
        QTest::addColumn<int>("keyDelayMs");
        QTest::addColumn<QStringList>("keys"); // pressed before the typing
        QTest::addColumn<QString>("typed");
        const QStringList spaceAndPageDown{QStringLiteral("space"), QStringLiteral("Next")};
        QTest::newRow("Space and Page Down, a person's pace") << 120 << spaceAndPageDown << QStringLiteral("memory");
        QTest::newRow("Space and Page Down, fast typing") << 20 << spaceAndPageDown << QStringLiteral("memory");
        QTest::newRow("a blank typed before a word") << 20 << QStringList() << QStringLiteral(" memory");
        QTest::newRow("a phrase, fast typing") << 20 << QStringList() << QStringLiteral("the memory");
    }
    void blankStartsNoFind()
    {
        QFETCH(int, keyDelayMs);
        QFETCH(QStringList, keys);
        QFETCH(QString, typed);
        g_Settings.TypingSearch = 1;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = mainframe_test::openTab(m_server.url(QStringLiteral("/notes.html")));
        QVERIFY(view);
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        QVERIFY(browsertest::waitForFrames(browser));
        QVERIFY(clickOnScreen(browsertest::inputWidget(browser), browsertest::centreOf(browser, QStringLiteral("p1"))));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(run.frame) && pageHasKeyboard(view), kWaitMs);
        const QString delay = QString::number(keyDelayMs);
        questionkeys::Keys runs;
        if (!keys.isEmpty())
            runs << (QStringList{QStringLiteral("key"), QStringLiteral("--delay"), delay} + keys);
        runs << QStringList{QStringLiteral("type"), QStringLiteral("--delay"), delay, typed};
        QVERIFY(questionkeys::typeWhileRunning(runs));
        const QString word = typed.trimmed();
        QTRY_VERIFY_WITH_TIMEOUT(run.frame->FindFindBox() && run.frame->FindFindBox()->lineEdit()->hasFocus(), kWaitMs);
        CComboBoxFind* box = run.frame->FindFindBox();
        // The last keys may still be on their way.
        if (box->editText() != word)
            (void)QTest::qWaitFor([&] { return box->editText() == word; }, 5000);
        QCOMPARE(box->editText(), word);
        // Both keys scrolled the page: more than the one page a single key scrolls.
        if (!keys.isEmpty())
            QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return window.scrollY > window.innerHeight;")));
    }

private:
    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN_X11(TestPageKeyboardX11)
#include "tst_pagekeyboard_x11.moc"
