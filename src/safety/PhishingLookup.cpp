/*
 * Answers the Safety Filter's question about an address with a verdict of 1 (not listed), 2
 * (reported phishing) or 3 (reported phishing-free), first from the cache text and otherwise from
 * the lookup service. The cache text is the frame's string set through SetPhishingCacheText, or an
 * own string when none is set; lookups and hits renew its entries. CheckUrlOnline asks the service
 * while the caller waits, marking itself busy meanwhile; StartUrlCheckOnline asks on a pool worker
 * and records the answer and calls back on the application's thread. A failed lookup is reported
 * as 1 but never stored.
 */
#include "PhishingLookup.h"

#include "PhishingCache.h"
#include "updates/UpdateFlags.h"
#include "system/XmlTag.h"

#include "platform/inet/InetTransfer.h"
#include "platform/os/UnaskedWindows.h"
#include "settings/FrameSettings.h"
#include "settings/ServiceAddresses.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <atomic>

// Set only by CheckUrlOnline for the length of its request; while set, both online checks answer 1
// without asking.
bool g_bPhishingLookupBusy = false;

namespace {

// Longest base64 text sent; a longer address is not looked up.
constexpr int kMaxEncodedLength = 4000;
// At most this many bytes of the answer are read.
constexpr qsizetype kMaxAnswerBytes = 1024;
constexpr int kLookupTimeoutMs = 10000;
const char* const kLookupAgent = "ZI999";

// Owned by the caller; null means the function-local string in PhishingCacheText is used.
QString* g_pCacheText = nullptr;
std::function<QDateTime()> g_clock;

// The CA file is read by FetchLookupResponse on pool workers, so it is guarded.
QMutex g_caFileLock;
QString g_caFile;

QDateTime now()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

// Drive paths, "file:" and "javascript:" are never looked up (compared as they stand).
bool isLocalAddress(const QString& url)
{
    // Example: "C:\\page.htm" has ":" at index 1 and is never looked up.
    return (url.size() > 1 && url[1] == QLatin1Char(':')) || url.startsWith(QLatin1String("file:"))
           || url.startsWith(QLatin1String("javascript:"));
}

void recordVerdict(const QString& url, int verdict)
{
    QString& cache = PhishingCacheText();
    // Each recorded verdict goes to the top and trims the cache to m_iMaxSize entries.
    cache = InsertPhishingCacheEntry(cache, PhishingCacheKey(url), verdict, now(), g_Settings.m_iMaxSize);
}

// Records an obtained verdict; a failed lookup (0) is not kept, so the next check asks again.
int finishLookup(const QString& url, int decided)
{
    if (decided != 0)
        recordVerdict(url, decided);
    g_bPhishingLookupBusy = false;
    // A failed lookup reports 1, the same as not listed.
    return decided != 0 ? decided : 1;
}

// Keeps the first bytes of the body of a 200 answer.
class AnswerSink : public orv::inet::TransferSink
{
public:
    bool onResponse(const orv::inet::Response& response) override
    {
        // Only a 200 status counts as an answer.
        m_ok = response.status == 200;
        return m_ok;
    }
    bool onBlock(const char* data, qsizetype size) override
    {
        // Appends at most the room left; example: 1000 bytes held and a 100-byte block keep 24
        // bytes, reach 1024 and stop.
        m_body.append(data, qMin(size, kMaxAnswerBytes - m_body.size()));
        return m_body.size() < kMaxAnswerBytes;
    }
    bool ok() const { return m_ok; }
    const QByteArray& body() const { return m_body; }

private:
    bool m_ok = false;
    QByteArray m_body;
};

} // namespace

void SetPhishingCacheText(QString* text)
{
    g_pCacheText = text;
}

QString& PhishingCacheText()
{
    static QString own;
    return g_pCacheText ? *g_pCacheText : own;
}

void SetPhishingClockForTests(std::function<QDateTime()> clock)
{
    g_clock = std::move(clock);
}

void SetPhishingLookupCaFileForTests(const QString& caFile)
{
    QMutexLocker lock(&g_caFileLock);
    g_caFile = caFile;
}

QString PhishingLookupCaFile()
{
    QMutexLocker lock(&g_caFileLock);
    return g_caFile;
}

int LookupPhishingCache(const QString& url)
{
    // With caching off, 0 tells the caller the cache does not know the address.
    if (!g_Settings.m_bEnableCaching)
        return 0;
    // A drive path gives 0 here, while "file:" and "javascript:" give 1 at once.
    if (url.size() > 1 && url[1] == QLatin1Char(':'))
        return 0;
    if (url.startsWith(QLatin1String("file:")) || url.startsWith(QLatin1String("javascript:")))
        return 1;
    QString& cache = PhishingCacheText();
    if (cache.isEmpty())
        return 0;
    const QString key = PhishingCacheKey(url);
    int position = 0;
    const QString inner = ExtractXmlTag(cache, key, position);
    if (inner.isEmpty())
        return 0;
    const QDateTime today = now();
    // A stale entry gives 0, so the caller asks the service again.
    if (!IsCacheEntryCurrent(inner, today, g_Settings.m_iUpdateDays))
        return 0;
    const int verdict = ParseCacheEntryVerdict(inner);
    // A hit is moved to the top with today's date, so addresses in use survive trimming; an entry
    // with verdict 0 is left where it is.
    if (verdict != 0) {
        QString copy = cache;
        const QString element = BuildPhishingCacheElement(key, inner);
        // The cache changes only when the exact element is found.
        if (copy.contains(element)) {
            copy.remove(element);
            const qsizetype root = copy.indexOf(kPhishingCacheRoot);
            if (root >= 0)
                copy.insert(root + kPhishingCacheRoot.size(), FormatPhishingCacheEntry(key, verdict, today));
        }
        cache = copy;
    }
    return verdict;
}

QString PercentEncodeUrl(const QString& text)
{
    // "%" comes first so that the "%" of later escapes is not escaped again; example: "ab+/=="
    // becomes "ab%2B%2F%3D%3D".
    static const char* const escapes[][2] = {
        {"%", "%25"}, {"!", "%21"}, {"*", "%2A"}, {"'", "%27"}, {"(", "%28"}, {")", "%29"}, {";", "%3B"},
        {":", "%3A"}, {"@", "%40"}, {"&", "%26"}, {"=", "%3D"}, {"+", "%2B"}, {"$", "%24"}, {",", "%2C"},
        {"/", "%2F"}, {"?", "%3F"}, {"#", "%23"}, {"[", "%5B"}, {"]", "%5D"},
    };
    QString result = text;
    for (const auto& escape : escapes)
        result.replace(QLatin1String(escape[0]), QLatin1String(escape[1]));
    return result;
}

QString BuildLookupRequestUrl(const QString& url)
{
    // The address without credentials and fragment, as UTF-8 in base64, appended to the service
    // address.
    const QByteArray encoded =
        WithoutCredentialsAndFragment(url).toUtf8().toBase64(QByteArray::Base64Encoding);
    if (encoded.size() > kMaxEncodedLength)
        return {};
    return GetServiceAddress(ServiceAddress::PhishingLookup) + PercentEncodeUrl(QString::fromLatin1(encoded));
}

QString FetchLookupResponse(const QString& requestUrl)
{
    if (!g_bInternetConnected.load() || requestUrl.isEmpty())
        return {};
    // Only over a checked secure connection: the answer decides whether a page is trusted.
    const QUrl parsed(requestUrl, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty())
        return {};
    orv::inet::Request request;
    request.url = requestUrl;
    request.verb = "POST";
    request.userAgent = QString::fromLatin1(kLookupAgent);
    request.headers = {QByteArrayLiteral("Accept: */*")};
    // No redirect is followed, so the answer comes from the named https host.
    request.maxRedirects = 0;
    request.timeoutMs = kLookupTimeoutMs;
    request.caFile = PhishingLookupCaFile();
    orv::inet::Transfer transfer;
    AnswerSink sink;
    const bool done = transfer.perform(request, sink);
    // The sink stops the body at its limit; a stop for any other reason is a failure.
    const bool full = !done && transfer.error().kind == orv::inet::Error::StoppedBySink
                      && sink.body().size() >= kMaxAnswerBytes;
    if (!sink.ok() || (!done && !full))
        return {};
    return QString::fromUtf8(sink.body());
}

int DecideLookupVerdict(const QString& response)
{
    if (response.isEmpty())
        return 0;
    // The last in_database value decides; any verified value of "true" decides over it.
    const QString inDatabaseTag = QStringLiteral("in_database");
    const QString verifiedTag = QStringLiteral("verified");
    bool anyInDatabase = false;
    bool inDatabase = true;
    int position = 0;
    for (QString value; !(value = ExtractXmlTag(response, inDatabaseTag, position)).isEmpty();) {
        anyInDatabase = true;
        inDatabase = value == QLatin1String("true");
    }
    bool anyVerified = false;
    bool verified = false;
    position = 0;
    for (QString value; !(value = ExtractXmlTag(response, verifiedTag, position)).isEmpty();) {
        anyVerified = true;
        verified = verified || value == QLatin1String("true");
    }
    // A response with none of the two tags gives 0, a failed lookup.
    if (!anyInDatabase && !anyVerified)
        return 0;
    if (verified) {
        position = 0;
        // Verified with a phish_id means reported phishing (2), without one reported phishing-free
        // (3).
        return ExtractXmlTag(response, QStringLiteral("phish_id"), position).isEmpty() ? 3 : 2;
    }
    // Verified tags without any in_database tag give 2, since inDatabase starts true.
    return inDatabase ? 2 : 1;
}

int CheckUrlOnline(const QString& url)
{
    if (g_bPhishingLookupBusy || isLocalAddress(url))
        return 1;
    // Cleared again in finishLookup, which also records the verdict.
    g_bPhishingLookupBusy = true;
    const QString requestUrl = BuildLookupRequestUrl(url);
    const int decided = requestUrl.isEmpty() ? 0 : DecideLookupVerdict(FetchLookupResponse(requestUrl));
    return finishLookup(url, decided);
}

// Returns 0 when a check was started and the verdict comes through done; 1 when no check was
// started and done is never called, as for a busy, local or too long address.
int StartUrlCheckOnline(const QString& url, QObject* context, std::function<void(int verdict)> done)
{
    if (g_bPhishingLookupBusy || isLocalAddress(url))
        return 1;
    const QString requestUrl = BuildLookupRequestUrl(url);
    if (requestUrl.isEmpty())
        return 1;
    // Checks on workers run side by side: a tab's check is not lost because another tab's answer
    // is still on the way. Each answer is recorded on this thread, one at a time.
    QPointer<QObject> guard(context);
    // The worker only fetches and decides; recording runs on the application object's thread, so
    // the cache text is changed on that thread only.
    QThreadPool::globalInstance()->start([url, requestUrl, guard, done = std::move(done)] {
        const int decided = DecideLookupVerdict(FetchLookupResponse(requestUrl));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [url, decided, guard, done] {
                // The verdict and the warning it brings come whatever the user is doing then.
                const orv::os::UnaskedWork unasked;
                if (decided != 0)
                    recordVerdict(url, decided);
                // A destroyed context skips the callback, but the verdict is still recorded.
                if (guard && done)
                    done(decided != 0 ? decided : 1);
            },
            Qt::QueuedConnection);
    });
    return 0;
}
