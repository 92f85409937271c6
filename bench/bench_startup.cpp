// Start-up time: from the process start to the page's load event, for Orvella and for a bare Qt
// WebEngine program on the same local page, runs alternated, medians and their ratio. Falkon, the
// peer Qt WebEngine browser, runs too where it is installed (scripts/bench.sh installs it).
//
//   bench_startup [runs, default 15]
//
// The platform is the environment's QT_QPA_PLATFORM (offscreen when unset); run it under
// xvfb-run with QT_QPA_PLATFORM=xcb for a virtual X display.

#include "BenchOrvella.h"

#include <QStandardPaths>

#include <cstdio>

int main(int argc, char** argv)
{
    orvtest::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    bench::LoadReporter reporter;
    if (!bench::prepareOrvellaProfile(reporter.pageUrl(0))) {
        std::fprintf(stderr, "The first start of Orvella failed.\n");
        return 1;
    }
    // The bare program first, Orvella's builds after it.
    QList<bench::Program> programs{bench::bareBrowser({reporter.pageUrl(0)})};
    programs += bench::orvellaBuilds({reporter.pageUrl(0)});
    // A private window keeps Falkon from offering to restore the session each killed run leaves.
    QString falkon = QStandardPaths::findExecutable(QStringLiteral("falkon"));
    if (!falkon.isEmpty())
        programs.append({QStringLiteral("Falkon"), falkon,
                         {QStringLiteral("--no-remote"), QStringLiteral("--private-browsing"), reporter.pageUrl(0)},
                         bench::programEnvironment()});
    // One start of each before measuring, so both find the same warm caches. A Falkon that does
    // not load the page is left out rather than ending the benchmark.
    for (qsizetype i = 0; i < programs.size(); ++i) {
        const bool loaded = bench::runUntilLoaded(programs.at(i), reporter, 1, [](pid_t) {}) >= 0;
        if (!loaded && !falkon.isEmpty() && programs.at(i).path == falkon) {
            std::fprintf(stderr, "Falkon did not load the page; it is left out.\n");
            programs.removeAt(i);
            falkon.clear();
        }
    }

    QList<QList<double>> times(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < programs.size(); ++i) {
            const double ms = bench::runUntilLoaded(programs.at(i), reporter, 1, [](pid_t) {});
            if (ms < 0) {
                std::fprintf(stderr, "%s did not load the page.\n", qPrintable(programs.at(i).name));
                return 1;
            }
            times[i].append(ms);
        }
    }
    const double bare = bench::median(times.at(0));
    const QString platform = bench::programEnvironment().value(QStringLiteral("QT_QPA_PLATFORM"));
    std::printf("Start to first page loaded, platform %s, median of %d runs:\n", qPrintable(platform), runs);
    std::printf("  %-19s %7.1f ms\n", "bare Qt WebEngine:", bare);
    for (qsizetype i = 1; i < programs.size(); ++i) {
        const double orv = bench::median(times.at(i));
        std::printf("  %-19s %7.1f ms, ratio %.2f\n", qPrintable(programs.at(i).name + QLatin1Char(':')), orv,
                    orv / bare);
    }
    const bool offscreen = platform == QLatin1String("offscreen");
    bench::printGoal(offscreen ? "Start to first page, offscreen, x bare" : "Start to first page, virtual X display, x bare",
                     bench::median(times.at(1)) / bare, offscreen ? "<= 1.15" : "<= 1.10");
    if (!falkon.isEmpty())
        bench::printGoal(offscreen ? "Start to first page, offscreen, x Falkon" : "Start to first page, virtual X display, x Falkon",
                         bench::median(times.at(1)) / bench::median(times.last()), "< 1.00");
    return 0;
}
