// Start-up time: from the process start to the page's load event, for Orvella and for a bare Qt
// WebEngine program on the same local page, runs alternated, medians and their ratio. Falkon, the
// peer Qt WebEngine browser, runs too where it is installed (scripts/bench.sh installs it). Each
// program runs as shipped and composing its pages in software (QT_QUICK_BACKEND=software), which
// is the faster of the two on a software GL renderer; every median is given as a ratio to the
// faster variant of the bare program.
//
//   bench_startup [runs, default 15]
//
// The platform is the environment's QT_QPA_PLATFORM (offscreen when unset); run it under
// xvfb-run with QT_QPA_PLATFORM=xcb for a virtual X display.

#include "BenchOrvella.h"

#include <QStandardPaths>

#include <cstdio>

namespace {

// The program as shipped, then composing in software.
QList<bench::Program> withSoftwareComposition(const bench::Program& program)
{
    bench::Program software = program;
    software.name += QStringLiteral(", software");
    software.environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    return {program, software};
}

} // namespace

int main(int argc, char** argv)
{
    orvtest::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    bench::LoadReporter reporter;
    if (const QString missing = bench::prepareOrvellaProfile(reporter.pageUrl(0)); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }
    // The bare program's two variants first, Orvella's builds after them.
    QList<bench::Program> programs = withSoftwareComposition(bench::bareBrowser({reporter.pageUrl(0)}));
    constexpr qsizetype bareVariants = 2;
    for (const bench::Program& build : bench::orvellaBuilds({reporter.pageUrl(0)}))
        programs += withSoftwareComposition(build);
    // A private window keeps Falkon from offering to restore the session each killed run leaves.
    const QString falkon = QStandardPaths::findExecutable(QStringLiteral("falkon"));
    if (!falkon.isEmpty())
        programs += withSoftwareComposition(
            {QStringLiteral("Falkon"), falkon,
             {QStringLiteral("--no-remote"), QStringLiteral("--private-browsing"), reporter.pageUrl(0)},
             bench::programEnvironment()});
    // One start of each before measuring, so all find the same warm caches. A Falkon variant that
    // does not load the page is left out rather than ending the benchmark.
    for (qsizetype i = 0; i < programs.size();) {
        const bool loaded = bench::runUntilLoaded(programs.at(i), reporter, 1, [](pid_t) {}) >= 0;
        if (!loaded && programs.at(i).path == falkon) {
            std::fprintf(stderr, "%s did not load the page; it is left out.\n", qPrintable(programs.at(i).name));
            programs.removeAt(i);
            continue;
        }
        ++i;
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
    QList<double> medians;
    for (const QList<double>& programTimes : times)
        medians.append(bench::median(programTimes));
    const double bare = std::min(medians.at(0), medians.at(1));
    const QString platform = bench::programEnvironment().value(QStringLiteral("QT_QPA_PLATFORM"));
    std::printf("Start to first page loaded, platform %s, median of %d runs, ratio to the faster bare variant:\n",
                qPrintable(platform), runs);
    for (qsizetype i = 0; i < programs.size(); ++i)
        std::printf("  %-38s %7.1f ms, ratio %.2f\n", qPrintable(programs.at(i).name + QLatin1Char(':')),
                    medians.at(i), medians.at(i) / bare);
    // Orvella as shipped: it chooses its composition itself.
    const double orvella = medians.at(bareVariants);
    const bool offscreen = platform == QLatin1String("offscreen");
    bench::printGoal(offscreen ? "Start to first page, offscreen, x faster bare variant"
                               : "Start to first page, virtual X display, x faster bare variant",
                     orvella / bare, offscreen ? "<= 1.15" : "<= 1.10");
    double fastestFalkon = 0;
    for (qsizetype i = 0; i < programs.size(); ++i)
        if (programs.at(i).path == falkon && (fastestFalkon == 0 || medians.at(i) < fastestFalkon))
            fastestFalkon = medians.at(i);
    if (fastestFalkon > 0)
        bench::printGoal(offscreen ? "Start to first page, offscreen, x faster Falkon variant"
                                   : "Start to first page, virtual X display, x faster Falkon variant",
                         orvella / fastestFalkon, "< 1.00");
    return 0;
}
