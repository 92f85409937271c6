#include "NavigateFailures.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orv::webcontrol {

NavigateFailure navigateFailureOf(int code, bool httpStatus)
{
    if (httpStatus)
        return NavigateFailure::HttpStatus;
    // The engine's network error codes (net_error_list.h).
    switch (code) {
    case -6: return NavigateFailure::FileNotFound;
    case -10: return NavigateFailure::FileAccessDenied;
    case -20: return NavigateFailure::Blocked;
    case -105:
    case -137: return NavigateFailure::NameNotResolved;
    case -102: return NavigateFailure::ConnectionRefused;
    case -7:
    case -118: return NavigateFailure::TimedOut;
    case -100:
    case -101:
    case -324: return NavigateFailure::ConnectionLost;
    case -104:
    case -106:
    case -109: return NavigateFailure::Unreachable;
    case -111:
    case -115:
    case -127:
    case -130:
    case -336: return NavigateFailure::ProxyFailed;
    case -107:
    case -113:
    case -117:
    case -123:
    case -141:
    case -148: return NavigateFailure::SecureConnectionFailed;
    case -202: return NavigateFailure::CertificateUntrusted;
    case -201: return NavigateFailure::CertificateExpired;
    case -200: return NavigateFailure::CertificateWrongName;
    case -206: return NavigateFailure::CertificateRevoked;
    case -310: return NavigateFailure::TooManyRedirects;
    default:
        break;
    }
    // The rest of the certificate errors: malformed, weak, or not checkable.
    if (code <= -200 && code > -300)
        return NavigateFailure::CertificateInvalid;
    return NavigateFailure::Other;
}

QString replaceErrorPageScript(const QString& html)
{
    // The engine's error page is a document of its own scheme; only that one is replaced.
    const QString text = QString::fromUtf8(QJsonDocument(QJsonArray{html}).toJson(QJsonDocument::Compact));
    // The title element stays one and the same, so the page's title never reads empty (nor as
    // its address) on its way to the new one.
    return QStringLiteral("(function(page) {"
                          "  if (document.URL.indexOf('chrome-error:') !== 0) return false;"
                          "  var made = new DOMParser().parseFromString(page, 'text/html');"
                          "  var head = document.head;"
                          "  var title = head.querySelector('title') || head.appendChild(document.createElement('title'));"
                          "  Array.from(head.childNodes).forEach(function(n) { if (n !== title) head.removeChild(n); });"
                          "  Array.from(made.head.childNodes).forEach(function(n) {"
                          "    if (n.nodeName !== 'TITLE') head.appendChild(document.importNode(n, true));"
                          "  });"
                          "  if (title.textContent !== made.title) title.textContent = made.title;"
                          "  document.documentElement.replaceChild(document.importNode(made.body, true), document.body);"
                          "  return true;"
                          "})(%1[0])")
        .arg(text);
}

} // namespace orv::webcontrol
