#pragma once

// Splitting an address into its parts the way the system's URL cracker does with no flags:
// no decoding, no escaping, "\" taken as it stands.

#include "platform/Win32Types.h"

#include <QString>

namespace orv::inet {

enum INTERNET_SCHEME : int {
    INTERNET_SCHEME_PARTIAL = -2,
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    INTERNET_SCHEME_FTP = 1,
    INTERNET_SCHEME_GOPHER = 2,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
    INTERNET_SCHEME_FILE = 5,
    INTERNET_SCHEME_NEWS = 6,
    INTERNET_SCHEME_MAILTO = 7,
    INTERNET_SCHEME_SOCKS = 8,
    INTERNET_SCHEME_JAVASCRIPT = 9,
    INTERNET_SCHEME_VBSCRIPT = 10,
    INTERNET_SCHEME_RES = 11,
};

struct URL_COMPONENTS
{
    QString scheme;
    int nScheme = INTERNET_SCHEME_UNKNOWN;
    QString hostName;
    WORD nPort = 0;  // the scheme's default port when the address gives none
    QString userName;
    QString password;
    QString urlPath;
    QString extraInfo;  // from the first "?" or "#" on
};

// FALSE for an address without a scheme (no ":") or with a port that is not a number; the
// components then hold what was found before the failure.
BOOL InternetCrackUrl(const QString& address, URL_COMPONENTS* components);

} // namespace orv::inet
