// Start-up time: from the process start to the page's load event, for Orvella and for a bare Qt
// WebEngine program on the same local page, runs alternated, medians and their ratio.
//
//   bench_startup [runs, default 15]
//
// The platform is the environment's QT_QPA_PLATFORM (offscreen when unset); run it under
// xvfb-run with QT_QPA_PLATFORM=xcb for a virtual X display.

#include "BenchOrvella.h"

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
    // One start of each before measuring, so both find the same warm caches.
    for (const bench::Program& program : programs)
        bench::runUntilLoaded(program, reporter, 1, [](pid_t) {});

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
    return 0;
}
