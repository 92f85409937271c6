// Downloads the control keeps itself (no hook takes them): each saved under a name of its own,
// its window showing its text whole, nothing half-written left behind.

#include "BrowserTestKit.h"
#include "FullDisk.h"
#include "GeneratedContent.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/webcontrol/EngineDownloadWindow.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv::webcontrol;
using orvtest::GeneratedContent;
using orvtest::HttpResponse;

namespace {

// This bounds each single wait below; a wait that runs out fails the test.
constexpr int kWaitMs = 60000;
// 200000 bytes: the stalling routes pause after 50000, the cutting route closes after 4000, and
// the fast route sends 100000.
constexpr qint64 kFileSize = 200000;

// The download windows now open, oldest first.
QList<QPointer<EngineDownloadWindow>> downloadWindows()
{
    QList<QPointer<EngineDownloadWindow>> windows;
    // Only visible windows count, so a window that is closed but not yet deleted drops out of the
    // list.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<EngineDownloadWindow*>(top); window && window->isVisible())
            windows << window;
    }
    return windows;
}

QString labelsText(const QWidget* window)
{
    QStringList lines;
    // Every label's text is joined with newlines, so a test can look for a phrase wherever the
    // window shows it.
    for (const QLabel* label : window->findChildren<QLabel*>())
        lines << label->text();
    return lines.join(u'\n');
}

bool ended(const QWidget* window)
{
    // Both ends the tests check, "Download complete" and "Download failed", start with "Download
    // ". A running window's title must not, or a running download would count as ended.
    return window->windowTitle().startsWith(QLatin1String("Download "));
}

} // namespace

class TestEngineDownloads : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests that never stop their server; the tests that call stop() use a server of
    // their own, so this one keeps serving.
    orvtest::HttpServer m_server;

private slots:
    // Runs after each test. The save-path chooser captures the test's locals by reference, so it
    // is cleared here, and the windows are closed so that the next test's counts of open windows
    // start from zero.
    void cleanup()
    {
        WebProfile::instance().setSavePathChooser({});
        for (const QPointer<EngineDownloadWindow>& window : downloadWindows()) {
            if (window)
                window->close();
        }
    }

    // Two downloads the user saves under one name while the first still comes in: each ends in a
    // file of its own, whole, and each window names the file that holds its download.
    void oneNameTwoDownloads()
    {
        // The slow body halts after 50000 of its 200000 bytes until releaseStalled; both routes
        // suggest the same file name.
        m_server.route(QStringLiteral("/slow"), HttpResponse::generated(kFileSize)
                                                     .stallingAfter(kFileSize / 4)
                                                     .withContentDisposition("attachment; filename=\"dup.bin\""));
        m_server.route(QStringLiteral("/fast"), HttpResponse::generated(kFileSize / 2)
                                                     .withContentDisposition("attachment; filename=\"dup.bin\""));
        QTemporaryDir target;
        const QString chosen = target.filePath(QStringLiteral("dup.bin"));
        // Every question gets the same path, as if the user picked dup.bin twice.
        WebProfile::instance().setSavePathChooser([&](const QString&) { return chosen; });
        // The spy is made before Navigate so that an early stall is not missed; the count check
        // below covers a stall already seen.
        QSignalSpy stalled(&m_server, &orvtest::HttpServer::bodyStalled);
        WebBrowser first;
        first.Navigate(m_server.url(QStringLiteral("/slow")));
        QVERIFY(QTest::qWaitFor([&] { return downloadWindows().size() == 1; }, kWaitMs));
        QPointer<EngineDownloadWindow> slow = downloadWindows().first();
        QVERIFY(stalled.count() > 0 || stalled.wait(kWaitMs));
        // The first download is held mid-file before the second starts, so the two overlap on one
        // name.
        WebBrowser second;
        second.Navigate(m_server.url(QStringLiteral("/fast")));
        QVERIFY(QTest::qWaitFor([&] { return downloadWindows().size() == 2; }, kWaitMs));
        // The fast window is whichever of the two is not the slow one.
        QPointer<EngineDownloadWindow> fast = downloadWindows().at(0) == slow ? downloadWindows().at(1)
                                                                               : downloadWindows().at(0);
        // The second download ends while the first is still held, so the first's file is still
        // being written when the second gets its name.
        QVERIFY(QTest::qWaitFor([&] { return fast && ended(fast); }, kWaitMs));
        QVERIFY(!ended(slow));
        m_server.releaseStalled();
        QVERIFY(QTest::qWaitFor([&] { return slow && fast && ended(slow) && ended(fast); }, kWaitMs));
        QCOMPARE(slow->windowTitle(), QStringLiteral("Download complete"));
        QCOMPARE(fast->windowTitle(), QStringLiteral("Download complete"));
        const QStringList files = QDir(target.path()).entryList(QDir::Files, QDir::Name);
        // The slow download keeps dup.bin, the name it was given first, and the fast one gets "dup
        // (1).bin" although it finished first; the size checks below confirm which content landed
        // where.
        QCOMPARE(files, (QStringList{QStringLiteral("dup (1).bin"), QStringLiteral("dup.bin")}));
        // The comparison with an empty string passes only when checkFile returns no message for
        // this file and size.
        QCOMPARE(GeneratedContent::checkFile(chosen, kFileSize), QString());
        QCOMPARE(GeneratedContent::checkFile(target.filePath(files.first()), kFileSize / 2), QString());
        // Native separators make the check hold also where the window shows backslashes.
        QVERIFY2(labelsText(slow).contains(QDir::toNativeSeparators(QStringLiteral("/dup.bin"))), qPrintable(labelsText(slow)));
        QVERIFY2(labelsText(fast).contains(QDir::toNativeSeparators(QStringLiteral("/dup (1).bin"))), qPrintable(labelsText(fast)));
    }

    // A download the engine does not retry by itself leaves no partial file beside the user's
    // files, also when the window stays open; the user's own file of that name is never touched.
    void failedDownloadLeavesNoPartialFile_data()
    {
        QTest::addColumn<bool>("usersFileThere");
        QTest::newRow("nothing there before") << false;
        // The user's file sits at the name the engine gives its partial file, here
        // gone.bin.download.
        QTest::newRow("the user's own .download file") << true;
    }
    void failedDownloadLeavesNoPartialFile()
    {
        QFETCH(bool, usersFileThere);
        // This server is the test's own, since stop() below ends it in the middle of the transfer.
        orvtest::HttpServer own;
        own.route(QStringLiteral("/gone"), HttpResponse::generated(kFileSize)
                                               .stallingAfter(kFileSize / 4)
                                               .withHeader("ETag", "\"v1\"")
                                               .withContentDisposition("attachment; filename=\"gone.bin\""));
        QTemporaryDir target;
        const QString usersFile = target.filePath(QStringLiteral("gone.bin.download"));
        if (usersFileThere) {
            QFile file(usersFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Four bytes the test can recognise afterwards, to show the file was left alone.
            QVERIFY(file.write("mine") == 4);
        }
        WebProfile::instance().setSavePathChooser([&](const QString&) { return target.filePath(QStringLiteral("gone.bin")); });
        QSignalSpy stalled(&own, &orvtest::HttpServer::bodyStalled);
        WebBrowser browser;
        browser.Navigate(own.url(QStringLiteral("/gone")));
        QVERIFY(stalled.count() > 0 || stalled.wait(kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return downloadWindows().size() == 1; }, kWaitMs));
        QPointer<EngineDownloadWindow> window = downloadWindows().first();
        // Waits until progress is shown, so that bytes have come before the server goes away.
        QVERIFY(QTest::qWaitFor([&] { return window && labelsText(window).contains(QLatin1String("bytes received")); }, kWaitMs));
        // Stopping the server cuts the stalled transfer, and the window must then report a
        // failure.
        own.stop();
        QVERIFY(QTest::qWaitFor([&] { return window && ended(window); }, kWaitMs));
        QCOMPARE(window->windowTitle(), QStringLiteral("Download failed"));
        // Afterwards only the user's own file may be in the folder; without it, the folder must be
        // empty.
        const QStringList expected = usersFileThere ? QStringList{QStringLiteral("gone.bin.download")} : QStringList{};
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), expected);
        if (usersFileThere) {
            QFile file(usersFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("mine"));
        }
    }

    // A transfer the server keeps cutting: the window tells the failure and keeps what came for
    // the engine's own retries, which go on in that window without a second question; once the
    // user closes it, the part goes. How often the engine retries is the engine's business.
    void partialFileGoesWithTheWindowOfAFailure()
    {
        // Each response ends after 4000 bytes; the ETag and Accept-Ranges headers allow the engine
        // to resume with a range request.
        m_server.route(QStringLiteral("/cutting"), HttpResponse::generated(kFileSize)
                                                       .cutShortAfter(kFileSize / 50)
                                                       .withHeader("ETag", "\"v1\"")
                                                       .withHeader("Accept-Ranges", "bytes")
                                                       .withContentDisposition("attachment; filename=\"cutting.bin\""));
        QTemporaryDir target;
        const QString partial = target.filePath(QStringLiteral("cutting.bin.download"));
        // Counts the save questions; retries must not add one, either before or after the window
        // closes.
        int asked = 0;
        WebProfile::instance().setSavePathChooser([&](const QString&) {
            ++asked;
            return target.filePath(QStringLiteral("cutting.bin"));
        });
        WebBrowser browser;
        browser.Navigate(m_server.url(QStringLiteral("/cutting")));
        QVERIFY(QTest::qWaitFor([&] { return downloadWindows().size() == 1; }, kWaitMs));
        QPointer<EngineDownloadWindow> window = downloadWindows().first();
        // No number of retries is assumed; the wait runs until the window shows an end.
        QVERIFY(QTest::qWaitFor([&] { return window && ended(window); }, kWaitMs));
        QCOMPARE(window->windowTitle(), QStringLiteral("Download failed"));
        QVERIFY2(labelsText(window).contains(QLatin1String("the server closed the connection before the whole file came")),
                 qPrintable(labelsText(window)));
        // What came is kept while the engine may still retry.
        QVERIFY(QFileInfo::exists(partial));
        QCOMPARE(asked, 1);
        // Closing the window is what gives the download up and removes the partial file.
        window->close();
        // The window is deleted once closed, which the QPointer shows by becoming null.
        QVERIFY(QTest::qWaitFor([&] { return !window; }, kWaitMs));
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList());
        // Closed, the download is given up: no retry comes back with a question or a window.
        QCOMPARE(asked, 1);
        QVERIFY(downloadWindows().isEmpty());
    }

    // The window grows to show its texts whole, from the progress to how the download ended,
    // and stays within the screen.
    void windowShowsItsTextWhole_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved to a long path") << false;
        QTest::newRow("the reason of a failure") << true;
    }
    void windowShowsItsTextWhole()
    {
        QFETCH(bool, fails);
        orvtest::HttpServer own;
        HttpResponse response = HttpResponse::generated(kFileSize).withContentDisposition("attachment; filename=\"a.bin\"");
        // Only the failing row stalls; the other row runs to completion.
        if (fails)
            response.stallingAfter(kFileSize / 4);
        own.route(QStringLiteral("/text"), response);
        QTemporaryDir target;
        // A long folder name makes the saved path long, so the window must grow or wrap to show
        // it.
        const QString folder = target.filePath(QStringLiteral("a folder with a somewhat long name"));
        QVERIFY(QDir().mkpath(folder));
        WebProfile::instance().setSavePathChooser([&](const QString&) { return folder + QStringLiteral("/a.bin"); });
        QSignalSpy stalled(&own, &orvtest::HttpServer::bodyStalled);
        WebBrowser browser;
        browser.Navigate(own.url(QStringLiteral("/text")));
        QVERIFY(QTest::qWaitFor([&] { return downloadWindows().size() == 1; }, kWaitMs));
        QPointer<EngineDownloadWindow> window = downloadWindows().first();
        if (fails) {
            QVERIFY(stalled.count() > 0 || stalled.wait(kWaitMs));
            QVERIFY(QTest::qWaitFor([&] { return window && labelsText(window).contains(QLatin1String("bytes received")); }, kWaitMs));
            // In the failing row, the server is stopped mid-transfer, after progress is shown.
            own.stop();
        }
        QVERIFY(QTest::qWaitFor([&] { return window && ended(window); }, kWaitMs));
        QCOMPARE(window->windowTitle(), fails ? QStringLiteral("Download failed") : QStringLiteral("Download complete"));
        // The whole frame, title bar included, must lie within the screen's usable area.
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY(screen.contains(window->frameGeometry()));
        // For each label, the text is laid out at the label's own width, wrapped if the label
        // wraps, and the result must fit its contents rect; a line needing 412 px in a 380 px
        // label fails and prints both sizes.
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            const QRect room = label->contentsRect();
            const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), QWIDGETSIZE_MAX),
                                                                   label->wordWrap() ? Qt::TextWordWrap : 0, label->text());
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                     qPrintable(QStringLiteral("\"%1\" needs %2x%3, has %4x%5").arg(label->text()).arg(needed.width())
                                    .arg(needed.height()).arg(room.width()).arg(room.height())));
        }
        // The text shown must also be the end's own: the reason for a failure, or the saved path.
        QVERIFY(labelsText(window).contains(fails ? QStringLiteral("the network connection failed")
                                                  : QStringLiteral("Saved to ")));
    }

    // A download onto a disk without room: its window says what reached the disk, not what came
    // over the network, in its text and its bar.
    void fullDiskFailureTellsWhatReachedTheDisk()
    {
        // 4 MiB, which is 4194304 bytes.
        constexpr qint64 size = 4 * 1024 * 1024;
        orvtest::HttpServer own;
        own.route(QStringLiteral("/big"), HttpResponse::generated(size).withContentDisposition("attachment; filename=\"big.bin\""));
        QTemporaryDir target;
        const QString folder = target.filePath(QStringLiteral("full"));
        // Sets up a tmpfs at the folder; when that cannot be done, the test is skipped with the
        // helper's reason.
        orvtest::FullDisk disk(orvtest::FullDisk::Kind::Tmpfs, folder);
        if (!disk.isReady())
            QSKIP(qPrintable(disk.errorString()));
        // The disk is filled before the download starts; the bar at 0 below expects none of it to
        // be written.
        QVERIFY(disk.fill());
        WebProfile::instance().setSavePathChooser([&](const QString&) { return folder + QStringLiteral("/big.bin"); });
        WebBrowser browser;
        browser.Navigate(own.url(QStringLiteral("/big")));
        QVERIFY(QTest::qWaitFor([&] { return downloadWindows().size() == 1; }, kWaitMs));
        QPointer<EngineDownloadWindow> window = downloadWindows().first();
        QVERIFY(QTest::qWaitFor([&] { return window && ended(window); }, kWaitMs));
        QCOMPARE(window->windowTitle(), QStringLiteral("Download failed"));
        const QString text = labelsText(window);
        QVERIFY2(text.contains(QLatin1String("The download failed: the disk is full.")), qPrintable(text));
        // The full size is what the network would bring and must not appear; the window reports
        // what is on disk.
        QVERIFY2(!text.contains(QString::number(size)), qPrintable(text));
        // Nothing reached the disk, so the bar stays at 0.
        QCOMPARE(window->findChild<QProgressBar*>()->value(), 0);
        // No file is left under the chosen name.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/big.bin")));
    }
};

ORV_TEST_MAIN(TestEngineDownloads)
#include "tst_enginedownloads.moc"
