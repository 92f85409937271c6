// Operations of the browser object beyond navigation: what Navigate sends, progress, status
// text, script errors, editing commands, find, text size, printing, saving, and the secure
// state of an https page whose certificate the engine refused.

#include "BrowserTestKit.h"
#include "RecordingHost.h"
#include "EventLog.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace orv::webcontrol;
using browsertest::call;
using browsertest::loadAndWait;

// Each test makes its own WebBrowser and loads pages from the one shared server, so tests pass
// nothing to each other but the server's request log. Tests that move the mouse, select or copy
// show the browser first.
class TestWebCommands : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test case: pages added in initTestCase are served to every test, and the
    // requests it records are what navigateSendsPostDataAndHeaders reads back.
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        // "beta" twice and "gamma" once give find and copy text to match; the link is large and
        // placed at a fixed spot so the mouse can be put on it.
        m_server.addPage(QStringLiteral("/text.html"),
                         "<html><head><title>Text</title></head><body>"
                         "<p id='p'>alpha beta gamma beta</p>"
                         "<a id='link' href='/hover-target.html' style='position:absolute;left:20px;top:100px;"
                         "font-size:40px'>hover me</a></body></html>");
        m_server.addPage(QStringLiteral("/posted.html"),
                         "<html><head><title>Posted</title></head><body>ok</body></html>");
        m_server.addPage(QStringLiteral("/error.html"),
                         "<html><head><title>Error</title></head><body>"
                         "<script>undefinedFunction();</script></body></html>");
    }

    void navigateSendsPostDataAndHeaders()
    {
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/posted.html"))));
        // The first load also asked for posted.html; clearing the log here leaves only what the
        // Navigate below sends, so a count of 1 means that request.
        m_server.clearRequests();
        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        // navNoReadFromCache reaches the server as Cache-Control: no-cache; the post data turns
        // the request into a POST whose body arrives as given, escapes untouched; the headers are
        // CRLF-ended lines, each one added to the request.
        browser.Navigate(m_server.url(QStringLiteral("/posted.html")).toString(), navNoReadFromCache, {},
                         QByteArrayLiteral("a=1&b=%3Cx%3E"),
                         QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\nX-Orv-Test: yes\r\n"));
        QVERIFY(browsertest::waitForTopLevel(complete));
        const QList<orvtest::HttpRequest> requests = m_server.requestsFor(QStringLiteral("/posted.html"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        QCOMPARE(requests.first().body, QByteArray("a=1&b=%3Cx%3E"));
        QCOMPARE(requests.first().header("X-Orv-Test"), QByteArray("yes"));
        QCOMPARE(requests.first().header("Cache-Control"), QByteArray("no-cache"));
    }

    void progressEndsWithTheLoad()
    {
        WebBrowser browser;
        QList<QPair<LONG, LONG>> progress;
        connect(&browser, &WebBrowser::ProgressChange, this,
                [&progress](LONG value, LONG maximum) { progress.append({value, maximum}); });
        QSignalSpy begin(&browser, &WebBrowser::DownloadBegin);
        QSignalSpy end(&browser, &WebBrowser::DownloadComplete);
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/text.html"))));
        QVERIFY(!progress.isEmpty());
        // The load ends with the pair (-1, 0); every report before it has 100 as its maximum,
        // whatever its value.
        QCOMPARE(progress.last(), (QPair<LONG, LONG>(-1, 0)));
        for (int i = 0; i + 1 < progress.size(); ++i)
            QCOMPARE(progress.at(i).second, LONG(100));
        // One load gives exactly one DownloadBegin and one DownloadComplete.
        QCOMPARE(begin.count(), 1);
        QCOMPARE(end.count(), 1);
    }

    void hoveredLinkIsTheStatusText()
    {
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/text.html"))));
        QSignalSpy status(&browser, &WebBrowser::StatusTextChange);
        QTest::mouseMove(browsertest::inputWidget(browser), browsertest::centreOf(browser, QStringLiteral("link")));
        QVERIFY(status.wait(orvtest::kSlowWorkMs));
        // The status text is the resolved address: the href /hover-target.html shows as the
        // server's full URL.
        QCOMPARE(status.last().at(0).toString(), m_server.url(QStringLiteral("/hover-target.html")).toString());
    }

    void scriptErrorsReachTheHost()
    {
        browsertest::RecordingHost host;
        // The host is given to the constructor, and script errors reach it rather than a signal of
        // the browser.
        WebBrowser browser(&host);
        QSignalSpy errors(&host, &browsertest::RecordingHost::scriptErrorSeen);
        browser.Navigate(m_server.url(QStringLiteral("/error.html")));
        QVERIFY(errors.wait(orvtest::kSlowWorkMs));
        QVERIFY(host.scriptErrors.first().message.contains(QStringLiteral("undefinedFunction")));
        QCOMPARE(host.scriptErrors.first().line, 1);
    }

    void selectAllAndCopy()
    {
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/text.html"))));
        // Cleared first, so the text checked below can only have come from the Copy.
        QApplication::clipboard()->clear();
        browser.ExecCommand(EditCommand::SelectAll);
        // The selection is made by the engine on its own time, so the script is polled until it
        // holds before it is asked once more.
        QVERIFY(browsertest::waitForScript(
            browser, QStringLiteral("return window.getSelection().toString().indexOf('gamma') >= 0;")));
        QCOMPARE(call(browser, QStringLiteral("return window.getSelection().toString().indexOf('gamma') >= 0;")),
                 QJsonValue(true));
        // The spy exists before Copy runs, so a clipboard change that comes at once is not missed.
        QSignalSpy changed(QApplication::clipboard(), &QClipboard::dataChanged);
        browser.ExecCommand(EditCommand::Copy);
        QVERIFY(changed.wait(orvtest::kSlowWorkMs));
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("alpha beta gamma")));
    }

    void findSelectsOccurrences()
    {
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/text.html"))));
        // FindText answers through the callback; answer<bool> waits for it. "Gamma" is found when
        // case does not count, "BETA" is not when it does, and "delta" is nowhere on the page.
        auto find = [&browser](const QString& text, bool matchCase) {
            return browsertest::answer<bool>([&](auto done) { browser.FindText(text, false, matchCase, done); });
        };
        QVERIFY(find(QStringLiteral("beta"), false));
        QVERIFY(find(QStringLiteral("Gamma"), false));
        QVERIFY(!find(QStringLiteral("BETA"), true));
        QVERIFY(!find(QStringLiteral("delta"), false));
    }

    void textSizeSetsTheDefaultFont()
    {
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/text.html"))));
        const QString size = QStringLiteral("return getComputedStyle(document.getElementById('p')).fontSize;");
        // Before any change the paragraph uses the engine's default of 16px.
        QCOMPARE(call(browser, size), QJsonValue(QStringLiteral("16px")));
        // Size 4 shows as 24px only after the page loads again, so the test reloads before
        // measuring.
        browser.SetTextSize(4);
        QCOMPARE(browser.TextSize(), 4);
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/text.html"))));
        QCOMPARE(call(browser, size), QJsonValue(QStringLiteral("24px")));
        // 9 is not taken: the size stays 4.
        browser.SetTextSize(9);
        QCOMPARE(browser.TextSize(), 4);
    }

    void printsAndSaves()
    {
        QTemporaryDir dir;
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/text.html"))));
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        // The answer comes through the callback; a written PDF starts with the five bytes "%PDF-".
        const bool printed = browsertest::answer<bool>([&](auto done) { browser.PrintToPdf(pdf, done); });
        QVERIFY(printed);
        QFile pdfFile(pdf);
        QVERIFY(pdfFile.open(QIODevice::ReadOnly));
        QCOMPARE(pdfFile.read(5), QByteArray("%PDF-"));

        const QString saved = dir.filePath(QStringLiteral("page.mht"));
        browser.SaveAs(saved, SaveFormat::SingleFile);
        // Saving runs in the engine; the file's presence is the cheap thing to watch.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() > 0, orvtest::kSlowWorkMs);
        // Waited for too, so the archive is read only once writing is over.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(saved + QStringLiteral(".download")), orvtest::kSlowWorkMs);
        QFile mht(saved);
        QVERIFY(mht.open(QIODevice::ReadOnly));
        const QByteArray archive = mht.readAll();
        // A single-file save is a MIME archive: its header and the page's word "gamma" show the
        // page is in it; on failure the first 400 bytes are printed.
        QVERIFY2(archive.contains("MIME-Version: 1.0") && archive.contains("gamma"), archive.left(400).constData());
    }

    // The engine prints one job at a time and drops another without a word: a second print
    // asked while the first runs must be answered at once, or its caller waits for good.
    void secondPrintWhileOneRunsIsAnsweredAtOnce()
    {
        QTemporaryDir dir;
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/text.html"))));
        QPrinter first;
        first.setOutputFormat(QPrinter::PdfFormat);
        first.setOutputFileName(dir.filePath(QStringLiteral("first.pdf")));
        QPrinter second;
        second.setOutputFormat(QPrinter::PdfFormat);
        second.setOutputFileName(dir.filePath(QStringLiteral("second.pdf")));
        std::optional<bool> secondAnswer;
        // Both prints are asked inside the same call, so the second comes while the first runs;
        // answer waits only for the first one's done.
        const bool firstPrinted = browsertest::answer<bool>([&](auto done) {
            browser.Print(&first, done);
            browser.Print(&second, [&secondAnswer](bool ok) { secondAnswer = ok; });
        });
        // By the time the first has finished, the second has already been answered, with false.
        QVERIFY(secondAnswer.has_value());
        QVERIFY(!*secondAnswer);
        QVERIFY(firstPrinted);
        QVERIFY(QFileInfo(first.outputFileName()).size() > 0);
        // Once the first is done, printing works again.
        QVERIFY(browsertest::answer<bool>([&](auto done) { browser.Print(&second, done); }));
        QVERIFY(QFileInfo(second.outputFileName()).size() > 0);
    }

    void refusedCertificateIsNotSecure()
    {
        // A self-signed certificate made for this run: the engine refuses it.
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        // Needs the openssl tool; if it is missing, fails or takes over 60 seconds, the test is
        // skipped rather than failed.
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            QSKIP("openssl could not make a certificate");
        QFile keyFile(key);
        QFile certFile(cert);
        QVERIFY(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        config.setLocalCertificate(QSslCertificate(certFile.readAll()));
        QSslServer tls;
        tls.setSslConfiguration(config);
        // Port 0 lets the system pick a free port, read back with serverPort below.
        QVERIFY(tls.listen(QHostAddress::LocalHost, 0));
        // Counting handshakes shows the browser did reach this server, so the refusal comes from
        // the certificate and not from a failed connection.
        int handshakes = 0;
        connect(&tls, &QSslServer::startedEncryptionHandshake, this, [&handshakes](QSslSocket*) { ++handshakes; });

        WebBrowser browser;
        QList<LONG> locks;
        connect(&browser, &WebBrowser::SetSecureLockIcon, this, [&locks](LONG lock) { locks.append(lock); });
        QSignalSpy errors(&browser, &WebBrowser::NavigateError);
        // The load still ends for loadAndWait, but with one NavigateError.
        QVERIFY(loadAndWait(browser, QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(tls.serverPort()))));
        QVERIFY(handshakes > 0);
        QCOMPARE(errors.count(), 1);
        QVERIFY(!browser.IsSecure());
        // The lock icon is reported once, and as unsecure.
        QCOMPARE(locks, QList<LONG>{secureLockIconUnsecure});
    }
};

ORV_TEST_MAIN(TestWebCommands)
#include "tst_webcommands.moc"
