/*
 * Turns a page address into its favicon address, and that address into a cache file name and
 * folder; the folder keeps its trailing "/", so callers join the two directly.
 */
#include "SiteIconRules.h"

#include "safety/PreferencesPaths.h"

#include <QCryptographicHash>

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
    return MakeFaviconKey(iconAddress) + QLatin1Char('_') + QString::fromLatin1(hash.left(10)) + QStringLiteral(".ico");
}

QString SiteIconCacheFolder()
{
    static const QString folder = [] {
        const QString config = GetUserConfigPath();
        const qsizetype slash = config.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? config : config.left(slash + 1);
    }();
    return folder;
}
