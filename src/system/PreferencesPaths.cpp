/*
 * Works out the per-user settings folder and the user's config file from the executable's name and
 * the login name, locks the user's folders down at start, and turns icon and page addresses into
 * short cache keys. GetSettingsFolder and SecureUserFolders build the folder path the same way,
 * from the data folder and SettingsFolderNameFor, so both reach one folder. The address helpers
 * work on plain character positions, not on a parsed URL, and MakeHostKey only strips what
 * GetUrlHost returns. An icon text is either an image path or a "module,number" pair that
 * ParseAddonIconResource splits.
 */
#include "PreferencesPaths.h"

#include "platform/os/KnownFolders.h"
#include "platform/os/PathNames.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/Processes.h"
#include "platform/os/ReadableFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

#include <pwd.h>
#include <unistd.h>

namespace {

// Only ASCII ranges count, so an accented or other non-ASCII letter is dropped from a key.
bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

} // namespace

QString SettingsFolderNameFor(const QString& executablePath)
{
    const QString fileName = orv::os::executableFileName(executablePath);
    // Only the file name is compared, in any case, so the executable's folder never changes the
    // choice.
    const QString zentho = QStringLiteral("OndrellZentho") + QLatin1String(orv::os::kExecutableSuffix);
    return fileName.compare(zentho, Qt::CaseInsensitive) == 0 ? QStringLiteral("Orvella Zentho")
                                                               : QStringLiteral("Orvella");
}

QString GetSettingsFolder()
{
    const QString dataHome = orv::os::dataHomeFolder();
    if (dataHome.isEmpty())
        return {};
    const QString folder = dataHome + SettingsFolderNameFor(orv::os::modulePath()) + QLatin1Char('/');
    // Private, as everything of the user's in it; a failure shows up when its files are opened.
    orv::os::ensurePrivateFolder(folder);
    return folder;
}

bool SecureUserFolders()
{
    const QString dataHome = orv::os::dataHomeFolder();
    // Without a data folder neither path can be built; that counts as nothing to secure, not as a
    // failure.
    if (dataHome.isEmpty())
        return true;
    QStringList folders{orv::os::appDataFolder(), dataHome + SettingsFolderNameFor(orv::os::modulePath()) + u'/'};
    // When the application-data folder and the settings folder are the same path, it is walked
    // once.
    folders.removeDuplicates();
    bool ok = true;
    for (const QString& folder : folders) {
        if (!QFileInfo(folder).isDir())
            continue;
        // The web engine keeps its own files private; its cache is too large to walk at every start.
        if (!orv::os::ensurePrivateTree(folder, {QStringLiteral("WebEngine")})) {
            qWarning("%s or something in it could not be made private", qPrintable(folder));
            ok = false;
        }
    }
    return ok;
}

QString GetProcessUserName()
{
    // With no passwd entry for the real user id, or one without a name, the USER variable is used
    // instead and may be empty.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString UserConfigPathFor(const QString& settingsFolder, const QString& userName)
{
    if (settingsFolder.isEmpty() || !orv::os::isSafePathComponent(userName))
        return {};
    return settingsFolder + QStringLiteral("Preferences/") + userName + QStringLiteral(".config");
}

QString GetUserConfigPath()
{
    return UserConfigPathFor(GetSettingsFolder(), GetProcessUserName());
}

QString MakeFaviconKey(const QString& iconUrl)
{
    qsizetype start = 0;
    if (iconUrl.size() >= 8) {
        if (iconUrl.startsWith(QLatin1String("http://www")))
            start = 10;
        else if (iconUrl.startsWith(QLatin1String("https://www")))
            start = 11;
    }
    // An address shorter than 12 characters gives a negative end and so an empty key.
    const qsizetype end = iconUrl.size() - 12;
    QString key;
    for (qsizetype i = start; i < end; ++i) {
        if (isAsciiLetterOrDigit(iconUrl[i]))
            key += iconUrl[i];
    }
    return key;
}

QString GetUrlHost(const QString& url)
{
    const qsizetype length = url.size();
    qsizetype p;
    if (length <= 7)
        p = 0;
    else if (url.startsWith(QLatin1String("http://www")))
        p = 10;
    else if (url.startsWith(QLatin1String("https://www")))
        p = 11;
    else
        p = -1;
    const qsizetype skip =
        url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("http://www")) ? 7 : 0;
    qsizetype slash = url.indexOf(QLatin1Char('/'), p + skip + 1);
    if (slash < 0)
        slash = length;
    // The "?" search ignores skip, so a question mark anywhere after the start also ends the host.
    qsizetype query = url.indexOf(QLatin1Char('?'), p + 1);
    if (query < 0)
        query = length;
    const qsizetype stop = qMin(slash, query);
    if (stop <= p + 1)
        return {};
    return url.mid(p + 1, stop - (p + 1));
}

QString MakeHostKey(const QString& url)
{
    QString key = GetUrlHost(url);
    key.remove(QLatin1Char('.'));
    key.remove(QLatin1Char('-'));
    key.remove(QStringLiteral("://"));
    return key;
}

bool ParseAddonIconResource(const QString& iconText, AddonIconResource* resource)
{
    const qsizetype comma = iconText.lastIndexOf(QLatin1Char(','));
    // A comma at position 0 leaves no module text and fails just as a missing comma does.
    if (comma <= 0)
        return false;
    const QString number = iconText.mid(comma + 1);
    qsizetype i = 0;
    while (i < number.size() && (number[i] == QLatin1Char(' ') || number[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < number.size() && (number[i] == QLatin1Char('-') || number[i] == QLatin1Char('+'))) {
        negative = number[i] == QLatin1Char('-');
        ++i;
    }
    quint32 value = 0;
    const qsizetype firstDigit = i;
    while (i < number.size() && number[i] >= QLatin1Char('0') && number[i] <= QLatin1Char('9')) {
        // Digits build up in 32 unsigned bits, so a very long number wraps instead of failing;
        // text after the digits is ignored.
        value = value * 10 + static_cast<quint32>(number[i].unicode() - '0');
        ++i;
    }
    if (i == firstDigit)
        return false;
    if (negative)
        value = 0u - value;
    // With a null resource the call only checks the syntax.
    if (resource) {
        resource->modulePath = iconText.left(comma);
        resource->resourceId = static_cast<int>(value & 0xFFFFu);
    }
    return true;
}

QIcon LoadAddonIcon(const QString& iconText)
{
    const QString path = orv::os::resolvePath(iconText);
    if (!path.isEmpty()) {
        const QImage image = orv::os::readImageFile(path);
        if (!image.isNull())
            return QIcon(QPixmap::fromImage(image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
    // The "module,resource" form names a resource inside a Windows module: no icon here.
    return {};
}
