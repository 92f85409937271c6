// A proxy's login (407) asked for over the tab. The engine takes the program's proxy once, when
// it starts, and remembers a proxy's login for the whole run: one test walks the questions in
// order with the one proxy.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "PageDialogKit.h"
#include "TestEnvironment.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace orv::webcontrol;
using namespace pagedialogs;

class TestWebProxyLogin : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_proxy;

private slots:
    void initTestCase()
    {
        m_proxy.route(QStringLiteral("/secret.html"),
                      orvtest::HttpResponse::ok(kSecretPage).requiringProxyAuth("puser", "ppass", "Gate"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_proxy.port()));
    }

    void proxyLoginIsAskedFor()
    {
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        // Cancel; then a wrong password, asked again saying so, and Cancel; then the right one.
        const QStringList answers{"cancel", "puser:wrong", "cancel", "puser:ppass"};
        QStringList texts;
        answerLogins(browser, answers, texts);
        // A name only the proxy knows: the engine never goes around a proxy for it.
        browser.Navigate(QUrl(QStringLiteral("http://orvella-behind-proxy.test/secret.html")));
        QVERIFY(waitForBodyText(browser, QStringLiteral("Authorization required")));
        QCOMPARE(texts.size(), 1);

        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        browser.Refresh();
        QVERIFY(browsertest::waitForTopLevel(complete));
        QVERIFY(waitForBodyText(browser, QStringLiteral("Authorization required")));
        QCOMPARE(texts.size(), 3);
        browser.Refresh();
        QVERIFY(waitForTitle(browser, QStringLiteral("Secret")));
        QCOMPARE(texts.size(), 4);

        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString& text = texts.at(i);
            QVERIFY2(text.contains(QStringLiteral("The proxy 127.0.0.1 asks")) && text.contains(QStringLiteral("\"Gate\"")),
                     qPrintable(text));
            // Only the question right after the wrong password says it was refused.
            QCOMPARE(text.contains(QStringLiteral("was refused")), i == 2);
        }
        // One request for each question and one for each login given: none sent again unasked.
        QCOMPARE(m_proxy.requestsFor(QStringLiteral("/secret.html")).size(), 3 + 2);
        QVERIFY(!openPageDialog());
    }
};

ORV_TEST_MAIN(TestWebProxyLogin)
#include "tst_webproxylogin.moc"
