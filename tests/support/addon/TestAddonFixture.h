#pragma once

// Puts the test add-on library where the program may load it and registers its classes. Link the
// test to orv_test_addon_files.

#include "TestAddonIds.h"
#include "TestEnvironment.h"

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace orvtest {

// The file the test add-on writes what happens to (set ORV_TEST_ADDON_LOG to it), and its lines.
inline QString addonLogPath()
{
    return TestEnvironment::instance()->root() + QStringLiteral("/addon.log");
}

inline QStringList addonLogLines()
{
    QFile file(addonLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Copies a built add-on library into folder (made 0755, file 0755) and answers its path; empty
// on failure.
inline QString installAddonLibrary(const QString& folder, const QString& built = QStringLiteral(ORV_TEST_ADDON_FILE),
                                   const QString& name = QStringLiteral("libtestaddon.so"))
{
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0755) != 0)
        return {};
    const QString path = folder + QLatin1Char('/') + name;
    QFile::remove(path);
    if (!QFile::copy(built, path) || ::chmod(QFile::encodeName(path).constData(), 0755) != 0)
        return {};
    return path;
}

inline bool setRegistryText(HKEY root, const QString& keyPath, const QString& name, const QString& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(root, keyPath, 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const QByteArray bytes = orv::registry::text::encode(value);
    const bool ok = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.constData()),
                                  DWORD(bytes.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Registers a class whose library is path, in the hive given (HKEY_LOCAL_MACHINE to be loadable).
inline bool registerAddonClass(const QString& clsid, const QString& path, HKEY root = HKEY_LOCAL_MACHINE)
{
    const QString key = QStringLiteral("Software\\Classes\\CLSID\\") + clsid;
    return setRegistryText(root, key, QString(), QStringLiteral("Test add-on")) &&
           setRegistryText(root, key + QStringLiteral("\\InprocServer32"), QString(), path);
}

// Installs the test library into folder and registers every class it serves in the machine's
// hive; the path, empty on failure.
inline QString installTestAddon(const QString& folder)
{
    const QString path = installAddonLibrary(folder);
    if (path.isEmpty())
        return {};
    for (const char* clsid : {ORV_TEST_ADDON_BAND, ORV_TEST_ADDON_HELPER, ORV_TEST_ADDON_COMMAND, ORV_TEST_ADDON_BROKEN,
                              ORV_TEST_ADDON_THROWS, ORV_TEST_ADDON_FAILING}) {
        if (!registerAddonClass(QString::fromLatin1(clsid), path))
            return {};
    }
    return path;
}

} // namespace orvtest
