// Memory of tabs of one page: the proportional set size of all processes, for Orvella (its
// session of that many tabs) and for a bare Qt WebEngine program with as many tabs, runs
// alternated, medians and their ratio, for each count of tabs; and the same split by the kind of
// process (the program itself, the engine's page renderers, GPU, utility and zygote processes),
// so that a difference can be placed. Then the tabs opened one by one and shown, as a user opens
// them: Orvella gets each address from a second start, which hands it to the running window (a
// link opened from another program), the bare program from its input; what each tab after the
// first costs, in the program's own process and in all.
//
//   bench_memory [runs, default 5] [tab counts, default 1,10,25,50]
//
// The tabs opened one by one are measured for each count of at least 2.
//
// The platform is the environment's QT_QPA_PLATFORM (offscreen when unset); run it under
// xvfb-run with QT_QPA_PLATFORM=xcb for a virtual X display.

#include "BenchOrvella.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// The memory of the program and every process it started, once the engine's processes settled.
QMap<QString, bench::KindMemory> settledMemory(pid_t pid)
{
    QThread::msleep(1000);
    return bench::pssByKind(bench::processTree(pid));
}

double ownMiB(const QMap<QString, bench::KindMemory>& kinds)
{
    return double(kinds.value(QStringLiteral("browser")).pssKiB) / 1024.0;
}

double allMiB(const QMap<QString, bench::KindMemory>& kinds)
{
    double all = 0;
    for (const bench::KindMemory& kind : kinds)
        all += double(kind.pssKiB) / 1024.0;
    return all;
}

// Until the tab's page reported its load; false after a minute or when the program ended.
bool waitForTab(const bench::LoadReporter& reporter, int tab, const QProcess& program)
{
    QElapsedTimer waited;
    waited.start();
    while (reporter.tabDoneNs(tab) == 0) {
        if (waited.elapsed() > 60000 || program.state() != QProcess::Running)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// MiB that each tab after the first added, in the program's own process and in all processes.
struct PerTab
{
    double own = -1;
    double all = -1;
};

// The program with its first tab, then each further tab opened by `openTab` and shown; the
// memory once the first page loaded and once the last did.
template <typename OpenTab>
PerTab openOneByOne(QProcess& program, bench::LoadReporter& reporter, int tabs, OpenTab openTab)
{
    PerTab cost;
    if (!program.waitForStarted(10000) || !waitForTab(reporter, 0, program))
        return cost;
    const QMap<QString, bench::KindMemory> first = settledMemory(pid_t(program.processId()));
    for (int tab = 1; tab < tabs; ++tab) {
        if (!openTab(tab) || !waitForTab(reporter, tab, program))
            return cost;
    }
    const QMap<QString, bench::KindMemory> last = settledMemory(pid_t(program.processId()));
    cost.own = (ownMiB(last) - ownMiB(first)) / (tabs - 1);
    cost.all = (allMiB(last) - allMiB(first)) / (tabs - 1);
    return cost;
}

void endTree(QProcess& program)
{
    if (program.processId() > 0) {
        for (pid_t pid : bench::processTree(pid_t(program.processId())))
            ::kill(pid, SIGKILL);
    }
    program.waitForFinished(10000);
}

PerTab bareOneByOne(const bench::Program& bare, bench::LoadReporter& reporter, int tabs)
{
    reporter.reset();
    QProcess program;
    program.setProgram(bare.path);
    program.setArguments({QStringLiteral("--one-by-one")});
    program.setProcessEnvironment(bare.environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start();
    const auto open = [&](int tab) {
        return program.write((reporter.pageUrl(tab) + QLatin1Char('\n')).toUtf8()) > 0 && program.waitForBytesWritten(10000);
    };
    PerTab cost;
    if (program.waitForStarted(10000) && open(0))
        cost = openOneByOne(program, reporter, tabs, open);
    endTree(program);
    return cost;
}

// Orvella resumes a session of the first tab; each further address comes from a second start,
// which hands it to the running window and ends.
PerTab orvellaOneByOne(const bench::Program& orvella, bench::LoadReporter& reporter, int tabs)
{
    reporter.reset();
    const CAppProfile profile = bench::orvellaProfile();
    bench::writeSession(profile, reporter.pageUrl(0) + QLatin1Char(';'), QStringLiteral("0;"), 0);
    QProcess program;
    program.setProgram(orvella.path);
    program.setProcessEnvironment(orvella.environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start();
    const PerTab cost = openOneByOne(program, reporter, tabs, [&](int tab) {
        QProcess second;
        second.setProgram(orvella.path);
        second.setArguments({reporter.pageUrl(tab)});
        second.setProcessEnvironment(orvella.environment);
        second.setStandardOutputFile(QProcess::nullDevice());
        second.setStandardErrorFile(QProcess::nullDevice());
        second.start();
        // The second start ends once the running window took the address.
        return second.waitForFinished(60000) && second.exitCode() == 0;
    });
    endTree(program);
    return cost;
}

} // namespace

int main(int argc, char** argv)
{
    orvtest::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QList<int> counts;
    for (const QString& count : QString::fromLocal8Bit(argc > 2 ? argv[2] : "1,10,25,50").split(u',', Qt::SkipEmptyParts))
        counts.append(std::max(1, count.toInt()));

    bench::LoadReporter reporter;
    if (const QString missing = bench::prepareOrvellaProfile(reporter.pageUrl(0)); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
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
        // One tab carries the program's own fixed cost, which weighs most offscreen. On a display,
        // a restored session of many tabs costs no more than the bare program's tabs: past the
        // shown one, a tab's page process holds what the bare program's does.
        const char* goal = tabs == 1 && offscreen ? "<= 1.25" : !offscreen && tabs >= 10 ? "<= 1.00" : "<= 1.15";
        bench::printGoal(qPrintable(what), ratio, goal);
    }

    // Tabs opened one by one and shown. A second start hands its address to the running copy.
    const CAppProfile profile = bench::orvellaProfile();
    profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 2);
    profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("OneInstance"), 1);
    const bool offscreen = bench::programEnvironment().value(QStringLiteral("QT_QPA_PLATFORM")) == QLatin1String("offscreen");
    for (const int tabs : counts) {
        if (tabs < 2)
            continue;
        QList<bench::Program> programs{bench::bareBrowser({})};
        programs += bench::orvellaBuilds({});
        QList<QList<double>> own(programs.size());
        QList<QList<double>> all(programs.size());
        for (int run = 0; run < runs; ++run) {
            for (qsizetype i = 0; i < programs.size(); ++i) {
                const PerTab cost = i == 0 ? bareOneByOne(programs.at(i), reporter, tabs)
                                           : orvellaOneByOne(programs.at(i), reporter, tabs);
                if (cost.own < 0) {
                    std::fprintf(stderr, "%s did not open %d tabs one by one.\n", qPrintable(programs.at(i).name), tabs);
                    return 1;
                }
                own[i].append(cost.own);
                all[i].append(cost.all);
            }
        }
        std::printf("Memory of each tab after the first, %d tabs opened one by one and shown (PSS), median of %d runs:\n",
                    tabs, runs);
        for (qsizetype i = 0; i < programs.size(); ++i)
            std::printf("  %-19s %6.1f MiB in the program's own process, %6.1f MiB in all\n",
                        qPrintable(programs.at(i).name + QLatin1Char(':')), bench::median(own.at(i)),
                        bench::median(all.at(i)));
        const QString what = QStringLiteral("Memory per tab opened one by one, own process, %1 tabs%2, MiB")
                                 .arg(tabs)
                                 .arg(offscreen ? QString() : QStringLiteral(", virtual X display"));
        const QByteArray yardstick = QStringLiteral("bare: %1 MiB").arg(bench::median(own.at(0)), 0, 'f', 1).toUtf8();
        bench::printGoal(qPrintable(what), bench::median(own.at(1)), yardstick.constData());
    }
    profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("OneInstance"), 0);
    return 0;
}
