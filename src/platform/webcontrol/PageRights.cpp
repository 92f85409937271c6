/*
 * Connects one handler for each kind of request a page can raise, and each handler refuses at
 * once. The feature permission is denied for its origin and feature; the full-screen, quota,
 * protocol-handler and file-system requests are rejected; and the client certificate question is
 * answered with no certificate.
 */
#include "PageRights.h"

#include <QWebEngineClientCertificateSelection>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

namespace orv::webcontrol {

void RefusePageRights(QWebEnginePage& page)
{
    // An unanswered request stays pending for as long as the page lives.
    QObject::connect(&page, &QWebEnginePage::featurePermissionRequested, &page,
                     [&page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         // The page is captured by reference. The page is also the context of
                         // every connection, so a handler goes away with the page and never runs
                         // after it.
                         page.setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
    QObject::connect(&page, &QWebEnginePage::fullScreenRequested, &page,
                     [](QWebEngineFullScreenRequest request) { request.reject(); });
    QObject::connect(&page, &QWebEnginePage::quotaRequested, &page,
                     [](QWebEngineQuotaRequest request) { request.reject(); });
    QObject::connect(&page, &QWebEnginePage::registerProtocolHandlerRequested, &page,
                     [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    QObject::connect(&page, &QWebEnginePage::fileSystemAccessRequested, &page,
                     [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    QObject::connect(&page, &QWebEnginePage::selectClientCertificate, &page,
                     [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
}

} // namespace orv::webcontrol
