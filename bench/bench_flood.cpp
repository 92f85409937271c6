// A page that floods the window with title and address changes: a tab's page sets its title and
// pushes an address many times in a row; once it has, a second start hands another address to
// the running window. Measured: the time from that hand-over until the address's page has loaded
// (what the user waits for while the window works through the changes), against the same
// hand-over with no flood. Runs alternated, medians.
//
//   bench_flood [runs, default 3] [changes, default 100000]
//
// The platform is the environment's QT_QPA_PLATFORM (offscreen when unset); on a virtual X
// display each caption is a round trip to the X server, as for the user.

#include "BenchOrvella.h"

#include <cstdio>

namespace {

// Serves "/flood.html?n=N": on load the page sets its title and pushes an address N times, then
// requests "/flood-end". N = 0 is a quiet page that requests it at once.
class FloodPage
{
public:
    explicit FloodPage(orvtest::HttpServer& server) : m_server(server)
    {
        m_server.route(QStringLiteral("/flood.html"),
                       orvtest::HttpResponse::ok(
                           "<html><head><title>Flood</title></head><body><p>Flood</p><script>"
                           "addEventListener('load', function() { setTimeout(function() {"
                           " var n = +new URLSearchParams(location.search).get('n');"
                           " for (var i = 1; i <= n; ++i) {"
                           "  document.title = 'Step ' + i;"
                           "  try { history.pushState(null, '', '?n=' + n + '&step=' + i); } catch (e) {}"
                           " }"
                           " document.title = 'Flood done';"
                           " new Image().src = '/flood-end';"
                           "}, 0); });"
                           "</script></body></html>"));
        m_server.route(QStringLiteral("/flood-end"), [this](const orvtest::HttpRequest&) {
            m_ended = true;
            return orvtest::HttpResponse::withStatus(204);
        });
    }
    QString url(int changes) const { return m_server.url(QStringLiteral("/flood.html?n=%1").arg(changes)).toString(); }
    void reset() { m_ended = false; }
    bool ended() const { return m_ended; }

private:
    orvtest::HttpServer& m_server;
    std::atomic<bool> m_ended{false};
};

void endTree(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    for (pid_t pid : bench::processTree(pid_t(process.processId())))
        ::kill(pid, SIGKILL);
    process.waitForFinished(10000);
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QThread::msleep(1);
    return done();
}

// Starts the program on the flood page and, once the page has made its changes, hands it the
// reporter's page; the time from the hand-over until that page has loaded in ms, -1 when it did
// not within two minutes.
double answerAfterFlood(const bench::Program& program, FloodPage& flood, bench::LoadReporter& reporter, int changes)
{
    flood.reset();
    reporter.reset();
    const auto start = [&](QProcess& process, const QString& address) {
        process.setProgram(program.path);
        process.setArguments({address});
        process.setProcessEnvironment(program.environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start();
        return process.waitForStarted(10000);
    };
    QProcess window;
    double ms = -1;
    if (start(window, flood.url(changes)) && waitFor([&] { return flood.ended(); }, 60000)) {
        const qint64 handedOver = bench::nowNs();
        QProcess second;
        if (start(second, reporter.pageUrl(1)) && waitFor([&] { return reporter.tabDoneNs(1) > 0; }, 120000))
            ms = double(reporter.tabDoneNs(1) - handedOver) / 1e6;
        second.waitForFinished(10000);
        endTree(second);
    }
    endTree(window);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    orvtest::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int changes = argc > 2 ? std::max(1, atoi(argv[2])) : 100000;

    bench::LoadReporter reporter;
    orvtest::HttpServer server;
    FloodPage flood(server);
    if (!bench::prepareOrvellaProfile(reporter.pageUrl(0))) {
        std::fprintf(stderr, "The first start of Orvella failed.\n");
        return 1;
    }
    const QList<bench::Program> builds = bench::orvellaBuilds({});
    QList<QList<double>> flooded(builds.size());
    QList<QList<double>> quiet(builds.size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < builds.size(); ++i) {
            const double after = answerAfterFlood(builds.at(i), flood, reporter, changes);
            const double plain = answerAfterFlood(builds.at(i), flood, reporter, 0);
            if (plain < 0) {
                std::fprintf(stderr, "%s did not load the address handed over.\n", qPrintable(builds.at(i).name));
                return 1;
            }
            // A page not loaded within two minutes counts as two minutes.
            flooded[i].append(after < 0 ? 120000.0 : after);
            quiet[i].append(plain);
        }
    }
    const QString platform = bench::programEnvironment().value(QStringLiteral("QT_QPA_PLATFORM"));
    std::printf("An address handed over to the window, platform %s, median of %d runs:\n", qPrintable(platform), runs);
    for (qsizetype i = 0; i < builds.size(); ++i) {
        std::printf("  %s:\n", qPrintable(builds.at(i).name));
        std::printf("    after %d title and address changes: %9.1f ms\n", changes, bench::median(flooded.at(i)));
        std::printf("    with no flood:                          %9.1f ms\n", bench::median(quiet.at(i)));
    }
    bench::printGoal(qPrintable(QStringLiteral("Flood: address handed over after %1 changes, ms").arg(changes)),
                     bench::median(flooded.at(0)), "<= 1000");
    return 0;
}
