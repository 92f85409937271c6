/*
 * Works out the per-user folders the program uses, from the XDG environment variables with
 * fallbacks under the home folder, and creates the private ones on demand. An environment value
 * counts only when absolute, and a home or data folder of "/" counts as unknown. The data, app
 * data and favorites folders each build on the one before. The temporary, cache and runtime
 * folders are returned only when ensurePrivateFolder accepts them, and the runtime folder falls
 * back to a "runtime" folder inside the temporary one. The two environment functions rewrite
 * variables so that later readers of the environment agree.
 */
#include "KnownFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::os {

namespace {

QString withSlash(const QString& path)
{
    // An empty path stays empty, so the empty answer for an unknown folder never turns into "/".
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

// An environment folder counts only when it is absolute, as the XDG rules say.
QString absoluteEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return {};
    return QDir::cleanPath(value);
}

QString homeFolder()
{
    QString home = absoluteEnv("HOME");
    if (home.isEmpty()) {
        // The password database is asked only when HOME is unset or relative; an entry without a
        // home, or with a relative one, leaves the home unknown.
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
            home = QFile::decodeName(entry->pw_dir);
        if (!QDir::isAbsolutePath(home))
            return {};
    }
    // A home of "/" would put the data folder at the root; treat it as unknown.
    if (QDir::cleanPath(home) == QLatin1String("/"))
        return {};
    return QDir::cleanPath(home);
}

} // namespace

QString dataHomeFolder()
{
    const QString data = absoluteEnv("XDG_DATA_HOME");
    // A data folder of "/" is passed over like an unset one, and the folder under the home folder
    // is used instead.
    if (!data.isEmpty() && data != QLatin1String("/"))
        return withSlash(data);
    const QString home = homeFolder();
    if (home.isEmpty())
        return {};
    return withSlash(home + QStringLiteral("/.local/share"));
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a usable documents folder, the answer is the home folder; for example, with no such
    // folder it is "/home/u/".
    return withSlash(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath());
}

QString picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return withSlash(!pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
}

QString appDataFolder()
{
    const QString data = dataHomeFolder();
    if (data.isEmpty())
        return {};
    return data + QLatin1String(kAppFolderName) + QLatin1Char('/');
}

QString favoritesFolder()
{
    const QString app = appDataFolder();
    if (app.isEmpty())
        return {};
    return app + QLatin1String(kFavoritesFolderName) + QLatin1Char('/');
}

QString modulePath()
{
    QByteArray buffer(4096, '\0');
    // readlink does not end the text with a zero byte and returns its length; a length that fills
    // the whole buffer may be cut short, so it is refused.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || length >= buffer.size())
        return {};
    buffer.truncate(length);
    const QString path = QFile::decodeName(buffer);
    // A program file replaced (or removed) while it runs reads with this mark; the path without
    // it names the program on disk now, which a restart must start.
    const QLatin1String replacedMark(" (deleted)");
    // The mark is cut off only when no file of the marked name exists, so a program file whose
    // real name ends that way is kept: "/opt/orv (deleted)" becomes "/opt/orv".
    if (path.endsWith(replacedMark) && !QFileInfo::exists(path))
        return path.chopped(replacedMark.size());
    return path;
}

QString programFolder()
{
    const QString path = modulePath();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    // The folder keeps its slash: "/usr/bin/orv" gives "/usr/bin/". An empty path, or one without
    // a slash, gives an empty answer.
    return path.left(slash + 1);
}

QString privateTempFolder()
{
    const QString base = QDir::tempPath();
    if (base.isEmpty())
        return {};
    // The user id in the name gives each user a folder of their own in a shared temporary folder,
    // for example "/tmp/orvella-1000" for id 1000.
    const QString folder = QDir::cleanPath(base) + QStringLiteral("/orvella-%1").arg(::getuid());
    if (!ensurePrivateFolder(folder))
        return {};
    return folder + QLatin1Char('/');
}

QString privateCacheFolder()
{
    QString cache = absoluteEnv("XDG_CACHE_HOME");
    if (cache.isEmpty() || cache == QLatin1String("/")) {
        const QString home = homeFolder();
        if (home.isEmpty())
            return {};
        cache = home + QStringLiteral("/.cache");
    }
    const QString folder = cache + QLatin1Char('/') + QLatin1String(kAppFolderName);
    if (!ensurePrivateFolder(folder))
        return {};
    return folder + QLatin1Char('/');
}

QString runtimeFolder()
{
    // $XDG_RUNTIME_DIR is private to the user by definition; check it anyway before trusting it.
    const QString runtime = absoluteEnv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat info {};
        const QByteArray native = QFile::encodeName(runtime);
        // lstat does not follow a link, so a link to a folder fails the folder test. The folder
        // must also belong to this user and grant the group and others nothing.
        if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode)
            && info.st_uid == ::getuid() && (info.st_mode & 077) == 0) {
            const QString folder = runtime + QStringLiteral("/orvella");
            if (ensurePrivateFolder(folder))
                return folder + QLatin1Char('/');
        }
    }
    const QString temp = privateTempFolder();
    if (temp.isEmpty())
        return {};
    const QString folder = temp + QStringLiteral("runtime");
    if (!ensurePrivateFolder(folder))
        return {};
    return folder + QLatin1Char('/');
}

void ignoreRelativeXdgFolders()
{
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        if (qEnvironmentVariableIsSet(name) && !QDir::isAbsolutePath(qEnvironmentVariable(name)))
            qunsetenv(name);
    }
    for (const char* name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        if (!qEnvironmentVariableIsSet(name))
            continue;
        // Entries that do not start with "/" are dropped, empty ones among them:
        // "/usr/share:share:/opt" becomes "/usr/share:/opt".
        const QList<QByteArray> entries = qgetenv(name).split(':');
        QList<QByteArray> kept;
        for (const QByteArray& entry : entries) {
            if (entry.startsWith('/'))
                kept << entry;
        }
        if (kept.size() == entries.size())
            continue;
        // None left: unset, so that the readers take the default list.
        if (kept.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, kept.join(':'));
    }
}

void makeHomeAbsolute()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || QDir::isAbsolutePath(home))
        return;
    // The relative home is taken against the working folder: "prof" in /work becomes "/work/prof".
    qputenv("HOME", QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(home))));
}

QString knownFolder(KnownFolder folder)
{
    switch (folder) {
    case KnownFolder::DataHome: return dataHomeFolder();
    case KnownFolder::AppData: return appDataFolder();
    case KnownFolder::Favorites: return favoritesFolder();
    case KnownFolder::Program: return programFolder();
    case KnownFolder::Temporary: return privateTempFolder();
    case KnownFolder::Runtime: return runtimeFolder();
    }
    // Reached only by a value that is none of the listed kinds.
    return {};
}

} // namespace orv::os
