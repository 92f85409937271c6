#include "Feeds.h"

#include "platform/inet/InetTransfer.h"
#include "platform/os/AtomicFile.h"

#include <QFile>
#include <QUrl>

namespace {

constexpr int kMaxAddress = 259;
// The page is shown from memory; its size stays well inside what the engine takes that way.
constexpr qsizetype kMaxPage = 1536 * 1024;

class FeedSink : public orv::inet::TransferSink
{
public:
    explicit FeedSink(qint64 limit) : m_limit(limit) {}
    bool onBlock(const char* data, qsizetype size) override
    {
        if (m_body.size() + size > m_limit) {
            m_tooLarge = true;
            return false;
        }
        m_body.append(data, size);
        return true;
    }
    QByteArray m_body;
    qint64 m_limit;
    bool m_tooLarge = false;
};

// The text between the first "<name>" and the next "</name>" after it; null when either is missing.
QString element(const QString& text, const QString& name)
{
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const QString close = QStringLiteral("</") + name + QLatin1Char('>');
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return QString();
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(close, from);
    if (end < 0)
        return QString();
    return text.mid(from, end - from).isNull() ? QStringLiteral("") : text.mid(from, end - from);
}

QString escaped(const QString& text)
{
    return DecodeFeedText(text).toHtmlEscaped();
}

// Only http and https links; anything else gives no address.
QString safeHref(const QString& link)
{
    const QString decoded = DecodeFeedText(link).trimmed();
    const QUrl url(decoded);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    return QString::fromUtf8(url.toEncoded()).toHtmlEscaped();
}

void replaceAll(QString& text, const QString& pattern, const QString& by)
{
    while (text.contains(pattern))
        text.replace(pattern, by);
}

} // namespace

bool IsFeedLinkType(const QString& type)
{
    return type.toUpper() == QLatin1String("APPLICATION/RSS+XML");
}

QString ResolveFeedHref(const QString& pageUrl, const QString& href)
{
    return QUrl(pageUrl).resolved(QUrl(href.trimmed())).toString();
}

bool LooksLikeFeedPage(const QString& bodyHtml)
{
    const QString head = bodyHtml.left(1000).toUpper();
    return head.contains(QLatin1String("RSS")) && head.contains(QLatin1String("XML VERSION"));
}

FeedLimits& FeedDownloadLimits()
{
    static FeedLimits limits;
    return limits;
}

bool DownloadFeedFile(const QString& address, const QString& path, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (address.isEmpty() || address.size() > kMaxAddress || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return fail(QStringLiteral("not an http or https address"));
    const FeedLimits& limits = FeedDownloadLimits();
    orv::inet::Request request;
    request.url = address;
    request.connectTimeoutMs = limits.connectTimeoutMs;
    request.timeoutMs = limits.totalTimeoutMs;
    request.headers = {QByteArrayLiteral("Accept: */*")};
    request.blockSize = 10240;
    FeedSink sink(limits.maxBytes);
    orv::inet::Transfer transfer;
    const bool complete = transfer.perform(request, sink);
    if (sink.m_tooLarge)
        return fail(QStringLiteral("the feed is larger than %1 bytes").arg(limits.maxBytes));
    if (!complete)
        return fail(transfer.error().text.isEmpty() ? QStringLiteral("transfer failed") : transfer.error().text);
    if (transfer.response().status != 200)
        return fail(QStringLiteral("status %1").arg(transfer.response().status));

    // Text mode: a line feed not already after a carriage return gets one.
    QByteArray data = address.toUtf8() + "\r\n";
    data.reserve(data.size() + sink.m_body.size() + sink.m_body.size() / 16);
    for (qsizetype i = 0; i < sink.m_body.size(); ++i) {
        const char c = sink.m_body.at(i);
        if (c == '\n' && (i == 0 || sink.m_body.at(i - 1) != '\r'))
            data.append('\r');
        data.append(c);
    }
    QString writeError;
    if (!orv::os::writeFileAtomically(path, data, &writeError))
        return fail(writeError);
    return true;
}

bool ReadFeedAddress(const QString& path, QString* address)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = file.readLine(kMaxAddress + 2);
    if (line.isEmpty())
        return false;
    QString text = QString::fromUtf8(line);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    *address = text;
    return true;
}

QString DecodeFeedText(const QString& input)
{
    QString text = input;
    const QString apostrophe = QStringLiteral("'");
    replaceAll(text, QStringLiteral("&lt;"), QStringLiteral("<"));
    replaceAll(text, QStringLiteral("&#60;"), QStringLiteral("<"));
    replaceAll(text, QStringLiteral("&gt;"), QStringLiteral(">"));
    replaceAll(text, QStringLiteral("&#62;"), QStringLiteral(">"));
    replaceAll(text, QStringLiteral("&amp;"), QStringLiteral("&"));
    replaceAll(text, QStringLiteral("&apos;"), apostrophe);
    replaceAll(text, QStringLiteral("&quot;"), apostrophe);
    replaceAll(text, QString(QChar(0x201C)), apostrophe);
    replaceAll(text, QString(QChar(0x201D)), apostrophe);
    replaceAll(text, QString(QChar(0x2018)), apostrophe);
    replaceAll(text, QString(QChar(0x2019)), apostrophe);
    replaceAll(text, QString(QChar(0x00A0)), QStringLiteral(" "));
    replaceAll(text, QString(QChar(0x00E9)), QStringLiteral("e"));
    replaceAll(text, QString(QChar(0x00EB)), QStringLiteral("e"));
    replaceAll(text, QString(QChar(0x2014)), QStringLiteral("-"));
    replaceAll(text, QString(QChar(0x2013)), QStringLiteral("-"));
    replaceAll(text, QString(QChar(0x0096)), QStringLiteral("-"));
    replaceAll(text, QStringLiteral("<![CDATA["), QString());
    replaceAll(text, QStringLiteral("]]>"), QString());
    return text;
}

QString FeedToHtml(const QByteArray& bytes, QString* channelTitle)
{
    const QString content = QString::fromUtf8(bytes);
    QStringList lines;
    // No script, no plug-ins, no forms, no frames; pictures and styles only.
    lines << QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                            "img-src http: https: data:; style-src 'unsafe-inline'; form-action 'none'; "
                            "base-uri 'none'\"></head>"
                            "<body style=\"word-wrap:break-word\">"
                            "<font size=\"2\" face=\"Trebuchet MS\" color=\"black\">");
    if (channelTitle)
        channelTitle->clear();
    const qsizetype channelStart = content.indexOf(QLatin1String("<channel>"));
    const qsizetype firstItem = channelStart < 0 ? -1 : content.indexOf(QLatin1String("<item>"), channelStart);
    if (channelStart >= 0 && firstItem >= 0) {
        const QString channel = content.mid(channelStart, firstItem - channelStart);
        const QString title = element(channel, QStringLiteral("title"));
        if (channelTitle && !title.isNull())
            *channelTitle = DecodeFeedText(title);
        lines << QStringLiteral("<font size=\"5\" face=\"Trebuchet MS\" color=\"#0000dd\">") << escaped(title)
              << QStringLiteral("</font>") << QStringLiteral("<br>") << QStringLiteral("<br>");
        const QString pubDate = element(channel, QStringLiteral("pubDate"));
        lines << escaped(pubDate);
        if (!pubDate.isNull())
            lines << QStringLiteral("<br>");
        lines << escaped(element(channel, QStringLiteral("link"))) << QStringLiteral(" - ")
              << escaped(element(channel, QStringLiteral("description"))) << QStringLiteral("<br>")
              << QStringLiteral("<br>") << QStringLiteral("<hr>");
        qsizetype size = 0;
        qsizetype from = firstItem;
        while (true) {
            const qsizetype start = content.indexOf(QLatin1String("<item>"), from);
            if (start < 0)
                break;
            const qsizetype end = content.indexOf(QLatin1String("</item>"), start);
            if (end < 0)
                break;
            const QString item = content.mid(start + 6, end - start - 6);
            from = end + 7;
            const QString href = safeHref(element(item, QStringLiteral("link")));
            QStringList entry;
            entry << (href.isEmpty() ? QStringLiteral("<a style=\"TEXT-DECORATION: none;\">")
                                     : QStringLiteral("<a href=\"") + href + QStringLiteral("\" style=\"TEXT-DECORATION: none;\">"))
                  << QStringLiteral("<font size=\"4\" face=\"Trebuchet MS\" color=\"#0000dd\">")
                  << escaped(element(item, QStringLiteral("title"))) << QStringLiteral("</font>") << QStringLiteral("</a>")
                  << QStringLiteral("<br>") << escaped(element(item, QStringLiteral("description")))
                  << QStringLiteral("<br>") << QStringLiteral("<font size=\"2\" face=\"Trebuchet MS\" color=\"#808080\">")
                  << escaped(element(item, QStringLiteral("pubDate"))) << QStringLiteral("</font>")
                  << QStringLiteral("<br>") << QStringLiteral("<hr>");
            for (const QString& line : std::as_const(entry))
                size += line.size();
            if (size > kMaxPage)
                break;
            lines << entry;
        }
    } else {
        lines << (channelStart >= 0 ? QStringLiteral("No items to read.") : QStringLiteral("Not RSS 2.0 format."));
    }
    lines << QStringLiteral("</font></body></html>");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool ConvertFeedToHtml(const QString& feedPath, const QString& htmlPath, QString* channelTitle)
{
    QFile feed(feedPath);
    if (!feed.open(QIODevice::ReadOnly)) {
        qWarning("Feeds: %s cannot be read: %s", qPrintable(feedPath), qPrintable(feed.errorString()));
        return false;
    }
    const QString html = FeedToHtml(feed.readAll(), channelTitle);
    QString error;
    if (!orv::os::writeFileAtomically(htmlPath, html.toUtf8(), &error)) {
        qWarning("Feeds: %s not written: %s", qPrintable(htmlPath), qPrintable(error));
        return false;
    }
    return true;
}
