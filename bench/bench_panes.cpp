// Start-up with many favorites (the favorites bar and pane shown) and with a long history (the
// History pane shown): the time from the start to the first page loaded with none, with a tenth
// and with all of them, runs alternated, medians. The extra time of the large count against ten
// times that of the tenth shows whether the cost grows faster than the entries.
//
//   bench_panes [runs, default 9] [favorites, default 2000] [history entries, default 5000]
//
// Half of the favorites lie in the Favorites folder itself (each a button of the bar), the
// rest in folders of 25. History entries spread over 60 days and 400 sites.

#include "BenchOrvella.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace {

// Pane ids written as iSelectedPane, so that the started program shows the Favorites pane or the
// History pane; `prepare` picks one by the config's kind.
constexpr int IDR_PANE_HISTORY = 20000;
constexpr int IDR_PANE_FAVORITES = 20017;

// Makes the parent folder first and truncates any old file; true only when the file opened and
// every byte was written. A failed mkpath shows up as the open failing.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The first half (i < count / 2) goes straight into `folder`, the rest into folders of 25. With
// count 2000, i = 1000 goes to "Folder 000" and i = 1999 goes to (999 / 25) "Folder 039".
// Addresses cycle over 700 sites. Stops with false at the first file that could not be written.
bool makeFavorites(const QString& folder, int count)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString sub = i < count / 2 ? QString() : QStringLiteral("/Folder %1").arg((i - count / 2) / 25, 3, 10, QLatin1Char('0'));
        const QByteArray text = "[InternetShortcut]\r\nURL=http://site" + QByteArray::number(i % 700)
                                + ".example.org/page/" + QByteArray::number(i) + ".html\r\n";
        if (!writeFile(folder + sub + QStringLiteral("/Favorite page %1.url").arg(i, 5, 10, QLatin1Char('0')), text))
            return false;
    }
    return true;
}

QByteArray historyFile(int count)
{
    QJsonArray list;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        // Spreads the entries evenly over 60 days back from now. With count 5000, each step is
        // 86,400,000 × 60 / 5000 = 1,036,800 ms (about 17 minutes), so the last entry is just
        // under 60 days old. The max guards the division when count is 0.
        const double when = double(now - qint64(i) * 60 * 60 * 24 * 1000 * 60 / std::max(1, count));
        list.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("http://www.site%1.example.org/path/page%2.html").arg(i % 400).arg(i)},
                                {QStringLiteral("title"), QStringLiteral("Page %1").arg(i)},
                                {QStringLiteral("visited"), when},
                                {QStringLiteral("updated"), when}});
    }
    // With count 0 this writes an object with an empty "entries" list; that is the history every
    // favorites case starts with.
    return QJsonDocument(QJsonObject{{QStringLiteral("entries"), list}}).toJson(QJsonDocument::Compact);
}

// One measured case: which kind of entry is filled, and how many entries.
struct Config
{
    bool favorites = true; // else history
    int count = 0;
};

} // namespace

int main(int argc, char** argv)
{
    orvtest::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    // At least 10, so that the tenth case has at least one entry.
    const int favorites = argc > 2 ? std::max(10, atoi(argv[2])) : 2000;
    const int history = argc > 3 ? std::max(10, atoi(argv[3])) : 5000;

    bench::LoadReporter reporter;
    if (const QString missing = bench::prepareOrvellaProfile(reporter.pageUrl(0)); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }
    const QString appData = environment.appDataFolder();
    const QString favoritesFolder = appData + QStringLiteral("/Favorites");
    const QString historyPath = appData + QStringLiteral("/Preferences/UrlHistory.json");
    // The order matters. Indices 0–2 are favorites (none, tenth, all) and 3–5 are history, and the
    // report finds them as kind * 3 + 0, 1 or 2.
    const QList<Config> configs{{true, 0}, {true, favorites / 10}, {true, favorites},
                                {false, 0}, {false, history / 10}, {false, history}};
    // Every set of favorites is made once beside the folder and moved in for its runs.
    QDir(favoritesFolder).removeRecursively();
    // History files are built before any run, keyed by count, so building the JSON is not part of
    // the timed start.
    QHash<int, QByteArray> histories;
    for (const Config& config : configs) {
        // Each favorites set goes into "Favorites.N" beside the real folder. Count 0 gives an
        // empty folder.
        if (config.favorites && !makeFavorites(appData + QStringLiteral("/Favorites.%1").arg(config.count), config.count)) {
            std::fprintf(stderr, "The favorites could not be made.\n");
            return 1;
        }
        if (!config.favorites)
            histories.insert(config.count, historyFile(config.count));
    }

    const CAppProfile profile = bench::orvellaProfile();
    const auto prepare = [&](const Config& config) {
        profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("bSelectedPane"), 1);
        profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("iSelectedPane"),
                                config.favorites ? IDR_PANE_FAVORITES : IDR_PANE_HISTORY);
        profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("ExplorerBars"), config.favorites ? 32 : 1);
        // Favorites cases look up key 0, which the {false, 0} case always filled, so they start
        // with an empty history.
        writeFile(historyPath, histories.value(config.favorites ? 0 : config.count, historyFile(0)));
        // A rename puts the set in place without copying it. History cases get an empty Favorites
        // folder instead.
        if (config.favorites)
            QDir().rename(appData + QStringLiteral("/Favorites.%1").arg(config.count), favoritesFolder);
        else
            QDir().mkpath(favoritesFolder);
    };
    // Moves the set back out. If the real folder were left in place, the next favorites case's
    // rename into it would fail, and that case would run with the wrong favorites.
    const auto tidy = [&](const Config& config) {
        if (config.favorites)
            QDir().rename(favoritesFolder, appData + QStringLiteral("/Favorites.%1").arg(config.count));
        else
            QDir(favoritesFolder).removeRecursively();
    };

    const QList<bench::Program> builds = bench::orvellaBuilds({reporter.pageUrl(0)});
    QList<QList<QList<double>>> times(builds.size(), QList<QList<double>>(configs.size()));
    // Builds are innermost, so each case is run by every build in turn within a run. This
    // alternates them against drift over time.
    for (int run = 0; run < runs; ++run) {
        for (qsizetype c = 0; c < configs.size(); ++c) {
            for (qsizetype b = 0; b < builds.size(); ++b) {
                prepare(configs.at(c));
                const double ms = bench::runUntilLoaded(builds.at(b), reporter, 1, [](pid_t) {});
                // Runs before the failure check, so the folders are back in place even when the
                // program exits on an error.
                tidy(configs.at(c));
                if (ms < 0) {
                    std::fprintf(stderr, "%s did not load the page.\n", qPrintable(builds.at(b).name));
                    return 1;
                }
                times[b][c].append(ms);
            }
        }
    }

    std::printf("Start to first page loaded, median of %d runs:\n", runs);
    double growth[2] = {0, 0};
    double largestExtra[2] = {0, 0};
    for (qsizetype b = 0; b < builds.size(); ++b) {
        std::printf("  %s:\n", qPrintable(builds.at(b).name));
        for (int kind = 0; kind < 2; ++kind) {
            const qsizetype first = kind * 3;
            const double none = bench::median(times.at(b).at(first));
            // Both figures are extra time over the case with none.
            const double tenth = bench::median(times.at(b).at(first + 1)) - none;
            const double all = bench::median(times.at(b).at(first + 2)) - none;
            const char* what = kind == 0 ? "favorites (bar and pane shown)" : "history entries (pane shown)";
            // A tenth that added no measurable time leaves the growth unknown (printed as nan).
            const double grown = tenth > 0 ? all / (10 * tenth) : std::nan("");
            std::printf("    none: %7.1f ms; %5d %s: %+7.1f ms; %5d: %+7.1f ms (%.3f ms each); growth %.2f\n", none,
                        configs.at(first + 1).count, what, tenth, configs.at(first + 2).count, all,
                        all / configs.at(first + 2).count, grown);
            // The goals are judged on the first build only. The extra time is turned into seconds
            // for the favorites goal.
            if (b == 0) {
                growth[kind] = grown;
                largestExtra[kind] = all / 1000.0;
            }
        }
    }
    bench::printGoal(qPrintable(QStringLiteral("%1 favorites: extra start-up time, s").arg(favorites)), largestExtra[0], "< 0.30");
    bench::printGoal(qPrintable(QStringLiteral("Favorites %1 -> %2: extra time / (10 x extra time)").arg(favorites / 10).arg(favorites)),
                     growth[0], "<= 1.00");
    bench::printGoal(qPrintable(QStringLiteral("History %1 -> %2: extra time / (10 x extra time)").arg(history / 10).arg(history)),
                     growth[1], "<= 1.00");
    return 0;
}
