// A page's own questions and the keys of a person typing elsewhere, on a real X display with a
// window manager and keys typed through the X server at a person's pace and at 20 ms a key, while
// the program goes on answering its events; the user never clicks the question first:
// - a page that asks as it loses the keyboard (the user clicked the address box and types at once)
//   gets none of the keys typed in the box, nor its Enter; once the typing stops, the question
//   takes the keyboard;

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

private:
    std::unique_ptr<mainframe_test::ShownFrame> m_run;
};

ORV_TEST_MAIN_X11(TestPageQuestionKeysX11)
#include "tst_pagequestionkeys_x11.moc"
