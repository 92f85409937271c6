#include "DroppedData.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>

namespace orv::os {

namespace {

QString unescapeAttribute(QString value)
{
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&#39;"), QLatin1String("'"));
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return value;
}

// The web address of a picture the markup of a drag consists of (a page's dragged <img>).
QUrl pictureAddress(const QMimeData* data)
{
    if (!data->hasHtml())
        return {};
    static const QRegularExpression picture(
        QStringLiteral("^\\s*<img\\b[^>]*?\\ssrc\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))[^>]*>\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = picture.match(data->html());
    if (!match.hasMatch())
        return {};
    QString source;
    for (int group = 1; group <= 3 && source.isEmpty(); ++group)
        source = match.captured(group);
    const QUrl address(unescapeAttribute(source).trimmed());
    return address.isValid() && !address.isLocalFile() && !address.scheme().isEmpty() ? address : QUrl();
}

// A file the web engine wrote for the drag of a picture: in a folder of its own, directly in
// the temporary folder.
bool isTemporaryCopy(const QString& path)
{
    const QString holder = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
    return QFileInfo(holder).canonicalFilePath() == QFileInfo(QDir::tempPath()).canonicalFilePath();
}

} // namespace

DroppedData ReadDrop(const QMimeData* data)
{
    DroppedData dropped;
    if (!data)
        return dropped;
    const QUrl picture = pictureAddress(data);
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            // The picture's copy stands for the picture: its web address.
            if (!picture.isEmpty() && isTemporaryCopy(path)) {
                if (!dropped.addresses.contains(picture))
                    dropped.addresses << picture;
                continue;
            }
            dropped.files << path;
        } else if (url.isValid() && !url.scheme().isEmpty()) {
            dropped.addresses << url;
        }
    }
    if (data->urls().isEmpty() && !picture.isEmpty())
        dropped.addresses << picture;
    if (data->hasText()) {
        static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
        dropped.text = data->text().replace(lineBreaks, QStringLiteral(" ")).trimmed();
    }
    return dropped;
}

} // namespace orv::os
