/*
 * Turns a class id or ProgID into a live add-on object. A compiled-in resolver is asked first;
 * otherwise the machine hive gives the library's path, which must pass the ownership and write-bit
 * checks before it is loaded once, kept in a table, and its exported function asked for a class
 * factory. createObject builds on GetAddonClassObject to make an instance and ask it for one
 * interface, and record creation, helper creation and the default-command run all go through it.
 * Every refusal passes through fail, which logs it and stores the reason in one static string that
 * each success clears.
 */
#include "AddonInstance.h"

#include "AddonRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prefix shared by ProgID and class lookups, giving keys such as
// Software\Classes\CLSID\{id}\InprocServer32.
const QString kMachineClasses = QStringLiteral("Software\\Classes\\");

// Function-local static: one string for all calls, overwritten by each refusal and emptied by each
// success.
QString& lastError()
{
    static QString error;
    return error;
}

// Null until SetAddonClassResolver sets it; while null, every class comes from the registry.
OrvAddonGetClassObjectFn& staticResolver()
{
    static OrvAddonGetClassObjectFn resolver = nullptr;
    return resolver;
}

// Returns the result unchanged so callers can write return fail(...) in one step.
AddonResult fail(AddonResult result, const QString& reason)
{
    lastError() = reason;
    qWarning("Add-on refused: %s", qPrintable(reason));
    return result;
}

bool isBracedClassId(const QString& text)
{
    // The length 38 and opening brace rule out the unbraced 36-character form that
    // QUuid::fromString also accepts; text it cannot parse gives a null QUuid and is refused.
    return text.size() == 38 && text.startsWith(QLatin1Char('{')) && !QUuid::fromString(text).isNull();
}

using addon_registry::DefaultValue;
using addon_registry::KeyExists;

// Owner root or us, no write bits for group or others.
bool keepsOwnerRules(const struct stat& info)
{
    // Example: mode 0755 owned by the current user passes, 0775 fails on S_IWGRP, and a file owned
    // by another non-root user fails whatever its mode.
    return (info.st_uid == 0 || info.st_uid == ::getuid()) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The loaded libraries by canonical path; never unloaded. dlopen takes the exact path given,
// never a name with another prefix or suffix that was not checked.
QHash<QString, void*>& libraries()
{
    static QHash<QString, void*> loaded;
    return loaded;
}

OrvAddonGetClassObjectFn libraryFactory(const QString& path, QString* reason)
{
    // operator[] inserts a null entry for a new path, so a null handle means not yet opened, and
    // the reference stores dlopen's result in place.
    void*& handle = libraries()[path];
    if (!handle) {
        // RTLD_NOW resolves every symbol now, so a missing dependency fails here rather than
        // mid-call; RTLD_LOCAL keeps this library's symbols from serving later libraries.
        handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            *reason = QStringLiteral("%1 could not be loaded (%2)").arg(path, QString::fromLocal8Bit(error ? error : ""));
            // The failed entry is removed so the table holds only opened libraries; the next call
            // tries again.
            libraries().remove(path);
            return nullptr;
        }
    }
    // A handle that lacks the symbol stays open and in the table; only the null factory and the
    // reason go back.
    auto factory = reinterpret_cast<OrvAddonGetClassObjectFn>(::dlsym(handle, ORV_ADDON_FACTORY_SYMBOL));
    if (!factory)
        *reason = QStringLiteral("%1 exports no %2").arg(path, QLatin1String(ORV_ADDON_FACTORY_SYMBOL));
    return factory;
}

// Creates the class and asks the instance for one interface; the steps every creation shares.
// Only the class object's request is guarded: it is where the add-on's library first runs.
AddonResult createObject(const QString& text, const char* iid, void** object)
{
    *object = nullptr;
    IAddonClassFactory* factory = nullptr;
    const AddonResult got = GetAddonClassObject(text, &factory);
    // GetAddonClassObject has already recorded its own reason, so its error is passed on without
    // calling fail; success with no factory becomes ADDON_E_FAIL.
    if (!AddonSucceeded(got) || !factory)
        return AddonSucceeded(got) ? ADDON_E_FAIL : got;
    IAddonUnknown* unknown = nullptr;
    // The instance is made as IAddonUnknown with no outer object and only then asked for the
    // wanted interface, so a missing interface gives ADDON_E_NOINTERFACE.
    AddonResult result = factory->CreateInstance(nullptr, IID_IAddonUnknown, reinterpret_cast<void**>(&unknown));
    if (!AddonSucceeded(result) || !unknown) {
        factory->Release();
        return fail(AddonSucceeded(result) ? ADDON_E_FAIL : result,
                    QStringLiteral("class %1 could not create an instance").arg(text));
    }
    result = unknown->QueryInterface(iid, object);
    if (!AddonSucceeded(result) || !*object) {
        *object = nullptr;
        unknown->Release();
        factory->Release();
        return fail(ADDON_E_NOINTERFACE, QStringLiteral("class %1 offers no %2").arg(text, QLatin1String(iid)));
    }
    // Both temporary references go; the caller keeps only the one QueryInterface added to object.
    factory->Release();
    unknown->Release();
    lastError().clear();
    return ADDON_S_OK;
}

} // namespace

QString AddonLastError()
{
    return lastError();
}

void SetAddonClassResolver(OrvAddonGetClassObjectFn resolver)
{
    staticResolver() = resolver;
}

QString ResolveAddonClassId(const QString& clsidOrProgId)
{
    // A braced class id is returned as is, without reading the registry.
    if (isBracedClassId(clsidOrProgId))
        return clsidOrProgId;
    // A backslash would let the name reach other keys: "A\B" would read
    // Software\Classes\A\B\CLSID.
    if (clsidOrProgId.isEmpty() || clsidOrProgId.contains(QLatin1Char('\\')))
        return {};
    // For ProgID "X.Y" this reads the default value of HKLM Software\Classes\X.Y\CLSID, and that
    // value must itself be a braced class id.
    const QString clsid = DefaultValue(HKEY_LOCAL_MACHINE, kMachineClasses + clsidOrProgId + QStringLiteral("\\CLSID"));
    return isBracedClassId(clsid) ? clsid : QString();
}

QString AddonClassLibraryPath(const QString& clsid, QString* reason)
{
    const QString classKey = QStringLiteral("CLSID\\") + clsid;
    // The user's hive is only consulted to choose the reason; no path is ever read from it.
    if (!KeyExists(HKEY_LOCAL_MACHINE, kMachineClasses + classKey)) {
        *reason = KeyExists(HKEY_CURRENT_USER, kMachineClasses + classKey)
                      ? QStringLiteral("class %1 is registered only in the user's hive").arg(clsid)
                      : QStringLiteral("class %1 is not registered").arg(clsid);
        return {};
    }
    const QString path = DefaultValue(HKEY_LOCAL_MACHINE, kMachineClasses + classKey + QStringLiteral("\\InprocServer32"));
    if (path.isEmpty()) {
        *reason = QStringLiteral("class %1 names no library").arg(clsid);
        return {};
    }
    // A relative path is refused so dlopen's search order never decides which file is loaded.
    if (!QDir::isAbsolutePath(path)) {
        *reason = QStringLiteral("class %1 names a relative path: %2").arg(clsid, path);
        return {};
    }
    return path;
}

bool IsAddonLibraryTrusted(const QString& path, QString* reason)
{
    if (!QDir::isAbsolutePath(path)) {
        *reason = QStringLiteral("%1 is not an absolute path").arg(path);
        return false;
    }
    // canonicalFilePath resolves links and is empty for a file that does not exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        *reason = QStringLiteral("%1 does not exist").arg(path);
        return false;
    }
    struct stat file = {};
    // The checks are made on the resolved file, so a link cannot pass for its target; S_ISREG
    // rejects folders and devices.
    if (::stat(QFile::encodeName(canonical).constData(), &file) != 0 || !S_ISREG(file.st_mode)) {
        *reason = QStringLiteral("%1 is not a regular file").arg(canonical);
        return false;
    }
    if (!keepsOwnerRules(file)) {
        *reason = QStringLiteral("%1 is owned by another user or writable by group or others").arg(canonical);
        return false;
    }
    // The folder holding the resolved file must keep the same owner and write rules.
    const QString folder = QFileInfo(canonical).absolutePath();
    struct stat dir = {};
    if (::stat(QFile::encodeName(folder).constData(), &dir) != 0 || !keepsOwnerRules(dir)) {
        *reason = QStringLiteral("folder %1 is owned by another user or writable by group or others").arg(folder);
        return false;
    }
    return true;
}

AddonResult GetAddonClassObject(const QString& clsidOrProgId, IAddonClassFactory** factory)
{
    *factory = nullptr;
    const QString clsid = ResolveAddonClassId(clsidOrProgId);
    if (clsid.isEmpty())
        return fail(ADDON_E_CLASSNOTAVAILABLE, QStringLiteral("%1 is not a class id or ProgID").arg(clsidOrProgId));
    // The UTF-8 bytes live to the end of the function, so the pointer handed to the resolver and
    // the library stays valid.
    const QByteArray id = clsid.toUtf8();
    try {
        if (OrvAddonGetClassObjectFn resolver = staticResolver()) {
            const AddonResult result = resolver(ORV_ADDON_INTERFACE_VERSION, id.constData(), IID_IAddonClassFactory,
                                                reinterpret_cast<void**>(factory));
            // Only ADDON_E_CLASSNOTAVAILABLE falls through to the registry; any other answer from
            // the resolver, error included, is final.
            if (result != ADDON_E_CLASSNOTAVAILABLE) {
                if (!AddonSucceeded(result) || !*factory) {
                    *factory = nullptr;
                    return fail(AddonSucceeded(result) ? ADDON_E_FAIL : result,
                                QStringLiteral("class %1 has no class object").arg(clsid));
                }
                lastError().clear();
                return ADDON_S_OK;
            }
        }
        QString reason;
        const QString path = AddonClassLibraryPath(clsid, &reason);
        if (path.isEmpty())
            return fail(ADDON_E_CLASSNOTAVAILABLE, reason);
        if (!IsAddonLibraryTrusted(path, &reason))
            return fail(ADDON_E_CLASSNOTAVAILABLE, QStringLiteral("class %1: %2").arg(clsid, reason));
        // The library is opened by its canonical path, the one just checked, so links to one
        // library share a single handle.
        const OrvAddonGetClassObjectFn entry = libraryFactory(QFileInfo(path).canonicalFilePath(), &reason);
        if (!entry)
            return fail(ADDON_E_CLASSNOTAVAILABLE, QStringLiteral("class %1: %2").arg(clsid, reason));
        // A library that does not speak this version answers ADDON_E_VERSION, which reaches the
        // caller unchanged.
        const AddonResult result =
            entry(ORV_ADDON_INTERFACE_VERSION, id.constData(), IID_IAddonClassFactory, reinterpret_cast<void**>(factory));
        if (!AddonSucceeded(result) || !*factory) {
            *factory = nullptr;
            return fail(AddonSucceeded(result) ? ADDON_E_FAIL : result,
                        QStringLiteral("class %1: %2 gave no class object (%3)").arg(clsid, path).arg(result));
        }
    } catch (...) {
        *factory = nullptr;
        return fail(ADDON_E_FAIL, QStringLiteral("class %1 raised an exception while its class object was made").arg(clsid));
    }
    lastError().clear();
    return ADDON_S_OK;
}

BOOL CreateAddonInstance(CAddonItem* item)
{
    // An existing instance is kept; no second object is created.
    if (item->m_pInstance)
        return TRUE;
    void* object = nullptr;
    if (!AddonSucceeded(createObject(item->m_strClsid, IID_IAddonObjectWithSite, &object))) {
        item->m_pInstance = nullptr;
        return FALSE;
    }
    item->m_pInstance = static_cast<IAddonObjectWithSite*>(object);
    return TRUE;
}

BOOL CAddonItem::CreateHelperInstance()
{
    // Only records of kind ADDON_HELPER_OBJECT are created; any other kind answers TRUE untouched.
    if (m_nType != ADDON_HELPER_OBJECT)
        return TRUE;
    void* object = nullptr;
    if (!AddonSucceeded(createObject(m_strClsid, IID_IAddonObjectWithSite, &object))) {
        m_pInstance = nullptr;
        return FALSE;
    }
    m_pInstance = static_cast<IAddonObjectWithSite*>(object);
    return TRUE;
}

void ReleaseAddonInstance(CAddonItem* item)
{
    IAddonObjectWithSite* instance = item->m_pInstance;
    // The field is cleared before calling out, so a re-entrant call during SetSite or Release
    // finds nothing and returns.
    item->m_pInstance = nullptr;
    if (!instance)
        return;
    try {
        // The site goes first so the add-on drops its reference to it before its own last
        // reference is released.
        instance->SetSite(nullptr);
        instance->Release();
    } catch (...) {
        // The exception is logged and swallowed; the record is already without its instance.
        qWarning("Add-on %s raised an exception while it was released", qPrintable(item->m_strClsid));
    }
}

void ReleaseAddonInstances()
{
    // Records without an instance return at once inside ReleaseAddonInstance.
    for (const auto& item : g_AddonItems)
        ReleaseAddonInstance(item.get());
}

// A fresh object is created for each call, its default command is run, and the object is released
// right after.
BOOL ExecCommandObject(const QString& clsid)
{
    void* object = nullptr;
    if (!AddonSucceeded(createObject(clsid, IID_IAddonCommandTarget, &object)))
        return FALSE;
    auto* target = static_cast<IAddonCommandTarget*>(object);
    const AddonResult result = target->Exec(nullptr, 0, 0);
    target->Release();
    if (!AddonSucceeded(result)) {
        // fail only records and logs the reason here; its result is not used.
        fail(result, QStringLiteral("class %1 failed its default command (%2)").arg(clsid).arg(result));
        return FALSE;
    }
    return TRUE;
}
