#pragma once

#include <QString>

// Where the hives live. ORVELLA_REGISTRY_DIR, when set, holds both files; otherwise the user's
// hive is in the user's config folder and the machine's in /var/lib/orvella.
namespace orv::registry::location {

QString currentUserFile();
// The program's own folder of the user's config folder that holds the user's hive folder;
// empty when ORVELLA_REGISTRY_DIR places the hives.
QString currentUserRoot();
QString localMachineFile();

// ORVELLA_REGISTRY_HKLM_READONLY=1 makes the machine hive read-only even where its file could be
// written (tests that run as root).
bool localMachineForcedReadOnly();

} // namespace orv::registry::location
