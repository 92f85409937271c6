// The internet utilities: splitting addresses, offline mode (and that no transfer leaves while
// it is on), the user style sheet's registry values, and mail through the desktop's mail program.

#include "view/InetTools.h"

#include "platform/inet/InetState.h"
#include "platform/inet/InetTransfer.h"
#include "platform/os/Launcher.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "system/FolderHelpers.h"
#include "system/UrlParts.h"

#include "HttpServer.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUrlQuery>
#include <QWidget>

#include <optional>

using namespace orv::inet;

namespace {

const QString kStyles = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Styles");

bool offline()
{
    INTERNET_CONNECTED_INFO info;
    return InternetQueryConnectedState(&info) && (info.dwConnectedState & INTERNET_STATE_DISCONNECTED_BY_USER);
}

class DiscardSink : public TransferSink
{
public:
    bool onBlock(const char*, qsizetype) override { return true; }
};

} // namespace

class TestInetTools : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_bin;
    QByteArray m_path;

    // A stand-in mail program that writes its arguments, one a line, runs the lines given and
    // ends with the code the test gives.
    void installMailProgram(int exitCode, const QByteArray& then = {},
                            const QByteArray& interpreter = QByteArrayLiteral("/bin/sh"))
    {
        const QString script = m_bin.filePath(QStringLiteral("xdg-email"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!" + interpreter + "\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n" + then
                   + "\nexit " + QByteArray::number(exitCode) + "\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile::remove(script + QStringLiteral(".args"));
    }

    QStringList mailArguments()
    {
        QFile file(m_bin.filePath(QStringLiteral("xdg-email.args")));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("(not started)")};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bin.isValid());
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
    }
    void cleanupTestCase() { qputenv("PATH", m_path); }
    void cleanup()
    {
        InternetSetConnectedState({INTERNET_STATE_CONNECTED, 0});
        RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft"));
        QFile::remove(m_bin.filePath(QStringLiteral("xdg-email")));
    }

    void urlParts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("schemeNumber");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("fileName");

        QTest::newRow("file with query") << "http://www.example.com/dir/file.zip?x=1#top" << true << "http" << 3
                                         << "www.example.com" << 80 << "" << "" << "/dir/file.zip" << "?x=1#top"
                                         << "file.zip?x=1#top";
        QTest::newRow("no slash after host") << "http://example.com" << true << "http" << 3 << "example.com" << 80
                                             << "" << "" << "" << "" << "";
        QTest::newRow("ends in slash") << "https://example.com/dir/" << true << "https" << 4 << "example.com" << 443
                                       << "" << "" << "/dir/" << "" << "";
        QTest::newRow("user, password, port") << "ftp://me:secret@files.example.com:2121/pub/a.tar.gz" << true
                                              << "ftp" << 1 << "files.example.com" << 2121 << "me" << "secret"
                                              << "/pub/a.tar.gz" << "" << "a.tar.gz";
        QTest::newRow("backslashes count for the file name")
            << "http://example.com\\dir\\setup.exe" << true << "http" << 3 << "example.com\\dir\\setup.exe" << 80
            << "" << "" << "" << "" << "setup.exe";
        QTest::newRow("slash at position 7 is the scheme's") << "https://a" << true << "https" << 4 << "a" << 443
                                                              << "" << "" << "" << "" << "";
        QTest::newRow("no decoding") << "http://h/a%20b.txt" << true << "http" << 3 << "h" << 80 << "" << ""
                                     << "/a%20b.txt" << "" << "a%20b.txt";
        QTest::newRow("query before any slash") << "http://h?q=/x" << true << "http" << 3 << "h" << 80 << "" << ""
                                                << "" << "?q=/x" << "x";
        QTest::newRow("unknown scheme") << "about:blank" << true << "about" << -1 << "" << 0 << "" << "" << "blank"
                                        << "" << "";
        QTest::newRow("mailto") << "mailto:a@b.c" << true << "mailto" << 7 << "" << 0 << "" << "" << "a@b.c" << ""
                                << "";
        QTest::newRow("no scheme") << "example.com/file.txt" << false << "" << -1 << "" << 0 << "" << "" << ""
                                   << "" << "file.txt";
        QTest::newRow("port not a number") << "http://h:8x/a" << false << "http" << 3 << "h" << 80 << "" << ""
                                           << "" << "" << "a";
        QTest::newRow("IPv6 host with port") << "http://[::1]:8080/x" << true << "http" << 3 << "[::1]" << 8080
                                             << "" << "" << "/x" << "" << "x";
    }

    void urlParts()
    {
        QFETCH(QString, address);
        QFETCH(bool, ok);
        UrlParts parts;
        QCOMPARE(bool(parts.Crack(address)), ok);
        QTEST(parts.m_strScheme, "scheme");
        QTEST(parts.m_nScheme, "schemeNumber");
        QTEST(parts.m_strHost, "host");
        QTEST(parts.m_nPort, "port");
        QTEST(parts.m_strUser, "user");
        QTEST(parts.m_strPassword, "password");
        QTEST(parts.m_strPath, "path");
        QTEST(parts.m_strExtra, "extra");
        QTEST(parts.m_strFileName, "fileName");
        // The constructor cracks the same way.
        QCOMPARE(UrlParts(address).m_strFileName, parts.m_strFileName);
    }

    void urlPartsNeverShowThePassword()
    {
        const UrlParts parts(QStringLiteral("ftp://me:hunter2@example.com/f"));
        QString text;
        QDebug(&text) << parts;
        QVERIFY(!text.contains(QLatin1String("hunter2")));
        QVERIFY(text.contains(QLatin1String("example.com")));
        QVERIFY(text.contains(QLatin1String("me")));
    }

    void workOffline()
    {
        QVERIFY(!offline());
        QVERIFY(CInetTools::SetWorkOffline(FALSE));
        QVERIFY(!offline());
        QVERIFY(CInetTools::SetWorkOffline(TRUE));
        QVERIFY(offline());
        INTERNET_CONNECTED_INFO info;
        QVERIFY(InternetQueryConnectedState(&info));
        QCOMPARE(info.dwConnectedState, INTERNET_STATE_DISCONNECTED_BY_USER);
        // Asked for the current mode: nothing changes.
        QVERIFY(CInetTools::SetWorkOffline(TRUE));
        QVERIFY(offline());
        QVERIFY(CInetTools::SetWorkOffline(FALSE));
        QVERIFY(!offline());
        QVERIFY(InternetQueryConnectedState(&info));
        QCOMPARE(info.dwConnectedState, INTERNET_STATE_CONNECTED);
    }

    void offlineTransferSendsNothing()
    {
        orvtest::HttpServer server;
        server.addPage(QStringLiteral("/file"), "data");
        Request request;
        request.url = server.url(QStringLiteral("/file")).toString();
        request.proxyMode = ProxyMode::Direct;
        DiscardSink sink;
        QVERIFY(CInetTools::SetWorkOffline(TRUE));
        Transfer transfer;
        QVERIFY(!transfer.perform(request, sink));
        QCOMPARE(transfer.error().code, ERROR_INTERNET_DISCONNECTED);
        QVERIFY(server.requestsFor(QStringLiteral("/file")).isEmpty());
        QVERIFY(CInetTools::SetWorkOffline(FALSE));
        Transfer online;
        QVERIFY(online.perform(request, sink));
        QCOMPARE(server.requestsFor(QStringLiteral("/file")).size(), 1);
    }

    void userStyleSheetValues()
    {
        // Without the browser's key nothing is written.
        CInetTools::SetUserStyleSheet(TRUE, FALSE);
        HKEY styles = nullptr;
        QVERIFY(RegOpenKeyEx(HKEY_CURRENT_USER, kStyles, 0, KEY_READ, &styles) != ERROR_SUCCESS);

        HKEY browser = nullptr;
        QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer"), 0,
                                QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &browser, nullptr),
                 ERROR_SUCCESS);
        RegCloseKey(browser);
        CInetTools::SetUserStyleSheet(TRUE, FALSE);
        QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, kStyles, 0, KEY_ALL_ACCESS, &styles), ERROR_SUCCESS);
        DWORD use = 99;
        QString sheet;
        QVERIFY(orv::registry::values::readDword(styles, QStringLiteral("Use My Stylesheet"), &use));
        QVERIFY(orv::registry::values::readString(styles, QStringLiteral("User Stylesheet"), &sheet));
        QCOMPARE(use, DWORD(1));
        QCOMPARE(sheet, GetConfigFolder() + QStringLiteral("tables.css"));

        // Off: the flag goes to 0, the path stays as it was.
        QCOMPARE(orv::registry::values::writeString(styles, QStringLiteral("User Stylesheet"), QStringLiteral("/own.css")),
                 ERROR_SUCCESS);
        CInetTools::SetUserStyleSheet(FALSE, FALSE);
        QVERIFY(orv::registry::values::readDword(styles, QStringLiteral("Use My Stylesheet"), &use));
        QVERIFY(orv::registry::values::readString(styles, QStringLiteral("User Stylesheet"), &sheet));
        RegCloseKey(styles);
        QCOMPARE(use, DWORD(0));
        QCOMPARE(sheet, QStringLiteral("/own.css"));
    }

    // Sends and waits for the mail program's answer; nullopt when none came.
    static std::optional<bool> sendAndWait(const QString& text, const QString& attachment, int* answers = nullptr)
    {
        QWidget owner;
        std::optional<bool> taken;
        int count = 0;
        if (!CInetTools::SendMailWithMapi(QStringLiteral("Subject; $(rm -rf x)"), text, attachment, &owner,
                                          [&](bool answer) {
                                              taken = answer;
                                              ++count;
                                          }))
            return std::nullopt;
        // The answer never comes inside the call.
        if (count != 0)
            return std::nullopt;
        if (!QTest::qWaitFor([&] { return count > 0; }, orvtest::kSlowWorkMs))
            return std::nullopt;
        QCoreApplication::processEvents();
        if (answers)
            *answers = count;
        return taken;
    }

    void mail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("arguments");

        QTest::newRow("text and file") << "Look at this" << "/tmp/page.html" << 0 << true
                                       << QStringList{"--utf8", "--subject", "Subject; $(rm -rf x)", "--body",
                                                      "Look at this", "--attach", "/tmp/page.html"};
        QTest::newRow("no text: no body") << "" << "/tmp/page.html" << 0 << true
                                          << QStringList{"--utf8", "--subject", "Subject; $(rm -rf x)", "--attach",
                                                         "/tmp/page.html"};
        QTest::newRow("no path: no attachment") << "body" << "" << 0 << true
                                                << QStringList{"--utf8", "--subject", "Subject; $(rm -rf x)",
                                                               "--body", "body"};
        // The mail program could not hand the message on (a refused login among others).
        QTest::newRow("mail program failed") << "" << "" << 4 << false
                                             << QStringList{"--utf8", "--subject", "Subject; $(rm -rf x)"};
        QTest::newRow("missing file") << "" << "/tmp/none" << 2 << false
                                      << QStringList{"--utf8", "--subject", "Subject; $(rm -rf x)", "--attach",
                                                     "/tmp/none"};
    }

    void mail()
    {
        QFETCH(QString, text);
        QFETCH(QString, attachment);
        QFETCH(int, exitCode);
        QFETCH(bool, result);
        QFETCH(QStringList, arguments);
        installMailProgram(exitCode);
        int answers = 0;
        QCOMPARE(sendAndWait(text, attachment, &answers), std::optional<bool>(result));
        QCOMPARE(answers, 1);
        QCOMPARE(mailArguments(), arguments);
    }

    // A mail program that cannot be started is a failure the user is told of.
    void mailProgramThatCannotStart()
    {
        installMailProgram(0, {}, QByteArrayLiteral("/nonexistent/interpreter"));
        QCOMPARE(sendAndWait(QString(), QString()), std::optional<bool>(false));
        QCOMPARE(mailArguments(), QStringList{QStringLiteral("(not started)")});
    }

    // A mail program that keeps running once it has the message (as one that opens its own
    // window does) leaves the window's thread going on; its answer is not in yet. It is still
    // running when this test program ends, which must end it without a hang.
    void mailProgramStillRunningKeepsTheEventLoopGoing()
    {
        installMailProgram(0, QByteArrayLiteral("exec sleep 30"));
        QWidget owner;
        std::optional<bool> taken;
        QElapsedTimer clock;
        clock.start();
        qint64 tickedAfter = -1;
        QTimer::singleShot(0, &owner, [&] { tickedAfter = clock.elapsed(); });
        QVERIFY(CInetTools::SendMailWithMapi(QStringLiteral("s"), QString(), QString(), &owner,
                                             [&](bool answer) { taken = answer; }));
        QVERIFY(QTest::qWaitFor([&] { return tickedAfter >= 0; }, orvtest::kSlowWorkMs));
        QVERIFY(QTest::qWaitFor([&] { return mailArguments().size() == 3; }, orvtest::kSlowWorkMs));
        // Before the time the mail program is given to answer, which a wait for it would take.
        QVERIFY2(tickedAfter < CInetTools::kMailAnswerMs, qPrintable(QString::number(tickedAfter)));
        QVERIFY(!taken);
    }

    void mailNeedsAnOwner()
    {
        installMailProgram(0);
        bool answered = false;
        QVERIFY(!CInetTools::SendMailWithMapi(QStringLiteral("s"), QStringLiteral("t"), QString(), nullptr,
                                              [&](bool) { answered = true; }));
        QCoreApplication::processEvents();
        QCOMPARE(mailArguments(), QStringList{QStringLiteral("(not started)")});
        QVERIFY(!answered);
    }

    void mailWithoutMailProgramOpensAMailAddress()
    {
        qputenv("PATH", QFile::encodeName(m_bin.path()));
        orv::os::LaunchRecorder launches;
        QWidget owner;
        std::optional<bool> taken;
        const bool sent = CInetTools::SendMailWithMapi(QStringLiteral("a & b"), QStringLiteral("x=y"),
                                                       QStringLiteral("/tmp/f"), &owner,
                                                       [&](bool answer) { taken = answer; });
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
        QVERIFY(sent);
        QVERIFY(QTest::qWaitFor([&] { return taken.has_value(); }, orvtest::kSlowWorkMs));
        QVERIFY(*taken);
        QCOMPARE(launches.requests().size(), 1);
        const QUrl url = launches.requests().first().url;
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("a & b"));
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), QStringLiteral("x=y"));
    }
};

ORV_TEST_MAIN(TestInetTools)
#include "tst_inettools.moc"
