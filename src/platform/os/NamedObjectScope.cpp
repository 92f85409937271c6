#include "NamedObjectScope.h"

#include "KnownFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

namespace orv::os {

namespace {

// The platform plug-in the application uses, or the first one the environment asks for
// ("wayland;xcb", "offscreen:fontengine=freetype"); empty when neither names one.
QString platformName()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::platformName();
    return qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed();
}

QString waylandDisplay()
{
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    return QStringLiteral("wayland ") + (name.isEmpty() ? QStringLiteral("wayland-0") : name);
}

// ":1" and ":1.0" are one display.
QString xDisplay()
{
    QString name = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = name.indexOf(QLatin1Char('.'), colon + 1);
    if (colon >= 0 && dot > colon)
        name.truncate(dot);
    return QStringLiteral("x11 ") + name;
}

} // namespace

QString currentDisplayName()
{
    const QString platform = platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return waylandDisplay();
    if (platform == QLatin1String("xcb"))
        return xDisplay();
    if (!platform.isEmpty())
        return platform;
    // No platform chosen yet: the one the session offers, as Qt picks it.
    return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? xDisplay() : waylandDisplay();
}

QString namedObjectScope()
{
    const QString config = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    const QString key = currentDisplayName() + QLatin1Char('\n') + dataHomeFolder() + QLatin1Char('\n') + config;
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace orv::os
