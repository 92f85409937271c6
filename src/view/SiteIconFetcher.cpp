/*
 * Downloads one cache file per running fetch on a worker thread: the icon address first, then the
 * fallback address, which is read before the thread starts. Finish is reached through a queued
 * call and clears the running entry before emitting fetched.
 */
#include "SiteIconFetcher.h"

#include "SiteFavicon.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

SiteIconFetcher& SiteIconFetcher::instance()
{
    static SiteIconFetcher* fetcher = new SiteIconFetcher;
    return *fetcher;
}

void SiteIconFetcher::Fetch(const QString& iconFile, const QString& iconAddress)
{
    if (m_running.contains(iconFile))
        return;
    m_running.insert(iconFile);
    const QString fallback = SiteFaviconFallbackUrl();
    QDir().mkpath(QFileInfo(iconFile).absolutePath());
    QThread* worker = QThread::create([this, iconFile, iconAddress, fallback] {
        bool ok = DownloadToFile(iconAddress, iconFile);
        // An empty fallback address skips the second try; a failed download leaves any existing
        // file as it was.
        if (!ok && !fallback.isEmpty())
            ok = DownloadToFile(fallback, iconFile);
        QMetaObject::invokeMethod(this, [this, iconFile, ok] { Finish(iconFile, ok); }, Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void SiteIconFetcher::Finish(const QString& iconFile, bool ok)
{
    m_running.remove(iconFile);
    emit fetched(iconFile, ok);
}
