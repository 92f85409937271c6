/*
 * Reads and appends the update history log. Reading decodes each line as UTF-8, or as Latin-1 when
 * that fails, and splits it on "|". Writing turns "|", CR and LF into blanks, so each record stays
 * one line of four fields. It appends UTF-8 with CR LF, which the reader strips.
 */
#include "UpdateHistory.h"

#include "system/PreferencesPaths.h"

#include "platform/os/PathNames.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/ReadableFiles.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Longest line read; a longer line is read as several.
constexpr qint64 kMaxLineBytes = 999;

QString decodeLine(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    // A line that really contains an encoded U+FFFD is also read as Latin-1.
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    return text;
}

} // namespace

QString UpdateHistoryPath()
{
    const QString config = GetUserConfigPath();
    // An empty path makes reading give an empty history and appending fail.
    return config.isEmpty() ? QString() : config + QStringLiteral(".log");
}

bool ReadUpdateHistory(UpdateHistory& table, const QString& path)
{
    table.items.clear();
    if (path.isEmpty())
        return true;
    QFile file(orv::os::resolvePath(path));
    if (!file.exists())
        return true;
    if (!orv::os::openForReading(file))
        return false;
    // Reading stops at 200 records. readLine(1000) returns at most 999 bytes, so a 2500-byte line
    // becomes three records of 999, 999 and 502 bytes.
    while (table.count() < kMaxUpdateHistory && !file.atEnd()) {
        QByteArray line = file.readLine(kMaxLineBytes + 1);
        // A whole trailing run of CR and LF characters is removed.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // For example, "a||c" gives the fields "a", "" and "c", with an empty status.
        const QStringList fields = decodeLine(line).split(QLatin1Char('|'), Qt::KeepEmptyParts);
        UPDATE_HISTORY_ITEM item;
        item.name = fields.value(0);
        item.description = fields.value(1);
        item.installation = fields.value(2);
        item.status = fields.value(3);
        table.items.append(item);
    }
    return true;
}

QString CleanHistoryField(const QString& field)
{
    QString clean = field;
    for (QChar& c : clean) {
        if (c == u'|' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return clean;
}

bool AppendUpdateHistory(const QString& name, const QString& description, const QString& installation,
                         const QString& status, const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString target = orv::os::resolvePath(path);
    const QString folder = QFileInfo(target).absolutePath();
    // The folder is made private before anything is opened in it.
    if (!orv::os::ensurePrivateFolder(folder))
        return false;
    // Opening a named pipe or a device to write would wait for a reader or act on the device.
    if (orv::os::isOtherThanRegularFile(target))
        return false;
    QFile file(target);
    // The file's private mode is applied after opening, which covers a file that open has just
    // created.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || !orv::os::ensurePrivateFile(target))
        return false;
    const QString line = CleanHistoryField(name) + QLatin1Char('|') + CleanHistoryField(description) + QLatin1Char('|')
                         + CleanHistoryField(installation) + QLatin1Char('|') + CleanHistoryField(status)
                         + QStringLiteral("\r\n");
    const QByteArray bytes = line.toUtf8();
    // A short write or a failed flush gives false.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // Errors raised while closing also count as failure.
    return written && file.error() == QFileDevice::NoError;
}
