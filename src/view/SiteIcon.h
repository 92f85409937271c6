#pragma once

// Site icons: where a page's icon comes from, the cache file it is kept in, its download on a
// worker thread and its loading as a 16 x 16 icon.

#include <QIcon>
#include <QObject>
#include <QSet>
#include <QString>

// ---- Loading a site's icon

// The icon of the page's site: the cache file when it exists (whatever its age), else the
// site's "favicon.ico" fetched into it (FetchSiteIconInto). A null icon when none of these gives
// an image. Runs on the user-interface thread.
QIcon LoadSiteFavicon(const QString& iconFile, const QString& pageUrl);

// The address of the site's icon: the page address up to and including the first "/" after
// its first ".", followed by "favicon.ico". Empty for an address shorter than 8 characters or
// without a "/" after a ".".
QString SiteFaviconUrl(const QString& pageUrl);

// The image for sites without an icon. It ships with the program: a site without an icon sends
// nobody else word of the visit.
QByteArray SiteWithoutIconImage();
// Writes that image into the icon file, whole or not at all. Safe on worker threads.
bool WriteSiteWithoutIconImage(const QString& iconFile);

struct FetchLimits
{
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
    qint64 maxBytes = 1024 * 1024;
};

// Downloads an http or https address into the file through a temporary file that is renamed
// over it only when a 2xx answer arrived whole within the limits; on any failure no file is
// left behind and an existing file keeps its contents. answered tells whether the server's
// answer came, whatever it was (a refusal, a body over the limit), as against none (no
// connection, working offline, a reply cut short or too late). Safe on worker threads.
bool DownloadToFile(const QString& url, const QString& targetFile, const FetchLimits& limits = {},
                    bool* answered = nullptr);

// The site's icon downloaded into the icon file; when the site answered without one, the image
// for sites without an icon goes there instead. A site that could not be asked leaves no file,
// so the next visit asks again. True when the file now holds an image. Safe on worker threads.
bool FetchSiteIconInto(const QString& iconUrl, const QString& iconFile);

// The image file as a 16 x 16 icon; null when the file is not a readable image.
QIcon LoadIconFile16(const QString& path);

// ---- The view's icon address and cache file

// The icon address of a page: the address up to and including the first "/" from its tenth
// character on (the address and "/" when there is none), then "favicon.ico". Empty for an
// address that begins with none of "file://", "http://" and "https://".
QString SiteIconAddress(const QString& location);

// The cache file name (without folder) of an icon address: the readable key of MakeFaviconKey
// followed by a short hash of the whole address, so that two sites whose readable keys agree
// ("ab.com" and "a.bcom", or one host on two ports) never share a file. One path component.
QString SiteIconCacheFileName(const QString& iconAddress);

// The folder of the icon cache: the folder of the user configuration file, worked out once.
QString SiteIconCacheFolder();

// ---- Fetching into the cache

// Fetches site icons into the icon cache on worker threads, one fetch per cache file at a time,
// and tells the user-interface thread when a file is ready (or the fetch failed).
class SiteIconFetcher : public QObject
{
    Q_OBJECT
public:
    static SiteIconFetcher& instance();

    // Starts downloading the icon address into the cache file (the image for sites without an
    // icon when there is none), unless a fetch of that file is already running.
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
