#pragma once

// Fetches site icons into the icon cache on worker threads, one fetch per cache file at a time,
// and tells the user-interface thread when a file is ready (or the fetch failed).

#include <QObject>
#include <QSet>
#include <QString>

class SiteIconFetcher : public QObject
{
    Q_OBJECT
public:
    static SiteIconFetcher& instance();

    // Starts downloading the icon address (then the fallback image) into the cache file,
    // unless a fetch of that file is already running.
    void Fetch(const QString& iconFile, const QString& iconAddress);
    bool IsFetching(const QString& iconFile) const { return m_running.contains(iconFile); }

signals:
    // On the user-interface thread; ok when the file now holds a download.
    void fetched(const QString& iconFile, bool ok);

private:
    SiteIconFetcher() = default;
    void Finish(const QString& iconFile, bool ok);

    QSet<QString> m_running;
};
