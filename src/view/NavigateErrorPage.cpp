/*
 * Turns a failed navigation into plain-language texts and an HTML page. NavigateErrorTextsOf picks
 * the title, headline, detail and retry line from the failure kind and the refusal context.
 * NavigateErrorPageHtml escapes them into a fixed template, with the address as a reload link and
 * the engine's reason at the bottom. COrvView::NavigateErrorPage fills the refusal context from
 * the offline state and the content filter before building the page.
 */
#include "NavigateErrorPage.h"

#include "ContentFilter.h"
#include "OrvView.h"
#include "UrlFilterMatcher.h"

#include "platform/inet/InetState.h"

using orv::webcontrol::NavigateErrorInfo;
using orv::webcontrol::NavigateFailure;

namespace {

const QString kRetry = QStringLiteral("Press F5 or reload the page to try again.");

// Gives one sentence per certificate failure. CertificateInvalid, the only other kind passed in,
// falls to the malformed-or-weak text.
QString certificateReason(NavigateFailure failure, const QString& host)
{
    switch (failure) {
    case NavigateFailure::CertificateUntrusted:
        return QStringLiteral("It is not signed by a certificate authority this computer trusts; a site can sign "
                              "its own certificate, and so can anyone who passes for it.");
    case NavigateFailure::CertificateExpired:
        return QStringLiteral("It has expired, or is not valid yet. If this computer's date and time are wrong, "
                              "set them right.");
    case NavigateFailure::CertificateWrongName:
        return QStringLiteral("It was issued for another name than %1.").arg(host);
    case NavigateFailure::CertificateRevoked:
        return QStringLiteral("The authority that issued it has revoked it.");
    default:
        return QStringLiteral("It is malformed or too weak to prove who the server is.");
    }
}

// The engine's name of the error ("net::ERR_CONNECTION_REFUSED"), for whom it helps.
QString engineReason(const NavigateErrorInfo& error)
{
    // Engine names starting with "net::" pass through unchanged; anything else shows the status
    // number, for example "Error 404".
    if (error.errorText.startsWith(QLatin1String("net::")))
        return error.errorText;
    return QStringLiteral("Error %1").arg(error.statusCode);
}

} // namespace

NavigateErrorTexts NavigateErrorTextsOf(const NavigateErrorInfo& error, const RefusalContext& refusal)
{
    // A URL without a host, such as about:blank, is named by its whole address instead.
    const QString host = error.url.host().isEmpty() ? error.url.toString() : error.url.host();
    // An explicit port wins; otherwise an https address gives 443 and every other scheme 80.
    const int port = error.url.port(error.url.scheme() == QLatin1String("https") ? 443 : 80);
    NavigateErrorTexts texts;
    // This default stays for every failure except the offline and filter cases of Blocked, which
    // replace it.
    texts.retry = kRetry;
    switch (error.failure) {
    case NavigateFailure::Blocked:
        // Offline is tested first, so a blocked address seen while offline is reported as offline
        // even if a filter entry matches too.
        if (refusal.workingOffline) {
            texts.title = QStringLiteral("Working offline");
            texts.headline = QStringLiteral("This page is not available while working offline.");
            texts.detail = QStringLiteral("While Orvella works offline it fetches nothing from the network.");
            texts.retry = QStringLiteral("To go online, untick Work Offline in the File menu; then press F5 or "
                                         "reload the page.");
        } else if (!refusal.filterEntry.isEmpty()) {
            texts.title = QStringLiteral("Blocked");
            texts.headline = QStringLiteral("This page is blocked by the content filter.");
            texts.detail = QStringLiteral("Its address holds \"%1\", an entry of the content filter's list.")
                               .arg(refusal.filterEntry);
            texts.retry = QStringLiteral("To see it, take the entry out of the list in Tools, Filters, Content "
                                         "Filter; then press F5 or reload the page.");
        } else {
            // Blocked with neither offline nor a filter entry: the refusal came from offline mode,
            // which has ended since, so the default retry line fits.
            texts.title = QStringLiteral("Asked for offline");
            texts.headline = QStringLiteral("This page was asked for while Orvella worked offline.");
            texts.detail = QStringLiteral("Orvella is online again.");
        }
        break;
    case NavigateFailure::NameNotResolved:
        texts.headline = QStringLiteral("The server name %1 could not be found.").arg(host);
        texts.detail = QStringLiteral("Check the address for a typing error. If it is right, the name is not known "
                                      "to the name service this computer asks, or that service could not be reached.");
        break;
    case NavigateFailure::ConnectionRefused:
        texts.headline = QStringLiteral("The server at %1 refused the connection.").arg(host);
        texts.detail = QStringLiteral("No program there takes connections on port %1.").arg(port);
        break;
    case NavigateFailure::TimedOut:
        texts.headline = QStringLiteral("The server at %1 did not answer in time.").arg(host);
        texts.detail = QStringLiteral("It may be busy, or the network between it and this computer slow or broken.");
        break;
    case NavigateFailure::ConnectionLost:
        texts.headline = QStringLiteral("The connection to %1 ended before the page came.").arg(host);
        texts.detail = QStringLiteral("The server closed or broke the connection without sending the page.");
        break;
    case NavigateFailure::Unreachable:
        texts.headline = QStringLiteral("%1 cannot be reached from this computer.").arg(host);
        texts.detail = QStringLiteral("This computer has no network connection, or no route leads to the server.");
        break;
    case NavigateFailure::ProxyFailed:
        texts.headline = QStringLiteral("The proxy server could not be reached.");
        texts.detail = QStringLiteral("The page is fetched through a proxy server, which did not answer or refused "
                                      "the connection. Check the proxy settings of this computer.");
        break;
    case NavigateFailure::SecureConnectionFailed:
        texts.headline = QStringLiteral("A secure connection to %1 could not be made.").arg(host);
        texts.detail = QStringLiteral("The server and Orvella agree on no secure way to talk, or the server's "
                                      "answer was not valid.");
        break;
    case NavigateFailure::CertificateUntrusted:
    case NavigateFailure::CertificateExpired:
    case NavigateFailure::CertificateWrongName:
    case NavigateFailure::CertificateRevoked:
    // All five certificate kinds share the title and headline; the detail is the specific reason
    // followed by one shared sentence.
    case NavigateFailure::CertificateInvalid:
        texts.title = QStringLiteral("Certificate not trusted");
        texts.headline = QStringLiteral("The certificate of %1 is not trusted.").arg(host);
        texts.detail = certificateReason(error.failure, host)
                       + QStringLiteral(" The server may not be the site it claims to be, so the page was not loaded.");
        break;
    case NavigateFailure::TooManyRedirects:
        texts.headline = QStringLiteral("%1 sends the page on without end.").arg(host);
        texts.detail = QStringLiteral("The server sent the request from one address to the next too many times for "
                                      "the page ever to arrive.");
        break;
    case NavigateFailure::FileNotFound:
        // toLocalFile gives an empty path for an address that is not a local file.
        texts.headline = QStringLiteral("The file %1 does not exist.").arg(error.url.toLocalFile());
        texts.detail = QStringLiteral("It may have been moved, renamed or deleted.");
        break;
    case NavigateFailure::FileAccessDenied:
        texts.headline = QStringLiteral("The file %1 may not be read.").arg(error.url.toLocalFile());
        texts.detail = QStringLiteral("Its permissions do not let you read it.");
        break;
    // HttpStatus gets texts here, but NavigateErrorPageHtml never renders them.
    case NavigateFailure::HttpStatus:
    case NavigateFailure::Other:
        texts.headline = QStringLiteral("The page could not be loaded.");
        texts.detail = QStringLiteral("The browser engine's reason is given below.");
        break;
    }
    // Only the Blocked and certificate branches set a title; every other failure is titled with
    // the host.
    if (texts.title.isEmpty())
        texts.title = host;
    return texts;
}

QString NavigateErrorPageHtml(const NavigateErrorInfo& error, const RefusalContext& refusal)
{
    // An HTTP status has a page the server sent, so an empty result leaves that page in place.
    if (error.failure == NavigateFailure::HttpStatus)
        return {};
    const NavigateErrorTexts texts = NavigateErrorTextsOf(error, refusal);
    const QString address = error.url.toString();
    // The multi-argument arg fills %1 to %6 in a single pass, so a "%2" inside an address or
    // filter entry is not substituted again. %4 appears twice: once as the link target and once as
    // its text.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family: sans-serif; margin: 3em; color: #222; background: #fff\">"
                          "<h2 id=\"headline\">%2</h2>"
                          "<p id=\"detail\">%3</p>"
                          "<p id=\"address\" style=\"color: #555\"><a id=\"reload\" href=\"%4\">%4</a></p>"
                          "<p id=\"retry\">%5</p>"
                          "<p id=\"code\" style=\"color: #777; font-size: small\">%6</p>"
                          "</body></html>")
        .arg(texts.title.toHtmlEscaped(), texts.headline.toHtmlEscaped(), texts.detail.toHtmlEscaped(),
             address.toHtmlEscaped(), texts.retry.toHtmlEscaped(),
             engineReason(error).toHtmlEscaped());
}

QString COrvView::NavigateErrorPage(orv::webcontrol::WebBrowser&, const NavigateErrorInfo& error)
{
    RefusalContext refusal;
    // Read for every failure, though only the Blocked texts use it.
    refusal.workingOffline = orv::inet::isWorkingOffline();
    if (error.failure == NavigateFailure::Blocked) {
        // Only a blocked address is matched against the filter. An index outside g_UrlFilterList
        // gives an empty entry through value(), which the texts treat as no filter match.
        const int entry = CurrentUrlFilterMatcher()->FirstMatch(QString::fromUtf8(error.url.toEncoded()));
        refusal.filterEntry = g_UrlFilterList.value(entry);
    }
    return NavigateErrorPageHtml(error, refusal);
}
