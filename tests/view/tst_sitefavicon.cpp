#include "view/SiteIcon.h"

#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/registry/AppProfile.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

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

QRgb colourOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().pixel(8, 8);
}

void setFallback(const QString& url)
{
    CAppProfile profile(QStringLiteral("Orvella"));
    profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    QVERIFY(profile.WriteProfileString(QStringLiteral("Services"), QStringLiteral("SiteIconFallback"), url));
}

enum class Reply { Whole, CutShort, Stall };

// No Content-Type, so only the bytes tell an icon. A cut-short or stalled reply announces twice
// the body's length and sends the whole body, or half of it, and never the rest.
orvtest::HttpResponse reply(int status, const QByteArray& body, Reply kind = Reply::Whole)
{
    if (kind == Reply::Whole)
        return orvtest::HttpResponse::withStatus(status, body, {});
    orvtest::HttpResponse response = orvtest::HttpResponse::withStatus(status, body + QByteArray(body.size(), '\0'), {});
    return kind == Reply::CutShort ? response.cutShortAfter(body.size()) : response.stallingAfter(body.size() / 2);
}

} // namespace

class TestSiteFavicon : public QObject
{
    Q_OBJECT
    std::unique_ptr<orvtest::HttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString iconFile() const { return m_dir->filePath("examplecom.ico"); }
    QStringList leftovers() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }
    QString url(const QString& path) const { return m_server->url(path).toString(); }
    int hits(const QString& path) const { return int(m_server->requestsFor(path).size()); }

private slots:
    void init()
    {
        m_server = std::make_unique<orvtest::HttpServer>();
        m_dir = std::make_unique<QTemporaryDir>();
        setFallback(url("/fallback.ico"));
    }
    void cleanup() { m_server.reset(); }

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

    void downloadsTheSiteIcon()
    {
        m_server->route("/favicon.ico", reply(200, iconBytes(qRgb(255, 0, 0))));
        const QIcon icon = LoadSiteFavicon(iconFile(), url("/page.html"));
        QVERIFY(!icon.isNull());
        QCOMPARE(colourOf(icon), qRgb(255, 0, 0));
        QCOMPARE(leftovers(), QStringList{"examplecom.ico"});
        QCOMPARE(hits("/fallback.ico"), 0);
    }

    void existingFileIsUsedWithoutDownload()
    {
        QFile file(iconFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(iconBytes(qRgb(0, 0, 255)));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addYears(-3), QFileDevice::FileModificationTime));
        file.close();
        const QIcon icon = LoadSiteFavicon(iconFile(), url("/page.html"));
        QCOMPARE(colourOf(icon), qRgb(0, 0, 255));
        QCOMPARE(m_server->requestCount(), 0);
    }

    void missingIconFallsBackToTheDefaultImage()
    {
        m_server->route("/fallback.ico", reply(200, iconBytes(qRgb(0, 255, 0))));
        const QIcon icon = LoadSiteFavicon(iconFile(), url("/page.html"));
        QCOMPARE(colourOf(icon), qRgb(0, 255, 0));
        QCOMPARE(hits("/favicon.ico"), 1);
    }

    void failedDownloadsLeaveNoFile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("mode");
        QTest::newRow("not found") << 404 << QByteArray("no") << int(Reply::Whole);
        QTest::newRow("server error with body") << 500 << iconBytes(qRgb(1, 2, 3)) << int(Reply::Whole);
        QTest::newRow("cut short") << 200 << iconBytes(qRgb(1, 2, 3)) << int(Reply::CutShort);
        QTest::newRow("not an image") << 200 << QByteArray("<html>oops</html>") << int(Reply::Whole);
        QTest::newRow("empty") << 200 << QByteArray() << int(Reply::Whole);
    }
    void failedDownloadsLeaveNoFile()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, mode);
        const orvtest::HttpResponse response = reply(status, body, Reply(mode));
        m_server->route("/favicon.ico", response);
        m_server->route("/fallback.ico", response);
        QVERIFY(LoadSiteFavicon(iconFile(), url("/page.html")).isNull());
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(hits("/fallback.ico"), 1);
    }

    void limitsEndTheDownloadAndLeaveNoFile()
    {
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
        QCOMPARE(leftovers(), QStringList());
    }

    void failedRefreshKeepsTheOldFile()
    {
        QFile file(iconFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
        QVERIFY(!DownloadToFile(url("/missing.ico"), iconFile()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
    }

    void noDownloadWithoutAnIconAddressOrAPath()
    {
        QVERIFY(LoadSiteFavicon(iconFile(), "http://www.example").isNull());
        QVERIFY(LoadSiteFavicon(m_dir->filePath(QString(300, 'i')), url("/page.html")).isNull());
        QVERIFY(!DownloadToFile("file:///etc/passwd", iconFile()));
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(leftovers(), QStringList());
    }
};

ORV_TEST_MAIN(TestSiteFavicon)
#include "tst_sitefavicon.moc"
