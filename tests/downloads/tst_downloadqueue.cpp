#include "GeneratedContent.h"
#include "HttpServer.h"
#include "TlsIdentity.h"
#include "RecordingTargets.h"
#include "TestEnvironment.h"
#include "downloads/DownloadLists.h"
#include "settings/FrameSettings.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <csignal>
#include <cstdio>
#include <tuple>
#include <unistd.h>

using namespace dltest;
using orvtest::GeneratedContent;
using orvtest::HttpResponse;
using orvtest::HttpServer;

namespace {

// The question about an existing file, named by its whole path.
QString ExistsQuestion(const QString& path)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(" already exists. This file could be overwritten.\nIt depends if remote server "
                                 "supports resumed downloads.\n\nDo you want to continue downloading this file?");
}

void WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

// Answers login dialogs as a person would, from "user:password" answers ("cancel" cancels),
// keeping the text each dialog showed.
struct LoginAnswers
{
    explicit LoginAnswers(const QStringList& typed)
    {
        responder.setAnswerFunction([this, typed](CDialog& dialog) {
            const QLabel* text = dialog.findChild<QLabel*>();
            shown << (text ? text->text() : QString());
            auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("user"));
            auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("password"));
            users << (user ? user->text() : QStringLiteral("(no user field)"));
            const QString answer = typed.value(shown.size() - 1, QStringLiteral("cancel"));
            if (answer == QLatin1String("cancel"))
                return IDCANCEL;
            if (!user || !password || password->echoMode() != QLineEdit::Password)
                return IDCANCEL;
            user->setText(answer.section(u':', 0, 0));
            password->setText(answer.section(u':', 1));
            return IDOK;
        });
    }
    CDialogResponder responder;
    QStringList shown;
    QStringList users; // the user name each dialog showed
};

// One engine with its window, frame and folder, as the program wires them.
struct Fixture
{
    explicit Fixture(quint64 clockStep = 0)
        : clock(clockStep), engine(clockStep ? &clock : nullptr)
    {
        g_Settings = FrameSettings();
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = dir.path();
        engine.SetWindow(&window);
        engine.SetNotifyWindow(&frame);
    }
    ~Fixture()
    {
        engine.Stop();
        engine.WaitForWorker();
        engine.SetWindow(nullptr);
    }

    bool add(const QUrl& url, const QString& name = QString(), int state = DOWNLOAD_READY)
    {
        return engine.AddDownload(url.toString(), name, dir.path(), state, false, false);
    }
    // Runs the queue and waits until the frame hears of its end.
    bool run()
    {
        const int before = frame.queueEnded;
        engine.StartQueue(0);
        const bool ended = QTest::qWaitFor([&] { return frame.queueEnded > before; }, 60000);
        engine.WaitForWorker();
        QCoreApplication::processEvents();
        return ended;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // As a restart finds it: the list the last run left in `folder`.
    void loadListFrom(const QString& folder)
    {
        g_Settings.DownloadsFolder = folder;
        engine.LoadDownloadList();
    }

    QTemporaryDir dir;
    SteppingClock clock;
    RecordingEngine engine;
    RecordingWindow window;
    RecordingFrame frame;
};

// Runs the queue answering No to the question about the file at `path`: it is asked once, nothing
// is fetched, and the file still holds `content`. The caller checks QTest::currentTestFailed().
void DeclineTheQuestion(Fixture& f, const HttpServer& server, const QString& path, const QByteArray& content)
{
    CMessageBoxResponder responder;
    responder.setAnswerFunction([](const MessageBoxRequest&) { return IDNO; });
    QVERIFY(f.run());
    QCOMPARE(responder.count(), 1);
    QCOMPARE(responder.last().text, ExistsQuestion(path));
    QCOMPARE(server.requestCount(), 0);
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
}

// Runs the queue again with no question: one request resumes at `from` naming `validator`, the item
// completes and the file holds `content`. The caller checks QTest::currentTestFailed().
void ResumeNamingTheValidator(Fixture& f, const HttpServer& server, const QString& path, qint64 from,
                              const QByteArray& validator, const QByteArray& content)
{
    CMessageBoxResponder responder;
    QVERIFY(f.run());
    QCOMPARE(responder.count(), 0);
    QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_COMPLETED));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().header("Range"), "bytes=" + QByteArray::number(from) + '-');
    QCOMPARE(server.requests().first().header("If-Range"), validator);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

// Holds the worker right after its n-th block was written until the test opens it, so that a
// stop lands exactly there.
class BlockGate : public QObject
{
    Q_OBJECT
public:
    explicit BlockGate(int holdAfterBlock) : m_holdAfter(holdAfterBlock) {}

    // Worker: one block was written.
    void passed()
    {
        if (++m_blocks != m_holdAfter)
            return;
        QMetaObject::invokeMethod(this, &BlockGate::holding, Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

signals:
    void holding();

private:
    const int m_holdAfter;
    int m_blocks = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// The program's engine in a process of its own, fetching a queue into a folder (see
// RunDownloadingChild), to be killed mid-transfer.
struct DownloadingChild
{
    DownloadingChild(const QString& folder, const QStringList& urls, const QStringList& wrapper = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORV_DOWNLOAD_CHILD"), (QStringList{folder} + urls).join(u'\n'));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (wrapper.isEmpty())
            process.start(QCoreApplication::applicationFilePath(), QStringList());
        else
            process.start(wrapper.first(), wrapper.mid(1) + QStringList{QCoreApplication::applicationFilePath()});
    }
    ~DownloadingChild()
    {
        process.kill();
        process.waitForFinished(orvtest::kSlowWorkMs);
    }
    // The crash: ended at once, nothing of the program's own end runs.
    bool crash()
    {
        return ::kill(pid_t(process.processId()), SIGKILL) == 0 && process.waitForFinished(orvtest::kSlowWorkMs)
            && process.exitStatus() == QProcess::CrashExit;
    }

    QProcess process;
};

// The list in folder vouches for bytes of its first entry's file while they come in: what a crash
// leaves the next start to go on from.
bool WaitForVouchedBytes(const QString& folder, int timeoutMs = orvtest::kSlowWorkMs)
{
    return QTest::qWaitFor([&] {
        const QList<DownloadListEntry> entries = ReadDownloadList(DownloadListPath(folder));
        return !entries.isEmpty() && entries.first().mark.writing && entries.first().mark.size > 0;
    }, timeoutMs);
}

// Bytes of the first entry's file are on disk while the list has it coming in; the crash comes
// once the list vouches for them, or after a while when it never does.
bool WaitForACrashPoint(const QString& folder, const QString& file)
{
    const bool coming = QTest::qWaitFor([&] {
        const QList<DownloadListEntry> entries = ReadDownloadList(DownloadListPath(folder));
        return !entries.isEmpty() && entries.first().mark.writing && QFileInfo(file).size() > 0;
    }, orvtest::kSlowWorkMs);
    WaitForVouchedBytes(folder, 5000);
    return coming;
}

} // namespace

class TestDownloadQueue : public QObject
{
    Q_OBJECT
private slots:
    void emptyQueuePostsNothing()
    {
        Fixture f;
        f.engine.StartQueue(0);
        f.engine.WaitForWorker();
        QCoreApplication::processEvents();
        QVERIFY(!f.engine.IsRunning());
        QVERIFY(f.window.messages.isEmpty());
        QCOMPARE(f.frame.queueEnded, 0);
        QVERIFY(f.engine.AllCompleted());
    }

    void completedQueueStartsAndEnds()
    {
        HttpServer server;
        Fixture f;
        QVERIFY(f.add(server.url(QStringLiteral("/done.bin")), QString(), DOWNLOAD_COMPLETED));
        QVERIFY(f.run());
        QCOMPARE(f.window.messageIds(), (QList<UINT>{UM_DOWNLOAD_QUEUE_STARTED, UM_DOWNLOAD_QUEUE_ENDED}));
        QCOMPARE(f.frame.queueEnded, 1);
        QCOMPARE(f.window.figuresCleared, 1);
        QCOMPARE(server.requestCount(), 0);
    }

    void itemsAreFetchedOneAfterTheOtherInOrder()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/a.bin"), 30000);
        server.addGenerated(QStringLiteral("/b.bin"), 20000);
        Fixture f(300);
        QVERIFY(f.add(server.url(QStringLiteral("/a.bin"))));
        QVERIFY(f.add(server.url(QStringLiteral("/b.bin"))));
        QCOMPARE(f.window.added, (QStringList{QStringLiteral("a.bin"), QStringLiteral("b.bin")}));
        QVERIFY(f.run());

        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("a.bin")), 30000), QString());
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("b.bin")), 20000), QString());
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(0).path, QStringLiteral("/a.bin"));
        QCOMPARE(server.requests().at(1).path, QStringLiteral("/b.bin"));
        QVERIFY(f.engine.AllCompleted());

        // Queue started, then per item: started, progress, its completion; then the end.
        const QList<PostedMessage>& m = f.window.messages;
        QCOMPARE(m.first().message, UM_DOWNLOAD_QUEUE_STARTED);
        QCOMPARE(m.last().message, UM_DOWNLOAD_QUEUE_ENDED);
        QCOMPARE(f.window.count(UM_DOWNLOAD_QUEUE_ENDED), 1);
        QCOMPARE(f.frame.queueEnded, 1);
        int item = 0;
        bool startedSeen = false;
        for (const PostedMessage& message : m) {
            if (message.message == UM_DOWNLOAD_ITEM_STARTED) {
                QCOMPARE(int(message.wParam), item);
                startedSeen = true;
            } else if (message.message == UM_DOWNLOAD_ITEM_STATE) {
                QVERIFY(startedSeen);
                QCOMPARE(int(message.wParam), item);
                QCOMPARE(int(message.lParam), int(DOWNLOAD_COMPLETED));
                ++item;
                startedSeen = false;
            } else if (message.message == UM_DOWNLOAD_PROGRESS) {
                QVERIFY(item < 2);
            }
        }
        QCOMPARE(item, 2);
        QCOMPARE(f.window.count(UM_DOWNLOAD_PROGRESS), int(f.engine.figures().size()));

        // One progress call every 300 ms: the rate is sampled in one call of four.
        const QList<DownloadProgress> figures = f.engine.figures();
        int unchanged = 0;
        for (const DownloadProgress& p : figures)
            unchanged += p.rate == -1.0 ? 1 : 0;
        QVERIFY(figures.size() > 8);
        QVERIFY(qAbs(unchanged - figures.size() * 3 / 4) <= 2);
    }

    // A message per block left the window seconds behind a fast transfer: the window is told at
    // most once per interval, for each new rate and for the last block, and ends on the final
    // figures.
    void progressReachesTheWindowAtAMeasuredPace()
    {
        constexpr int size = 4 * 1024 * 1024;
        HttpServer server;
        server.addGenerated(QStringLiteral("/big.bin"), size);
        Fixture f(1); // every reading of the clock is one millisecond later
        QList<ULONGLONG> shown;
        f.window.onProgress = [&] { shown.append(f.engine.GetProgress().bytesDone); };
        QVERIFY(f.add(server.url(QStringLiteral("/big.bin"))));
        QVERIFY(f.run());
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("big.bin")), size), QString());

        const qsizetype calls = f.engine.figures().size();
        const int posted = f.window.count(UM_DOWNLOAD_PROGRESS);
        QVERIFY2(calls > 100, qPrintable(QString::number(calls)));
        // One clock step per call: a call per interval at the most, plus the rate updates and the
        // last.
        QVERIFY2(posted <= calls / qsizetype(kProgressPostIntervalMs) + calls / 1000 + 3,
                 qPrintable(QStringLiteral("%1 of %2").arg(posted).arg(calls)));
        QVERIFY(posted >= 2);
        QCOMPARE(shown.last(), ULONGLONG(size));
    }

    void existingPartialFileIsResumedAfterTheQuestion()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/part.bin"), 10000);
        server.addGenerated(QStringLiteral("/fresh.bin"), 3000);
        Fixture f;
        WriteAll(f.path(QStringLiteral("part.bin")), GeneratedContent::bytes(0, 4000));
        QVERIFY(f.add(server.url(QStringLiteral("/part.bin"))));
        QVERIFY(f.add(server.url(QStringLiteral("/fresh.bin"))));
        CMessageBoxResponder responder;
        responder.queueAnswer(IDYES);
        QVERIFY(f.run());

        QCOMPARE(responder.count(), 1);
        QCOMPARE(responder.last().text, ExistsQuestion(f.path(QStringLiteral("part.bin"))));
        QCOMPARE(responder.last().caption, QStringLiteral("Orvella"));
        QCOMPARE(responder.last().type & MB_TYPEMASK, MB_YESNO);
        QCOMPARE(server.requests().at(0).header("Range"), QByteArray("bytes=4000-"));
        QVERIFY(!server.requests().at(1).hasHeader("Range"));
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("part.bin")), 10000), QString());

        const QList<DownloadProgress> figures = f.engine.figures();
        QVERIFY(!figures.isEmpty());
        QCOMPARE(figures.first().bytesDone, ULONGLONG(5024));
        QCOMPARE(figures.first().bytesTotal, ULONGLONG(10000));
        // The last figures of the first item, before the second one started.
        int lastOfFirst = 0;
        while (lastOfFirst + 1 < figures.size() && figures.at(lastOfFirst + 1).bytesTotal == 10000)
            ++lastOfFirst;
        QCOMPARE(figures.at(lastOfFirst).bytesDone, ULONGLONG(10000));
    }

    // A file that cannot be written is reported, with its path and the reason, once; the item
    // shows as failed with its reason. A server's failure is told only in the item's status.
    void unwritableFileIsReported_data()
    {
        QTest::addColumn<QString>("folder"); // below the test's folder
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("serverFails");
        QTest::newRow("missing folder") << "gone" << false << false;
        QTest::newRow("read-only folder") << "locked" << true << false;
        QTest::newRow("a file where the folder should be") << "plain.txt" << false << false;
        QTest::newRow("server error") << "" << false << true;
    }
    void unwritableFileIsReported()
    {
        QFETCH(QString, folder);
        QFETCH(bool, readOnly);
        QFETCH(bool, serverFails);
        if (readOnly && ::geteuid() == 0)
            QSKIP("the superuser writes into a read-only folder");
        HttpServer server;
        server.addGenerated(QStringLiteral("/file.bin"), 3000);
        server.addStatus(QStringLiteral("/broken.bin"), 500);
        Fixture f;
        const QString target = folder.isEmpty() ? f.dir.path() : f.path(folder);
        if (folder.endsWith(QLatin1String(".txt")))
            WriteAll(target, "not a folder");
        if (readOnly) {
            QVERIFY(QDir().mkdir(target));
            QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        auto restore = qScopeGuard([&] {
            if (readOnly)
                QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        const QString name = serverFails ? QStringLiteral("broken.bin") : QStringLiteral("file.bin");
        QVERIFY(f.engine.AddDownload(server.url(QLatin1Char('/') + name).toString(), name, target, DOWNLOAD_READY,
                                     false, false));
        CMessageBoxResponder responder;
        responder.queueAnswer(IDOK);
        QVERIFY(f.run());
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
        if (serverFails) {
            QCOMPARE(responder.count(), 0);
            QVERIFY2(f.engine.GetFailure(0).contains(QStringLiteral("Response Code:500")),
                     qPrintable(f.engine.GetFailure(0)));
            return;
        }
        QVERIFY2(f.engine.GetFailure(0).contains(QStringLiteral("An error occured while opening the file")),
                 qPrintable(f.engine.GetFailure(0)));
        QCOMPARE(responder.count(), 1);
        const QString path = QDir(target).filePath(name);
        QVERIFY2(responder.last().text.startsWith(path + QStringLiteral("\n\n")), qPrintable(responder.last().text));
        QVERIFY2(responder.last().text.contains(QStringLiteral("An error occured while opening the file to be downloaded")),
                 qPrintable(responder.last().text));
        QCOMPARE(responder.last().caption, QStringLiteral("Orvella"));
        QCOMPARE(responder.last().type & MB_TYPEMASK, MB_OK);
        QVERIFY(!QFileInfo(path).isFile());
    }

    void declinedItemIsPassedOverForTheRestOfTheRun()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/keep.bin"), 10000);
        server.addGenerated(QStringLiteral("/next.bin"), 2000);
        Fixture f;
        WriteAll(f.path(QStringLiteral("keep.bin")), "mine");
        QVERIFY(f.add(server.url(QStringLiteral("/keep.bin"))));
        QVERIFY(f.add(server.url(QStringLiteral("/next.bin"))));
        CMessageBoxResponder responder;
        responder.setAnswerFunction([](const MessageBoxRequest&) { return IDNO; });
        QVERIFY(f.run());

        QCOMPARE(responder.count(), 1);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path, QStringLiteral("/next.bin"));
        QFile kept(f.path(QStringLiteral("keep.bin")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("mine"));
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_READY));
        QCOMPARE(f.engine.GetState(1), int(DOWNLOAD_COMPLETED));
        bool toldUnchanged = false;
        for (const PostedMessage& m : f.window.messages)
            toldUnchanged |= m.message == UM_DOWNLOAD_ITEM_STATE && m.wParam == 0 && m.lParam == DOWNLOAD_READY;
        QVERIFY(toldUnchanged);
    }

    // A server's login is asked for in the login dialog; a refused login is asked again, saying
    // so, never sent again unasked; Cancel ends the item, and the run goes on.
    void loginIsAskedFor_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("completes");
        QTest::newRow("right login") << QStringList{"user:pass"} << true;
        QTest::newRow("wrong password, then right") << QStringList{"user:wrong", "user:pass"} << true;
        QTest::newRow("Cancel") << QStringList{"cancel"} << false;
        QTest::newRow("wrong password, then Cancel") << QStringList{"user:wrong", "cancel"} << false;
    }

    void loginIsAskedFor()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, completes);
        HttpServer server;
        server.route(QStringLiteral("/locked.bin"), HttpResponse::generated(5000).requiringBasicAuth("user", "pass", "Staff"));
        server.addGenerated(QStringLiteral("/open.bin"), 2000);
        Fixture f;
        QVERIFY(f.add(server.url(QStringLiteral("/locked.bin"))));
        QVERIFY(f.add(server.url(QStringLiteral("/open.bin"))));
        LoginAnswers logins(answers);
        QVERIFY(f.run());

        QCOMPARE(logins.shown.size(), answers.size());
        for (qsizetype i = 0; i < logins.shown.size(); ++i) {
            const QString& text = logins.shown.at(i);
            QVERIFY2(text.contains((QStringLiteral("http://") + server.authority())) && text.contains(QStringLiteral("\"Staff\"")),
                     qPrintable(text));
            QCOMPARE(text.contains(QStringLiteral("was refused")), i > 0);
        }
        QCOMPARE(f.engine.GetState(0), int(completes ? DOWNLOAD_COMPLETED : DOWNLOAD_STOPPED));
        if (completes)
            QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("locked.bin")), 5000), QString());
        QCOMPARE(f.engine.GetState(1), int(DOWNLOAD_COMPLETED));
        // Each login given was sent once (after the client's probe without it): a refused one never again.
        const QByteArray wrong = "Basic " + QByteArray("user:wrong").toBase64();
        int wrongSent = 0;
        for (const orvtest::HttpRequest& request : server.requestsFor(QStringLiteral("/locked.bin")))
            wrongSent += request.header("Authorization") == wrong ? 1 : 0;
        QCOMPARE(wrongSent, answers.contains(QStringLiteral("user:wrong")) ? 1 : 0);
    }

    // The login given for one server is not sent to the next item's server: that one asks anew.
    void loginStaysWithItsServer()
    {
        HttpServer first;
        HttpServer second;
        first.route(QStringLiteral("/a.bin"), HttpResponse::generated(3000).requiringBasicAuth("user", "pass"));
        second.route(QStringLiteral("/b.bin"), HttpResponse::generated(4000).requiringBasicAuth("other", "secret"));
        Fixture f;
        QVERIFY(f.add(first.url(QStringLiteral("/a.bin"))));
        QVERIFY(f.add(second.url(QStringLiteral("/b.bin"))));
        LoginAnswers logins({QStringLiteral("user:pass"), QStringLiteral("other:secret")});
        QVERIFY(f.run());
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("a.bin")), 3000), QString());
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("b.bin")), 4000), QString());
        QCOMPARE(logins.shown.size(), 2);
        QVERIFY2(logins.shown.at(1).contains((QStringLiteral("http://") + second.authority())), qPrintable(logins.shown.at(1)));
        QVERIFY(!logins.shown.at(1).contains(QStringLiteral("refused")));
        const QByteArray firstLogin = "Basic " + QByteArray("user:pass").toBase64();
        for (const orvtest::HttpRequest& request : second.requests())
            QVERIFY(request.header("Authorization") != firstLogin);
    }

    // Items behind different realms of one server: a login goes only to the realm it was given
    // for, and stays for it after another realm's question is cancelled; every other realm is
    // asked for in its own name with an empty user name, never as a refused login.
    void loginStaysWithItsRealm_data()
    {
        QTest::addColumn<QStringList>("items");   // the realm of each item, in the queue's order
        QTest::addColumn<QStringList>("answers"); // to the questions, in order
        QTest::addColumn<QStringList>("asked");   // the realms the questions name
        QTest::addColumn<QList<bool>>("completed");
        QTest::newRow("two realms, both given")
            << QStringList{"Bank A", "Other Org"} << QStringList{"ann:bank", "otto:org"}
            << QStringList{"Bank A", "Other Org"} << QList<bool>{true, true};
        QTest::newRow("two realms, the second cancelled")
            << QStringList{"Bank A", "Other Org"} << QStringList{"ann:bank", "cancel"}
            << QStringList{"Bank A", "Other Org"} << QList<bool>{true, false};
        QTest::newRow("three realms cancelled, the first's login kept")
            << QStringList{"Bank A", "Other Org", "Third", "Bank A"} << QStringList{"ann:bank", "cancel", "cancel"}
            << QStringList{"Bank A", "Other Org", "Third"} << QList<bool>{true, false, false, true};
        QTest::newRow("three realms, each its own login")
            << QStringList{"Bank A", "Other Org", "Third", "Third"}
            << QStringList{"ann:bank", "otto:org", "tess:third"} << QStringList{"Bank A", "Other Org", "Third"}
            << QList<bool>{true, true, true, true};
    }
    void loginStaysWithItsRealm()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(QList<bool>, completed);
        const QHash<QString, QByteArray> logins{
            {QStringLiteral("Bank A"), "ann:bank"}, {QStringLiteral("Other Org"), "otto:org"}, {QStringLiteral("Third"), "tess:third"}};
        HttpServer server;
        Fixture f;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString path = QStringLiteral("/%1.bin").arg(i);
            const QByteArray login = logins.value(items.at(i));
            server.route(path, HttpResponse::generated(3000 + i).requiringBasicAuth(login.split(':').at(0), login.split(':').at(1),
                                                                                     items.at(i).toLatin1()));
            QVERIFY(f.add(server.url(path)));
        }
        LoginAnswers answered(answers);
        QVERIFY(f.run());

        QCOMPARE(answered.shown.size(), asked.size());
        for (qsizetype i = 0; i < asked.size(); ++i) {
            const QString& text = answered.shown.at(i);
            QVERIFY2(text.contains(QStringLiteral("http://") + server.authority())
                         && text.contains(u'"' + asked.at(i) + u'"') && !text.contains(QStringLiteral("refused")),
                     qPrintable(text));
            QCOMPARE(answered.users.at(i), QString());
        }
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString path = QStringLiteral("/%1.bin").arg(i);
            QCOMPARE(f.engine.GetState(int(i)), int(completed.at(i) ? DOWNLOAD_COMPLETED : DOWNLOAD_STOPPED));
            if (completed.at(i))
                QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("%1.bin").arg(i)), 3000 + i), QString());
            else
                QCOMPARE(f.engine.GetFailure(int(i)), QStringLiteral("The server asks for a login."));
            // No item's server was sent a login but the one given for its realm.
            const QByteArray own = "Basic " + logins.value(items.at(i)).toBase64();
            for (const orvtest::HttpRequest& request : server.requestsFor(path))
                QVERIFY2(!request.hasHeader("Authorization") || request.header("Authorization") == own,
                         qPrintable(path + u' ' + QString::fromLatin1(request.header("Authorization"))));
        }
    }

    // A refused login the user gives up on (Cancel) is not kept: the next item of that realm asks
    // anew, without sending it again.
    void refusedLoginGivenUpIsNotKept()
    {
        HttpServer server;
        server.route(QStringLiteral("/1.bin"), HttpResponse::generated(1000).requiringBasicAuth("ann", "bank", "Bank A"));
        server.route(QStringLiteral("/2.bin"), HttpResponse::generated(2000).requiringBasicAuth("ann", "bank", "Bank A"));
        Fixture f;
        QVERIFY(f.add(server.url(QStringLiteral("/1.bin"))));
        QVERIFY(f.add(server.url(QStringLiteral("/2.bin"))));
        LoginAnswers answered({QStringLiteral("ann:wrong"), QStringLiteral("cancel"), QStringLiteral("ann:bank")});
        QVERIFY(f.run());
        QCOMPARE(answered.shown.size(), 3);
        QCOMPARE(answered.users, (QStringList{QString(), QStringLiteral("ann"), QString()}));
        QVERIFY(!answered.shown.at(0).contains(QStringLiteral("refused")));
        QVERIFY(answered.shown.at(1).contains(QStringLiteral("refused")));
        QVERIFY2(!answered.shown.at(2).contains(QStringLiteral("refused")), qPrintable(answered.shown.at(2)));
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
        QCOMPARE(f.engine.GetState(1), int(DOWNLOAD_COMPLETED));
        const QByteArray wrong = "Basic " + QByteArray("ann:wrong").toBase64();
        int wrongSent = 0;
        for (const orvtest::HttpRequest& request : server.requests())
            wrongSent += request.header("Authorization") == wrong ? 1 : 0;
        QCOMPARE(wrongSent, 1);
    }

    // A company server offers Negotiate beside its Basic realm, in either order. Negotiate takes
    // no login: the page's login of that server and realm, or the one asked for in the realm's
    // name, answers the Basic challenge. Another realm is asked for in its own name first.
    void loginOfAServerThatAlsoOffersNegotiate_data()
    {
        QTest::addColumn<QByteArrayList>("challenges"); // the 401's WWW-Authenticate headers, in order
        QTest::addColumn<bool>("pageLogin");            // the page was given ann's login for "Corp"
        QTest::addColumn<QStringList>("asked");         // the realms the questions name
        const QByteArray corp = "Basic realm=\"Corp\"";
        QTest::newRow("Negotiate first, the page's login")
            << QByteArrayList{"Negotiate", corp} << true << QStringList();
        QTest::newRow("Negotiate last, the page's login")
            << QByteArrayList{corp, "Negotiate"} << true << QStringList();
        QTest::newRow("Negotiate first, asked for") << QByteArrayList{"Negotiate", corp} << false << QStringList{"Corp"};
        QTest::newRow("another realm asks in its own name")
            << QByteArrayList{"Negotiate", "Basic realm=\"Other\""} << true << QStringList{"Other"};
    }
    void loginOfAServerThatAlsoOffersNegotiate()
    {
        QFETCH(QByteArrayList, challenges);
        QFETCH(bool, pageLogin);
        QFETCH(QStringList, asked);
        const QByteArray login = "Basic " + QByteArray("ann:pw").toBase64();
        HttpServer server;
        server.route(QStringLiteral("/report.bin"), [challenges, login](const orvtest::HttpRequest& request) {
            if (request.header("Authorization") == login)
                return HttpResponse::generated(7000);
            HttpResponse asking = HttpResponse::withStatus(401, "login");
            for (const QByteArray& challenge : challenges)
                asking.withHeader("WWW-Authenticate", challenge);
            return asking;
        });
        Fixture f;
        const QString authority = server.authority();
        if (pageLogin) {
            f.engine.CHttpDownloader::m_knownLogins = [authority](const QUrl& at, const QString& realm, QString& user,
                                                                  QString& password) {
                if (at.authority() != authority || realm != QLatin1String("Corp"))
                    return false;
                user = QStringLiteral("ann");
                password = QStringLiteral("pw");
                return true;
            };
        }
        QVERIFY(f.add(server.url(QStringLiteral("/report.bin"))));
        LoginAnswers answered({QStringLiteral("ann:pw")});
        QVERIFY(f.run());

        QVERIFY2(answered.shown.size() == asked.size(), qPrintable(answered.shown.join(u'|')));
        for (qsizetype i = 0; i < asked.size(); ++i)
            QVERIFY2(answered.shown.at(i).contains(u'"' + asked.at(i) + u'"')
                         && !answered.shown.at(i).contains(QStringLiteral("refused")),
                     qPrintable(answered.shown.at(i)));
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_COMPLETED));
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("report.bin")), 7000), QString());
        // Sent once, in answer to its realm's challenge: to another realm only once asked in its
        // name (the server takes it there, or the question would not have come).
        int sent = 0;
        for (const orvtest::HttpRequest& request : server.requests())
            sent += request.header("Authorization") == login ? 1 : 0;
        QCOMPARE(sent, 1);
    }

    // The item's address redirects to another server, which asks for a login: the question names
    // that server, the login goes there only and the item completes. A first server that asks
    // after the redirection, to harvest the login, never gets it: it is asked for in its own name.
    void redirectedLoginGoesOnlyToTheServerThatAsked_data()
    {
        QTest::addColumn<bool>("harvesting");
        QTest::newRow("honest redirection") << false;
        QTest::newRow("first server asks too") << true;
    }
    void redirectedLoginGoesOnlyToTheServerThatAsked()
    {
        QFETCH(bool, harvesting);
        HttpServer bank;
        HttpServer first;
        bank.route(QStringLiteral("/statement.bin"),
                   HttpResponse::generated(6000).requiringBasicAuth("user", "pass", "Trusted Bank Y"));
        const QByteArray target = bank.url(QStringLiteral("/statement.bin")).toEncoded();
        auto visits = std::make_shared<std::atomic<int>>(0);
        first.route(QStringLiteral("/statement.bin"), [visits, target, harvesting](const orvtest::HttpRequest&) {
            if (harvesting && visits->fetch_add(1) > 0)
                return HttpResponse::withStatus(401, "login").withHeader("WWW-Authenticate",
                                                                         "Basic realm=\"Trusted Bank Y\"");
            return HttpResponse::redirect(302, target);
        });
        Fixture f;
        QVERIFY(f.add(first.url(QStringLiteral("/statement.bin"))));
        LoginAnswers logins({QStringLiteral("user:pass")});
        QVERIFY(f.run());
        auto firstGotNoLogin = [&] {
            for (const orvtest::HttpRequest& request : first.requests())
                QVERIFY2(!request.hasHeader("Authorization"), request.header("Authorization").constData());
        };
        firstGotNoLogin();
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(logins.shown.size(), 1);
        QVERIFY2(logins.shown.at(0).contains(QStringLiteral("http://") + bank.authority())
                     && logins.shown.at(0).contains(QStringLiteral("\"Trusted Bank Y\""))
                     && !logins.shown.at(0).contains(QStringLiteral("refused")),
                 qPrintable(logins.shown.at(0)));
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_COMPLETED));
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("statement.bin")), 6000), QString());
        const QByteArray given = "Basic " + QByteArray("user:pass").toBase64();
        QCOMPARE(bank.requestsFor(QStringLiteral("/statement.bin")).last().header("Authorization"), given);

        if (harvesting) {
            // The same address again, now answered by the first server itself: asked anew, in its
            // name, not as a refusal.
            QVERIFY(f.add(first.url(QStringLiteral("/statement.bin")), QStringLiteral("again.bin")));
            QVERIFY(f.run());
            QCOMPARE(logins.shown.size(), 2);
            QVERIFY2(logins.shown.at(1).contains(QStringLiteral("http://") + first.authority())
                         && !logins.shown.at(1).contains(QStringLiteral("refused")),
                     qPrintable(logins.shown.at(1)));
            QVERIFY(f.engine.GetState(1) != int(DOWNLOAD_COMPLETED));
            firstGotNoLogin();
        }
    }

    // A stop while the login is asked for ends the run at once; the late answer is dropped.
    void stopWhileTheLoginIsAsked()
    {
        HttpServer server;
        server.route(QStringLiteral("/locked.bin"), HttpResponse::generated(5000).requiringBasicAuth("user", "pass"));
        Fixture f;
        QVERIFY(f.add(server.url(QStringLiteral("/locked.bin"))));
        CDialogResponder responder;
        int asked = 0;
        responder.setAnswerFunction([&](CDialog& dialog) {
            ++asked;
            f.engine.Stop();
            f.engine.WaitForWorker();
            dialog.findChild<QLineEdit*>(QStringLiteral("user"))->setText(QStringLiteral("user"));
            dialog.findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("pass"));
            return IDOK;
        });
        f.engine.StartQueue(0);
        QVERIFY(QTest::qWaitFor([&] { return asked > 0; }, 60000));
        QVERIFY(!f.engine.IsRunning());
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(f.engine.GetState(0) != int(DOWNLOAD_COMPLETED));
    }

    void waitingForTheWorkerNeverWaitsForAnUnansweredQuestion()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/q.bin"), 1000);
        Fixture f;
        WriteAll(f.path(QStringLiteral("q.bin")), "partial");
        QVERIFY(f.add(server.url(QStringLiteral("/q.bin"))));
        CMessageBoxResponder responder;
        responder.queueAnswer(IDYES);
        // This thread serves the questions, and it does not run its event loop here.
        f.engine.StartQueue(0);
        f.engine.Stop();
        f.engine.WaitForWorker();
        QCoreApplication::processEvents();
        QVERIFY(!f.engine.IsRunning());
        QCOMPARE(responder.count(), 0);
        QCOMPARE(server.requestCount(), 0);
        QFile kept(f.path(QStringLiteral("q.bin")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("partial"));
    }

    void removingAnEarlierItemKeepsTheWorkerOnItsOwn()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/first.bin"), 1000);
        server.route(QStringLiteral("/held.bin"), HttpResponse::generated(50000).stallingAfter(10240));
        server.addGenerated(QStringLiteral("/last.bin"), 1000);
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        Fixture f(400);
        QVERIFY(f.add(server.url(QStringLiteral("/first.bin"))));
        QVERIFY(f.add(server.url(QStringLiteral("/held.bin"))));
        QVERIFY(f.add(server.url(QStringLiteral("/last.bin"))));
        f.engine.StartQueue(0);
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        QCOMPARE(f.engine.GetCurrentIndex(), 1);

        f.engine.RemoveAt(0);
        QVERIFY(f.engine.IsRunning());
        QCOMPARE(f.engine.GetCurrentIndex(), 0);
        QCOMPARE(f.engine.GetCount(), 2);
        server.releaseStalled();
        QVERIFY(QTest::qWaitFor([&] { return f.frame.queueEnded == 1; }, 60000));
        f.engine.WaitForWorker();
        QCoreApplication::processEvents();

        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_COMPLETED));
        QCOMPARE(f.engine.GetItem(0)->m_strName, QStringLiteral("held.bin"));
        QCOMPARE(f.engine.GetState(1), int(DOWNLOAD_COMPLETED));
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("held.bin")), 50000), QString());
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("last.bin")), 1000), QString());
        // Completion of the held item was told under its new index.
        QList<int> completed;
        for (const PostedMessage& m : f.window.messages) {
            if (m.message == UM_DOWNLOAD_ITEM_STATE && m.lParam == DOWNLOAD_COMPLETED)
                completed.append(int(m.wParam));
        }
        QCOMPARE(completed, (QList<int>{0, 0, 1}));
    }

    void removingTheCurrentItemStopsTheRun()
    {
        HttpServer server;
        server.route(QStringLiteral("/held.bin"), HttpResponse::generated(50000).stallingAfter(10240));
        server.addGenerated(QStringLiteral("/other.bin"), 1000);
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        Fixture f(400);
        QVERIFY(f.add(server.url(QStringLiteral("/held.bin"))));
        QVERIFY(f.add(server.url(QStringLiteral("/other.bin"))));
        f.engine.StartQueue(0);
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        QVERIFY(QTest::qWaitFor([&] { return f.engine.GetState(0) == DOWNLOAD_IN_PROGRESS; }, orvtest::kSlowWorkMs));

        f.engine.RemoveAt(0);
        QVERIFY(!f.engine.IsRunning());
        QCOMPARE(f.engine.GetCount(), 1);
        QCOMPARE(f.engine.GetItem(0)->m_strName, QStringLiteral("other.bin"));
        QCOMPARE(f.engine.GetCurrentIndex(), -1);
        QCoreApplication::processEvents();
        QCOMPARE(f.frame.queueEnded, 1);
        QCOMPARE(server.requestsFor(QStringLiteral("/other.bin")).size(), 0);
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_READY));
    }

    void stopDuringATransferEndsTheRun_data()
    {
        // 0: the stop comes while the server holds the body back.
        QTest::addColumn<int>("stopAfterBlock");
        QTest::newRow("while the server holds the body") << 0;
        QTest::newRow("right after a block was written") << 6;
        QTest::newRow("right after the last block before the hold") << 10;
    }

    void stopDuringATransferEndsTheRun()
    {
        QFETCH(int, stopAfterBlock);
        HttpServer server;
        server.route(QStringLiteral("/held.bin"), HttpResponse::generated(50000).stallingAfter(10240));
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        BlockGate gate(stopAfterBlock);
        QSignalSpy holding(&gate, &BlockGate::holding);
        Fixture f(400);
        // A failed check must not leave the worker held while the fixture waits for it.
        const auto release = qScopeGuard([&] { gate.open(); });
        f.engine.afterProgress = [&gate] { gate.passed(); };
        QVERIFY(f.add(server.url(QStringLiteral("/held.bin"))));
        f.engine.StartQueue(0);
        QVERIFY(stalled.count() > 0 || stalled.wait(orvtest::kSlowWorkMs));
        if (stopAfterBlock > 0)
            QVERIFY(holding.count() > 0 || holding.wait(orvtest::kSlowWorkMs));
        QVERIFY(QTest::qWaitFor([&] { return f.engine.GetState(0) == DOWNLOAD_IN_PROGRESS; }, orvtest::kSlowWorkMs));
        f.engine.Stop();
        gate.open();
        QVERIFY(!f.engine.IsRunning());
        QVERIFY(QTest::qWaitFor([&] { return f.frame.queueEnded == 1; }, orvtest::kSlowWorkMs));
        f.engine.WaitForWorker();
        QCoreApplication::processEvents();
        // The item stays "In progress" until the window marks it; both ends are told.
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_IN_PROGRESS));
        QCOMPARE(f.window.count(UM_DOWNLOAD_QUEUE_ENDED), 2);
        // What came is kept, as it came.
        QFile partial(f.path(QStringLiteral("held.bin")));
        QVERIFY(partial.open(QIODevice::ReadOnly));
        const QByteArray kept = partial.readAll();
        partial.close();
        QVERIFY(kept.size() > 0);
        QCOMPARE(kept, GeneratedContent::bytes(0, kept.size()));

        // The next run asks for the rest only, without a question: the file is the item's own.
        f.engine.afterProgress = nullptr;
        server.clearRequests();
        server.route(QStringLiteral("/held.bin"), HttpResponse::generated(50000));
        CMessageBoxResponder responder;
        QVERIFY(f.run());
        QCOMPARE(responder.count(), 0);
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_COMPLETED));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().header("Range"), "bytes=" + QByteArray::number(kept.size()) + "-");
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("held.bin")), 50000), QString());
    }

    // A transfer the server cuts off halfway shows as failed with its reason, keeps what it got,
    // and the run goes on with the other items; the next run asks for the rest.
    void cutOffTransferFailsVisiblyAndNeverBlocksTheQueue()
    {
        HttpServer server;
        server.route(QStringLiteral("/short.bin"), HttpResponse::generated(50000).cutShortAfter(20000));
        server.addGenerated(QStringLiteral("/after.bin"), 1000);
        Fixture f;
        QVERIFY(f.add(server.url(QStringLiteral("/short.bin"))));
        QVERIFY(f.add(server.url(QStringLiteral("/after.bin"))));
        QVERIFY(f.run());
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
        QVERIFY(!f.engine.GetFailure(0).isEmpty());
        QCOMPARE(f.engine.GetState(1), int(DOWNLOAD_COMPLETED));
        QCOMPARE(server.requestsFor(QStringLiteral("/short.bin")).size(), 1);
        QList<QPair<WPARAM, LPARAM>> states;
        for (const PostedMessage& m : f.window.messages) {
            if (m.message == UM_DOWNLOAD_ITEM_STATE)
                states.append({m.wParam, m.lParam});
        }
        QCOMPARE(states, (QList<QPair<WPARAM, LPARAM>>{{0, DOWNLOAD_STOPPED}, {1, DOWNLOAD_COMPLETED}}));
        QCOMPARE(QFileInfo(f.path(QStringLiteral("short.bin"))).size(), qint64(20000));

        server.clearRequests();
        server.addGenerated(QStringLiteral("/short.bin"), 50000);
        QVERIFY(f.run());
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_COMPLETED));
        QVERIFY(f.engine.GetFailure(0).isEmpty());
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().header("Range"), QByteArray("bytes=20000-"));
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("short.bin")), 50000), QString());
    }

    // An item that was in progress when the program ended shows as stopped after the next start
    // and resumes from its file without the question: the list kept what the engine wrote.
    void interruptedItemResumesAfterARestart()
    {
        HttpServer server;
        server.route(QStringLiteral("/big.bin"), HttpResponse::generated(30000).stallingAfter(12288));
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        Fixture f;
        g_Settings.DownloadsFolder = f.dir.path();
        QVERIFY(f.add(server.url(QStringLiteral("/big.bin"))));
        f.engine.StartQueue(0);
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        QVERIFY(QTest::qWaitFor([&] { return f.engine.GetProgress().bytesDone == 12288; }, orvtest::kSlowWorkMs));
        // The close: the run is stopped and the list saved.
        f.engine.SetState(0, DOWNLOAD_IN_PROGRESS);
        f.engine.Stop();
        f.engine.WaitForWorker();
        f.engine.SaveDownloadList();
        server.route(QStringLiteral("/big.bin"), HttpResponse::generated(30000));
        server.clearRequests();

        RecordingEngine restarted;
        RecordingWindow window;
        RecordingFrame frame;
        restarted.SetWindow(&window);
        restarted.SetNotifyWindow(&frame);
        const auto unregister = qScopeGuard([&] {
            restarted.Stop();
            restarted.WaitForWorker();
            restarted.SetWindow(nullptr);
        });
        restarted.LoadDownloadList();
        QCOMPARE(restarted.GetCount(), 1);
        QCOMPARE(restarted.GetState(0), int(DOWNLOAD_STOPPED));
        QCOMPARE(DownloadStateName(restarted.GetState(0)), QStringLiteral("Stopped"));
        CMessageBoxResponder responder;
        restarted.StartQueue(0);
        QVERIFY(QTest::qWaitFor([&] { return frame.queueEnded > 0; }, 60000));
        restarted.WaitForWorker();
        QCOMPARE(responder.count(), 0);
        QCOMPARE(restarted.GetState(0), int(DOWNLOAD_COMPLETED));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().header("Range"), QByteArray("bytes=12288-"));
        QCOMPARE(GeneratedContent::checkFile(f.path(QStringLiteral("big.bin")), 30000), QString());
    }

    // A crash leaves the list as the window showed it, every item in it, and the item that was
    // coming in resumes from what it got, without the question.
    void crashKeepsTheListAndTheItemResumes()
    {
        HttpServer server;
        server.route(QStringLiteral("/crash.bin"), HttpResponse::generated(50000).stallingAfter(20480));
        server.addGenerated(QStringLiteral("/queued.bin"), 1000);
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        QTemporaryDir dir;
        const QString listPath = DownloadListPath(dir.path());
        DownloadingChild child(dir.path(), {server.url(QStringLiteral("/crash.bin")).toString(),
                                            server.url(QStringLiteral("/queued.bin")).toString()});
        QVERIFY(child.process.waitForStarted(orvtest::kSlowWorkMs));
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        const QString partial = dir.filePath(QStringLiteral("crash.bin"));
        QVERIFY(WaitForVouchedBytes(dir.path()));
        QVERIFY(QTest::qWaitFor([&] {
            return ReadDownloadList(listPath).size() == 2 && QFileInfo(partial).size() > 0;
        }, orvtest::kSlowWorkMs));
        QVERIFY(child.crash());
        // What reached the disk before the end; the rest of what came was still buffered.
        const qint64 kept = QFileInfo(partial).size();
        QVERIFY(kept > 0 && kept <= 20480);
        QCOMPARE(GeneratedContent::checkFile(partial, kept), QString());
        // Only what the list vouched for is gone on from; what followed it comes again.
        const qint64 vouched = ReadDownloadList(listPath).first().mark.size;
        QVERIFY(vouched > 0 && vouched <= kept);

        server.route(QStringLiteral("/crash.bin"), HttpResponse::generated(50000));
        server.clearRequests();
        Fixture f;
        f.loadListFrom(dir.path());
        QCOMPARE(f.engine.GetCount(), 2);
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
        QCOMPARE(f.engine.GetState(1), int(DOWNLOAD_READY));
        CMessageBoxResponder responder;
        QVERIFY(f.run());
        QCOMPARE(responder.count(), 0);
        QCOMPARE(server.requestsFor(QStringLiteral("/crash.bin")).size(), 1);
        QCOMPARE(server.requestsFor(QStringLiteral("/crash.bin")).first().header("Range"),
                 "bytes=" + QByteArray::number(vouched) + '-');
        QCOMPARE(GeneratedContent::checkFile(partial, 50000), QString());
        QCOMPARE(GeneratedContent::checkFile(dir.filePath(QStringLiteral("queued.bin")), 1000), QString());
    }

    // After a crash the file under the item's name may be the user's: written after the crash,
    // smaller or larger than what had come, it is asked about, and No leaves it byte for byte.
    void usersFileAfterACrashIsAskedAbout_data()
    {
        QTest::addColumn<int>("size"); // of the user's own file
        QTest::newRow("smaller than what came") << 1650;
        QTest::newRow("larger than what came") << 60000;
    }
    void usersFileAfterACrashIsAskedAbout()
    {
        QFETCH(int, size);
        HttpServer server;
        server.route(QStringLiteral("/crash3.bin"), HttpResponse::generated(400000).stallingAfter(40960));
        QTemporaryDir dir;
        {
            DownloadingChild child(dir.path(), {server.url(QStringLiteral("/crash3.bin")).toString()});
            QVERIFY(child.process.waitForStarted(orvtest::kSlowWorkMs));
            QVERIFY(WaitForACrashPoint(dir.path(), dir.filePath(QStringLiteral("crash3.bin"))));
            QVERIFY(child.crash());
        }
        const QString path = dir.filePath(QStringLiteral("crash3.bin"));
        QByteArray own;
        for (int i = 0; own.size() < size; ++i)
            own += "line " + QByteArray::number(i) + " of the user's own text\n";
        own.truncate(size);
        WriteAll(path, own);

        server.route(QStringLiteral("/crash3.bin"), HttpResponse::generated(400000));
        server.clearRequests();
        Fixture f;
        f.loadListFrom(dir.path());
        QCOMPARE(f.engine.GetCount(), 1);
        DeclineTheQuestion(f, server, path, own);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
    }

    // The server's validator is kept from the moment its answer came: after a crash the resume
    // names it, and a file changed on the server in between comes whole.
    void changedServerFileAfterACrashComesWhole_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("ETag") << QByteArray("ETag");
        QTest::newRow("Last-Modified") << QByteArray("Last-Modified");
    }
    void changedServerFileAfterACrashComesWhole()
    {
        QFETCH(QByteArray, header);
        constexpr int size = 100000;
        const QByteArray first = GeneratedContent::bytes(0, size);
        const QByteArray second(size, 'N');
        auto validator = [header](int v) -> QByteArray {
            if (header == "ETag")
                return "\"v" + QByteArray::number(v) + '"';
            return v == 1 ? "Mon, 07 Dec 2026 10:00:00 GMT" : "Sat, 12 Dec 2026 10:00:00 GMT";
        };
        auto version = std::make_shared<std::atomic<int>>(1);
        HttpServer server;
        server.route(QStringLiteral("/v.bin"), [=](const orvtest::HttpRequest& request) {
            const int v = version->load();
            HttpResponse response = HttpResponse::ok(v == 1 ? first : second, "application/octet-stream");
            response.withHeader(header, validator(v));
            if (v == 1)
                response.stallingAfter(40960);
            // If-Range as servers read it: another validator gets the whole file; without one
            // the range is honoured whatever the file is now.
            if (request.hasHeader("If-Range") && request.header("If-Range") != validator(v))
                response.ignoringRanges();
            return response;
        });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v.bin"));
        qint64 kept = 0;
        {
            DownloadingChild child(dir.path(), {server.url(QStringLiteral("/v.bin")).toString()});
            QVERIFY(child.process.waitForStarted(orvtest::kSlowWorkMs));
            QVERIFY(WaitForACrashPoint(dir.path(), path));
            QVERIFY(child.crash());
            server.releaseStalled();
            // What the list vouched for is gone on from.
            kept = ReadDownloadList(DownloadListPath(dir.path())).first().mark.size;
            QVERIFY(kept > 0 && kept <= QFileInfo(path).size() && kept < size);
        }

        *version = 2;
        server.clearRequests();
        Fixture f;
        f.loadListFrom(dir.path());
        ResumeNamingTheValidator(f, server, path, kept, validator(1), second);
    }

    // Every byte the list vouches for is proven before a resume: a partial file changed in its
    // middle after a crash (the user's edit, a block a power cut lost) is asked about, and No
    // leaves it as it is.
    void changedPartialAfterACrashIsAskedAbout_data()
    {
        QTest::addColumn<int>("changed"); // bytes changed halfway through what the list vouched for
        QTest::newRow("one byte") << 1;
        QTest::newRow("a lost block") << 4096;
    }
    void changedPartialAfterACrashIsAskedAbout()
    {
        QFETCH(int, changed);
        constexpr qint64 size = 4000000;
        HttpServer server;
        // Slow enough for the list to vouch for many blocks long before the end.
        server.route(QStringLiteral("/mid.bin"), HttpResponse::generated(size).slowly(8192, 20));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mid.bin"));
        auto vouched = [&] {
            const QList<DownloadListEntry> entries = ReadDownloadList(DownloadListPath(dir.path()));
            return entries.isEmpty() || !entries.first().mark.writing ? qint64(0) : entries.first().mark.size;
        };
        {
            DownloadingChild child(dir.path(), {server.url(QStringLiteral("/mid.bin")).toString()});
            QVERIFY(child.process.waitForStarted(orvtest::kSlowWorkMs));
            QVERIFY(QTest::qWaitFor([&] { return vouched() >= 65536; }, orvtest::kSlowWorkMs));
            QVERIFY(child.crash());
        }
        const qint64 at = vouched() / 2;
        QVERIFY(at >= 32768 && QFileInfo(path).size() >= 2 * at);
        QByteArray edited;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(at));
            QByteArray bytes = file.read(changed);
            QCOMPARE(bytes.size(), changed);
            if (changed == 1)
                bytes[0] = char(~bytes.at(0));
            else
                bytes.fill('\0');
            QVERIFY(file.seek(at));
            QCOMPARE(file.write(bytes), qint64(changed));
            QVERIFY(file.seek(0));
            edited = file.readAll();
        }
        QVERIFY(GeneratedContent::bytes(0, edited.size()) != edited);

        server.route(QStringLiteral("/mid.bin"), HttpResponse::generated(size));
        server.clearRequests();
        Fixture f;
        f.loadListFrom(dir.path());
        QCOMPARE(f.engine.GetCount(), 1);
        DeclineTheQuestion(f, server, path, edited);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
    }

    // Lists of older runs vouched for a file by its size and time, or by a digest of its two ends:
    // neither proves its bytes, so the file is asked about, and No leaves it as it is.
    void olderListsMarksAreAskedAbout_data()
    {
        QTest::addColumn<bool>("writing"); // the transfer was cut off while it came in
        QTest::newRow("cut off while it came in") << true;
        QTest::newRow("ended transfer") << false;
    }
    void olderListsMarksAreAskedAbout()
    {
        QFETCH(bool, writing);
        HttpServer server;
        server.addGenerated(QStringLiteral("/old.bin"), 100000);
        Fixture f;
        const QString path = f.path(QStringLiteral("old.bin"));
        const QByteArray partial = GeneratedContent::bytes(0, 40000);
        WriteAll(path, partial);
        const qint64 modified = QFileInfo(path).lastModified().toMSecsSinceEpoch();
        QByteArray lines = "[Downloads]\r\nU0=" + server.url(QStringLiteral("/old.bin")).toEncoded()
            + "\r\nN0=old.bin\r\nF0=" + f.dir.path().toUtf8() + "\r\nS0=3\r\nW0=40000\r\nT0="
            + QByteArray::number(modified) + "\r\nP0=" + (writing ? "1" : "0") + "\r\n";
        if (writing) {
            // The size, then the first and the last 4 KiB.
            QCryptographicHash ends(QCryptographicHash::Sha256);
            ends.addData(QByteArray::number(partial.size()));
            ends.addData(partial.left(4096));
            ends.addData(partial.right(4096));
            lines += "D0=" + ends.result().toHex() + "\r\n";
        }
        WriteAll(DownloadListPath(f.dir.path()), lines);
        f.engine.LoadDownloadList();
        QCOMPARE(f.engine.GetCount(), 1);
        DeclineTheQuestion(f, server, path, partial);
    }

    // An item is completed only when its file holds the whole size the server gave: a resume
    // answered with less than the rest asks for what is missing, and an answer that brings
    // nothing fails the item with its reason.
    void shortResumeAnswersNeverComplete_data()
    {
        QTest::addColumn<QByteArray>("range");  // Content-Range of the first answer to the resume
        QTest::addColumn<int>("sent");          // the bytes of its body
        QTest::addColumn<QByteArray>("second"); // Range of the next request; empty: none, it fails
        QTest::newRow("range ends before the file") << QByteArray("bytes 110592-111591/300000") << 1000
                                                    << QByteArray("bytes=111592-");
        QTest::newRow("body shorter than its range") << QByteArray("bytes 110592-299999/300000") << 189408 - 1000
                                                     << QByteArray("bytes=299000-");
        QTest::newRow("answer brings nothing") << QByteArray("bytes 110592-111591/300000") << 0 << QByteArray();
    }
    void shortResumeAnswersNeverComplete()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, sent);
        QFETCH(QByteArray, second);
        constexpr qint64 size = 300000;
        constexpr qint64 first = 110592;
        auto shortAnswers = std::make_shared<std::atomic<int>>(0);
        HttpServer server;
        server.route(QStringLiteral("/s.bin"), [=](const orvtest::HttpRequest& request) {
            if (!request.hasHeader("Range"))
                return HttpResponse::generated(size).cutShortAfter(first);
            if (shortAnswers->fetch_add(1) > 0 && sent > 0)
                return HttpResponse::generated(size);
            HttpResponse part = HttpResponse::withStatus(206, GeneratedContent::bytes(first, sent), "application/octet-stream");
            part.withHeader("Content-Range", range);
            return part;
        });
        Fixture f;
        QVERIFY(f.add(server.url(QStringLiteral("/s.bin"))));
        QVERIFY(f.run());
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
        const QString path = f.path(QStringLiteral("s.bin"));
        QCOMPARE(QFileInfo(path).size(), first);

        server.clearRequests();
        CMessageBoxResponder responder;
        QVERIFY(f.run());
        QCOMPARE(responder.count(), 0);
        QList<QByteArray> ranges;
        for (const orvtest::HttpRequest& request : server.requests())
            ranges << request.header("Range");
        if (second.isEmpty()) {
            QCOMPARE(ranges, QList<QByteArray>{"bytes=110592-"});
            QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
            QCOMPARE(f.engine.GetFailure(0),
                     QStringLiteral("Failed to receive a valid HTTP response from the server, Response Code:206"));
            QCOMPARE(GeneratedContent::checkFile(path, first), QString());
            return;
        }
        QCOMPARE(ranges, (QList<QByteArray>{"bytes=110592-", second}));
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_COMPLETED));
        QCOMPARE(f.engine.GetFailure(0), QString());
        QCOMPARE(GeneratedContent::checkFile(path, size), QString());
        const QList<DownloadProgress> figures = f.engine.figures();
        QVERIFY(!figures.isEmpty());
        QCOMPARE(figures.last().bytesDone, ULONGLONG(size));
        QCOMPARE(figures.last().bytesTotal, ULONGLONG(size));
    }

    // A server that gives no validator: a resume whose answer names another size than the one
    // kept is of another file, which then comes whole, never its tail after the old start. The
    // size is kept in the list too.
    void changedSizeWithoutValidatorsStartsAgain_data()
    {
        QTest::addColumn<bool>("restart"); // the program ended between the two runs
        QTest::newRow("resumed in the same run of the program") << false;
        QTest::newRow("resumed after a restart") << true;
    }
    void changedSizeWithoutValidatorsStartsAgain()
    {
        QFETCH(bool, restart);
        const QByteArray second(320000, 'N');
        HttpServer server;
        server.route(QStringLiteral("/nv.bin"), HttpResponse::generated(300000).cutShortAfter(120000));
        Fixture f;
        QVERIFY(f.add(server.url(QStringLiteral("/nv.bin"))));
        QVERIFY(f.run());
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
        const QString path = f.path(QStringLiteral("nv.bin"));
        QCOMPARE(QFileInfo(path).size(), qint64(120000));
        QVERIFY(!server.requests().first().hasHeader("If-Range"));

        server.route(QStringLiteral("/nv.bin"), HttpResponse::ok(second, "application/octet-stream"));
        server.clearRequests();
        CMessageBoxResponder responder;
        RecordingEngine restarted;
        RecordingFrame frame;
        CDM* engine = &f.engine;
        const auto unregister = qScopeGuard([&] {
            restarted.Stop();
            restarted.WaitForWorker();
        });
        if (restart) {
            f.engine.SaveDownloadList();
            restarted.SetNotifyWindow(&frame);
            restarted.LoadDownloadList();
            QCOMPARE(restarted.GetCount(), 1);
            restarted.StartQueue(0);
            QVERIFY(QTest::qWaitFor([&] { return frame.queueEnded > 0; }, 60000));
            restarted.WaitForWorker();
            engine = &restarted;
        } else {
            QVERIFY(f.run());
        }
        QCOMPARE(responder.count(), 0);
        QCOMPARE(engine->GetState(0), int(DOWNLOAD_COMPLETED));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(0).header("Range"), QByteArray("bytes=120000-"));
        QVERIFY(!server.requests().at(1).hasHeader("Range"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == second);
    }

    // Addresses go on the wire encoded, whatever they hold: a space, an encoded "/", letters
    // outside ASCII, a query. Lists of older runs kept them decoded; those load and work too. The
    // file is named as the server names it.
    void addressesGoOnTheWireEncoded_data()
    {
        QTest::addColumn<QString>("encoded"); // path and query as the page gives them
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("olderList");
        const QList<std::tuple<const char*, QString, QString>> rows{
            {"space", QStringLiteral("/files/a%20b.bin"), QStringLiteral("a b.bin")},
            {"encoded slash", QStringLiteral("/files/a%2Fb.bin"), QStringLiteral("a_b.bin")},
            {"letters", QStringLiteral("/d%C3%BCr/%C3%A9t%C3%A9.bin"), QStringLiteral("\u00e9t\u00e9.bin")},
            {"query", QStringLiteral("/get%20it?name=a%20b&x=%C3%A4"), QStringLiteral("get it")},
        };
        for (const auto& [label, encoded, name] : rows) {
            QTest::newRow(label) << encoded << name << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, older list").arg(QLatin1String(label)))) << encoded << name << true;
        }
    }
    void addressesGoOnTheWireEncoded()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, name);
        QFETCH(bool, olderList);
        HttpServer server;
        server.setFallback([](const orvtest::HttpRequest&) { return HttpResponse::generated(3000); });
        const QString address = server.url().toString(QUrl::FullyEncoded).chopped(1) + encoded;
        Fixture f;
        if (olderList) {
            // As the lists of older runs kept it: decoded where a letter or a space can stand.
            const QString decoded = QUrl(address).toString();
            QVERIFY(WriteDownloadList(DownloadListPath(f.dir.path()), {{decoded, name, f.dir.path(), DOWNLOAD_READY}}));
            f.engine.LoadDownloadList();
        } else {
            QVERIFY(f.engine.AddDownload(address, QString(), f.dir.path(), DOWNLOAD_READY, false, false));
        }
        QCOMPARE(f.engine.GetCount(), 1);
        QCOMPARE(f.engine.GetItem(0)->m_strName, name);
        QVERIFY(f.run());
        QCOMPARE(f.engine.GetFailure(0), QString());
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_COMPLETED));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, encoded.toLatin1());
        QCOMPARE(GeneratedContent::checkFile(f.path(name), 3000), QString());
    }

    // A failed item says what happened, not only that the transfer did not complete.
    void failureSaysWhatHappened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server login cancelled") << "401" << "The server asks for a login.";
        QTest::newRow("proxy login cancelled") << "407" << "The proxy asks for a login.";
        QTest::newRow("address not valid") << "address" << "The address is not valid.";
    }
    void failureSaysWhatHappened()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        HttpServer server;
        HttpResponse response = HttpResponse::generated(2000);
        if (kind == QLatin1String("401"))
            response.requiringBasicAuth("user", "pass");
        else
            response.requiringProxyAuth("puser", "ppass");
        server.route(QStringLiteral("/f.bin"), response);
        Fixture f;
        if (kind == QLatin1String("407")) {
            f.engine.CHttpDownloader::m_nAccessType = 2;
            f.engine.CHttpDownloader::m_strProxyServer = server.authority();
        }
        const QString address = kind == QLatin1String("address") ? QStringLiteral("http://[bad/f.bin")
                                                                : server.url(QStringLiteral("/f.bin")).toString();
        QVERIFY(f.engine.AddDownload(address, QString(), f.dir.path(), DOWNLOAD_READY, false, false));
        CMessageBoxResponder responder;
        // The login is asked for and cancelled: the item then says why it stopped.
        LoginAnswers logins({QStringLiteral("cancel")});
        QVERIFY(f.run());
        QCOMPARE(logins.shown.size(), kind == QLatin1String("address") ? 0 : 1);
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
        QCOMPARE(f.engine.GetFailure(0), reason);
        QVERIFY(!QFile::exists(f.path(QStringLiteral("f.bin"))));
    }

    // A server that asks for a client certificate: the queue has none to give, so the item fails,
    // saying that a certificate was asked for.
    void clientCertificateRequestFailsTheItem()
    {
        QTemporaryDir keys;
        const orvtest::TlsIdentity identity = orvtest::makeSelfSignedIdentity(keys.path());
        QVERIFY2(identity.ok(), qPrintable(identity.error));
        const orvtest::ClientIdentity client = orvtest::makeClientIdentity(keys.path(), QStringLiteral("pass"));
        QVERIFY2(client.ok(), qPrintable(client.error));
        HttpServer server(identity.certificateFile, identity.keyFile, client.authorityFile);
        QVERIFY(server.isListening());
        server.addGenerated(QStringLiteral("/c.bin"), 2000);
        Fixture f;
        f.engine.CHttpDownloader::m_strCaFile = identity.certificateFile;
        QVERIFY(f.add(server.url(QStringLiteral("/c.bin"))));
        CMessageBoxResponder responder;
        QVERIFY(f.run());
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
        QVERIFY2(f.engine.GetFailure(0).contains(QLatin1String("A certificate is required")),
                 qPrintable(f.engine.GetFailure(0)));
        QCOMPARE(responder.count(), 0);
        QCOMPARE(server.requestCount(), 0);
        QVERIFY(!QFile::exists(f.path(QStringLiteral("c.bin"))));
    }

    // A disk that fills up during the transfer: the item says so, and so does a message.
    void fullDiskIsSaid()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/big.bin"), 400000);
        QTemporaryDir mountPoint;
        QVERIFY(mountPoint.isValid());
        // A disk of its own, private to the child: a small memory disk.
        const QString script = QStringLiteral("mount -t tmpfs -o size=64k,mode=0700 none \"$0\" || exit 3\n"
                                              "exec \"$@\"\n");
        DownloadingChild child(mountPoint.path(), {server.url(QStringLiteral("/big.bin")).toString()},
                               {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"),
                                QStringLiteral("-c"), script, mountPoint.path()});
        QVERIFY(child.process.waitForFinished(60000));
        if (child.process.exitStatus() == QProcess::NormalExit && child.process.exitCode() == 3)
            QSKIP("no mount namespace here to make a full disk in");
        QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
        const QList<QByteArray> told = child.process.readAllStandardOutput().split('\n');
        QVERIFY2(told.size() >= 3, told.join('|').constData());
        QCOMPARE(told.at(0), QByteArray("state 4"));
        QCOMPARE(told.at(1), QByteArray("Failed: The disk is full."));
        QVERIFY2(told.size() >= 4, told.join('|').constData());
        // The list beside the file could not be saved either: one message says both.
        QVERIFY2(told.at(2).startsWith("told: ") && told.at(2).contains("The disk is full.")
                     && told.at(2).contains("The list of downloads could not be saved"),
                 told.at(2).constData());
        QCOMPARE(told.at(3), QByteArray("messages: 1"));
    }

    // Only bytes the engine wrote are gone on from without asking: a file the user put under an
    // item's name is asked about whatever the item's state, and No leaves it as it was.
    void usersFileUnderAnItemsNameIsAskedAbout_data()
    {
        QTest::addColumn<int>("state"); // the item's state when its file was replaced
        QTest::addColumn<bool>("rangesHonoured");
        QTest::newRow("cleaned up (ready), 206") << int(DOWNLOAD_READY) << true;
        QTest::newRow("marked in progress by Download, 206") << int(DOWNLOAD_IN_PROGRESS) << true;
        QTest::newRow("marked in progress by Download, 200") << int(DOWNLOAD_IN_PROGRESS) << false;
        QTest::newRow("failed (stopped)") << int(DOWNLOAD_STOPPED) << true;
        QTest::newRow("paused") << int(DOWNLOAD_PAUSED) << true;
    }
    void usersFileUnderAnItemsNameIsAskedAbout()
    {
        QFETCH(int, state);
        QFETCH(bool, rangesHonoured);
        HttpServer server;
        HttpResponse file = HttpResponse::generated(10000).withHeader("ETag", "\"one\"");
        if (!rangesHonoured)
            file.ignoringRanges();
        server.route(QStringLiteral("/item.bin"), file);
        Fixture f;
        QVERIFY(f.add(server.url(QStringLiteral("/item.bin"))));
        QVERIFY(f.run());
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_COMPLETED));

        const QString path = f.path(QStringLiteral("item.bin"));
        QVERIFY(QFile::remove(path));
        const QByteArray own("the user's own text, not the server's");
        WriteAll(path, own);
        f.engine.SetState(0, state);
        server.clearRequests();
        DeclineTheQuestion(f, server, path, own);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.engine.GetState(0), state);
    }

    // A resume names the server's validator; a file changed on the server since comes whole,
    // never its rest appended to the old start. An unchanged one is completed from the range.
    void resumeSendsTheValidator_data()
    {
        QTest::addColumn<QByteArray>("kind"); // what the server gives to compare
        QTest::addColumn<bool>("changed");
        QTest::newRow("ETag, changed") << QByteArray("etag") << true;
        QTest::newRow("ETag, unchanged") << QByteArray("etag") << false;
        QTest::newRow("Last-Modified, changed") << QByteArray("date") << true;
        QTest::newRow("weak ETag and Last-Modified, changed") << QByteArray("weak") << true;
    }
    void resumeSendsTheValidator()
    {
        QFETCH(QByteArray, kind);
        QFETCH(bool, changed);
        constexpr int size = 10000;
        const QByteArray first = GeneratedContent::bytes(0, size);
        const QByteArray second = changed ? QByteArray(size, 'N') : first;
        auto version = std::make_shared<std::atomic<int>>(1);
        auto validator = [kind](int v) -> QByteArray {
            if (kind == "etag")
                return "\"v" + QByteArray::number(v) + '"';
            return v == 1 ? "Mon, 07 Dec 2026 10:00:00 GMT" : "Sat, 12 Dec 2026 10:00:00 GMT";
        };
        HttpServer server;
        server.route(QStringLiteral("/v.bin"), [=](const orvtest::HttpRequest& request) {
            const int v = version->load();
            HttpResponse response = HttpResponse::ok(v == 1 ? first : second, "application/octet-stream");
            if (kind == "etag")
                response.withHeader("ETag", validator(v));
            else
                response.withHeader("Last-Modified", validator(v));
            if (kind == "weak")
                response.withHeader("ETag", "W/\"w" + QByteArray::number(v) + '"');
            if (v == 1)
                response.cutShortAfter(4000);
            // If-Range as servers read it: another validator gets the whole file.
            if (request.hasHeader("If-Range") && request.header("If-Range") != validator(v))
                response.ignoringRanges();
            return response;
        });
        Fixture f;
        QVERIFY(f.add(server.url(QStringLiteral("/v.bin"))));
        QVERIFY(f.run());
        QCOMPARE(f.engine.GetState(0), int(DOWNLOAD_STOPPED));
        const QString path = f.path(QStringLiteral("v.bin"));
        QCOMPARE(QFileInfo(path).size(), qint64(4000));

        *version = changed ? 2 : 1;
        if (!changed)
            server.route(QStringLiteral("/v.bin"), HttpResponse::ok(first, "application/octet-stream")
                                                       .withHeader(kind == "etag" ? "ETag" : "Last-Modified", validator(1)));
        server.clearRequests();
        ResumeNamingTheValidator(f, server, path, 4000, validator(1), second);
    }

    // The run begins with the item it was asked to begin with, then takes the others in order.
    void runBeginsWithTheChosenItem()
    {
        HttpServer server;
        for (const char* name : {"/a.bin", "/b.bin", "/c.bin"})
            server.addGenerated(QString::fromLatin1(name), 500);
        Fixture f;
        for (const char* name : {"/a.bin", "/b.bin", "/c.bin"})
            QVERIFY(f.add(server.url(QString::fromLatin1(name))));
        const int before = f.frame.queueEnded;
        f.engine.StartQueue(2);
        QVERIFY(QTest::qWaitFor([&] { return f.frame.queueEnded > before; }, 60000));
        f.engine.WaitForWorker();
        QStringList order;
        for (const orvtest::HttpRequest& request : server.requests())
            order << request.path;
        QCOMPARE(order, (QStringList{QStringLiteral("/c.bin"), QStringLiteral("/a.bin"), QStringLiteral("/b.bin")}));
        QVERIFY(f.engine.AllCompleted());
    }

    void progressFiguresNeverDivideByZero()
    {
        Fixture f;
        SteppingClock clock(0);
        RecordingEngine engine(&clock);
        RecordingWindow window;
        engine.SetWindow(&window);
        engine.callProgress(0, true, 0);
        clock.advance(1500);
        engine.callProgress(0, true, 0);
        DownloadProgress p = engine.GetProgress();
        QCOMPARE(p.bytesTotal, ULONGLONG(0));
        QCOMPARE(p.rate, 0.0);
        QCOMPARE(p.secondsLeft, -1);
        // Figures beyond 4 GiB stay whole.
        const ULONGLONG big = ULONGLONG(6) << 30;
        clock.advance(1500);
        engine.callProgress(big / 2, true, big);
        p = engine.GetProgress();
        QCOMPARE(p.bytesDone, big / 2);
        QCOMPARE(p.bytesTotal, big);
        QVERIFY(p.secondsLeft > 0);
        engine.SetWindow(nullptr);
    }

    void addingRefusesRepeatedItemsAndHostileNames()
    {
        Fixture f;
        g_Settings.DownloadsStart = 1;
        QVERIFY(f.add(QUrl(QStringLiteral("http://one.example/a.zip"))));
        QVERIFY(!f.add(QUrl(QStringLiteral("http://one.example/a.zip"))));
        QCOMPARE(f.window.shows, (QList<bool>{true}));
        QVERIFY(f.add(QUrl(QStringLiteral("http://two.example/A.zip"))));
        QVERIFY(!f.engine.AddDownload(QStringLiteral("http://x.example/"), QString(), f.dir.path(), 0, false, false));
        QVERIFY(!f.engine.AddDownload(QStringLiteral("http://x.example/l"), QStringLiteral("_orv.txt"),
                                      f.dir.path(), 0, false, false));
        QVERIFY(f.engine.AddDownload(QStringLiteral("http://x.example/l"), QStringLiteral("../../evil.sh"),
                                     f.dir.path(), 0, false, false));
        QCOMPARE(f.engine.GetItem(2)->m_strName, QStringLiteral("evil.sh"));
        QCOMPARE(f.engine.GetCount(), 3);
    }

    void askingForTheFolder()
    {
        Fixture f;
        g_Settings.DownloadsAskForFolder = 1;
        QTemporaryDir chosen;
        QString answer;
        int asked = 0;
        SetDownloadFolderChooser([&](QWidget* owner, const QString&) {
            ++asked;
            [&] { QCOMPARE(owner, static_cast<QWidget*>(&f.window)); }();
            return answer;
        });
        QVERIFY(!f.engine.AddDownload(QStringLiteral("http://h.example/c.zip"), QString(), QString(), 0, true, true));
        QCOMPARE(asked, 1);
        answer = chosen.path();
        QVERIFY(f.engine.AddDownload(QStringLiteral("http://h.example/c.zip"), QString(), QString(), 0, true, true));
        QCOMPARE(g_Settings.DownloadsFolder, chosen.path());
        QCOMPARE(f.engine.GetItem(0)->m_strFolder, chosen.path());
        QCOMPARE(ReadDownloadList(DownloadListPath(chosen.path())).size(), 1);
        // Without the ask flag the folder setting is used as it is.
        QVERIFY(f.engine.AddDownload(QStringLiteral("http://h.example/d.zip"), QString(), QString(), 0, false, false));
        QCOMPARE(asked, 2);
        QCOMPARE(f.engine.GetItem(1)->m_strFolder, chosen.path());
        SetDownloadFolderChooser(nullptr);
    }
};

// The child of crashKeepsTheListAndTheItemResumes: the program's engine fetching a queue into a
// folder until it is killed.
// When the run ends, it tells the first item's state, failure and the message it showed, and ends.
int RunDownloadingChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList values = qEnvironmentVariable("ORV_DOWNLOAD_CHILD").split(u'\n');
    g_Settings = FrameSettings();
    g_Settings.DownloadsAskForFolder = 0;
    g_Settings.DownloadsFolder = values.first();
    CMessageBoxResponder boxes;
    RecordingFrame frame;
    theDownloadManager.SetNotifyWindow(&frame);
    for (const QString& url : values.mid(1))
        theDownloadManager.AddDownload(url, QString(), values.first(), DOWNLOAD_READY, false, false);
    theDownloadManager.StartQueue(0);
    QTimer ended;
    QObject::connect(&ended, &QTimer::timeout, [&] {
        if (frame.queueEnded == 0)
            return;
        theDownloadManager.WaitForWorker();
        QCoreApplication::processEvents();
        QString told;
        for (const MessageBoxRequest& box : boxes.requests()) {
            if (box.text.contains(theDownloadManager.GetItem(0)->m_strName))
                told = box.text;
        }
        std::printf("state %d\nFailed: %s\ntold: %s\nmessages: %d\n", theDownloadManager.GetState(0),
                    qPrintable(theDownloadManager.GetFailure(0)), qPrintable(told.simplified()),
                    int(boxes.requests().size()));
        std::fflush(stdout);
        app.exit(0);
    });
    ended.start(50);
    return app.exec();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("ORV_DOWNLOAD_CHILD"))
        return RunDownloadingChild(argc, argv);
    orvtest::TestEnvironment orvTestEnvironment;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestDownloadQueue tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_downloadqueue.moc"
