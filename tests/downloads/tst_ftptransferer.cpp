/*
 * Tests CFTPTransferer against a local FtpServer that serves generated files and logs every
 * command it receives. Most slots start a server, point a RecordingTransferer at it with aim, call
 * Transfer, and then check the local file, the last progress figures, LastErrorText and the
 * server's command log. Abort tests either call Abort from the test thread while Transfer runs on
 * a std::thread, or abort from inside OnProgress through abortAt. The last two slots go through
 * the download queue engine instead, using the global g_Settings. They check the overwrite
 * question and how a queued address's login and port are used and stored.
 */
#include "FtpServer.h"
#include "GeneratedContent.h"
#include "RecordingTargets.h"
#include "TestEnvironment.h"
#include "downloads/DownloadLists.h"
#include "downloads/FtpTransferer.h"
#include "platform/framework/MessageBox.h"
#include "settings/FrameSettings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace dltest;
using orvtest::FtpServer;
using orvtest::GeneratedContent;

namespace {

// Keeps its figures in atomics because OnProgress runs on the thread that calls Transfer, while
// some tests poll progressCalls from the test thread in qWaitFor.
class RecordingTransferer : public CFTPTransferer
{
public:
    std::atomic<int> progressCalls{0};
    std::atomic<ULONGLONG> lastDone{0};
    std::atomic<bool> lastTotalKnown{false};
    std::atomic<ULONGLONG> lastTotal{0};
    // Only read inside OnProgress; the tests set it before Transfer starts.
    ULONGLONG abortAt = 0; // above 0: abort once this much was written

protected:
    void OnProgress(ULONGLONG done, bool totalKnown, ULONGLONG total) override
    {
        lastDone = done;
        lastTotalKnown = totalKnown;
        lastTotal = total;
        ++progressCalls;
        // Right after a block was written, where an abort from another thread can land too.
        if (abortAt > 0 && done >= abortAt)
            Abort();
    }
};

// QVERIFY and QCOMPARE return only from this helper on failure, so the calling test records the
// failure and then keeps running.
void WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

// Matches by prefix because logged commands carry arguments after the verb.
bool AnyStartsWith(const QStringList& lines, const QString& prefix)
{
    for (const QString& line : lines) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

class TestFtpTransferer : public QObject
{
    Q_OBJECT
private:
    // One directory is shared by every slot, so each test and data row builds a distinct local
    // file name from its parameters.
    QTemporaryDir m_dir;

    // Connects to loopback on the port the server picked. The remote path is passed unchanged, and
    // the local name is placed inside m_dir.
    void aim(CFTPTransferer& ftp, const FtpServer& server, const QString& remote, const QString& local)
    {
        ftp.m_strHost = QStringLiteral("127.0.0.1");
        ftp.m_nPort = server.port();
        ftp.m_strRemotePath = remote;
        ftp.m_strLocalFile = m_dir.filePath(local);
    }

private slots:
    // Both data-connection modes must deliver the same bytes.
    void fileIsFetchedWhole_data()
    {
        QTest::addColumn<bool>("passive");
        QTest::newRow("active, as the engine transfers") << false;
        QTest::newRow("passive") << true;
    }

    void fileIsFetchedWhole()
    {
        QFETCH(bool, passive);
        FtpServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        // The remote path has a directory, yet the test expects RETR to name only the file.
        server.addGeneratedFile(QStringLiteral("pub/file.bin"), 100000);
        RecordingTransferer ftp;
        aim(ftp, server, QStringLiteral("pub/file.bin"), QStringLiteral("whole-%1.bin").arg(passive));
        ftp.m_bPassive = passive;
        QVERIFY2(ftp.Transfer(), qPrintable(ftp.LastErrorText()));
        QCOMPARE(GeneratedContent::checkFile(ftp.m_strLocalFile, 100000), QString());
        QVERIFY(ftp.lastTotalKnown);
        QCOMPARE(ftp.lastTotal.load(), ULONGLONG(100000));
        QCOMPARE(ftp.lastDone.load(), ULONGLONG(100000));
        // 98 is 100000 / 1024 rounded up, so this holds when each written block is at most 1024
        // bytes and each block is reported.
        QVERIFY(ftp.progressCalls >= 98);
        const QStringList commands = server.commands();
        QVERIFY(AnyStartsWith(commands, QStringLiteral("USER anonymous")));
        QVERIFY(AnyStartsWith(commands, QStringLiteral("TYPE I")));
        QVERIFY(AnyStartsWith(commands, QStringLiteral("RETR file.bin")));
        // A fresh download sends no restart offset.
        QVERIFY(!AnyStartsWith(commands, QStringLiteral("REST")));
        // Accepts either the extended or the classic command for each mode.
        if (passive)
            QVERIFY(AnyStartsWith(commands, QStringLiteral("EPSV")) || AnyStartsWith(commands, QStringLiteral("PASV")));
        else
            QVERIFY(AnyStartsWith(commands, QStringLiteral("EPRT")) || AnyStartsWith(commands, QStringLiteral("PORT")));
    }

    void missingFileFailsAndLeavesNoNewFile()
    {
        FtpServer server;
        QVERIFY(server.isRunning());
        RecordingTransferer ftp;
        aim(ftp, server, QStringLiteral("nothing.bin"), QStringLiteral("missing.bin"));
        // The server answers 550 for an absent path, and that code appears in the error text.
        QVERIFY(!ftp.Transfer());
        QVERIFY(ftp.LastErrorText().startsWith(
            QStringLiteral("An error occurred while attempting to open the remote file, Error:550")));
        QVERIFY(!QFile::exists(ftp.m_strLocalFile));

        // An existing file is cut to length 0 first, and a failure leaves it empty.
        const QString existing = m_dir.filePath(QStringLiteral("existing.bin"));
        // Fills the file with 5000 bytes so the check below can show it was truncated rather than
        // left alone.
        WriteAll(existing, QByteArray(5000, 'e'));
        ftp.m_strLocalFile = existing;
        QVERIFY(!ftp.Transfer());
        QVERIFY(QFile::exists(existing));
        QCOMPARE(QFileInfo(existing).size(), qint64(0));
    }

    // The host field is a host name: text with a login or a port in it is no host to connect to
    // (the queue takes both out of the address first).
    void loginOrPortInTheHostFieldDoesNotConnect_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("port") << QStringLiteral("127.0.0.1:%1");
        QTest::newRow("user") << QStringLiteral("anonymous@127.0.0.1");
        QTest::newRow("user and port") << QStringLiteral("anonymous:pw@127.0.0.1:%1");
    }

    void loginOrPortInTheHostFieldDoesNotConnect()
    {
        QFETCH(QString, host);
        FtpServer server;
        QVERIFY(server.isRunning());
        server.addGeneratedFile(QStringLiteral("f.bin"), 1000);
        RecordingTransferer ftp;
        // Rows with a %1 get the real port spliced into the host text; m_nPort is also set, so
        // only the host text is wrong.
        ftp.m_strHost = host.contains(QStringLiteral("%1")) ? host.arg(server.port()) : host;
        ftp.m_strRemotePath = QStringLiteral("f.bin");
        ftp.m_nPort = server.port();
        ftp.m_strLocalFile = m_dir.filePath(QStringLiteral("pinned.bin"));
        QVERIFY(!ftp.Transfer());
        QVERIFY(ftp.LastErrorText().startsWith(QStringLiteral("An error occurred connecting to the server")));
        QVERIFY(!QFile::exists(ftp.m_strLocalFile));
        // No command was logged, so no session reached the login stage.
        QVERIFY(server.commands().isEmpty());
    }

    // At 20000 bytes per second, 2000000 bytes would take 100 seconds, so the abort is sure to
    // land during a read.
    void abortDuringAThrottledRead()
    {
        orvtest::FtpServerOptions options;
        options.downloadBytesPerSecond = 20000;
        FtpServer server(QString(), options);
        QVERIFY(server.isRunning());
        server.addGeneratedFile(QStringLiteral("slow.bin"), 2000000);
        RecordingTransferer ftp;
        aim(ftp, server, QStringLiteral("slow.bin"), QStringLiteral("slow.bin"));
        bool result = false;
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            result = ftp.Transfer();
            finished = true;
        });
        // More than two progress calls means data is flowing, so the abort hits the read and not
        // the connect.
        QVERIFY(QTest::qWaitFor([&] { return ftp.progressCalls > 2; }, orvtest::kSlowWorkMs));
        ftp.Abort();
        worker.join();
        QVERIFY(finished);
        // The abort ends the read as failed, wherever it lands; never with the whole file.
        QVERIFY(ftp.lastDone < ULONGLONG(2000000));
        // Whether the worker reported failure is not pinned down, so the missing-file check runs
        // only when it did.
        if (!result)
            QVERIFY(!QFile::exists(ftp.m_strLocalFile));
        // The flag stays until cleared.
        QVERIFY(!ftp.Transfer());
        // Resets the flag that made the call above fail straight away.
        ftp.ClearAbort();
    }

    void abortRightAfterABlockEndsAsAborted_data()
    {
        QTest::addColumn<bool>("existed");   // a local file was there before
        QTest::addColumn<qint64>("abortAt"); // bytes written when the abort comes
        // abortAt 1 aborts after the first block. 30000 equals the whole file, so even the final
        // block ends the transfer as a failure.
        QTest::newRow("first block of a new file") << false << qint64(1);
        QTest::newRow("last block of a new file") << false << qint64(30000);
        // The existing 40000-byte file is longer than the remote one, so a pass of checkFile below
        // also shows it was cut first.
        QTest::newRow("file there before keeps what came") << true << qint64(5000);
    }

    void abortRightAfterABlockEndsAsAborted()
    {
        QFETCH(bool, existed);
        QFETCH(qint64, abortAt);
        FtpServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.addGeneratedFile(QStringLiteral("f.bin"), 30000);
        RecordingTransferer ftp;
        aim(ftp, server, QStringLiteral("f.bin"), QStringLiteral("aborted-%1-%2.bin").arg(existed).arg(abortAt));
        if (existed)
            WriteAll(ftp.m_strLocalFile, QByteArray(40000, 'e'));
        ftp.abortAt = ULONGLONG(abortAt);
        QVERIFY(!ftp.Transfer());
        QVERIFY(ftp.LastErrorText().startsWith(QStringLiteral("An error occurred while downloading the file")));
        const ULONGLONG written = ftp.lastDone;
        // OnProgress aborts only once done reaches abortAt, so at least that much was written.
        QVERIFY(written >= ULONGLONG(abortAt));
        if (existed)
            QCOMPARE(GeneratedContent::checkFile(ftp.m_strLocalFile, qint64(written)), QString());
        else
            QVERIFY(!QFile::exists(ftp.m_strLocalFile));
        ftp.ClearAbort();
    }

    void abortEndsTheSpeedLimitSleep()
    {
        FtpServer server;
        QVERIFY(server.isRunning());
        server.addGeneratedFile(QStringLiteral("limited.bin"), 300000);
        RecordingTransferer ftp;
        aim(ftp, server, QStringLiteral("limited.bin"), QStringLiteral("limited.bin"));
        ftp.m_dSpeedLimit = 1.0; // 1000 bytes per second: the whole file would take five minutes
        bool result = false;
        std::thread worker([&] { result = ftp.Transfer(); });
        // The first progress call means a block was written, so the limiter is pacing and the
        // abort must cut its sleep short.
        QVERIFY(QTest::qWaitFor([&] { return ftp.progressCalls > 0; }, orvtest::kSlowWorkMs));
        ftp.Abort();
        worker.join();
        // join returning at all shows the sleep ended; fewer bytes than the whole file shows it
        // ended by the abort.
        QVERIFY(ftp.lastDone < ULONGLONG(300000));
    }

    void queuedFtpItemOverwritesAnExistingFileAfterTheQuestion()
    {
        FtpServer server;
        QVERIFY(server.isRunning());
        server.addGeneratedFile(QStringLiteral("dir/q.bin"), 20000);
        QTemporaryDir folder;
        // The existing 30000-byte file is longer than the 20000-byte remote file, so a resume
        // would give a wrong result.
        WriteAll(folder.filePath(QStringLiteral("q.bin")), QByteArray(30000, 'o'));
        // Resets the global settings so values from earlier slots do not leak in; folder questions
        // are turned off so the file goes straight to the temporary folder.
        g_Settings = FrameSettings();
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = folder.path();
        RecordingEngine engine;
        RecordingWindow window;
        RecordingFrame frame;
        engine.SetWindow(&window);
        engine.SetNotifyWindow(&frame);
        QVERIFY(engine.AddDownload(server.url(QStringLiteral("/dir/q.bin")).toString(), QString(), QString(), 0, false,
                                   false));
        CMessageBoxResponder responder;
        // The queued IDYES answers the overwrite question; a count of 1 below proves it was asked
        // exactly once.
        responder.queueAnswer(IDYES);
        engine.StartQueue(0);
        QVERIFY(QTest::qWaitFor([&] { return frame.queueEnded == 1; }, 60000));
        // Waits for the worker thread itself, not just the end notice, before reading state.
        engine.WaitForWorker();
        QCOMPARE(responder.count(), 1);
        QCOMPARE(engine.GetState(0), int(DOWNLOAD_COMPLETED));
        QCOMPARE(GeneratedContent::checkFile(folder.filePath(QStringLiteral("q.bin")), 20000), QString());
        // Overwriting starts from byte 0 and is never resumed.
        QVERIFY(!AnyStartsWith(server.commands(), QStringLiteral("REST")));
        const QList<DownloadProgress> figures = engine.figures();
        QVERIFY(!figures.isEmpty());
        QCOMPARE(figures.last().bytesDone, ULONGLONG(20000));
        QCOMPARE(figures.last().bytesTotal, ULONGLONG(20000));
        // Detaches the window because window is destroyed before engine, which was declared first.
        engine.SetWindow(nullptr);
    }

    // A queued address's port and login are the ones used: the server is logged into with them
    // (anonymously without one). The password is in neither the window's record nor the list.
    void queuedAddressWithItsLoginAndPort_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("user"); // as the server's log names it; empty: it failed
        QTest::newRow("port") << QString() << QStringLiteral("anonymous");
        // %40 is the encoded @ of the server's password s@cret.
        QTest::newRow("login and port") << QStringLiteral("ann:s%40cret@") << QStringLiteral("ann");
        // An empty user means the login is expected to be refused.
        QTest::newRow("wrong password") << QStringLiteral("ann:wrong@") << QString();
    }
    void queuedAddressWithItsLoginAndPort()
    {
        QFETCH(QString, login);
        QFETCH(QString, user);
        orvtest::FtpServerOptions options;
        options.user = QStringLiteral("ann");
        options.password = QStringLiteral("s@cret");
        // Lets the row without a login log in anonymously.
        options.alsoAnonymous = true;
        FtpServer server(QString(), options);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.addGeneratedFile(QStringLiteral("p.bin"), 7000);
        QTemporaryDir folder;
        g_Settings = FrameSettings();
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = folder.path();
        RecordingEngine engine;
        RecordingWindow window;
        RecordingFrame frame;
        engine.SetWindow(&window);
        engine.SetNotifyWindow(&frame);
        const QString hostAndPath = QStringLiteral("127.0.0.1:%1/p.bin").arg(server.port());
        const QString address = QStringLiteral("ftp://") + login + hostAndPath;
        QVERIFY(engine.AddDownload(address, QString(), QString(), 0, false, false));
        const QString kept = engine.GetItem(0)->m_strUrl;
        // The kept address keeps the user but drops ":password". For example, "ann:s%40cret@" is
        // expected as "ann@".
        const QString userPart = login.isEmpty() ? QString() : login.section(u':', 0, 0) + u'@';
        QCOMPARE(kept, QStringLiteral("ftp://") + userPart + hostAndPath);
        engine.StartQueue(0);
        QVERIFY(QTest::qWaitFor([&] { return frame.queueEnded == 1; }, 60000));
        engine.WaitForWorker();
        if (!user.isEmpty()) {
            QCOMPARE(engine.GetFailure(0), QString());
            QCOMPARE(engine.GetState(0), int(DOWNLOAD_COMPLETED));
            QCOMPARE(GeneratedContent::checkFile(folder.filePath(QStringLiteral("p.bin")), 7000), QString());
            // Uses an exact match, so USER must carry only the name.
            QVERIFY2(server.commands().contains(QStringLiteral("USER ") + user), qPrintable(server.commands().join(u',')));
            QVERIFY(AnyStartsWith(server.commands(), QStringLiteral("RETR")));
        } else {
            // Refused: it says so, and leaves no file.
            QCOMPARE(engine.GetState(0), int(DOWNLOAD_STOPPED));
            QVERIFY(!engine.GetFailure(0).isEmpty());
            QVERIFY(!AnyStartsWith(server.commands(), QStringLiteral("RETR")));
            QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("p.bin"))));
        }
        engine.SaveDownloadList();
        QFile list(DownloadListPath(folder.path()));
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QByteArray written = list.readAll();
        // "cret" matches both s@cret and s%40cret, so neither form of the password may reach the
        // saved list.
        QVERIFY2(written.contains(kept.toUtf8()) && !written.contains("cret") && !written.contains("wrong"), written.constData());
        engine.SetWindow(nullptr);
    }

};

ORV_TEST_MAIN(TestFtpTransferer)
#include "tst_ftptransferer.moc"
