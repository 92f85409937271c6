/*
 * Tests how a page address turns into an icon address, how the icon is downloaded into a cache
 * file, and how an existing file is reused. They also cover the image that ships with the program,
 * which is written for sites that answer without an icon, and they check that no file is left when
 * the site can't be reached or a limit ends the download. init gives each slot a fresh local HTTP
 * server and temporary directory, and cleanup restores the online state and drops the server. The
 * helpers encode single-colour ICO bytes, read a colour back from an icon, and shape server
 * replies as whole, cut short or stalled.
 */
#include "view/SiteIcon.h"

#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/inet/InetState.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Encodes a 16x16 image filled with one colour as ICO bytes in memory, so a test can serve or
// write a real icon and later tell which one was loaded by its colour.
QByteArray iconBytes(QRgb colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "ICO");
    return bytes;
}

// Renders the icon at 16x16 and reads its centre pixel, which is enough to identify a
// single-colour icon made by iconBytes.
QRgb colourOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().pixel(8, 8);
}

// Sets the program's own connected state. A QVERIFY inside a void helper returns only from the
// helper: the failure is recorded, but the caller carries on.
void setOffline(bool offline)
{
    orv::inet::INTERNET_CONNECTED_INFO state;
    state.dwConnectedState = offline ? orv::inet::INTERNET_STATE_DISCONNECTED_BY_USER : orv::inet::INTERNET_STATE_CONNECTED;
    QVERIFY(orv::inet::InternetSetConnectedState(state));
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // An absent or unreadable file reads as empty bytes, so a comparison against expected contents
    // fails instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How reply() shapes a response: the whole body, the body followed by an early close, or half the
// body followed by silence.
enum class Reply { Whole, CutShort, Stall };

// No Content-Type, so only the bytes tell an icon. A cut-short or stalled reply announces twice
// the body's length and sends the whole body, or half of it, and never the rest.
orvtest::HttpResponse reply(int status, const QByteArray& body, Reply kind = Reply::Whole)
{
    if (kind == Reply::Whole)
        return orvtest::HttpResponse::withStatus(status, body, {});
    // Padding the body with as many zero bytes doubles the declared length. A 1000-byte icon is
    // announced as 2000 bytes, then cut after 1000 or stalled after 500.
    orvtest::HttpResponse response = orvtest::HttpResponse::withStatus(status, body + QByteArray(body.size(), '\0'), {});
    return kind == Reply::CutShort ? response.cutShortAfter(body.size()) : response.stallingAfter(body.size() / 2);
}

} // namespace

// The icon file is always examplecom.ico inside the per-test directory, and the server's request
// log tells whether a download was attempted.
class TestSiteFavicon : public QObject
{
    Q_OBJECT
    std::unique_ptr<orvtest::HttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString iconFile() const { return m_dir->filePath("examplecom.ico"); }
    // Lists hidden files as well, so any temporary or partial file left beside the icon shows up
    // in the comparisons.
    QStringList leftovers() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }
    QString url(const QString& path) const { return m_server->url(path).toString(); }
    int hits(const QString& path) const { return int(m_server->requestsFor(path).size()); }

private slots:
    void init()
    {
        m_server = std::make_unique<orvtest::HttpServer>();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    // Going back online first keeps an offline row from leaking into later slots; the old
    // directory is replaced by the next init.
    void cleanup()
    {
        setOffline(false);
        m_server.reset();
    }

    void iconAddress_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("icon");
        QTest::newRow("page") << "http://www.example.com/a/b.html" << "http://www.example.com/favicon.ico";
        QTest::newRow("root") << "https://example.org/" << "https://example.org/favicon.ico";
        QTest::newRow("bare host") << "http://www.example.com" << "";
        QTest::newRow("short") << "a.b/" << "";
        QTest::newRow("no dot") << "http://localhost/x" << "";
        QTest::newRow("slash only before dot") << "file:///c/x.txt" << "";
    }
    void iconAddress()
    {
        QFETCH(QString, page);
        QFETCH(QString, icon);
        QCOMPARE(SiteFaviconUrl(page), icon);
    }

    // The page is /page.html, yet the request must go to /favicon.ico on the same host, and the
    // result must land under the given name with nothing else beside it.
    void downloadsTheSiteIcon()
    {
        m_server->route("/favicon.ico", reply(200, iconBytes(qRgb(255, 0, 0))));
        const QIcon icon = LoadSiteFavicon(iconFile(), url("/page.html"));
        QVERIFY(!icon.isNull());
        QCOMPARE(colourOf(icon), qRgb(255, 0, 0));
        QCOMPARE(leftovers(), QStringList{"examplecom.ico"});
        QCOMPARE(m_server->requestCount(), 1);
    }

    void existingFileIsUsedWithoutDownload()
    {
        QFile file(iconFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(iconBytes(qRgb(0, 0, 255)));
        // Backdating the file by three years shows that age alone does not trigger a new fetch;
        // the request count must stay at zero.
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addYears(-3), QFileDevice::FileModificationTime));
        file.close();
        const QIcon icon = LoadSiteFavicon(iconFile(), url("/page.html"));
        QCOMPARE(colourOf(icon), qRgb(0, 0, 255));
        QCOMPARE(m_server->requestCount(), 0);
    }

    // The site answered, without an icon: the program's own image stands for it, read from the
    // program, with no request but the one to the site.
    void siteWithoutIconGetsTheShippedImage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not found") << 404 << QByteArray("no");
        // A 500 reply that carries valid icon bytes still counts as no icon, so the status is
        // judged before the body.
        QTest::newRow("server error with an icon body") << 500 << iconBytes(qRgb(1, 2, 3));
        QTest::newRow("not an image") << 200 << QByteArray("<html>oops</html>");
        QTest::newRow("empty") << 200 << QByteArray();
        // A 2 MiB body is expected to be rejected as too large for an icon, so the shipped image
        // is written instead.
        QTest::newRow("larger than an icon may be") << 200 << QByteArray(2 * 1024 * 1024, 'x');
    }
    void siteWithoutIconGetsTheShippedImage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // An empty shipped image would match an empty read below, so it is ruled out first.
        QVERIFY(!SiteWithoutIconImage().isEmpty());
        m_server->route("/favicon.ico", reply(status, body));
        const QIcon icon = LoadSiteFavicon(iconFile(), url("/page.html"));
        QVERIFY(!icon.isNull());
        QCOMPARE(leftovers(), QStringList{"examplecom.ico"});
        QCOMPARE(contentsOf(iconFile()), SiteWithoutIconImage());
        QCOMPARE(m_server->requestCount(), 1);
        // Exactly one hit on /favicon.ico: the shipped image is not fetched over the network, and
        // the failed answer is not retried.
        QCOMPARE(hits("/favicon.ico"), 1);
    }

    // A site that could not be asked is asked again at the next visit: no file is left.
    void unreachedSiteLeavesNoFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cut short") << "cut short";
        QTest::newRow("no server") << "no server";
        QTest::newRow("working offline") << "offline";
    }
    void unreachedSiteLeavesNoFile()
    {
        QFETCH(QString, how);
        // The route is set for every row but only matters for the cut short row, where the server
        // sends the icon and closes before the declared length.
        m_server->route("/favicon.ico", reply(200, iconBytes(qRgb(1, 2, 3)), Reply::CutShort));
        // The address is taken while the server exists, so in the no server row it still names
        // that server's port after the reset.
        const QString page = url("/page.html");
        if (how == "no server")
            m_server.reset();
        if (how == "offline")
            setOffline(true);
        QVERIFY(LoadSiteFavicon(iconFile(), page).isNull());
        // FetchSiteIconInto is also checked on its own, with the same icon address that
        // LoadSiteFavicon derives from the page.
        QVERIFY(!FetchSiteIconInto(SiteFaviconUrl(page), iconFile()));
        QCOMPARE(leftovers(), QStringList());
        // Offline must fail before any request is made. In the no server row m_server is null, so
        // there is no count to read.
        if (m_server && how == "offline")
            QCOMPARE(m_server->requestCount(), 0);
    }

    void limitsEndTheDownloadAndLeaveNoFile()
    {
        // The first case sends a 64 KiB body against a 1024-byte limit; the stalled reply sends
        // half an icon and then nothing more.
        m_server->route("/big.ico", reply(200, QByteArray(64 * 1024, 'x')));
        m_server->route("/stalled.ico", reply(200, iconBytes(qRgb(1, 2, 3)), Reply::Stall));
        FetchLimits small;
        small.maxBytes = 1024;
        QVERIFY(!DownloadToFile(url("/big.ico"), iconFile(), small));
        FetchLimits quick;
        quick.totalTimeoutMs = 500;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!DownloadToFile(url("/stalled.ico"), iconFile(), quick));
        // Well before the limit it would have had without its own.
        QVERIFY2(clock.elapsed() < FetchLimits().totalTimeoutMs * 2 / 3, qPrintable(QString::number(clock.elapsed())));
        // Neither aborted download may leave a partial or temporary file in the directory.
        QCOMPARE(leftovers(), QStringList());
    }

    void failedRefreshKeepsTheOldFile()
    {
        QFile file(iconFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
        // /missing.ico has no route here. The test requires the old contents to survive a failed
        // download, so the target is not touched until a download succeeds.
        QVERIFY(!DownloadToFile(url("/missing.ico"), iconFile()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
    }

    void noDownloadWithoutAnIconAddressOrAPath()
    {
        // A bare host with no path has no icon address (see the iconAddress rows), so nothing is
        // fetched.
        QVERIFY(LoadSiteFavicon(iconFile(), "http://www.example").isNull());
        // A 300-character file name must make the load give up, and it does so without sending a
        // request.
        QVERIFY(LoadSiteFavicon(m_dir->filePath(QString(300, 'i')), url("/page.html")).isNull());
        // DownloadToFile must refuse a file: address. Together with the two calls above, this must
        // leave zero requests and no files.
        QVERIFY(!DownloadToFile("file:///etc/passwd", iconFile()));
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(leftovers(), QStringList());
    }
};

ORV_TEST_MAIN(TestSiteFavicon)
#include "tst_sitefavicon.moc"
