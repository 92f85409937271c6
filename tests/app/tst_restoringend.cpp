#include "DesktopWindows.h"
#include "HttpServer.h"
#include "ProgramProcess.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "platform/registry/AppProfile.h"

#include <QtTest>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QSet>

#include <functional>
#include <memory>

#include <signal.h>
#include <unistd.h>

// A real copy of the program on a display with a window manager reopens a stored session of
// twenty tabs, and is ended while it does: by its window's close as the user gives it, by the
// SIGTERM of a logout, by Ctrl+C in the terminal that started it. Every end comes while the
// tabs' pages complete (each completion lets the window's messages through, so the end runs
// from inside it), and every end is a clean one: status 0, and the twenty tabs stored again.
class TestRestoringEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void endWhileRestoring_data();
    void endWhileRestoring();

private:
    enum class End { Close, Term, Interrupt };
    struct Stored
    {
        QString addresses;
        QString marks;
        int active = 0;
    };

    static CAppProfile profile();
    QProcessEnvironment environment() const;
    void start(orvtest::ProgramProcess& process) const;
    // The distinct paths under the prefix the server was asked for.
    int pathsAsked(const QString& prefix) const;
    // Waits for the condition while the program runs; false when it ended or the wait ran out.
    bool waitWhileRunning(orvtest::ProgramProcess& process, const std::function<bool()>& condition) const;
    Stored stored() const;
    void store(const Stored& session) const;
    QStringList missingTabs(const QString& addresses) const;

    std::unique_ptr<orvtest::RealDisplay> m_display;
    std::unique_ptr<orvtest::HttpServer> m_server;
    QStringList m_tabs;
    Stored m_session; // the session as the program stored it after restoring it whole
};

namespace {

constexpr int kTabs = 20;
constexpr int kWaitMs = 120000;

// What a failed end printed: a sanitizer's report from its first line, else the last lines.
QByteArray endOfRun(const QByteArray& output)
{
    for (const char* mark : {"runtime error", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer"}) {
        if (const qsizetype at = output.indexOf(mark); at >= 0)
            return output.mid(qMax<qsizetype>(0, output.lastIndexOf('\n', at) + 1), 4000);
    }
    return output.right(3000);
}
const QString kSection = QStringLiteral("MainFrame");

// What the desktop shows when the program has not ended after its window's close: a window still
// shown never got the close (or refused it); one that is gone got it, and the end did not finish.
QByteArray afterTheClose(const QString& window)
{
    const bool shown = orvtest::windowsNamed(QStringLiteral("Orvella"), false).contains(window);
    const QString active = orvtest::xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
    return (QStringLiteral("The window %1 is %2; the keyboard is with \"%3\".\n")
                .arg(window, shown ? QStringLiteral("still shown") : QStringLiteral("gone"), active))
        .toUtf8();
}

QByteArray picture(int number)
{
    QImage image(16 + number, 16, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(number * 17 % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

CAppProfile TestRestoringEnd::profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return p;
}

QProcessEnvironment TestRestoringEnd::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_display->screen.display());
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    return env;
}

void TestRestoringEnd::start(orvtest::ProgramProcess& process) const
{
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"));
}

int TestRestoringEnd::pathsAsked(const QString& prefix) const
{
    QSet<QString> paths;
    for (const orvtest::HttpRequest& request : m_server->requests()) {
        if (request.path.startsWith(prefix))
            paths.insert(request.path);
    }
    return int(paths.size());
}

bool TestRestoringEnd::waitWhileRunning(orvtest::ProgramProcess& process, const std::function<bool()>& condition) const
{
    const QDeadlineTimer deadline(kWaitMs);
    QSignalSpy asked(m_server.get(), &orvtest::HttpServer::requestReceived);
    while (!condition()) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        // The server's requests, or at least every 100 ms, for the program's own end.
        asked.wait(100);
    }
    return true;
}

TestRestoringEnd::Stored TestRestoringEnd::stored() const
{
    const CAppProfile p = profile();
    return {p.GetProfileString(kSection, QStringLiteral("LastVisited"), QString()),
            p.GetProfileString(kSection, QStringLiteral("LastVisitedState"), QString()),
            int(p.GetProfileInt(kSection, QStringLiteral("LastVisitedActive"), 0))};
}

void TestRestoringEnd::store(const Stored& session) const
{
    const CAppProfile p = profile();
    QVERIFY(p.WriteProfileString(kSection, QStringLiteral("LastVisited"), session.addresses));
    QVERIFY(p.WriteProfileString(kSection, QStringLiteral("LastVisitedState"), session.marks));
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("LastVisitedActive"), session.active));
}

QStringList TestRestoringEnd::missingTabs(const QString& addresses) const
{
    const QStringList kept = addresses.split(u';', Qt::SkipEmptyParts);
    QStringList missing;
    for (const QString& tab : m_tabs) {
        if (!kept.contains(tab))
            missing << tab;
    }
    return missing;
}

void TestRestoringEnd::initTestCase()
{
    QVERIFY(orvtest::PlaceSupportFiles());
    m_display = std::make_unique<orvtest::RealDisplay>();
    if (!m_display->screen.missingPrograms().isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + m_display->screen.missingPrograms()));
    QVERIFY2(m_display->screen.isRunning(), qPrintable(m_display->screen.errorString()));

    // Pages with a picture and a frame each: the completions of frames and pages come one by
    // one while the pictures arrive at their different speeds.
    m_server = std::make_unique<orvtest::HttpServer>();
    for (int number = 1; number <= kTabs; ++number) {
        const QByteArray n = QByteArray::number(number);
        const QByteArray frame = "<iframe src=\"/frame/" + n + ".html\"></iframe>";
        m_server->route(QStringLiteral("/tab/%1.html").arg(number),
                        orvtest::HttpResponse::ok("<html><head><title>Tab " + n + "</title></head><body><img src=\"/img/"
                                                  + n + ".png\">" + frame + "</body></html>")
                            .withHeader("Cache-Control", "no-store"));
        m_server->route(QStringLiteral("/frame/%1.html").arg(number),
                        orvtest::HttpResponse::ok("<html><body>frame " + n + "</body></html>")
                            .withHeader("Cache-Control", "no-store"));
        m_server->route(QStringLiteral("/img/%1.png").arg(number),
                        orvtest::HttpResponse::ok(picture(number), "image/png")
                            .withHeader("Cache-Control", "no-store")
                            .slowly(40, 10 * (number % 5)));
        m_tabs << m_server->url(QStringLiteral("/tab/%1.html").arg(number)).toString();
    }
    QVERIFY(m_server->isListening());

    // Startup "Resume Last Visited Pages"; the close asks nothing.
    const CAppProfile p = profile();
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("Startup"), 2));
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("OneInstance"), 0));
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("ConfirmExit"), 0));

    // A first run, past the first-run page that would open a tab of its own.
    {
        orvtest::ProgramProcess first([] { ::signal(SIGTERM, SIG_DFL); });
        start(first);
        QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
        const bool pastFirstRun = waitWhileRunning(first, [&] {
            return !p.GetProfileString(kSection, QStringLiteral("bFirstRun"), QString()).isEmpty();
        });
        QVERIFY2(pastFirstRun, first.readAll().constData());
        QCOMPARE(::kill(pid_t(first.processId()), SIGTERM), 0);
        QVERIFY2(first.waitForFinished(kWaitMs), first.readAll().constData());
    }

    // The twenty tabs stored, then reopened whole and stored again by the program's own close.
    store({m_tabs.join(u';') + u';', QStringLiteral("0;").repeated(kTabs), 0});
    orvtest::ProgramProcess whole([] { ::signal(SIGTERM, SIG_DFL); });
    start(whole);
    QVERIFY2(whole.waitForStarted(), qPrintable(whole.errorString()));
    const bool loaded = waitWhileRunning(whole, [&] { return pathsAsked(QStringLiteral("/img/")) == kTabs; });
    QVERIFY2(loaded, whole.readAll().constData());
    QCOMPARE(::kill(pid_t(whole.processId()), SIGTERM), 0);
    QVERIFY2(whole.waitForFinished(kWaitMs), whole.readAll().constData());
    QCOMPARE(whole.exitStatus(), QProcess::NormalExit);
    QCOMPARE(whole.exitCode(), 0);
    m_session = stored();
    QVERIFY2(missingTabs(m_session.addresses).isEmpty(), qPrintable(m_session.addresses));
}

void TestRestoringEnd::cleanupTestCase()
{
    m_server.reset();
    m_display.reset();
}

void TestRestoringEnd::endWhileRestoring_data()
{
    QTest::addColumn<int>("end");
    // The moment: the window shown, then so many pages and so many of their pictures asked for.
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("pictures");
    const struct
    {
        End end;
        const char* name;
    } ends[] = {{End::Close, "close"}, {End::Term, "SIGTERM"}, {End::Interrupt, "Ctrl+C"}};
    const struct
    {
        int pages;
        int pictures;
        const char* name;
    } moments[] = {{0, 0, "window shown"},
                   {1, 0, "first page asked"},
                   {2, 0, "the others released"},
                   {kTabs, 0, "every page asked"},
                   {kTabs, 1, "first picture asked"},
                   {kTabs, 5, "five pictures asked"},
                   {kTabs, 10, "half the pictures asked"},
                   {kTabs, 15, "fifteen pictures asked"},
                   {kTabs, kTabs, "every picture asked"}};
    for (const auto& end : ends) {
        for (const auto& moment : moments)
            QTest::addRow("%s, %s", end.name, moment.name) << int(end.end) << moment.pages << moment.pictures;
    }
}

void TestRestoringEnd::endWhileRestoring()
{
    QFETCH(int, end);
    QFETCH(int, pages);
    QFETCH(int, pictures);
    store(m_session);
    m_server->clearRequests();

    // The runner's own handling of these signals is not the program's.
    orvtest::ProgramProcess process([] {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
    });
    start(process);
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    const QString window = orvtest::waitForWindow(QStringLiteral("Orvella"), false);
    QVERIFY2(!window.isEmpty(), process.readAll().constData());
    const bool reached = waitWhileRunning(process, [&] {
        return pathsAsked(QStringLiteral("/tab/")) >= pages && pathsAsked(QStringLiteral("/img/")) >= pictures;
    });
    QVERIFY2(reached, process.readAll().constData());

    switch (End(end)) {
    case End::Close:
        // The window manager's close, as its close button or Alt+F4 gives it.
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                               window, QStringLiteral("key"), QStringLiteral("alt+F4")}),
                 0);
        break;
    case End::Term:
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        break;
    case End::Interrupt:
        // The terminal sends it to its foreground process group: the program and its helpers.
        QCOMPARE(::kill(-pid_t(process.processId()), SIGINT), 0);
        break;
    }
    const bool finished = process.waitForFinished(kWaitMs);
    const QByteArray output = process.readAll();
    QVERIFY2(finished, ((End(end) == End::Close ? afterTheClose(window) : QByteArray()) + output).constData());
    // A crash's status names its signal.
    const QByteArray status = (process.exitStatus() == QProcess::NormalExit ? "exit " : "signal ")
        + QByteArray::number(process.exitCode());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             (status + '\n' + endOfRun(output)).constData());
    const Stored after = stored();
    QVERIFY2(missingTabs(after.addresses).isEmpty(), qPrintable(after.addresses));
}

ORV_TEST_MAIN(TestRestoringEnd)
#include "tst_restoringend.moc"
