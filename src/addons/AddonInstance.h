#pragma once

// Creating add-on objects from the class ids of their records. A class is looked up only in the
// machine's hive (Software\Classes\CLSID\{id}\InprocServer32 of HKEY_LOCAL_MACHINE): classes
// the user's hive registers are refused, as are relative paths and libraries (or their folders)
// that another user could have changed. A refusal or failure is logged and kept as the last
// error (AddonLastError). Libraries, once loaded, stay loaded for the process's life: their
// objects may outlive any one record.

#include "AddonInterface.h"
#include "Addons.h"

#include <QString>

// Creates the record's class and keeps its IAddonObjectWithSite in m_pInstance. TRUE at once
// when the record already has an instance. On failure m_pInstance is none and the answer FALSE.
BOOL CreateAddonInstance(CAddonItem* item);

// Lets go of the record's instance (site released first) and clears m_pInstance; what a caller
// that removes an add-on's bar or disables it calls.
void ReleaseAddonInstance(CAddonItem* item);
// ReleaseAddonInstance for every record that holds an instance; the window's end calls it, so no
// add-on outlives its window still sited (the records stay).
void ReleaseAddonInstances();

// The class object of a class id (braced) or of a ProgID registered in the machine's hive.
// ADDON_S_OK with a reference for the caller, else an error and a reason in AddonLastError().
AddonResult GetAddonClassObject(const QString& clsidOrProgId, IAddonClassFactory** factory);

// The class id a text names: itself when it is a braced class id, else the CLSID of the ProgID
// in the machine's hive; empty when neither.
QString ResolveAddonClassId(const QString& clsidOrProgId);

// The library that serves a class, from the machine's hive only; empty with a reason when the
// class is not registered there or names no absolute path.
QString AddonClassLibraryPath(const QString& clsid, QString* reason);

// TRUE when the file may be loaded: a regular file (links resolved) owned by root or the
// current user, not writable by group or others, in a folder that keeps the same rules.
bool IsAddonLibraryTrusted(const QString& path, QString* reason);

// Why the last creation on this thread was refused or failed; empty after a success.
QString AddonLastError();

// In-process classes compiled into the program (or a test): consulted before the registry for
// every class id; it answers ADDON_E_CLASSNOTAVAILABLE for classes it does not serve. Null
// removes it.
void SetAddonClassResolver(OrvAddonGetClassObjectFn resolver);
