#include "HttpServer.h"
#include "TestEnvironment.h"
#include "ViewTestKit.h"
#include "VirtualDisplay.h"

#include <QtTest>

#include <QProcess>

// Keys typed into a page on a real display pass the application's pre-translation on their way,
// as in the running program: the page's own item (the web engine's object, built without the
// type information the sanitizers check calls against) gets them, and the text lands in the
// page's field.
class TestPageTyping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ORV_REQUIRE_VIRTUAL_DISPLAY(); }
    void typedTextLandsInThePage();
};

void TestPageTyping::typedTextLandsInThePage()
{
    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/form.html"),
                   "<html><head><title>Form</title></head><body><input id=\"field\" autofocus></body></html>");
    QVERIFY(server.isListening());
    viewtest::TabsFixture tabs;
    QVERIFY(tabs.exposed);
    tabs.app->AttachToEventLoop();
    COrvView* view = nullptr;
    QVERIFY(viewtest::openAndWait(view, FALSE, server.url(QStringLiteral("/form.html"))));

    // Keys reach the page only while its window is the active one and the page has the focus.
    tabs.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tabs.frame));
    QWidget* input = viewtest::inputWidget(view);
    input->setFocus();
    QTRY_VERIFY(input->hasFocus());
    orv::webcontrol::WebBrowser& browser = viewtest::browserOf(view);
    QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.activeElement.id === 'field';")));
    QVERIFY(browsertest::waitForFrames(browser));
    // Typed on the display's keyboard, as a user types.
    QProcess typing;
    typing.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"),
                                             QStringLiteral("orvella")});
    QVERIFY2(typing.waitForFinished(30000) && typing.exitCode() == 0, typing.readAllStandardError().constData());
    QVERIFY2(browsertest::waitForScript(browser, QStringLiteral("return document.getElementById('field').value === 'orvella';")),
             qPrintable(viewtest::call(view, QStringLiteral("return document.getElementById('field').value;")).toString()));
}

ORV_TEST_MAIN_X11(TestPageTyping)
#include "tst_pagetyping_web.moc"
