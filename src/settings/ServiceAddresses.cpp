/*
 * Keeps one table row per ServiceAddress, holding its registry value name and its built-in default
 * address. Overrides are read from and written to a fixed key under HKEY_CURRENT_USER. A read
 * prefers the registry text, trimmed, when it is not blank; a write with an empty text deletes the
 * value.
 */
#include "ServiceAddresses.h"

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"

namespace {

struct ServiceRow
{
    ServiceAddress service;
    const char* name;
    const char* address;
};

const ServiceRow kServices[] = {
    {ServiceAddress::PhishingLookup, "PhishingLookup", "https://phishing.example.com/checkurl/"},
    {ServiceAddress::PhishingReport, "PhishingReport",
     "https://report.example.com/feedback.aspx?result=none&URL=http%3a%2f%2f"},
    {ServiceAddress::PhishingList, "PhishingList", "https://www.example.com/uploads/phishing.xml"},
    {ServiceAddress::PrivacyPage, "PrivacyPage", "https://www.example.com/info/privacy.htm"},
    {ServiceAddress::SkinSearch, "SkinSearch", "https://search.example.com"},
    {ServiceAddress::AddonGallery, "AddonGallery", "https://www.example.com/addons/default.aspx"},
    {ServiceAddress::FirstRunPage, "FirstRunPage", "https://www.example.com/product_firstrun/orvella/"},
};

// Linear search over the table; an enum value that has no row falls back to the first row.
const ServiceRow& rowOf(ServiceAddress service)
{
    for (const ServiceRow& row : kServices) {
        if (row.service == service)
            return row;
    }
    return kServices[0];
}

} // namespace

QString ServiceAddressKeyPath()
{
    return QStringLiteral("Software\\Fennick\\Orvella\\3.2\\Orvella\\Services");
}

QString ServiceAddressName(ServiceAddress service)
{
    return QString::fromLatin1(rowOf(service).name);
}

QString GetServiceAddress(ServiceAddress service)
{
    const ServiceRow& row = rowOf(service);
    HKEY key = nullptr;
    // If the key cannot be opened for reading, the built-in default is returned.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, ServiceAddressKeyPath(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        QString value;
        const bool found = orv::registry::values::readString(key, QString::fromLatin1(row.name), &value);
        RegCloseKey(key);
        // A value of only whitespace counts as unset, and surrounding blanks are stripped from the
        // returned text.
        if (found && !value.trimmed().isEmpty())
            return value.trimmed();
    }
    return QString::fromLatin1(row.address);
}

bool SetServiceAddress(ServiceAddress service, const QString& address)
{
    HKEY key = nullptr;
    // Creates the key when it is absent, so the first override can be written.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, ServiceAddressKeyPath(), 0, QString(), REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const QString name = ServiceAddressName(service);
    const LONG result = address.isEmpty() ? RegDeleteValue(key, name)
                                          : orv::registry::values::writeString(key, name, address);
    RegCloseKey(key);
    // Deleting a value that does not exist counts as success, so clearing an override twice still
    // returns true.
    return result == ERROR_SUCCESS || (address.isEmpty() && result == ERROR_FILE_NOT_FOUND);
}
