/*
 * Turns an internet error number or a system errno value into the text shown to the user. Each
 * internet number declared in InetErrors.h has a fixed English sentence here. Every number that
 * CodeFor in InetTransfer.cpp can return has one of these cases, so perform in that file gets a
 * fixed text for each failure except the extended error.
 */
#include "InetErrors.h"

#include <cstring>

namespace orv::inet {

QString errorText(DWORD code)
{
    switch (code) {
    case ERROR_NOT_ENOUGH_MEMORY: return QStringLiteral("Not enough memory resources are available to process this command.");
    case ERROR_INTERNET_TIMEOUT: return QStringLiteral("The operation timed out");
    case ERROR_INTERNET_EXTENDED_ERROR: return QStringLiteral("The server returned extended information");
    case ERROR_INTERNET_INTERNAL_ERROR: return QStringLiteral("An internal error occurred in the network layer");
    case ERROR_INTERNET_INVALID_URL: return QStringLiteral("The URL is invalid");
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return QStringLiteral("The URL does not use a recognized protocol");
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return QStringLiteral("The server name or address could not be resolved");
    case ERROR_INTERNET_LOGIN_FAILURE: return QStringLiteral("The login attempt failed");
    case ERROR_INTERNET_OPERATION_CANCELLED: return QStringLiteral("The operation was canceled");
    case ERROR_INTERNET_CANNOT_CONNECT: return QStringLiteral("A connection with the server could not be established");
    case ERROR_INTERNET_CONNECTION_ABORTED: return QStringLiteral("The connection with the server was terminated abnormally");
    case ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED: return QStringLiteral("A certificate is required to complete client authentication");
    case ERROR_INTERNET_CLIENT_AUTH_NOT_SETUP:
        // The client certificate case is reached from perform both when libcurl reports a
        // certificate problem and when a given certificate file is not a regular file.
        return QStringLiteral("The client certificate could not be used: its file could not be read, or the pass "
                              "phrase is wrong");
    case ERROR_INTERNET_INVALID_CA: return QStringLiteral("The certificate authority is invalid or incorrect");
    case ERROR_INTERNET_SEC_CERT_ERRORS: return QStringLiteral("The server certificate could not be verified");
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: return QStringLiteral("The server response could not be parsed");
    case ERROR_HTTP_REDIRECT_FAILED: return QStringLiteral("The redirection failed");
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR: return QStringLiteral("An error occurred in the secure channel support");
    case ERROR_INTERNET_DISCONNECTED: return QStringLiteral("The Internet connection has been lost");
    default: break;
    }
    // Codes below 12000 that no case names are read as errno values. For example, 2 gives the C
    // library's text for ENOENT in the local 8-bit encoding. Code 8 is caught by its case above
    // before this point. Zero and unnamed codes of 12000 or more give an empty string.
    if (code > 0 && code < 12000)
        return QString::fromLocal8Bit(std::strerror(int(code)));
    return QString();
}

} // namespace orv::inet
