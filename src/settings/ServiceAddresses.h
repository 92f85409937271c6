#pragma once

// The addresses of the outside services the program talks to, in one table. No such service is
// operated for this program, so the defaults name a reserved example domain; each can be
// pointed elsewhere by a text value of the same name in the application's "Services" section,
// HKEY_CURRENT_USER\Software\Fennick\Orvella\3.2\Orvella\Services, where the update service's
// addresses are kept too (tests point them at 127.0.0.1).

#include <QString>

enum class ServiceAddress {
    PhishingLookup, // the online phishing lookup; the encoded address is appended
    PhishingReport, // the unsafe-site report page; the encoded address is appended
    PhishingList,   // the downloadable phishing list
    PrivacyPage,    // the maker's privacy statement
    SkinSearch,     // the web search the Themes page's link asks for skins; the query is appended
    AddonGallery,   // the maker's add-on gallery
    FirstRunPage,   // the maker's first-run page; the version and "/" are appended
};

// The value's name in the registry key above.
QString ServiceAddressName(ServiceAddress service);
// The registry value when it is a non-empty text, else the built-in default.
QString GetServiceAddress(ServiceAddress service);
// The registry key path below HKEY_CURRENT_USER.
QString ServiceAddressKeyPath();
// Writes the registry value that points the service elsewhere (an empty text removes it); false
// when it could not be written.
bool SetServiceAddress(ServiceAddress service, const QString& address);
