/*
 * Turns transfer figures into display text by filling string-table texts, and decides whether a
 * downloaded file is a program, so that opening one shows its folder instead of running it.
 */
#include "TransferFigures.h"

#include "DownloadLists.h"

#include "platform/framework/StringTable.h"
#include "platform/os/Launcher.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QUrl>

namespace {

constexpr UINT IDS_DONE_OF_TOTAL = 49114;
constexpr UINT IDS_SECONDS = 49115;
constexpr UINT IDS_MINUTES = 49116;
constexpr UINT IDS_MINUTES_SECONDS = 49117;
constexpr UINT IDS_BYTES_PER_SECOND = 49124;
constexpr UINT IDS_KB_PER_SECOND = 49125;

} // namespace

QString FormatStringIds(UINT id, const QString& first, const QString& second)
{
    QString text = ResString(id);
    // Each placeholder is replaced everywhere it occurs; with the default empty second, a "%2" in
    // the text becomes empty.
    text.replace(QLatin1String("%1"), first);
    text.replace(QLatin1String("%2"), second);
    return text;
}

QString FormatTransferRate(double rate)
{
    // Below 1 the rate is shown as whole bytes: 0.5 gives "512"; 5.25 keeps two decimals, and
    // 125.4 shows as "125".
    if (rate < 1.0)
        return FormatStringIds(IDS_BYTES_PER_SECOND, QString::asprintf("%0.0f", rate * 1024));
    if (rate < 10.0)
        return FormatStringIds(IDS_KB_PER_SECOND, QString::asprintf("%0.2f", rate));
    return FormatStringIds(IDS_KB_PER_SECOND, QString::asprintf("%0.0f", rate));
}

QString FormatTimeLeft(quint64 seconds)
{
    if (seconds < 60)
        return FormatStringIds(IDS_SECONDS, QString::number(seconds));
    // 125 seconds gives 2 minutes and a rest of 5, shown with both; 120 gives 2 with no rest,
    // shown as minutes only.
    const quint64 minutes = seconds / 60;
    const quint64 rest = seconds % 60;
    if (rest == 0)
        return FormatStringIds(IDS_MINUTES, QString::number(minutes));
    return FormatStringIds(IDS_MINUTES_SECONDS, QString::number(minutes), QString::number(rest));
}

QString FormatDoneOfTotal(ULONGLONG done, ULONGLONG total)
{
    return FormatStringIds(IDS_DONE_OF_TOTAL, FormatSize(done), FormatSize(total));
}

QString FormatRateAndTimeLeft(double rate, qint64 seconds)
{
    // The cast below is reached only with seconds at 0 or more.
    if (seconds < 0)
        return QStringLiteral("Transfer rate: %1").arg(FormatTransferRate(rate));
    return QStringLiteral("Transfer rate: %1, Estimated time left: %2")
        .arg(FormatTransferRate(rate), FormatTimeLeft(quint64(seconds)));
}

bool IsExecutableDownload(const QString& path)
{
    static const QSet<QString> programSuffixes = {
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("msi"), QStringLiteral("scr"), QStringLiteral("pif"), QStringLiteral("vbs"),
        QStringLiteral("jar"), QStringLiteral("sh"), QStringLiteral("run"), QStringLiteral("appimage"),
        QStringLiteral("desktop"), QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("deb"),
    };
    const QFileInfo info(path);
    // The suffix is compared lower-cased, so "SETUP.EXE" matches before the content is looked at.
    if (programSuffixes.contains(info.suffix().toLower()))
        return true;
    static const QSet<QString> programTypes = {
        QStringLiteral("application/x-executable"), QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-pie-executable"), QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"), QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"), QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-perl"), QStringLiteral("text/x-python"),
        QStringLiteral("application/x-python"), QStringLiteral("application/java-archive"),
    };
    QMimeDatabase types;
    // The type is judged from the file's name and content; checking its ancestors as well catches
    // types derived from one in the set.
    const QMimeType type = types.mimeTypeForFile(info);
    if (programTypes.contains(type.name()))
        return true;
    for (const QString& parent : type.allAncestors()) {
        if (programTypes.contains(parent))
            return true;
    }
    return false;
}

bool OpenDownloadedFile(const QString& path)
{
    // For a program the desktop is given the containing folder's address, so nothing in it runs.
    if (IsExecutableDownload(path))
        return orv::os::openDocument(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    return orv::os::openLocalFile(path);
}
