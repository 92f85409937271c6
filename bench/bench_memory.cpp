// Memory of tabs of one page: the proportional set size of all processes, for Orvella (its
// session of that many tabs) and for a bare Qt WebEngine program with as many tabs, runs
// alternated, medians and their ratio, for each count of tabs; and the same split by the kind of
// process (the program itself, the engine's page renderers, GPU, utility and zygote processes),
// so that a difference can be placed.
//
//   bench_memory [runs, default 5] [tab counts, default 1,10,25,50]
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
    for (const QString& count : QString::fromLocal8Bit(argc > 2 ? argv[2] : "1,10,25,50").split(u',', Qt::SkipEmptyParts))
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

        // Per program and run: MiB of all processes, and MiB (PSS and USS) and count of
        // processes by kind.
        QList<QList<double>> total(programs.size());
        QList<QMap<QString, QList<double>>> kindMiB(programs.size());
        QList<QMap<QString, QList<double>>> kindUssMiB(programs.size());
        QList<QMap<QString, QList<double>>> kindCount(programs.size());
        for (int run = 0; run < runs; ++run) {
            for (qsizetype i = 0; i < programs.size(); ++i) {
                bench::writeSession(profile, session, marks, 0);
                QMap<QString, bench::KindMemory> kinds;
                const double ms = bench::runUntilLoaded(programs.at(i), reporter, tabs, [&](pid_t pid) {
                    QThread::msleep(1000); // the engine's processes settle after the loads
                    kinds = bench::pssByKind(bench::processTree(pid));
                });
                if (ms < 0) {
                    std::fprintf(stderr, "%s did not load %d tabs.\n", qPrintable(programs.at(i).name), tabs);
                    return 1;
                }
                // More pages than tabs: what was measured is not that many tabs.
                if (reporter.done() > tabs) {
                    std::fprintf(stderr, "%s loaded %d pages for %d tabs.\n", qPrintable(programs.at(i).name),
                                 reporter.done(), tabs);
                    return 1;
                }
                double all = 0;
                for (auto kind = kinds.cbegin(); kind != kinds.cend(); ++kind) {
                    all += double(kind->pssKiB) / 1024.0;
                    kindMiB[i][kind.key()].append(double(kind->pssKiB) / 1024.0);
                    kindUssMiB[i][kind.key()].append(double(kind->ussKiB) / 1024.0);
                    kindCount[i][kind.key()].append(kind->processes);
                }
                total[i].append(all);
            }
        }
        const double bare = bench::median(total.at(0));
        const bool offscreen =
            bench::programEnvironment().value(QStringLiteral("QT_QPA_PLATFORM")) == QLatin1String("offscreen");
        std::printf("Memory of %d tabs of one page (PSS), median of %d runs:\n", tabs, runs);
        for (qsizetype i = 0; i < programs.size(); ++i) {
            const double all = bench::median(total.at(i));
            std::printf("  %-19s %7.1f MiB", qPrintable(programs.at(i).name + QLatin1Char(':')), all);
            if (i > 0)
                std::printf(", ratio %.2f", all / bare);
            std::printf("\n");
            for (auto kind = kindMiB.at(i).cbegin(); kind != kindMiB.at(i).cend(); ++kind)
                std::printf("    %-17s %7.1f MiB (own %7.1f MiB) in %3.0f processes\n",
                            qPrintable(kind.key() + QLatin1Char(':')), bench::median(kind.value()),
                            bench::median(kindUssMiB.at(i).value(kind.key())),
                            bench::median(kindCount.at(i).value(kind.key())));
        }
        const double ratio = bench::median(total.at(1)) / bare;
        const QString what = QStringLiteral("Memory, PSS of all processes, %1 %2%3, x bare")
                                 .arg(tabs)
                                 .arg(tabs == 1 ? QStringLiteral("tab") : QStringLiteral("tabs"))
                                 .arg(offscreen ? QString() : QStringLiteral(", virtual X display"));
        // One tab carries the program's own fixed cost, which weighs most offscreen.
        bench::printGoal(qPrintable(what), ratio, tabs == 1 && offscreen ? "<= 1.25" : "<= 1.15");
    }
    return 0;
}
