#pragma once

// RSS 2.0 feeds without a feed engine: the feed links a page announces, the download of a feed
// into a feed file (first line its address, then the body), and the conversion of a feed file
// into a page. Feed text is HTML-escaped, links keep only http and https addresses, and the page
// carries a policy that forbids script, so a feed can never run script.

#include <QList>
#include <QString>

namespace orv::inet {
class Transfer;
}

// One feed link of a page.
struct RSS_URL
{
    QString title;
    QString url;
};

// A page's link element announces a feed: its type is exactly "application/rss+xml" in any
// case (no parameters; Atom and other types are not feeds here).
bool IsFeedLinkType(const QString& type);
// A link element's address resolved against the page's address.
QString ResolveFeedHref(const QString& pageUrl, const QString& href);

// The page text (body HTML) of a raw feed: "RSS" and "XML VERSION" within its first 1,000
// characters, compared in capitals.
bool LooksLikeFeedPage(const QString& bodyHtml);
// A raw feed as the engine shows it: XML shown as its source tree whose root is an rss element,
// or a page whose body text passes the rule above (a feed shown as text).
bool LooksLikeFeedPage(const QString& contentType, const QString& sourceRoot, const QString& bodyHtml);

// Fetches the address with its own scheme and port (https stays https, certificates checked),
// with time-outs and a size cap. Only a complete 200 answer replaces the file, whole; anything
// else leaves the file as it was. False on failure, with the reason in error. A transfer given
// lets another thread abort the download.
bool DownloadFeedFile(const QString& address, const QString& path, QString* error = nullptr,
                      orv::inet::Transfer* transfer = nullptr);
// The limits of a download; tests shorten them.
struct FeedLimits
{
    int connectTimeoutMs = 15000;
    int totalTimeoutMs = 30000;
    qint64 maxBytes = 1024 * 1024;
};
FeedLimits& FeedDownloadLimits();

// The first line of a feed file (its address, at most 259 characters); false when the file
// cannot be read or is empty.
bool ReadFeedAddress(const QString& path, QString* address);

// The decoding of an element's text: entities and a few UTF-8 punctuation marks to plain
// characters, CDATA marks removed.
QString DecodeFeedText(const QString& text);

// The page of a feed file, written whole to htmlPath. channelTitle gets the channel's title
// (empty when it has none). False when the feed file cannot be read or the page not written.
bool ConvertFeedToHtml(const QString& feedPath, const QString& htmlPath, QString* channelTitle = nullptr);
// The page itself, from a feed file's content. Titles, dates and the channel's address show as
// text; descriptions keep their harmless markup (InertFeedMarkup).
QString FeedToHtml(const QByteArray& content, QString* channelTitle = nullptr);
