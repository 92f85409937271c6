// A page's own questions and the keys of a person typing elsewhere, on a real X display with a
// window manager and keys typed through the X server at a person's pace and at 20 ms a key, while
// the program goes on answering its events; the user never clicks the question first:
// - a page that asks as it loses the keyboard (the user clicked the address box and types at once)
//   gets none of the keys typed in the box, nor its Enter; once the typing stops, the question
//   takes the keyboard;
// - a page whose own script asks (an alert) while the user types into the address box an address
//   typed before, its list of matches open: the typing and its Enter go on into the box; once the
//   user stops, or ends with Enter, the alert has the keyboard, the list closed, and the next key
//   answers it;
// - a page that asks from its own field's keydown, on the first key the user types there, gets
//   every key typed on in its question, in order, and none is lost: the page cannot take them while
//   its question waits, and the question answers the user's own key;
// - a page slow to answer each key gets every key typed into it, in order, once each.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "QuestionKeys.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"

#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "settings/FrameSettings.h"
#include "view/OrvView.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

using orvtest::HttpRequest;
using orvtest::HttpResponse;
using questionkeys::Keys;
using questionkeys::Typist;
using questionkeys::typing;

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;

QByteArray titled(const QByteArray& title, const QByteArray& body)
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body>" + body
        + "</body></html>";
}

// The page's own question, as it shows: its caption is the page's origin.
QWidget* questionOf(const orvtest::HttpServer& server)
{
    return questionkeys::shownWindowTitled(server.url(QStringLiteral("/")).toString());
}

bool clickElement(COrvView* view, const QString& id)
{
    orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
    const QPoint local = browsertest::centreOf(browser, id);
    QWidget* input = browsertest::inputWidget(browser);
    return input && local.x() >= 0 && orvtest::clickOnScreen(input, local);
}

// The page's question as soon as it is a window on its way to the screen.
QWidget* shownQuestionOf(const orvtest::HttpServer& server)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == server.url(QStringLiteral("/")).toString())
            return top;
    }
    return nullptr;
}

// Whether the list was open as a window came: open when it came, or closed by its coming.
struct ListWatch : QObject
{
    ListWatch(QAbstractItemView* list, std::function<bool()> windowCame) : m_list(list), m_windowCame(std::move(windowCame))
    {
        list->window()->installEventFilter(this);
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { look(false); });
        m_poll.start();
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            look(true);
        return false;
    }
    void look(bool hiding)
    {
        if (m_seen || !m_windowCame())
            return;
        m_seen = true;
        m_poll.stop();
        openAsTheWindowCame = hiding || m_list->isVisible();
    }

    bool openAsTheWindowCame = false;

private:
    QAbstractItemView* m_list;
    std::function<bool()> m_windowCame;
    QTimer m_poll;
    bool m_seen = false;
};

QStringList queriesOf(const orvtest::HttpServer& server, const QString& path)
{
    QStringList queries;
    for (const HttpRequest& request : server.requestsFor(path))
        queries << request.query;
    return queries;
}

} // namespace

class TestPageQuestionKeysX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        mainframe_test::appWithTabs();
    }

    void init()
    {
        g_Settings = FrameSettings();
        m_run = std::make_unique<mainframe_test::ShownFrame>();
        QVERIFY(m_run->created && m_run->exposed);
    }

    void cleanup() { m_run.reset(); }

    // The page asks as it loses the keyboard to the user's click on the address box; the user
    // types an address there at once and Enter. The question gets none of it; once the user
    // stops, it has the keyboard, and Esc answers it. The address opens then.
    void questionAskedAsThePageLosesTheKeyboardGetsNoKeyOfTheBox_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("a person's pace") << 120;
        QTest::newRow("fast typing") << 20;
    }

    void questionAskedAsThePageLosesTheKeyboardGetsNoKeyOfTheBox()
    {
        QFETCH(int, delayMs);
        orvtest::HttpServer server;
        server.addPage(QStringLiteral("/stay.html"),
                       titled("Stay", "<input id=field autofocus><script>var asked = false;"
                                      "window.addEventListener('blur', function() { if (asked) return; asked = true;"
                                      "  var answer = prompt('Before you go, your name?', '');"
                                      "  fetch('/answer?v=' + encodeURIComponent(answer)); });</script>"));
        server.setFallback([](const HttpRequest& request) { return HttpResponse::ok(titled(request.path.mid(1).toUtf8(), "")); });
        COrvView* view = mainframe_test::openTab(server.url(QStringLiteral("/stay.html")));
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QVERIFY(clickElement(view, QStringLiteral("field")));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(m_run->frame), kWaitMs);

        const QString typed = server.url(QStringLiteral("/typed-in-the-box")).toString();
        // The question waits in its own loop: the user acts from within it.
        Typist typist;
        bool shown = false, tookKeyboard = false, answered = false;
        QString inQuestion = QStringLiteral("<no field>");
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            const QPointer<QWidget> question = questionOf(server);
            if (!question)
                return;
            watch.stop();
            shown = true;
            (void)typist.finished();
            tookKeyboard = QTest::qWaitFor([&] { return !question || orvtest::hasKeyboard(question); }, kWaitMs) && question;
            if (auto* field = question ? question->findChild<QLineEdit*>() : nullptr)
                inQuestion = field->text();
            if (tookKeyboard)
                (void)questionkeys::typeWhileRunning(typing(QStringLiteral("\x1b"), 20));
            answered = QTest::qWaitFor([&] { return !question || !question->isVisible(); }, kWaitMs);
            if (question && question->isVisible())
                question->close();
        });
        watch.start();
        QVERIFY(orvtest::clickOnScreen(box->lineEdit()));
        typist.start(Keys{{QStringLiteral("key"), QStringLiteral("ctrl+a")}} + typing(typed + u'\n', delayMs));
        QTRY_VERIFY_WITH_TIMEOUT(shown, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!watch.isActive() && typist.done(), kWaitMs);
        QVERIFY2(tookKeyboard, "the question did not take the keyboard once the typing stopped");
        QCOMPARE(inQuestion, QString());
        QVERIFY(answered);
        QVERIFY(server.waitForRequestsFor(QStringLiteral("/answer"), 1));
        QCOMPARE(queriesOf(server, QStringLiteral("/answer")), QStringList{QStringLiteral("v=null")});
        QVERIFY(server.waitForRequestsFor(QStringLiteral("/typed-in-the-box"), 1));
        QTRY_COMPARE_WITH_TIMEOUT(view->GetBrowserApp()->LocationName(), QStringLiteral("typed-in-the-box"), kWaitMs);
    }

    // The page asks from its own script while the user types into the address box an address
    // typed before, its list of matches open. The typing goes on into the box, its Enter too; once
    // the user stops (the list still open) or ends with Enter, the alert has the keyboard, the list
    // closed, and the next key answers it. The box's Enter opens its address once the alert is
    // answered.
    void alertWhileTheListOfMatchesIsOpenWaitsForThePause_data()
    {
        QTest::addColumn<bool>("entered"); // the whole address and Enter; else a part of it, then a pause
        QTest::addColumn<int>("delayMs");
        QTest::newRow("ends with Enter, a person's pace") << true << 120;
        QTest::newRow("ends with Enter, fast typing") << true << 20;
        QTest::newRow("pauses with the list open, a person's pace") << false << 120;
    }

    void alertWhileTheListOfMatchesIsOpenWaitsForThePause()
    {
        QFETCH(bool, entered);
        QFETCH(int, delayMs);
        orvtest::HttpServer server;
        // The page asks once its server answers the page's own request, which the server holds
        // until the list of matches is open.
        server.route(QStringLiteral("/go"), HttpResponse::ok("go", "text/plain").answeringOnRelease());
        server.addPage(QStringLiteral("/asks.html"),
                       titled("Asks", "<script>fetch('/go').then(function() { setTimeout(function() {"
                                      "  alert('Time is up'); fetch('/answered'); }, 0); });</script>"));
        server.setFallback([](const HttpRequest& request) { return HttpResponse::ok(titled(request.path.mid(1).toUtf8(), "")); });
        // Long enough that the alert comes while the keys still come, on a busy machine too.
        const QString path = QStringLiteral("/news-of-today-and-of-tomorrow-and-of-the-day-after-and-of-the-week-after")
            + QStringLiteral("-and-of-the-month-after").repeated(delayMs < 100 ? 4 : 1) + QStringLiteral(".html");
        const QString address = server.url(path).toString();
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QLineEdit* edit = box->lineEdit();
        QAbstractItemView* list = box->comboBox()->view();

        // Typed and opened once before: the box lists it as soon as the typing matches.
        COrvView* first = mainframe_test::openTab(QUrl(QStringLiteral("about:blank")));
        QVERIFY(first);
        QVERIFY(orvtest::clickOnScreen(edit));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(m_run->frame) && edit->hasFocus(), kWaitMs);
        QSignalSpy done(first->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(questionkeys::typeWhileRunning(Keys{{QStringLiteral("key"), QStringLiteral("ctrl+a")}} + typing(address + u'\n', 20)));
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(address)));

        COrvView* view = mainframe_test::openTab(server.url(QStringLiteral("/asks.html")));
        QVERIFY(view);
        QVERIFY(server.waitForRequestsFor(QStringLiteral("/go"), 1));
        server.clearRequests();
        QVERIFY(orvtest::clickOnScreen(edit));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(m_run->frame) && edit->hasFocus(), kWaitMs);

        const QString typed = entered ? address : address.chopped(5);
        // Whether the list was open as the alert came (the window's show may close it), and once
        // the box had the last key.
        ListWatch watch(list, [&server] { return shownQuestionOf(server) != nullptr; });
        bool listAtLastKey = false;
        QObject scope; // the watch on the box ends with the test
        connect(edit, &QLineEdit::textChanged, &scope, [&](const QString& text) {
            if (text == typed)
                QTimer::singleShot(0, &scope, [&] { listAtLastKey = list->isVisible(); });
        });
        Typist typist;
        bool released = false, asked = false, whileTyping = false, keptOpen = false;
        bool tookKeyboard = false, listClosed = false, answered = false;
        QString inBox;
        QTimer check;
        check.setInterval(20);
        connect(&check, &QTimer::timeout, this, [&] {
            if (!released) {
                // The list shows the match: the page's server answers now.
                if (!list->isVisible())
                    return;
                released = true;
                server.releaseStalled();
                return;
            }
            const QPointer<QWidget> question = questionOf(server);
            if (!question)
                return;
            // The alert waits in its own loop: the user goes on from within it.
            check.stop();
            asked = true;
            whileTyping = typist.running();
            (void)typist.finished();
            inBox = edit->text();
            keptOpen = question && question->isVisible();
            tookKeyboard = QTest::qWaitFor([&] { return !question || orvtest::hasKeyboard(question); }, kWaitMs) && question;
            listClosed = !list->isVisible();
            if (tookKeyboard)
                (void)questionkeys::typeWhileRunning(typing(QStringLiteral("\n"), 20));
            answered = QTest::qWaitFor([&] { return !question || !question->isVisible(); }, kWaitMs);
            if (question && question->isVisible())
                question->close();
        });
        check.start();
        typist.start(Keys{{QStringLiteral("key"), QStringLiteral("ctrl+a")}} + typing(entered ? typed + u'\n' : typed, delayMs));
        QTRY_VERIFY_WITH_TIMEOUT(!check.isActive() && typist.done(), kWaitMs);

        QVERIFY2(released, "the list of matches did not open");
        QVERIFY2(asked, "the page did not ask");
        QVERIFY2(whileTyping, "the alert came after the typing: nothing was typed while it showed");
        QVERIFY2(watch.openAsTheWindowCame, "the alert came with the list of matches closed");
        QCOMPARE(inBox, typed);
        QVERIFY2(keptOpen, "a key typed for the address box answered the alert");
        if (!entered)
            QVERIFY2(listAtLastKey, "the list of matches was closed when the typing stopped");
        QVERIFY2(tookKeyboard, "the alert did not take the keyboard once the typing stopped");
        QVERIFY2(listClosed, "the list of matches stayed open over the alert");
        QVERIFY2(answered, "the key typed once the alert had the keyboard did not answer it");
        QVERIFY(server.waitForRequestsFor(QStringLiteral("/answered"), 1));
        if (entered) {
            // The tab goes on to the address entered once its page's question is answered.
            QTRY_COMPARE_WITH_TIMEOUT(view->GetBrowserApp()->LocationName(), path.mid(1), kWaitMs);
        } else {
            QCOMPARE(edit->text(), typed);
            QVERIFY(server.requestsFor(QUrl(typed).path()).isEmpty());
        }
    }

    // The user clicks the page's field and types a word at once; the page asks from the field's
    // keydown on the first key. The key that asked stays the field's (its letter follows once the
    // question is answered); the letters typed on go into the question, every one, in order, and
    // its Enter answers it. The keyboard then goes back to the field.
    void questionAskedByTheFirstKeyInThePageTakesTheKeysTypedOn_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("a person's pace") << 120;
        QTest::newRow("fast typing") << 20;
    }

    void questionAskedByTheFirstKeyInThePageTakesTheKeysTypedOn()
    {
        QFETCH(int, delayMs);
        orvtest::HttpServer server;
        server.addPage(QStringLiteral("/ask.html"),
                       titled("Ask", "<label>Your name: <input id=field></label><script>var asked = false;"
                                     "document.getElementById('field').addEventListener('keydown', function() {"
                                     "  if (asked) return; asked = true;"
                                     "  var answer = prompt('Your name?', '');"
                                     "  fetch('/answer?v=' + encodeURIComponent(answer)); });</script>"));
        COrvView* view = nullptr;
        openWithTheFieldClicked(server.url(QStringLiteral("/ask.html")), &view);
        if (!view)
            return;
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();

        Typist typist;
        bool shown = false, tookKeyboard = false, answered = false;
        QString inQuestion = QStringLiteral("<no field>");
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            const QPointer<QWidget> question = questionOf(server);
            if (!question)
                return;
            watch.stop();
            shown = true;
            (void)typist.finished();
            tookKeyboard = QTest::qWaitFor([&] { return !question || orvtest::hasKeyboard(question); }, kWaitMs) && question;
            if (tookKeyboard)
                (void)questionkeys::typeWhileRunning(typing(QStringLiteral("\n"), delayMs));
            answered = QTest::qWaitFor([&] { return !question || !question->isVisible(); }, kWaitMs);
            if (question && question->isVisible()) {
                if (auto* field = question->findChild<QLineEdit*>())
                    inQuestion = field->text();
                question->close();
            }
        });
        watch.start();
        typist.start(typing(QStringLiteral("hello"), delayMs));
        QTRY_VERIFY_WITH_TIMEOUT(shown, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!watch.isActive() && typist.done(), kWaitMs);
        QVERIFY2(tookKeyboard, "the question did not take the keyboard");
        QVERIFY2(answered, qPrintable(QStringLiteral("the Enter did not answer the question; it holds \"%1\"").arg(inQuestion)));
        QVERIFY(server.waitForRequestsFor(QStringLiteral("/answer"), 1));
        QCOMPARE(queriesOf(server, QStringLiteral("/answer")), QStringList{QStringLiteral("v=ello")});

        // The keyboard is the field's again: a key typed now follows every key the page still had.
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(m_run->frame), kWaitMs);
        QVERIFY(questionkeys::typeWhileRunning(typing(QStringLiteral("."), delayMs)));
        const QString fieldValue = QStringLiteral("return document.getElementById('field').value;");
        QVERIFY(browsertest::waitForScript(
            browser, QStringLiteral("return document.getElementById('field').value.endsWith('.');")));
        QCOMPARE(browsertest::call(browser, fieldValue).toString(), QStringLiteral("h."));
    }

    // The page takes a while over each key (its keydown works for 40 ms): the keys wait for it
    // in turn, and every one lands in the field, in order, once.
    void slowPageGetsEveryKeyInOrder_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("a person's pace") << 120;
        QTest::newRow("fast typing") << 20;
    }

    void slowPageGetsEveryKeyInOrder()
    {
        QFETCH(int, delayMs);
        orvtest::HttpServer server;
        server.addPage(QStringLiteral("/slow.html"),
                       titled("Slow", "<label>Your name: <input id=field></label><script>"
                                      "document.getElementById('field').addEventListener('keydown', function() {"
                                      "  var end = performance.now() + 40; while (performance.now() < end) {} });"
                                      "</script>"));
        COrvView* view = nullptr;
        openWithTheFieldClicked(server.url(QStringLiteral("/slow.html")), &view);
        if (!view)
            return;
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();

        const QString typed = QStringLiteral("Ada Lovelace.");
        QVERIFY(questionkeys::typeWhileRunning(typing(typed, delayMs)));
        QVERIFY(browsertest::waitForScript(
            browser, QStringLiteral("return document.getElementById('field').value.endsWith('.');")));
        QCOMPARE(browsertest::call(browser, QStringLiteral("return document.getElementById('field').value;")).toString(),
                 typed);
    }

private:
    // Opens the page in a tab and clicks its field "field", as a person does once the page shows;
    // view is set once the field has the keyboard.
    void openWithTheFieldClicked(const QUrl& address, COrvView** view)
    {
        COrvView* opened = mainframe_test::openTab(address);
        QVERIFY(opened);
        orv::webcontrol::WebBrowser& browser = *opened->GetBrowserApp();
        // Until the page has shown its content the engine keeps the last picture on the screen and
        // drops clicks: a person clicks what they see.
        QVERIFY(browsertest::waitForScript(
            browser, QStringLiteral("return performance.getEntriesByName('first-contentful-paint').length > 0;")));
        QVERIFY(clickElement(opened, QStringLiteral("field")));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(m_run->frame), kWaitMs);
        QVERIFY(browsertest::waitForScript(
            browser, QStringLiteral("return document.hasFocus() && document.activeElement.id === 'field';")));
        *view = opened;
    }

    std::unique_ptr<mainframe_test::ShownFrame> m_run;
};

ORV_TEST_MAIN_X11(TestPageQuestionKeysX11)
#include "tst_pagequestionkeys_x11.moc"
