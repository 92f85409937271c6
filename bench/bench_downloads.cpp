// Download throughput of the engine against curl on the same local file, and the speed limit's
// achieved rate against the limit.
//
//   bench_downloads [size in MiB, default 1024] [limit in KB/s, default 2000] [limited MiB, default 20]
//                   [runs, default 3]
//
// The files go to $ORV_BENCH_DIR when set (a memory file system keeps the disk out of the
// figures and out of harm's way), else to the temporary folder.

#include "BenchRun.h"
#include "GeneratedContent.h"
#include "downloads/DlgDM.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "downloads/DownloadManager.h"
#include "downloads/DownloadWindow.h"
#include "platform/framework/Messages.h"
#include "settings/FrameSettings.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

// Serves as the download engine's notify window. WindowProc receives the engine's messages, and
// the queue-ended message both sets `ended` and quits `loop`. RunEngine runs `loop` after starting
// the queue, and `ended` lets it skip the loop when that message was handled before `exec` is
// reached.
class BenchFrame : public QObject, public CMessageReceiver
{
public:
    BenchFrame() : CMessageReceiver(this) {}
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message == UM_DOWNLOAD_QUEUE_ENDED) {
            ended = true;
            loop.quit();
        }
        return 0;
    }
    bool ended = false;
    QEventLoop loop;
};

// Counts the messages the engine posts to the window.
class MessageCounter : public QObject
{
public:
    // Returns false, so every event still reaches its receiver. The filter only counts the
    // progress messages that pass through the application.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == CWndMessageEvent::eventType()
            && static_cast<CWndMessageEvent*>(event)->message == UM_DOWNLOAD_PROGRESS)
            ++progressMessages;
        return false;
    }
    qint64 progressMessages = 0;
};

// A default-built run has `ok` false and zero figures. This is what RunEngine returns when the
// window cannot be made.
struct EngineRun
{
    bool ok = false;
    double seconds = 0;
    qint64 progressMessages = 0;
    qint64 wakes = 0;
};

// The program's own engine; with the window, the real Download Manager window is made and shown
// as the frame makes it, and the wakes of the window's thread are counted during the transfer.
EngineRun RunEngine(const QUrl& url, const QString& folder, const QString& name, bool withWindow)
{
    CDM& engine = theDownloadManager;
    // The queue is emptied so that this download is the first entry, which is the one
    // `GetState(0)` reads after the transfer.
    engine.ClearQueue();
    std::unique_ptr<CDlgDM> window;
    MessageCounter counter;
    if (withWindow) {
        window = std::make_unique<CDlgDM>();
        // Returns before the event filter is installed and before the notify window is set, so
        // nothing needs undoing.
        if (!window->Create())
            return {};
        QCoreApplication::instance()->installEventFilter(&counter);
        window->Show(true);
        QCoreApplication::processEvents();
    }
    BenchFrame frame;
    engine.SetNotifyWindow(&frame);
    EngineRun run;
    if (!engine.AddDownload(url.toString(), name, folder, 0, false, false))
        return run;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    qint64 wakes = 0;
    // Every return of the dispatcher from sleep counts as one wake. The connection is kept so it
    // can be cut right after the transfer, and the wakes caused by the cleanup below are then not
    // counted.
    const QMetaObject::Connection awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakes; });
    QElapsedTimer timer;
    // The clock starts just before the queue does. The time therefore covers the transfer up to
    // the handling of the queue-ended message, and excludes the window set-up above.
    timer.start();
    engine.StartQueue(0);
    // The window's thread sleeps in its event loop as the program's does (processEvents with a
    // time would spin, waking it a hundred thousand times a second).
    if (!frame.ended)
        frame.loop.exec();
    // The time is taken before waiting for the worker, so the engine's shutdown is not part of the
    // throughput.
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    QObject::disconnect(awake);
    // Waits for the worker, then lets the messages it queued be handled, so that the final state
    // and the progress count are complete when read.
    engine.WaitForWorker();
    QCoreApplication::processEvents();
    run.ok = engine.GetState(0) == DOWNLOAD_COMPLETED;
    run.progressMessages = counter.progressMessages;
    run.wakes = wakes;
    // Teardown runs in this order so that the engine holds no pointer to `frame` and the
    // application no filter on `counter` once they leave scope.
    engine.SetNotifyWindow(nullptr);
    QCoreApplication::instance()->removeEventFilter(&counter);
    window.reset();
    engine.ClearQueue();
    return run;
}

// `-s` silences curl's progress output. `waitForFinished(-1)` has no timeout, so a hung curl
// blocks the run. The time includes starting the process. `ok` is false on a crash or a non-zero
// exit.
double RunCurl(const QUrl& url, const QString& path, bool* ok)
{
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), path, url.toString()});
    *ok = curl.waitForFinished(-1) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    return double(timer.nsecsElapsed()) / 1e9;
}

// 1 MiB is 1048576 bytes. For example, 1024 MiB in 2 s gives 512. A non-positive time gives 0
// rather than a division.
double MiBps(qint64 bytes, double seconds)
{
    return seconds > 0 ? double(bytes) / 1048576.0 / seconds : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    orvtest::TestEnvironment environment;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The arguments are positional. Only `runs` is raised to at least 1; the other three are taken
    // as given.
    const qint64 mib = args.size() > 1 ? args.at(1).toLongLong() : 1024;
    const int limitKBps = args.size() > 2 ? args.at(2).toInt() : 2000;
    const qint64 limitedMib = args.size() > 3 ? args.at(3).toLongLong() : 20;
    const int runs = args.size() > 4 ? std::max(1, args.at(4).toInt()) : 3;
    // The default of 1024 MiB gives 1073741824 bytes, and every completeness check compares
    // against this value.
    const qint64 size = mib * 1048576;
    QTextStream out(stdout);

    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        out << "curl is not installed\n";
        return 1;
    }
    // The six X's are replaced by unique characters, and the QTemporaryDir deletes the folder with
    // its files when `main` returns.
    const QString base = qEnvironmentVariable("ORV_BENCH_DIR", QDir::tempPath());
    QTemporaryDir folder(base + QStringLiteral("/orv-bench-XXXXXX"));
    if (!folder.isValid()) {
        out << "cannot make a folder in " << base << "\n";
        return 1;
    }
    orvtest::HttpServer server;
    server.addGenerated(QStringLiteral("/big.bin"), size);
    server.addGenerated(QStringLiteral("/limited.bin"), limitedMib * 1048576);
    const QUrl url = server.url(QStringLiteral("/big.bin"));
    // Turning off the folder question and pointing the engine at the temporary folder lets
    // downloads start without a dialog.
    g_Settings.DownloadsAskForFolder = 0;
    g_Settings.DownloadsFolder = folder.path();

    out << "Download of " << mib << " MiB over HTTP from 127.0.0.1 into " << base << "\n";
    out.flush();
    // curl, the engine with the window shown and without a window take turns; medians.
    bool allComplete = true;
    QList<double> curlSeconds;
    QList<double> shownSeconds;
    QList<double> bareSeconds;
    QList<double> shownWakes;
    // Each round runs curl, then the engine with the window, then the engine without it. Slow
    // drift in the machine therefore falls on all three alike.
    for (int run = 0; run < runs; ++run) {
        bool curlOk = false;
        const QString curlPath = folder.filePath(QStringLiteral("curl.bin"));
        curlSeconds.append(RunCurl(url, curlPath, &curlOk));
        allComplete = allComplete && curlOk && QFileInfo(curlPath).size() == size;
        // Each file is removed after its check, so the next transfer writes a new file and a
        // memory file system does not fill up.
        QFile::remove(curlPath);
        out << QString::asprintf("  curl -o:                    %8.2f s  %9.1f MiB/s\n", curlSeconds.last(),
                                 MiBps(size, curlSeconds.last()));
        for (const bool withWindow : {true, false}) {
            const EngineRun engine = RunEngine(url, folder.path(), QStringLiteral("engine.bin"), withWindow);
            const QString enginePath = folder.filePath(QStringLiteral("engine.bin"));
            const bool complete = engine.ok && QFileInfo(enginePath).size() == size
                                  && (mib > 64 || orvtest::GeneratedContent::checkFile(enginePath, size).isEmpty());
            allComplete = allComplete && complete;
            QFile::remove(enginePath);
            out << QString::asprintf("  engine, %-19s %8.2f s  %9.1f MiB/s%s  (%lld progress messages, window's thread woken %lld times, %.1f a second)\n",
                                     withWindow ? "window shown:" : "no window:", engine.seconds, MiBps(size, engine.seconds),
                                     complete ? "" : "  (FAILED)", static_cast<long long>(engine.progressMessages),
                                     static_cast<long long>(engine.wakes), engine.seconds > 0 ? double(engine.wakes) / engine.seconds : 0.0);
            (withWindow ? shownSeconds : bareSeconds).append(engine.seconds);
            if (withWindow)
                shownWakes.append(engine.seconds > 0 ? double(engine.wakes) / engine.seconds : 0.0);
            out.flush();
        }
    }
    const double curlMedian = bench::median(curlSeconds);
    // Both sides move the same number of bytes, so curl's time over the engine's is the engine's
    // share of curl's throughput. For example, curl 2.0 s and engine 2.1 s give 0.95.
    const double shownRatio = curlMedian / bench::median(shownSeconds);
    const double shownWakesPerSecond = bench::median(shownWakes);
    out << QString::asprintf("Medians of %d runs: curl %.2f s; engine / curl throughput: window shown %.2f, no window %.2f\n",
                             runs, curlMedian, shownRatio, curlMedian / bench::median(bareSeconds));

    out.flush();
    bench::printGoal("Download, 1 GiB, Download Manager window shown: x curl -o throughput", shownRatio, ">= 0.95");
    bench::printGoal("Download: wakes of the window's thread per second", shownWakesPerSecond, "<= 20");

    // The speed limit: kilobytes per second compared with bytes per millisecond.
    g_Settings.UseSpeedLimit = 1;
    // The setting holds the limit in KB/s as text.
    g_Settings.SpeedLimit = QString::number(limitKBps);
    const EngineRun limited = RunEngine(server.url(QStringLiteral("/limited.bin")), folder.path(),
                                        QStringLiteral("limited.bin"), true);
    // The limit counts 1000 bytes per KB, while the file size counts 1048576 bytes per MiB. With
    // the defaults, 20971520 bytes at 2000000 bytes/s take about 10.5 s when the limit is met
    // exactly.
    const double limitBytesPerSecond = double(limitKBps) * 1000.0;
    const double achieved = double(limitedMib * 1048576) / limited.seconds;
    out << QString::asprintf("Speed limit %d KB/s (%.0f bytes/s), %lld MiB:\n", limitKBps, limitBytesPerSecond,
                             static_cast<long long>(limitedMib));
    out << QString::asprintf("  achieved %.0f bytes/s in %.2f s, %.3f of the limit%s\n", achieved, limited.seconds,
                             achieved / limitBytesPerSecond, limited.ok ? "" : "  (FAILED)");
    // Fails when any curl or engine transfer in the rounds was incomplete, or when the limited
    // download did not complete.
    return allComplete && limited.ok ? 0 : 1;
}
