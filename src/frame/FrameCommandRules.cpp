/*
 * Holds the window-free rules behind the frame's commands.
 */
#include "FrameCommandRules.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

bool IsFavoriteAddress(const QString& address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return true;
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
        && !url.host().isEmpty();
}

bool IsMiddleClickLink(const QString& text)
{
    // This cheap prefix test is case-sensitive and runs before the strict parse. The parse then
    // rejects text with invalid characters.
    if (!text.startsWith(QLatin1String("http")) && !text.startsWith(QLatin1String("ftp")))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"));
}

QStringList FolderShortcutFiles(const QString& folder)
{
    QStringList files;
    const QDir dir(folder);
    // Unsorted: the order the file system lists the entries in.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isHidden() || !entry.isFile())
            continue;
        if (!entry.fileName().endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
            continue;
        files << entry.filePath();
    }
    return files;
}

QList<QRect> StackedRects(int count, int width, int height)
{
    QList<QRect> rects;
    if (count <= 0)
        return rects;
    // Integer division leaves the remainder unused: count 3 with height 100 gives heights of 33 at
    // y 0, 33 and 66, and one pixel at the bottom stays empty.
    const int h = height / count;
    for (int i = 0; i < count; ++i)
        rects << QRect(0, i * h, width, h);
    return rects;
}

QList<QRect> SideBySideRects(int count, int width, int height)
{
    QList<QRect> rects;
    if (count <= 0)
        return rects;
    const int w = width / count;
    for (int i = 0; i < count; ++i)
        rects << QRect(i * w, 0, w, height);
    return rects;
}

QList<QRect> CascadeRects(int count, int width, int height)
{
    QList<QRect> rects;
    // With width 800, cw is 600 and half is 300. Windows start at x 0, 25, … 275; the thirteenth
    // reaches 300 and begins the second cascade at (300, 0).
    const int cw = width * 3 / 4;
    const int ch = height * 3 / 4;
    const int half = cw / 2;
    int x = 0;
    int y = 0;
    bool second = false;
    for (int i = 0; i < count; ++i) {
        if (!second && x >= half) {
            // The rest form a second cascade that starts at (half, 0).
            second = true;
            x = half;
            y = 0;
        }
        rects << QRect(x, y, cw, ch);
        x += 25;
        y += 25;
        // A cascade also wraps back to its start once x passes cw - 30, which is 570 for width
        // 800.
        if (x > cw - 30) {
            x = second ? half : 0;
            y = 0;
        }
    }
    return rects;
}

int ClosedTabIndex(unsigned id, int listSize)
{
    // Commands 33102 to 33200 map to indexes 0 to 98. For example, id 33105 gives 3 when listSize
    // is 5, and -1 when listSize is 3.
    if (id < 33102u || id > 33200u)
        return -1;
    const int index = int(id) - 33102;
    return index < listSize ? index : -1;
}
