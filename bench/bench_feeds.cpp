// Feed conversion on inputs of about 90 KB as the fuzz target runs it (the pane's page, the text
// decoding of the whole feed, the feed-page check): plain text against inputs where nearly every
// character ends a replacement, and &amp; chains broken by other pieces (CDATA marks among them). The project's bound for a parser of outside data is 100 ms per
// 100 KB under the fuzz build; build this with the fuzz build's flags to compare with it.
//
//   bench_feeds [rounds, default 15]
//
// Each figure is the best of the rounds, in the thread's processor time, per 100 KB.

#include "navigation/Feeds.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <limits>

namespace {

qint64 threadNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QByteArray feedWithTitle(const QByteArray& title)
{
    return "<?xml version=\"1.0\"?><rss><channel><title>" + title
           + "</title><link>http://n.test/</link></channel></rss>";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 15;
    const QList<std::pair<const char*, QByteArray>> inputs{
        {"plain text", QByteArray("Plain text ").repeated(8000)},
        {"&amp;amp;... chain", "&" + QByteArray("amp;").repeated(22000)},
        {"mixed entities", QByteArray("a &amp;lt;b&amp;gt; &#6").repeated(4000)},
        {"&&&...lt;lt;lt;", QByteArray("&").repeated(20000) + QByteArray("lt;").repeated(20000)},
        {"nested CDATA openings", QByteArray("<![CDA").repeated(9000) + QByteArray("TA[").repeated(9000)},
        {"nested CDATA ends", QByteArray("]").repeated(44000) + QByteArray(">").repeated(22000)},
        // &amp; chains broken by other pieces, as the fuzzer found them.
        {"chains broken by almp;", QByteArray("&amp;amp;amp;almp;").repeated(5000)},
        {"chains broken by &amGp;", QByteArray("&amp;amGp;amp;").repeated(6500)},
        {"chains broken by NULs", QByteArray("&amp;amp;\0amp;", 14).repeated(6500)},
        {"repeated declarations", QByteArray("<?xml version=\"1.0\"?>&amp;amp;").repeated(3000)},
        {"chains broken by CDATA", QByteArray("&amp;<![CDATA[amp;]]>amp;").repeated(3600)},
        {"all of them", QByteArray("&amp;almp;&amGp;\0<?xml version=\"1.0\"?><![CDATA[&amp;amp;]]>&am", 62).repeated(1470)},
    };
    QTextStream out(stdout);
    for (const auto& [name, title] : inputs) {
        const QByteArray feed = feedWithTitle(title);
        qint64 best = std::numeric_limits<qint64>::max();
        for (int round = 0; round < rounds; ++round) {
            const qint64 start = threadNs();
            QString channelTitle;
            FeedToHtml(feed, &channelTitle);
            const QString text = QString::fromUtf8(feed);
            DecodeFeedText(text);
            LooksLikeFeedPage(text);
            best = std::min(best, threadNs() - start);
        }
        out << QStringLiteral("%1  %2 bytes  %3 ms per 100 KB\n")
                   .arg(QString::fromLatin1(name), -26)
                   .arg(feed.size(), 6)
                   .arg(double(best) / 1e6 * 102400.0 / double(feed.size()), 7, 'f', 2);
    }
    return 0;
}
