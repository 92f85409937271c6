// The content filter's cost per request: the automaton against the plain scan (one substring
// search per entry) for block lists of 1k, 10k and 100k entries; the longest time the window's
// thread is held when the list changes to 100k entries; then a page of 100 images on the real
// engine loaded with 100k entries against an empty list.
//
//   bench_contentfilter [rounds, default 5] [page loads per list, default 10]
//
// Match figures are the best of the rounds, per request, over 2000 addresses of which about
// one in twenty is blocked. Page figures are the median load time of the loads.

#include "BenchRun.h"
#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/webcontrol/WebBrowser.h"
#include "view/ContentFilter.h"
#include "view/UrlFilterMatcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

QString randomWord(QRandomGenerator& random, int minLength, int maxLength)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789-");
    const int length = minLength + int(random.bounded(maxLength - minLength + 1));
    QString word;
    for (int i = 0; i < length; ++i)
        word += letters.at(int(random.bounded(letters.size())));
    return word;
}

// Entries as block lists hold them: host names and host-plus-path fragments.
QStringList blockList(int count, QRandomGenerator& random)
{
    QStringList entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString entry = randomWord(random, 4, 12) + u'.' + randomWord(random, 3, 10) + QStringLiteral(".com");
        if (i % 3 == 0)
            entry += u'/' + randomWord(random, 2, 8) + u'/';
        entries.append(entry);
    }
    return entries;
}

QStringList addresses(const QStringList& entries, int count, QRandomGenerator& random)
{
    QStringList list;
    for (int i = 0; i < count; ++i) {
        QString host = i % 20 == 0 && !entries.isEmpty() ? entries.at(int(random.bounded(entries.size())))
                                                         : QStringLiteral("www.") + randomWord(random, 5, 12) + QStringLiteral(".org");
        list.append(QStringLiteral("http://") + host + u'/' + randomWord(random, 4, 10) + u'/'
                    + randomWord(random, 6, 16) + QStringLiteral(".js?v=") + randomWord(random, 4, 8));
    }
    return list;
}

int plainScan(const QStringList& entries, const QString& address)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (address.contains(entries.at(i)))
            return i;
    }
    return -1;
}

template <typename Match>
double bestNsPerRequest(int rounds, const QStringList& probe, Match match, long long* checksum)
{
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        long long sum = 0;
        QElapsedTimer timer;
        timer.start();
        for (const QString& address : probe)
            sum += match(address);
        best = std::min(best, double(timer.nsecsElapsed()) / probe.size());
        *checksum = sum;
    }
    return best;
}

class VerdictSink : public CProtocolSink
{
public:
    void ReportData(DWORD, ULONG, ULONG) override {}
    void ReportResult(HRESULT, DWORD, const QString&) override {}
};

const bool g_schemeRegistered = [] {
    RegisterContentFilterScheme();
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    orvtest::TestEnvironment environment;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    const int loads = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 10;
    QTextStream out(stdout);
    bool ok = g_schemeRegistered;

    QRandomGenerator random(42);
    const QStringList full = blockList(100000, random);
    double matchNsAtFull = 0;
    out << "Per request, best of " << rounds << ", 2000 addresses:\n";
    out << "  entries   build ms   automaton ns   plain scan ns   ratio\n";
    for (int count : {1000, 10000, 100000}) {
        const QStringList entries = full.mid(0, count);
        const QStringList probe = addresses(entries, 2000, random);
        QElapsedTimer build;
        build.start();
        const UrlFilterMatcher matcher(entries);
        const double buildMs = double(build.nsecsElapsed()) / 1e6;
        long long fast = 0;
        long long slow = 0;
        const double automaton = bestNsPerRequest(rounds, probe, [&](const QString& a) { return matcher.FirstMatch(a); }, &fast);
        const double scan = bestNsPerRequest(std::min(rounds, count >= 100000 ? 2 : rounds), probe,
                                             [&](const QString& a) { return plainScan(entries, a); }, &slow);
        if (fast != slow)
            ok = false;
        if (count == full.size())
            matchNsAtFull = automaton;
        out << QString::asprintf("  %7d   %8.1f   %12.0f   %13.0f   %5.0fx\n", count, buildMs, automaton, scan,
                                 scan / automaton);
    }

    // A change of the list as the Content Filter dialog makes it, then requests as pages make
    // them: the longest the window's thread is kept from its events until the new list is in
    // force, seen as the largest gap between the ticks of a 1 ms timer.
    double longestBlockMs = 0;
    {
        CFilterContent filter;
        VerdictSink sink;
        const auto blocked = [&](const QString& address) { return filter.Start(address, &sink) == S_OK; };
        g_UrlFilterList = QStringList{QStringLiteral("old.example.com")};
        blocked(QStringLiteral("http://www.example.org/a.js"));
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestBlockMs = std::max(longestBlockMs, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        ticker.start();
        sinceTick.start();
        QElapsedTimer call;
        call.start();
        g_UrlFilterList = full;
        blocked(QStringLiteral("http://www.example.org/a.js"));
        longestBlockMs = std::max(longestBlockMs, double(call.nsecsElapsed()) / 1e6);
        QElapsedTimer waited;
        waited.start();
        while (!blocked(QStringLiteral("http://") + full.last() + u'/') && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        const double inForceMs = double(waited.nsecsElapsed()) / 1e6;
        ticker.stop();
        out << QString::asprintf("List changed to %lld entries: in force after %.1f ms, window's thread held at most %.1f ms\n",
                                 static_cast<long long>(full.size()), inForceMs, longestBlockMs);
        g_UrlFilterList.clear();
        blocked(QStringLiteral("http://www.example.org/a.js"));
    }
    out.flush();

    // A page of 100 images, each a distinct address, none blocked, so every request is matched.
    orvtest::HttpServer server;
    QByteArray page = "<html><head><link rel='icon' href='data:,'><title>p</title></head><body>";
    for (int i = 0; i < 100; ++i)
        page += "<img src='/img/" + QByteArray::number(i) + ".gif'>";
    page += "</body></html>";
    server.addPage(QStringLiteral("/page.html"), page);
    server.route(QStringLiteral("/img/*"), orvtest::HttpResponse::ok(BlockedImage(), "image/gif"));
    CFilterContent filter;
    RegisterContentFilter(&filter);
    orv::webcontrol::WebBrowser browser;
    auto medianLoadMs = [&](int count) {
        QList<double> times;
        for (int i = 0; i < count; ++i) {
            QElapsedTimer timer;
            timer.start();
            // A new query each time keeps the engine's cache out of it.
            if (!browsertest::loadAndWait(browser, server.url(QStringLiteral("/page.html?n=%1").arg(i))))
                ok = false;
            times.append(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    };
    g_UrlFilterList.clear();
    medianLoadMs(2);  // warm the engine
    const double empty = medianLoadMs(loads);
    g_UrlFilterList = full;
    // Built once when the list changes, not per request; the loads start with it in force.
    {
        CFilterContent filter;
        VerdictSink sink;
        while (filter.Start(QStringLiteral("http://") + full.last() + u'/', &sink) != S_OK)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const double loaded = medianLoadMs(loads);
    g_UrlFilterList.clear();
    const double emptyAgain = medianLoadMs(loads);
    UnregisterContentFilter(&filter);
    out << "Page with 100 image requests, median of " << loads << " loads:\n";
    out << QString::asprintf("  empty list          %8.1f ms\n", empty);
    out << QString::asprintf("  100000 entries      %8.1f ms\n", loaded);
    out << QString::asprintf("  empty list again    %8.1f ms\n", emptyAgain);
    out.flush();
    bench::printGoal("Content filter, 100k entries: longest hold of the window's thread on a change, ms",
                     longestBlockMs, "<= 50");
    bench::printGoal("Content filter, 100k entries: match per request, microseconds", matchNsAtFull / 1000.0, "<= 10");
    if (!ok)
        out << "FAILED: the automaton and the scan disagreed, or a page did not load\n";
    return ok ? 0 : 1;
}
