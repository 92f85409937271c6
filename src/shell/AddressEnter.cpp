#include "AddressEnter.h"

#include <QUrl>

QString FillSearchAddress(const QString& searchUrl, const QString& words)
{
    QString url = searchUrl;
    return url.replace(QStringLiteral("%s"), QString::fromLatin1(QUrl::toPercentEncoding(words)));
}

AddressEnterResult ResolveAddressEnter(const QString& typed, const QList<SearchEngineRef>& engines)
{
    AddressEnterResult result;
    QString text = typed.trimmed();
    if (text.isEmpty())
        return result;
    result.handled = true;

    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        const QString first = text.left(blank);
        const QString rest = text.mid(blank + 1).trimmed();
        for (const SearchEngineRef& engine : engines) {
            if (first.compare(engine.keyword, Qt::CaseInsensitive) == 0) {
                result.openUrl = FillSearchAddress(engine.url, rest);
                result.editText = result.openUrl;
                return result;
            }
        }
    }
    // An absolute local path opens the file.
    if (text.startsWith(QLatin1Char('/'))) {
        result.openUrl = QStringLiteral("file://") + text;
        result.listEntry = result.openUrl;
        return result;
    }
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('\\'))
        && !engines.isEmpty()) {
        result.openUrl = FillSearchAddress(engines.first().url, text);
        result.editText = result.openUrl;
        return result;
    }
    result.webBasedFtp = text.contains(QLatin1String("ftp"));
    if (text.contains(QLatin1Char(':')))
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    else if (!text.startsWith(QLatin1Char('\\')))
        text.prepend(QStringLiteral("http://"));
    result.openUrl = text;
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    result.listEntry = text;
    return result;
}
