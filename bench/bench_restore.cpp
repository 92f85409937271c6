// A restored session of many tabs: the time from the start until the active tab's page has
// loaded, against a session of that one tab; and until every tab has loaded, against the bare
// Qt WebEngine program loading as many views. Runs alternated, medians and their ratios.
//
//   bench_restore [runs, default 9] [tabs, default 50]

#include "BenchOrvella.h"

#include <cstdio>

namespace {

// One saved session: the tab addresses and their marks, each entry ended by a semicolon, plus the
// index of the active tab, all handed to bench::writeSession as they stand.
struct Session
{
    QString addresses;
    QString marks;
    int active = 0;
};

// Builds one entry per tab in order; for 3 tabs the addresses are the pages of tabs 0, 1 and 2,
// each followed by a semicolon, and the marks are "0;0;0;".
Session sessionOf(const bench::LoadReporter& reporter, int tabs, int active)
{
    Session session;
    for (int tab = 0; tab < tabs; ++tab) {
        session.addresses += reporter.pageUrl(tab) + QLatin1Char(';');
        session.marks += QStringLiteral("0;");
    }
    session.active = active;
    return session;
}

} // namespace

int main(int argc, char** argv)
{
    orvtest::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    // Runs are at least 1 and tabs at least 2, so the middle tab (tabs / 2) is never tab 0; with 2
    // tabs it is tab 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const int tabs = argc > 2 ? std::max(2, atoi(argv[2])) : 50;
    // The user looked at a tab in the middle when the session was saved.
    const int active = tabs / 2;

    bench::LoadReporter reporter;
    // A non-empty message means the profile could not be prepared; it is printed and nothing is
    // measured.
    if (const QString missing = bench::prepareOrvellaProfile(reporter.pageUrl(0)); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }
    const CAppProfile profile = bench::orvellaProfile();
    profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 2);
    const Session many = sessionOf(reporter, tabs, active);
    // The one tab is the page the many-tab session shows, so both wait for the same address.
    Session one;
    one.addresses = reporter.pageUrl(active) + QLatin1Char(';');
    one.marks = QStringLiteral("0;");
    // The session is rewritten before every launch, so each many-tab and one-tab run starts from
    // the session it is meant to measure.
    const auto restore = [&](const Session& session) {
        bench::writeSession(profile, session.addresses, session.marks, session.active);
    };

    QStringList addresses;
    for (int tab = 0; tab < tabs; ++tab)
        addresses << reporter.pageUrl(tab);
    const bench::Program bare = bench::bareBrowser(addresses);
    const QList<bench::Program> builds = bench::orvellaBuilds({});

    QList<double> bareAll;
    QList<QList<double>> manyAll(builds.size());
    QList<QList<double>> manyActive(builds.size());
    QList<QList<double>> oneActive(builds.size());
    // Turns the reporter's finish time for a tab into milliseconds since the run began: started
    // 1,000,000,000 ns and done 1,250,000,000 ns give 250 ms; a tab with no finish time gives -1.
    const auto activeMs = [&](qint64 started, int tab) {
        const qint64 done = reporter.tabDoneNs(tab);
        return done > 0 ? double(done - started) / 1e6 : -1.0;
    };
    // Within each run the bare program goes first, then each build's many-tab and one-tab runs, so
    // slow drift of the machine falls on all of them alike.
    for (int run = 0; run < runs; ++run) {
        const double ms = bench::runUntilLoaded(bare, reporter, tabs, [](pid_t) {});
        if (ms < 0) {
            std::fprintf(stderr, "The bare program did not load %d views.\n", tabs);
            return 1;
        }
        bareAll.append(ms);
        for (qsizetype i = 0; i < builds.size(); ++i) {
            restore(many);
            qint64 started = 0;
            // started is filled in by the call and is the base the active tab's load time is
            // measured from.
            const double all = bench::runUntilLoaded(builds.at(i), reporter, tabs, [](pid_t) {}, &started);
            const double first = activeMs(started, active);
            restore(one);
            const double single = bench::runUntilLoaded(builds.at(i), reporter, 1, [](pid_t) {});
            // Any negative figure means a run did not finish; the benchmark stops with 1 rather
            // than take medians over incomplete runs.
            if (all < 0 || first < 0 || single < 0) {
                std::fprintf(stderr, "%s did not restore its session.\n", qPrintable(builds.at(i).name));
                return 1;
            }
            manyAll[i].append(all);
            manyActive[i].append(first);
            oneActive[i].append(single);
        }
    }

    const double bareMs = bench::median(bareAll);
    std::printf("Restored session of %d tabs (tab %d active), median of %d runs:\n", tabs, active, runs);
    std::printf("  bare Qt WebEngine, %d views loaded:     %8.1f ms\n", tabs, bareMs);
    for (qsizetype i = 0; i < builds.size(); ++i) {
        const double all = bench::median(manyAll.at(i));
        const double first = bench::median(manyActive.at(i));
        const double single = bench::median(oneActive.at(i));
        std::printf("  %s:\n", qPrintable(builds.at(i).name));
        std::printf("    active tab loaded, %d-tab session:    %8.1f ms\n", tabs, first);
        // The ratio is the many-tab time over the one-tab time, e.g. 600 ms / 500 ms = 1.20.
        std::printf("    active tab loaded, 1-tab session:     %8.1f ms, ratio %.2f\n", single, first / single);
        std::printf("    every tab loaded:                     %8.1f ms, ratio to bare %.2f\n", all, all / bareMs);
    }
    // Goals are checked only for the first build of the list; any other builds are printed above
    // but not checked.
    bench::printGoal(qPrintable(QStringLiteral("Restore: active tab of %1 tabs, x 1-tab session").arg(tabs)),
                     bench::median(manyActive.at(0)) / bench::median(oneActive.at(0)), "<= 1.20");
    bench::printGoal(qPrintable(QStringLiteral("Restore: all %1 tabs loaded, x bare").arg(tabs)),
                     bench::median(manyAll.at(0)) / bareMs, "<= 1.20");
    return 0;
}
