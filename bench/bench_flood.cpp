// A page that floods the window with title and address changes: a tab's page sets its title and
// pushes an address many times in a row; once it has, another address is handed to the running
// window as a second start hands it. Measured from the hand-over: until the window answered it
// and until the address's page has loaded (what the user waits for while the window works
// through the changes), against the same hand-over with no flood. Runs alternated, medians.
//
//   bench_flood [runs, default 3] [changes, default 100000]
//
// The platform is the environment's QT_QPA_PLATFORM (offscreen when unset); on a virtual X
// display each caption is a round trip to the X server, as for the user.

#include "BenchOrvella.h"
#include "process/SingleInstance.h"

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

struct Answer
{
    double handOverMs = -1; // until the window answered the hand-over
    double loadedMs = -1;   // until the page handed over had loaded
};

// Starts the program on the flood page and, once the page has made its changes, hands it the
// reporter's page as a second start does; -1 for what did not come within two minutes.
Answer answerAfterFlood(const bench::Program& program, FloodPage& flood, bench::LoadReporter& reporter, int changes)
{
    flood.reset();
    reporter.reset();
    QProcess window;
    window.setProgram(program.path);
    window.setArguments({flood.url(changes)});
    window.setProcessEnvironment(program.environment);
    window.setStandardOutputFile(QProcess::nullDevice());
    window.setStandardErrorFile(QProcess::nullDevice());
    window.start();
    Answer answer;
    if (window.waitForStarted(10000) && waitFor([&] { return flood.ended(); }, 60000)) {
        const qint64 handedOver = bench::nowNs();
        if (handover::HandOverArgument(reporter.pageUrl(1)) == handover::HandOverResult::Done)
            answer.handOverMs = double(bench::nowNs() - handedOver) / 1e6;
        if (waitFor([&] { return reporter.tabDoneNs(1) > 0; }, 120000))
            answer.loadedMs = double(reporter.tabDoneNs(1) - handedOver) / 1e6;
    }
    endTree(window);
    return answer;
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
    if (const QString missing = bench::prepareOrvellaProfile(reporter.pageUrl(0)); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }
    const QList<bench::Program> builds = bench::orvellaBuilds({});
    // What did not come within two minutes counts as two minutes.
    const auto capped = [](double ms) { return ms < 0 ? 120000.0 : ms; };
    QList<QList<double>> answered(builds.size());
    QList<QList<double>> loaded(builds.size());
    QList<QList<double>> quietAnswered(builds.size());
    QList<QList<double>> quietLoaded(builds.size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < builds.size(); ++i) {
            const Answer after = answerAfterFlood(builds.at(i), flood, reporter, changes);
            const Answer plain = answerAfterFlood(builds.at(i), flood, reporter, 0);
            if (plain.loadedMs < 0) {
                std::fprintf(stderr, "%s did not load the address handed over.\n", qPrintable(builds.at(i).name));
                return 1;
            }
            answered[i].append(capped(after.handOverMs));
            loaded[i].append(capped(after.loadedMs));
            quietAnswered[i].append(capped(plain.handOverMs));
            quietLoaded[i].append(plain.loadedMs);
        }
    }
    const QString platform = bench::programEnvironment().value(QStringLiteral("QT_QPA_PLATFORM"));
    std::printf("An address handed over to the window, platform %s, median of %d runs (120000: none; a hand-over waits 15 s for its answer, a load two minutes):\n",
                qPrintable(platform), runs);
    for (qsizetype i = 0; i < builds.size(); ++i) {
        std::printf("  %s:\n", qPrintable(builds.at(i).name));
        std::printf("    after %d title and address changes: answered %9.1f ms, loaded %9.1f ms\n", changes,
                    bench::median(answered.at(i)), bench::median(loaded.at(i)));
        std::printf("    with no flood:                          answered %9.1f ms, loaded %9.1f ms\n",
                    bench::median(quietAnswered.at(i)), bench::median(quietLoaded.at(i)));
    }
    bench::printGoal(qPrintable(QStringLiteral("Flood: window answers a hand-over after %1 changes, ms").arg(changes)),
                     bench::median(answered.at(0)), "<= 1000");
    return 0;
}
