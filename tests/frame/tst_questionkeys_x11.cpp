// Windows that the user's own key or click brings, and windows that come by themselves while the
// user is not typing, on a real X display with a window manager and real keys at a person's pace
// and at 20 ms a key: each takes the keyboard at once. The user reads it (half a second) or not
// at all, then types, never clicking it first:
// - the server's login after an address and Enter, or after a click on a link, and the proxy's
//   login: the user name and password go to the Login window and to the server or the proxy,
//   nowhere else (not the address box, the search box, the page's own field, the typed
//   addresses, or another request), also when the user types them straight after the Enter,
//   before a distant server's login has come;
// - the page's prompt, confirmation and alert brought by a click on its button;
// - the Save As of a clicked download, and of one the page starts by itself a while after it
//   loaded;
// - while a page's question waits, the user enters addresses in its tab: only the last opens;
// - the download's own window, which comes by itself as its Save As is answered, takes none of
//   the keys the user types on at once in the address box or the page, Ctrl+A among them; each
//   Save As row leaves it open, and the rows after type past it.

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
#include "navigation/ComboBoxSearch.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/LastVisitedSites.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "view/OrvView.h"
#include "platform/os/UnaskedWindows.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QStandardPaths>
#include <QtTest>

using orvtest::HttpRequest;
using orvtest::HttpResponse;
using questionkeys::AnswerWhenShown;
using questionkeys::typing;
using questionkeys::Keys;
using questionkeys::typeWhileRunning;

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;
// How long a person looks at a window before typing into it.
constexpr int kReadingMs = 500;
constexpr int ID_SEARCH_COMBO = 32775;

// A name found nowhere else, so that any trace of it is a leak: appended to an address, typed
// into a box, sent in a query.
const QByteArray kUser = "annqz7";
const QByteArray kPassword = "s3cretpw";

QByteArray titled(const QByteArray& title, const QByteArray& body = {})
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body>" + body
        + "</body></html>";
}

// A button that fills the top of the page, so that a click lands on it.
QByteArray buttonPage(const QByteArray& onclick)
{
    return titled("Ask", "<button id=ask style='width:400px;height:150px' onclick=\"" + onclick + "\">Ask</button>");
}

// The page's element clicked where it shows on the screen, as the user clicks it.
bool clickElement(COrvView* view, const QString& id)
{
    orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
    const QPoint local = browsertest::centreOf(browser, id);
    QWidget* input = browsertest::inputWidget(browser);
    return input && local.x() >= 0 && orvtest::clickOnScreen(input, local);
}

// The address typed into the address box, which the user clicked, and Enter; then, at once, what
// the user types on.
bool enterAddress(CComboBoxURL* box, const QString& address, int delayMs, const QString& typedOn = {})
{
    QLineEdit* edit = box->lineEdit();
    if (!orvtest::clickOnScreen(edit)
        || !QTest::qWaitFor([edit] { return orvtest::hasKeyboard(edit->window()) && edit->hasFocus(); }, kWaitMs))
        return false;
    return typeWhileRunning(Keys{{QStringLiteral("key"), QStringLiteral("ctrl+a")}} + typing(address + u'\n' + typedOn, delayMs));
}

QString searchText(CMainFrame* frame)
{
    auto* search = qobject_cast<CComboBoxSearch*>(frame->GetCommandBars()->findControl(ID_SEARCH_COMBO));
    return search ? search->editText() : QStringLiteral("<no search box>");
}

// Whether any of the texts holds the user name or the password.
bool holdsLogin(const QStringList& texts)
{
    return std::any_of(texts.begin(), texts.end(), [](const QString& text) {
        return text.contains(QString::fromLatin1(kPassword)) || text.contains(QString::fromLatin1(kUser));
    });
}

QStringList boxEntries(const CComboBoxURL* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->string(i);
    return entries;
}

// The download's own window on the screen, done, for the file of that name (earlier downloads'
// windows may still be open).
QWidget* downloadWindowOf(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowTitle() != QLatin1String("Download complete"))
            continue;
        const QList<QLabel*> labels = top->findChildren<QLabel*>();
        if (std::any_of(labels.begin(), labels.end(), [&name](const QLabel* label) { return label->text().startsWith(name); }))
            return top;
    }
    return nullptr;
}

// /file.bin: a download the server offers as "offered.bin".
void offerFile(orvtest::HttpServer& server)
{
    server.route(QStringLiteral("/file.bin"), orvtest::HttpResponse::ok("data", "application/octet-stream")
                                                  .withContentDisposition("attachment; filename=\"offered.bin\""));
}

} // namespace

using mainframe_test::openTab;

class TestQuestionKeysX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        // The engine takes the program's proxy once, as it starts; the tests' own servers on
        // 127.0.0.1 are never reached through it.
        QVERIFY(m_proxy.isListening());
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_proxy.port()));
        mainframe_test::appWithTabs();
    }

    void init()
    {
        g_Settings = FrameSettings();
        m_run = std::make_unique<mainframe_test::ShownFrame>();
        QVERIFY(m_run->created && m_run->exposed);
    }

    void cleanup()
    {
        orv::os::setUnaskedKeyPauseMsForTests(0);
        m_run.reset();
    }

    // The user name, Tab, the password and Enter typed after the Login window shows: the server
    // (or the proxy) gets them, and nothing else of the window does.
    void loginTakesTheKeys_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("pauseMs"); // < 0: typed straight after the Enter, the login still to come
        QTest::newRow("address and Enter, typed ahead at a person's pace") << "address" << 120 << -1;
        QTest::newRow("address and Enter, typed ahead fast") << "address" << 20 << -1;
        QTest::newRow("address and Enter, a person's pace") << "address" << 120 << kReadingMs;
        QTest::newRow("address and Enter, fast typing") << "address" << 20 << kReadingMs;
        QTest::newRow("address and Enter, typed on as it shows") << "address" << 20 << 0;
        QTest::newRow("a link clicked, a person's pace") << "link" << 120 << kReadingMs;
        QTest::newRow("a link clicked, fast typing") << "link" << 20 << kReadingMs;
        // The engine remembers a proxy's login for the whole run: one row.
        QTest::newRow("the proxy's, address and Enter") << "proxy" << 20 << kReadingMs;
    }

    void loginTakesTheKeys()
    {
        QFETCH(QString, way);
        QFETCH(int, delayMs);
        QFETCH(int, pauseMs);
        const bool proxied = way == QLatin1String("proxy");
        // A server of its own: the engine remembers a login for its server for the whole run.
        orvtest::HttpServer site;
        orvtest::HttpServer& server = proxied ? m_proxy : site;
        const QString path = proxied ? QStringLiteral("/gate/secret.html") : QStringLiteral("/secret.html");
        const bool ahead = pauseMs < 0;
        HttpResponse secretPage = HttpResponse::ok(titled("Secret", "welcome"));
        // A distant server: its login comes while the user types.
        if (ahead)
            secretPage.answeringAfter(400);
        server.route(path, proxied ? secretPage.requiringProxyAuth(kUser, kPassword, "Gate")
                                   : secretPage.requiringBasicAuth(kUser, kPassword, "Staff"));
        // The page's own field has the keyboard, and its script reads what is typed there.
        site.addPage(QStringLiteral("/start.html"),
                     titled("Start", "<a id=link href='/secret.html' style='font-size:40px'>Staff only</a><br>"
                                     "<input id=field type=password autofocus "
                                     "oninput=\"fetch('/field?typed=' + encodeURIComponent(this.value))\">"));
        COrvView* view = openTab(site.url(QStringLiteral("/start.html")));
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        // A name only the proxy knows: the engine never goes around the proxy for it.
        const QString secret = proxied ? QStringLiteral("http://orvella-behind-proxy.test") + path : site.url(path).toString();

        const QString login = QString::fromLatin1(kUser + '\t' + kPassword + '\n');
        // Typed ahead, the keys are the user's before any window shows; a window the keys did not
        // answer is closed all the same, so that the test goes on to say what went wrong.
        AnswerWhenShown answer(QStringLiteral("Login"), ahead ? Keys{} : typing(login, delayMs), std::max(pauseMs, 0));
        if (way == QLatin1String("link"))
            QVERIFY(clickElement(view, QStringLiteral("link")));
        else
            QVERIFY(enterAddress(box, secret, delayMs, ahead ? login : QString()));
        // Typed ahead, the keys may answer the window before it is seen on the screen.
        if (!ahead)
            QVERIFY2(answer.typed(), "no Login window came, or the keys could not be typed");
        QVERIFY(server.waitForRequestsFor(path, 2));
        QTRY_COMPARE_WITH_TIMEOUT(view->GetBrowserApp()->LocationName(), QStringLiteral("Secret"), kWaitMs);

        const QList<HttpRequest> asked = server.requestsFor(path);
        QCOMPARE(asked.last().header(proxied ? "Proxy-Authorization" : "Authorization"),
                 "Basic " + (kUser + ':' + kPassword).toBase64());
        QVERIFY(!answer.window || !answer.window->isVisible());
        QCOMPARE(box->editText(), secret);
        QCOMPARE(searchText(m_run->frame), QString());
        QVERIFY2(!holdsLogin(boxEntries(box)), qPrintable(boxEntries(box).join(u' ')));
        QVERIFY(!holdsLogin(ReadTypedUrls(1 << 16)));
        QStringList paths;
        for (const HttpRequest& request : site.requests() + m_proxy.requests())
            paths << request.path + u'?' + request.query;
        QVERIFY2(!holdsLogin(paths) && !paths.join(u' ').contains(QStringLiteral("typed=")), qPrintable(paths.join(u' ')));
    }

    // The page's question comes at the user's click on its button: what the user types then
    // answers it.
    void pageQuestionTakesTheKeys_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("prompt, a person's pace") << QByteArray("prompt('Your name?', 'Anonymous')") << "Zed\n" << "Zed" << 120;
        QTest::newRow("prompt, fast typing") << QByteArray("prompt('Your name?', 'Anonymous')") << "Zed\n" << "Zed" << 20;
        QTest::newRow("confirm, Enter") << QByteArray("confirm('Sure?')") << "\n" << "true" << 20;
        QTest::newRow("confirm, Esc") << QByteArray("confirm('Sure?')") << "\x1b" << "false" << 20;
        QTest::newRow("alert, Enter") << QByteArray("alert('Hello')") << "\n" << "undefined" << 20;
    }

    void pageQuestionTakesTheKeys()
    {
        QFETCH(QByteArray, call);
        QFETCH(QString, keys);
        QFETCH(QString, answer);
        QFETCH(int, delayMs);
        orvtest::HttpServer server;
        server.addPage(QStringLiteral("/ask.html"), buttonPage("document.title = 'answer ' + " + call));
        COrvView* view = openTab(server.url(QStringLiteral("/ask.html")));
        QVERIFY(view);
        const QString address = GetAddressCombo()->editText();

        AnswerWhenShown answered(server.url(QStringLiteral("/")).toString(), typing(keys, delayMs), kReadingMs);
        QVERIFY(clickElement(view, QStringLiteral("ask")));
        QTRY_VERIFY_WITH_TIMEOUT(answered.shown(), kWaitMs);
        QVERIFY(answered.typed());
        QTRY_COMPARE_WITH_TIMEOUT(view->GetBrowserApp()->LocationName(), QStringLiteral("answer ") + answer, kWaitMs);
        QVERIFY(!answered.window || !answered.window->isVisible());
        QCOMPARE(GetAddressCombo()->editText(), address);
    }

    // A download's Save As: the name the user types replaces the offered one, and the file lands
    // under it; the page clicked, or the page that starts the download by itself a moment after it
    // loaded, with nothing typed since the address's Enter.
    void downloadSaveAsTakesTheKeys_data()
    {
        QTest::addColumn<bool>("byItself");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("a clicked link, a person's pace") << false << 120;
        QTest::newRow("a clicked link, fast typing") << false << 20;
        QTest::newRow("the page's own, a person's pace") << true << 120;
        QTest::newRow("the page's own, fast typing") << true << 20;
    }

    void downloadSaveAsTakesTheKeys()
    {
        QFETCH(bool, byItself);
        QFETCH(int, delayMs);
        static int row = 0;
        const QString chosen = QStringLiteral("chosen%1.bin").arg(++row);
        orvtest::HttpServer server;
        offerFile(server);
        server.addPage(QStringLiteral("/link.html"),
                       titled("Link", "<a id=link href='/file.bin' style='font-size:40px'>Get the file</a>"));
        server.addPage(QStringLiteral("/soon.html"),
                       "<html><head><meta http-equiv=\"refresh\" content=\"1;url=/file.bin\"><link rel=\"icon\" "
                       "href=\"data:,\"><title>Soon</title></head><body>Your download starts in a moment</body></html>");
        COrvView* view = openTab(QUrl(QStringLiteral("about:blank")));
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);

        QString folder;
        AnswerWhenShown answer(QStringLiteral("Save As"), typing(chosen + u'\n', delayMs), kReadingMs, [&folder](QWidget* shown) {
            if (auto* dialog = qobject_cast<QFileDialog*>(shown))
                folder = dialog->directory().absolutePath();
        });
        const QString address = server.url(byItself ? QStringLiteral("/soon.html") : QStringLiteral("/link.html")).toString();
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(enterAddress(box, address, 20));
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(address)));
        if (!byItself)
            QVERIFY(clickElement(view, QStringLiteral("link")));
        QVERIFY(answer.typed());
        QVERIFY2(!folder.isEmpty(), "the Save As is not a file dialog");
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(QDir(folder).filePath(chosen)), qPrintable(chosen), kWaitMs);
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("offered.bin"))));
        QCOMPARE(box->editText(), address);
    }

    // The download's own window comes up by itself as the Save As is answered. The user goes on
    // at once in the browser's window: a click in the address box or the page's field, Ctrl+A
    // well after the window showed, and the text and Enter. Everything goes where the user
    // typed it; the window takes the keyboard once the typing ends.
    void downloadWindowTakesNoKeyTypedOnInTheBrowser_data()
    {
        QTest::addColumn<bool>("inThePage"); // else the address box
        QTest::newRow("the address box") << false;
        QTest::newRow("the page's field") << true;
    }

    void downloadWindowTakesNoKeyTypedOnInTheBrowser()
    {
        QFETCH(bool, inThePage);
        static int row = 0;
        const QString chosen = QStringLiteral("typedon%1.bin").arg(++row);
        orvtest::HttpServer server;
        offerFile(server);
        server.addPage(QStringLiteral("/link.html"),
                       titled("Link", "<a id=link href='/file.bin' style='font-size:40px'>Get the file</a><br>"
                                      "<input id=field oninput=\"fetch('/field?typed=' + encodeURIComponent(this.value))\">"));
        server.setFallback([](const HttpRequest& request) { return HttpResponse::ok(titled(request.path.mid(1).toUtf8())); });
        COrvView* view = openTab(server.url(QStringLiteral("/link.html")));
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        // However slow the machine, the typing goes on until its Enter.
        orv::os::setUnaskedKeyPauseMsForTests(kWaitMs);

        QWidget* input = browsertest::inputWidget(*view->GetBrowserApp());
        const QPoint field = browsertest::centreOf(*view->GetBrowserApp(), QStringLiteral("field"));
        QVERIFY(input && field.x() >= 0);
        const QPoint target = inThePage ? input->mapToGlobal(field) : box->lineEdit()->mapToGlobal(box->lineEdit()->rect().center());
        const QString typed = inThePage ? QStringLiteral("typed in the page") : server.url(QStringLiteral("/typed-on")).toString();
        // The name and Enter in the Save As; at once the click and a key; Ctrl+A once the window
        // that came could have been seen, then the text and Enter.
        const Keys keys = typing(chosen + u'\n', 20)
            + Keys{{QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y()), QStringLiteral("click"), QStringLiteral("1")},
                   {QStringLiteral("key"), QStringLiteral("End")},
                   {QStringLiteral("sleep"), QStringLiteral("1")},
                   {QStringLiteral("key"), QStringLiteral("ctrl+a")}}
            + typing(typed + u'\n', 20);
        QString folder;
        AnswerWhenShown answer(QStringLiteral("Save As"), keys, kReadingMs, [&folder](QWidget* shown) {
            if (auto* dialog = qobject_cast<QFileDialog*>(shown))
                folder = dialog->directory().absolutePath();
        });
        QVERIFY(clickElement(view, QStringLiteral("link")));
        QVERIFY(answer.typed());
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(QDir(folder).filePath(chosen)), qPrintable(chosen), kWaitMs);

        QPointer<QWidget> complete;
        QTRY_VERIFY2_WITH_TIMEOUT((complete = downloadWindowOf(chosen)), "the download's window is gone: a key typed on closed it",
                                  kWaitMs);
        if (inThePage) {
            QVERIFY(server.waitForRequestsFor(QStringLiteral("/field"), 1));
            QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor(QStringLiteral("/field")).last().query, QStringLiteral("typed=") + typed, kWaitMs);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(view->GetBrowserApp()->LocationName(), QStringLiteral("typed-on"), kWaitMs);
            QCOMPARE(box->editText(), typed);
        }
        // The typing ended with its Enter: the window has the keyboard now.
        QTRY_VERIFY_WITH_TIMEOUT(complete && orvtest::hasKeyboard(complete), kWaitMs);
    }

    // The page's alert waits; the user enters three addresses in its tab, then answers it: only
    // the last address is asked for, and the tab shows it.
    void onlyTheLastAddressEnteredWhileThePageAsksOpens()
    {
        orvtest::HttpServer server;
        server.addPage(QStringLiteral("/ask.html"), buttonPage("alert('Wait')"));
        server.setFallback([](const HttpRequest& request) { return HttpResponse::ok(titled(request.path.mid(1).toUtf8())); });
        COrvView* view = openTab(server.url(QStringLiteral("/ask.html")));
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        const QStringList paths{QStringLiteral("/first"), QStringLiteral("/second"), QStringLiteral("/third")};
        // The alert waits in its own loop: the user acts from within it.
        bool entered = false, answered = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget* alert = questionkeys::shownWindowTitled(server.url(QStringLiteral("/")).toString());
            if (!alert)
                return;
            watch.stop();
            const QPointer<QWidget> shown(alert);
            entered = true;
            for (const QString& path : paths)
                entered = entered && enterAddress(box, server.url(path).toString(), 20);
            auto* ok = shown ? shown->findChild<QAbstractButton*>() : nullptr;
            answered = ok && orvtest::clickOnScreen(ok) && QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, kWaitMs);
            if (shown && shown->isVisible())
                shown->close();
        });
        watch.start();
        QVERIFY(clickElement(view, QStringLiteral("ask")));
        QTRY_VERIFY_WITH_TIMEOUT(answered || (!watch.isActive() && !questionkeys::shownWindowTitled(server.url(QStringLiteral("/")).toString())), kWaitMs);
        QVERIFY(entered);
        QVERIFY(answered);
        QTRY_COMPARE_WITH_TIMEOUT(view->GetBrowserApp()->LocationName(), QStringLiteral("third"), kWaitMs);
        QCOMPARE(server.requestsFor(paths.at(0)).size(), 0);
        QCOMPARE(server.requestsFor(paths.at(1)).size(), 0);
        QCOMPARE(server.requestsFor(paths.at(2)).size(), 1);
    }

private:
    orvtest::HttpServer m_proxy; // what reaches it went through the proxy
    std::unique_ptr<mainframe_test::ShownFrame> m_run;
};

ORV_TEST_MAIN_X11(TestQuestionKeysX11)
#include "tst_questionkeys_x11.moc"
