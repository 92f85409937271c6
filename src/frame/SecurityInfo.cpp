/*
 * Builds the multi-line texts of the Security Information and zone commands, one fact per line
 * joined with newlines. Both begin with the same line naming the file or site, and both answer one
 * fixed sentence when no page is open.
 */
#include "SecurityInfo.h"

#include "SecurityZones.h"

#include <QUrl>

namespace {

// Local files show their path; anything else shows its host, or the whole address when it has
// none, so "about:blank" reads "Site: about:blank".
QString hostLine(const QString& address)
{
    const QUrl url(address);
    if (url.isLocalFile())
        return QStringLiteral("File: ") + url.toLocalFile();
    const QString host = url.host();
    return QStringLiteral("Site: ") + (host.isEmpty() ? address : host);
}

} // namespace

QString SecurityInfoText(const PageSecurity& page)
{
    if (page.address.isEmpty())
        return QStringLiteral("No page is open.");
    QStringList lines{hostLine(page.address)};
    if (page.secure) {
        lines << QStringLiteral("The connection to this site is secure (HTTPS): the certificate was checked and accepted.");
    } else {
        lines << QStringLiteral("The connection to this site is not secure: what is sent and received can be read on the way.");
    }
    // A label of only spaces counts as none.
    if (!page.label.trimmed().isEmpty())
        lines << QStringLiteral("Security label: ") + page.label.trimmed();
    else
        lines << QStringLiteral("No security certificate information found.");
    return lines.join(QLatin1Char('\n'));
}

QString ZoneInfoText(const QString& address, int zone, bool connected)
{
    if (address.isEmpty())
        return QStringLiteral("No page is open.");
    QString why;
    switch (zone) {
    case ZoneLocalMachine:
        why = QStringLiteral("The page is a file of this computer.");
        break;
    case ZoneIntranet:
        why = QStringLiteral("The site's address is on this computer or a private network.");
        break;
    case ZoneRestricted:
        why = QStringLiteral("The site's name could not be found.");
        break;
    case ZoneInternet:
        why = QStringLiteral("The site is on the Internet.");
        break;
    // The trusted zone and unknown numbers add no reason line; an unknown number also leaves the
    // zone name after "Security zone: " empty.
    default:
        break;
    }
    QStringList lines{hostLine(address), QStringLiteral("Security zone: ") + ZoneDisplayName(zone)};
    if (!why.isEmpty())
        lines << why;
    // Local files need no network, so only other zones get the connection note.
    if (!connected && zone != ZoneLocalMachine)
        lines << QStringLiteral("No connection to the Internet was found at the last check.");
    return lines.join(QLatin1Char('\n'));
}
