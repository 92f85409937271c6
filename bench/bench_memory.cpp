// Memory of tabs of one page: the proportional set size of all processes, for Orvella (its
// session of that many tabs) and for a bare Qt WebEngine program with as many tabs, runs
// alternated, medians and their ratio, for each count of tabs.
//
//   bench_memory [runs, default 5] [tab counts, default 1,10,50]
//
// The platform is the environment's QT_QPA_PLATFORM (offscreen when unset); run it under
// xvfb-run with QT_QPA_PLATFORM=xcb for a virtual X display.

#include "BenchOrvella.h"

#include <cstdio>

int main(int argc, char** argv)
{
    orvtest::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QList<int> counts;
    for (const QString& count : QString::fromLocal8Bit(argc > 2 ? argv[2] : "1,10,50").split(u',', Qt::SkipEmptyParts))
        counts.append(std::max(1, count.toInt()));

    bench::LoadReporter reporter;
    if (!bench::prepareOrvellaProfile(reporter.pageUrl(0))) {
        std::fprintf(stderr, "The first start of Orvella failed.\n");
        return 1;
    }
    for (const int tabs : counts) {
        // Orvella opens the tabs as a saved session; the bare program gets them as arguments.
        QStringList addresses;
        QString session;
        QString marks;
        for (int tab = 0; tab < tabs; ++tab) {
            addresses << reporter.pageUrl(tab);
            session += reporter.pageUrl(tab) + QLatin1Char(';');
            marks += QStringLiteral("0;");
        }
        const CAppProfile profile = bench::orvellaProfile();
        profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 2);
        // The bare program first, Orvella's builds after it.
        QList<bench::Program> programs{bench::bareBrowser(addresses)};
        programs += bench::orvellaBuilds({});
        const auto restoreSession = [&] {
            profile.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"), session);
            profile.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisitedState"), marks);
            profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("LastVisitedActive"), 0);
        };

        QList<QList<double>> total(programs.size());
        QList<QList<double>> main(programs.size());
        for (int run = 0; run < runs; ++run) {
            for (qsizetype i = 0; i < programs.size(); ++i) {
                restoreSession();
                double all = -1;
                double own = -1;
                const double ms = bench::runUntilLoaded(programs.at(i), reporter, tabs, [&](pid_t pid) {
                    QThread::msleep(1000); // the engine's processes settle after the loads
                    all = double(bench::pssKiB(bench::processTree(pid))) / 1024.0;
                    own = double(bench::pssKiB({pid})) / 1024.0;
                });
                if (ms < 0) {
                    std::fprintf(stderr, "%s did not load %d tabs.\n", qPrintable(programs.at(i).name), tabs);
                    return 1;
                }
                total[i].append(all);
                main[i].append(own);
            }
        }
        const double bare = bench::median(total.at(0));
        const bool offscreen =
            bench::programEnvironment().value(QStringLiteral("QT_QPA_PLATFORM")) == QLatin1String("offscreen");
        std::printf("Memory of %d tabs of one page (PSS), median of %d runs:\n", tabs, runs);
        std::printf("  %-19s %7.1f MiB, main process %7.1f MiB\n", "bare Qt WebEngine:", bare, bench::median(main.at(0)));
        for (qsizetype i = 1; i < programs.size(); ++i) {
            const double orv = bench::median(total.at(i));
            std::printf("  %-19s %7.1f MiB, main process %7.1f MiB, ratio %.2f\n",
                        qPrintable(programs.at(i).name + QLatin1Char(':')), orv, bench::median(main.at(i)), orv / bare);
        }
        if (tabs == 1 && offscreen)
            bench::printGoal("Memory, PSS of all processes, 1 tab, x bare", bench::median(total.at(1)) / bare, "<= 1.25");
        else if (tabs == 1)
            bench::printGoal("Memory, PSS of all processes, 1 tab, virtual X display, x bare",
                             bench::median(total.at(1)) / bare, "<= 1.15");
        else
            bench::printGoal(qPrintable(QStringLiteral("Memory, PSS of all processes, %1 tabs, x bare").arg(tabs)),
                             bench::median(total.at(1)) / bare, "(none)");
    }
    return 0;
}
