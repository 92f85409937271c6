#include "Feeds.h"

#include "FeedMarkup.h"

#include "platform/inet/InetTransfer.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/ReadableFiles.h"

#include <QFile>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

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

// A description as the page shows it: decoded, its markup kept but inert.
QString inertMarkupOf(const QString& text)
{
    return InertFeedMarkup(DecodeFeedText(text));
}

// An element that holds text (a title, a date, an address) as the page shows it: decoded, every
// tag in it shown as written. Its character references still read as characters, so a title
// holding "&amp;amp;" shows one "&".
QString textOf(const QString& decoded)
{
    QString text = decoded;
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

QString textOfElement(const QString& element)
{
    return textOf(DecodeFeedText(element));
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

// Replaces the pattern until it no longer occurs, as repeating a replace-all from the start
// would, but in one pass: the output keeps the matcher's state after each of its characters, so
// an occurrence that a replacement makes with the text before it is found at once. Every pattern
// of the decoding table cannot overlap itself and is longer than its replacement, so the result
// is the same whatever order the occurrences are replaced in.
void replaceAll(QString& text, QStringView pattern, QStringView by)
{
    const qsizetype m = pattern.size();
    if (m == 1 && by.size() == 1) {
        // One character for another cannot make a new occurrence.
        text.replace(pattern[0], by[0]);
        return;
    }
    Q_ASSERT(m > 0 && by.size() < m);
    if (!text.contains(pattern))
        return;
    // The library's searches and copies do the bulk of the work wherever they can: a character
    // at a time, a long run of replacements (an "&amp;amp;amp;..." chain) would cost many
    // times what plain text of that length does.
    const auto inPattern = [pattern](QChar c) { return pattern.contains(c); };
    if (!by.isEmpty() && std::none_of(by.begin(), by.end(), inPattern)) {
        // No character of the replacement is in the pattern: a replacement makes no new
        // occurrence, so one pass replaces them all.
        text.replace(pattern.toString(), by.toString());
        return;
    }
    if (!by.isEmpty() && pattern.startsWith(by) && pattern.indexOf(by[0], 1) < 0) {
        // The pattern is its replacement and a rest ("&amp;" is "&" and "amp;"), and the
        // replacement's first character is nowhere else in it: a new occurrence can only begin
        // where a replacement was just put, so every rest that follows an occurrence goes too.
        const QStringView rest = pattern.mid(by.size());
        const QStringView input(text);
        QString out;
        out.reserve(text.size());
        qsizetype from = 0;
        for (qsizetype at = input.indexOf(pattern); at >= 0; at = input.indexOf(pattern, from)) {
            out.append(input.mid(from, at - from));
            out.append(by);
            from = at + m;
            while (input.mid(from).startsWith(rest))
                from += rest.size();
        }
        out.append(input.mid(from));
        text = std::move(out);
        return;
    }
    if (by.isEmpty()) {
        // A mark that goes (the CDATA marks): kept text is a stack from which the mark is taken
        // whenever its last character completes it. As the mark cannot overlap itself, taking it
        // can never complete another, and the result is that of repeated removal. Only the
        // mark's last character needs a look back, so the text between goes in library copies.
        const QChar last = pattern.back();
        const QStringView input(text);
        QString out;
        out.reserve(text.size());
        qsizetype from = 0;
        for (qsizetype at = input.indexOf(last); at >= 0; at = input.indexOf(last, from)) {
            out.append(input.mid(from, at + 1 - from));
            from = at + 1;
            if (QStringView(out).endsWith(pattern))
                out.chop(m);
        }
        out.append(input.mid(from));
        text = std::move(out);
        return;
    }
    // Longest proper border of each prefix of the pattern.
    QVarLengthArray<qsizetype, 16> border(m + 1);
    border[0] = -1;
    for (qsizetype i = 0, k = -1; i < m; ++i) {
        while (k >= 0 && pattern[k] != pattern[i])
            k = border[k];
        border[i + 1] = ++k;
    }
    QString out;
    out.reserve(text.size());
    std::vector<qsizetype> state; // matched length after each output character
    state.reserve(size_t(text.size()) + 1);
    state.push_back(0);
    QVarLengthArray<QChar, 16> pending; // characters still to output, the next one last
    for (const QChar c : std::as_const(text)) {
        pending.append(c);
        while (!pending.isEmpty()) {
            const QChar next = pending.last();
            pending.removeLast();
            qsizetype k = state.back();
            while (k >= 0 && pattern[k] != next)
                k = border[k];
            ++k;
            out.append(next);
            state.push_back(k);
            if (k < m)
                continue;
            out.chop(m);
            state.resize(state.size() - size_t(m));
            for (qsizetype i = by.size() - 1; i >= 0; --i)
                pending.append(by[i]);
        }
    }
    text = std::move(out);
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

bool LooksLikeFeedPage(const QString& contentType, const QString& sourceRoot, const QString& bodyHtml)
{
    const QString type = contentType.trimmed().toLower();
    const bool xml = type.endsWith(QLatin1String("/xml")) || type.endsWith(QLatin1String("+xml"));
    if (xml && sourceRoot.compare(QLatin1String("rss"), Qt::CaseInsensitive) == 0)
        return true;
    return LooksLikeFeedPage(bodyHtml);
}

FeedLimits& FeedDownloadLimits()
{
    static FeedLimits limits;
    return limits;
}

bool DownloadFeedFile(const QString& address, const QString& path, QString* error, orv::inet::Transfer* given)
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
    orv::inet::Transfer own;
    orv::inet::Transfer& transfer = given ? *given : own;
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
    if (!orv::os::openForReading(file))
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
    // No script, no plug-ins, no forms, no frames; pictures and styles only. The page names
    // itself after the channel, so the tab that shows it does too.
    const auto header = [](const QString& title) {
        return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                              "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                              "img-src http: https:; style-src 'unsafe-inline'; form-action 'none'; "
                              "base-uri 'none'\"><title>")
               + title.toHtmlEscaped()
               + QStringLiteral("</title></head>"
                                "<body style=\"word-wrap:break-word\">"
                                "<font size=\"2\" face=\"Trebuchet MS\" color=\"black\">");
    };
    QString pageTitle;
    lines << QString();
    if (channelTitle)
        channelTitle->clear();
    const qsizetype channelStart = content.indexOf(QLatin1String("<channel>"));
    const qsizetype firstItem = channelStart < 0 ? -1 : content.indexOf(QLatin1String("<item>"), channelStart);
    if (channelStart >= 0 && firstItem >= 0) {
        const QString channel = content.mid(channelStart, firstItem - channelStart);
        const QString title = element(channel, QStringLiteral("title"));
        // Decoded once: a long title costs its decoding only once.
        const QString decodedTitle = DecodeFeedText(title);
        if (!title.isNull())
            pageTitle = decodedTitle;
        if (channelTitle)
            *channelTitle = pageTitle;
        lines << QStringLiteral("<font size=\"5\" face=\"Trebuchet MS\" color=\"#0000dd\">") << textOf(decodedTitle)
              << QStringLiteral("</font>") << QStringLiteral("<br>") << QStringLiteral("<br>");
        const QString pubDate = element(channel, QStringLiteral("pubDate"));
        lines << textOfElement(pubDate);
        if (!pubDate.isNull())
            lines << QStringLiteral("<br>");
        lines << textOfElement(element(channel, QStringLiteral("link"))) << QStringLiteral(" - ")
              << inertMarkupOf(element(channel, QStringLiteral("description"))) << QStringLiteral("<br>")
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
                  << textOfElement(element(item, QStringLiteral("title"))) << QStringLiteral("</font>") << QStringLiteral("</a>")
                  << QStringLiteral("<br>") << inertMarkupOf(element(item, QStringLiteral("description")))
                  << QStringLiteral("<br>") << QStringLiteral("<font size=\"2\" face=\"Trebuchet MS\" color=\"#808080\">")
                  << textOfElement(element(item, QStringLiteral("pubDate"))) << QStringLiteral("</font>")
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
    lines[0] = header(pageTitle);
    lines << QStringLiteral("</font></body></html>");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool ConvertFeedToHtml(const QString& feedPath, const QString& htmlPath, QString* channelTitle)
{
    QFile feed(feedPath);
    if (QString why; !orv::os::openForReading(feed, &why)) {
        qWarning("Feeds: %s cannot be read: %s", qPrintable(feedPath), qPrintable(why));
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
