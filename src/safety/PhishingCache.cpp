#include "PhishingCache.h"

#include "PreferencesPaths.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/PathNames.h"
#include "platform/os/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>

QString PhishingCachePath()
{
    const QString folder = GetSettingsFolder();
    if (folder.isEmpty())
        return {};
    return orv::os::resolvePath(folder + QStringLiteral("Preferences/Phishing.xml"));
}

QString LoadPhishingCache()
{
    const QString path = PhishingCachePath();
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read in 1024-byte chunks, as the cache has always been read.
    QByteArray text;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1024);
        if (chunk.isEmpty())
            break;
        text.append(chunk);
    }
    return QString::fromUtf8(text);
}

bool SavePhishingCache(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QString path = PhishingCachePath();
    if (path.isEmpty())
        return false;
    QString error;
    if (!orv::os::ensurePrivateFolder(QFileInfo(path).absolutePath())
        || !orv::os::writeFileAtomically(path, text.toUtf8(), &error)) {
        qWarning("Phishing cache: %s not saved (%s)", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}
