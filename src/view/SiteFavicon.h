#pragma once

// Site icons: "favicon.ico" at the site's root, kept in a cache file the caller names.

#include <QIcon>
#include <QString>

// The icon of the page's site: the cache file when it exists (whatever its age), else the
// site's "favicon.ico" downloaded into it, else the fallback image for sites without an icon.
// A null icon when none of these gives an image. Runs on the user-interface thread.
QIcon LoadSiteFavicon(const QString& iconFile, const QString& pageUrl);

// The address of the site's icon: the page address up to and including the first "/" after
// its first ".", followed by "favicon.ico". Empty for an address shorter than 8 characters or
// without a "/" after a ".".
QString SiteFaviconUrl(const QString& pageUrl);

// The image shown for sites without an icon; the registry value "SiteIconFallback" of the
// application's "Services" section replaces the built-in address.
QString SiteFaviconFallbackUrl();

struct FetchLimits
{
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
    qint64 maxBytes = 1024 * 1024;
};

// Downloads an http or https address into the file through a temporary file that is renamed
// over it only when a 2xx answer arrived whole within the limits; on any failure no file is
// left behind and an existing file keeps its contents. Safe on worker threads.
bool DownloadToFile(const QString& url, const QString& targetFile, const FetchLimits& limits = {});

// The image file as a 16 x 16 icon; null when the file is not a readable image.
QIcon LoadIconFile16(const QString& path);
