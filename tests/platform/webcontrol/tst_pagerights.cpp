// A page that asks for a right (notifications, the location, the camera, the microphone, the
// screen, the clipboard, full screen, the mouse lock) and waits for the answer gets a refusal at
// once and goes on. Each page asks on the user's click, as pages must, and writes the answer it
// got into its title.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QSignalSpy>
#include <QtTest>

using namespace orv::webcontrol;

namespace {

// The page: a large button whose click runs `ask`; `ask` calls answer(text) when the page hears back.
QByteArray askingPage(const QByteArray& ask)
{
    return "<html><head><title>Waiting</title><script>"
           "function answer(text) { document.title = 'answer: ' + text; }"
           "function ask() { try { " + ask + " } catch (e) { answer('thrown ' + e.name); } }"
           "</script></head><body style='margin:0'>"
           "<button id=ask onclick='ask()' style='width:400px;height:200px'>Ask</button>"
           "</body></html>";
}

} // namespace

class TestPageRights : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;

private slots:
    void refusedAtOnce_data()
    {
        QTest::addColumn<QByteArray>("ask");
        QTest::addColumn<QString>("expected");
        QTest::newRow("notifications")
            << QByteArray("Notification.requestPermission().then(function(r) { answer(r); });") << QStringLiteral("denied");
        QTest::newRow("location")
            << QByteArray("navigator.geolocation.getCurrentPosition(function() { answer('position'); },"
                          " function(e) { answer('error ' + e.code); });")
            << QStringLiteral("error 1");
        // Refused (NotAllowedError), or, on a machine without such a device, not found before
        // anyone is asked: either way the page hears back and gets no stream.
        QTest::newRow("camera")
            << QByteArray("navigator.mediaDevices.getUserMedia({video: true}).then(function() { answer('stream'); },"
                          " function(e) { answer('refused'); });")
            << QStringLiteral("refused");
        QTest::newRow("microphone")
            << QByteArray("navigator.mediaDevices.getUserMedia({audio: true}).then(function() { answer('stream'); },"
                          " function(e) { answer('refused'); });")
            << QStringLiteral("refused");
        QTest::newRow("screen")
            << QByteArray("navigator.mediaDevices.getDisplayMedia({video: true}).then(function() { answer('stream'); },"
                          " function(e) { answer('refused ' + e.name); });")
            << QStringLiteral("refused NotAllowedError");
        QTest::newRow("clipboard")
            << QByteArray("navigator.clipboard.readText().then(function(t) { answer('text ' + t); },"
                          " function(e) { answer('refused ' + e.name); });")
            << QStringLiteral("refused NotAllowedError");
        QTest::newRow("full screen")
            << QByteArray("document.body.requestFullscreen().then(function() { answer('full screen'); },"
                          " function(e) { answer('refused'); });")
            << QStringLiteral("refused");
        QTest::newRow("mouse lock")
            << QByteArray("document.onpointerlockchange = function() { answer(document.pointerLockElement ? 'locked' : 'unlocked'); };"
                          "document.onpointerlockerror = function() { answer('refused'); };"
                          "document.body.requestPointerLock();")
            << QStringLiteral("refused");
    }
    void refusedAtOnce()
    {
        QFETCH(QByteArray, ask);
        QFETCH(QString, expected);
        const QString path = QStringLiteral("/ask-%1.html").arg(QTest::currentDataTag()).replace(u' ', u'-');
        m_server.addPage(path, askingPage(ask));

        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        QVERIFY(browsertest::loadAndWait(browser, m_server.url(path)));
        QSignalSpy titles(&browser, &WebBrowser::TitleChange);
        QTest::mouseClick(browsertest::inputWidget(browser), Qt::LeftButton, {},
                          browsertest::centreOf(browser, QStringLiteral("ask")));
        const auto answered = [&titles] {
            return !titles.isEmpty() && titles.last().at(0).toString().startsWith(QLatin1String("answer: "));
        };
        while (!answered())
            QVERIFY2(titles.wait(orvtest::kSlowWorkMs), "the page heard nothing back");
        QCOMPARE(titles.last().at(0).toString(), QStringLiteral("answer: ") + expected);
        // Nothing was given: the window is not full screen.
        QVERIFY(!browser.widget()->window()->isFullScreen());
    }
};

ORV_TEST_MAIN(TestPageRights)
#include "tst_pagerights.moc"
