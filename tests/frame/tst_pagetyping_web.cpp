#include "HttpServer.h"
#include "TestEnvironment.h"
#include "ViewTestKit.h"

#include <QtTest>

// Keys typed into a page pass the application's pre-translation on their way, as in the running
// program: the page's own item (the web engine's object, built without the type information the
// sanitizers check calls against) gets them, and the text lands in the page's field.
class TestPageTyping : public QObject
{
    Q_OBJECT

private slots:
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

    QWidget* input = viewtest::inputWidget(view);
    input->setFocus();
    orv::webcontrol::WebBrowser& browser = viewtest::browserOf(view);
    QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.activeElement.id === 'field';")));
    QVERIFY(browsertest::waitForFrames(browser));
    QTest::keyClicks(input, QStringLiteral("orvella"));
    QVERIFY2(browsertest::waitForScript(browser, QStringLiteral("return document.getElementById('field').value === 'orvella';")),
             qPrintable(viewtest::call(view, QStringLiteral("return document.getElementById('field').value;")).toString()));
}

ORV_TEST_MAIN(TestPageTyping)
#include "tst_pagetyping_web.moc"
