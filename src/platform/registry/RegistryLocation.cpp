/*
 * Resolves the hive file paths, and a non-empty ORVELLA_REGISTRY_DIR replaces both default
 * locations.
 */
#include "RegistryLocation.h"

#include <QStandardPaths>
#include <QtGlobal>

namespace orv::registry::location {

namespace {
QString overrideFolder()
{
    return qEnvironmentVariable("ORVELLA_REGISTRY_DIR");
}
} // namespace

QString currentUserFile()
{
    const QString folder = overrideFolder();
    if (!folder.isEmpty())
        return folder + QStringLiteral("/HKCU.db");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Orvella/registry/HKCU.db");
}

QString currentUserRoot()
{
    // Empty whenever the override is set, even though the user's hive file then sits in that
    // folder.
    if (!overrideFolder().isEmpty())
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Orvella");
}

QString localMachineFile()
{
    const QString folder = overrideFolder();
    if (!folder.isEmpty())
        return folder + QStringLiteral("/HKLM.db");
    return QStringLiteral("/var/lib/orvella/registry/HKLM.db");
}

// Gives 0 when the variable is unset or not an integer, so only a nonzero number forces read-only.
bool localMachineForcedReadOnly()
{
    return qEnvironmentVariableIntValue("ORVELLA_REGISTRY_HKLM_READONLY") != 0;
}

} // namespace orv::registry::location
