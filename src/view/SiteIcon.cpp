/*
 * Finds, downloads, caches and loads site icons. A page address becomes an icon address
 * (SiteFaviconUrl or SiteIconAddress), and an icon address becomes a cache file name in the folder
 * of the user configuration file. LoadSiteFavicon reads that file or fetches it on the calling
 * thread, while SiteIconFetcher runs the same FetchSiteIconInto on a worker thread and reports
 * back through a queued call. Every download goes through DownloadToFile: the body is buffered in
 * a BufferSink under a byte limit, a TransferWatchdog aborts it after the total timeout, and the
 * file is written in one atomic step.
 */
#include "SiteIcon.h"

#include "system/PreferencesPaths.h"

#include "platform/inet/InetTransfer.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/PathNames.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/ReadableFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A Qt resource path (the ":/" prefix), so the image is read from resources built into the program
// and showing it starts no request.
const QString kSiteWithoutIconImage = QStringLiteral(":/view/site-without-icon.png");

// Gathers the icon in memory (it is small and bounded), so it reaches its file in one whole
// write that a full disk cannot cut short.
class BufferSink : public orv::inet::TransferSink
{
public:
    // maxBytes caps the total body held, not the size of a single block.
    explicit BufferSink(qint64 maxBytes) : m_maxBytes(maxBytes) {}

    // Returns false for any status outside 200..299, such as 404; DownloadToFile then sees the
    // transfer stopped by the sink and counts it as an answer.
    bool onResponse(const orv::inet::Response& response) override
    {
        m_responded = true;
        m_success = response.status >= 200 && response.status < 300;
        return m_success;
    }
    // Refuses the block that would pass the limit: with 1,040,000 bytes held, a 16,384-byte block
    // makes 1,056,384 > 1,048,576, so the transfer stops and nothing is kept.
    bool onBlock(const char* data, qsizetype size) override
    {
        if (m_data.size() + size > m_maxBytes)
            return false;
        m_data.append(data, size);
        return true;
    }
    // A 2xx answer with an empty body also fails, so an empty icon file is never written.
    bool succeeded() const { return m_success && !m_data.isEmpty(); }
    bool responded() const { return m_responded; }
    const QByteArray& data() const { return m_data; }

private:
    qint64 m_maxBytes;
    QByteArray m_data;
    bool m_responded = false;
    bool m_success = false;
};

// Aborts the transfer when the whole download takes longer than allowed.
class TransferWatchdog
{
public:
    // The thread starts at construction and waits up to timeoutMs for the destructor's signal. The
    // predicate covers a signal sent before the wait began and spurious wakeups, so abort runs
    // only when the time really ran out.
    TransferWatchdog(orv::inet::Transfer& transfer, int timeoutMs)
        : m_thread([this, &transfer, timeoutMs] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_finished; }))
                  transfer.abort();
          })
    {
    }
    // Sets the flag under the lock, then wakes and joins the thread, so once the destructor
    // returns the thread can no longer touch the transfer.
    ~TransferWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    // Declared last because members are built in declaration order: the mutex, condition and flag
    // must exist before the thread starts using them.
    std::thread m_thread;
};

// QImage, not QPixmap: this runs on worker threads.
bool HoldsImage(const QString& path)
{
    return !orv::os::readImageFile(orv::os::resolvePath(path)).isNull();
}

bool isWebAddress(const QString& url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QString SiteFaviconUrl(const QString& pageUrl)
{
    if (pageUrl.size() < 8)
        return {};
    const qsizetype dot = pageUrl.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const qsizetype slash = pageUrl.indexOf(QLatin1Char('/'), dot + 1);
    if (slash < 0)
        return {};
    return pageUrl.left(slash + 1) + QStringLiteral("favicon.ico");
}

QByteArray SiteWithoutIconImage()
{
    QFile image(kSiteWithoutIconImage);
    // An empty array when the resource cannot be opened; the caller treats that as failure.
    return image.open(QIODevice::ReadOnly) ? image.readAll() : QByteArray();
}

bool WriteSiteWithoutIconImage(const QString& iconFile)
{
    const QString target = orv::os::resolvePath(iconFile);
    const QByteArray image = SiteWithoutIconImage();
    // Fails without touching the file when the path resolves to nothing or the image is empty.
    return !target.isEmpty() && !image.isEmpty() && orv::os::writeFileAtomically(target, image);
}

bool DownloadToFile(const QString& url, const QString& targetFile, const FetchLimits& limits, bool* answered)
{
    // Cleared first, so every early return reports that no answer came.
    if (answered)
        *answered = false;
    const QString target = orv::os::resolvePath(targetFile);
    if (target.isEmpty() || !isWebAddress(url))
        return false;
    orv::inet::Request request;
    request.url = url;
    request.connectTimeoutMs = limits.connectTimeoutMs;
    request.blockSize = 16 * 1024;
    BufferSink sink(limits.maxBytes);
    orv::inet::Transfer transfer;
    bool performed = false;
    {
        // The scope ends the watchdog, and joins its thread, before the results below are read.
        TransferWatchdog watchdog(transfer, limits.totalTimeoutMs);
        performed = transfer.perform(request, sink);
    }
    // A refusal or an oversized icon is the server's whole answer; a cut or a late one is not.
    if (answered)
        *answered = sink.responded() && (performed || transfer.error().kind == orv::inet::Error::StoppedBySink);
    // Example: a 404 stops the transfer in onResponse, so performed is false and nothing is
    // written, yet answered is true. A transfer cut short without a response leaves answered
    // false.
    return performed && sink.succeeded() && orv::os::writeFileAtomically(target, sink.data());
}

bool FetchSiteIconInto(const QString& iconUrl, const QString& iconFile)
{
    bool answered = false;
    // The download may land a non-image body; HoldsImage checks it before it is kept.
    if (DownloadToFile(iconUrl, iconFile, {}, &answered)) {
        if (HoldsImage(iconFile))
            return true;
        // A page that is not an image (an error page sent with 200) is not kept as the icon.
        QFile::remove(orv::os::resolvePath(iconFile));
    }
    // Reached on any failure. Only a server that answered gets the bundled image, so a site that
    // could not be reached leaves no file and is asked again later.
    return answered && WriteSiteWithoutIconImage(iconFile);
}

QIcon LoadIconFile16(const QString& path)
{
    const QImage image = orv::os::readImageFile(path);
    if (image.isNull())
        return {};
    // A 16 x 16 image is kept as it is; any other size, e.g. 32 x 32 or 48 x 16, is scaled to 16 x
    // 16 without keeping the aspect ratio.
    const QImage small = image.size() == QSize(16, 16)
                             ? image
                             : image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QIcon(QPixmap::fromImage(small));
}

// Any existing file is used as it stands, so a file that does not decode gives a null icon rather
// than a new download.
QIcon LoadSiteFavicon(const QString& iconFile, const QString& pageUrl)
{
    const QString path = orv::os::resolvePath(iconFile);
    if (path.isEmpty())
        return {};
    if (QFile::exists(path))
        return LoadIconFile16(path);

    const QString iconUrl = SiteFaviconUrl(pageUrl);
    if (iconUrl.isEmpty())
        return {};
    // Blocks the calling thread for the download, up to the default 30-second total limit.
    return FetchSiteIconInto(iconUrl, path) ? LoadIconFile16(path) : QIcon();
}

QString SiteIconAddress(const QString& location)
{
    if (!location.startsWith(QLatin1String("file://")) && !location.startsWith(QLatin1String("http://"))
        && !location.startsWith(QLatin1String("https://")))
        return {};
    const qsizetype slash = location.indexOf(QLatin1Char('/'), 9);
    const QString root = slash < 0 ? location + QLatin1Char('/') : location.left(slash + 1);
    return root + QStringLiteral("favicon.ico");
}

QString SiteIconCacheFileName(const QString& iconAddress)
{
    const QByteArray hash = QCryptographicHash::hash(iconAddress.toUtf8(), QCryptographicHash::Sha1).toHex();
    // The first 10 hex digits of the address's SHA-1, e.g. "<key>_0123456789.ico".
    return MakeFaviconKey(iconAddress) + QLatin1Char('_') + QString::fromLatin1(hash.left(10)) + QStringLiteral(".ico");
}

QString SiteIconCacheFolder()
{
    // Worked out once by a thread-safe static; it keeps the trailing "/" so a file name can be
    // appended directly, and a path without "/" is returned whole.
    static const QString folder = [] {
        const QString config = GetUserConfigPath();
        const qsizetype slash = config.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? config : config.left(slash + 1);
    }();
    return folder;
}

SiteIconFetcher& SiteIconFetcher::instance()
{
    // Created on first call and not destroyed at exit, so queued calls from workers never reach a
    // deleted fetcher.
    static SiteIconFetcher* fetcher = new SiteIconFetcher;
    return *fetcher;
}

void SiteIconFetcher::Fetch(const QString& iconFile, const QString& iconAddress)
{
    // A second request for the same file while it runs returns at once; the caller learns the
    // outcome from the first fetch's fetched signal.
    if (m_running.contains(iconFile))
        return;
    m_running.insert(iconFile);
    // The folder is made before the worker starts, so the download's write has somewhere to go.
    orv::os::ensurePrivateFolder(QFileInfo(orv::os::resolvePath(iconFile)).absolutePath());
    QThread* worker = QThread::create([this, iconFile, iconAddress] {
        const bool ok = FetchSiteIconInto(iconAddress, iconFile);
        // Queued with the fetcher as context, so Finish runs on the fetcher's thread, not on the
        // worker.
        QMetaObject::invokeMethod(this, [this, iconFile, ok] { Finish(iconFile, ok); }, Qt::QueuedConnection);
    });
    // The finished thread is deleted through the event loop of the thread that created it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void SiteIconFetcher::Finish(const QString& iconFile, bool ok)
{
    // Removes the entry before emitting, so a slot can start a new fetch of the same file and
    // IsFetching already answers false.
    m_running.remove(iconFile);
    emit fetched(iconFile, ok);
}
