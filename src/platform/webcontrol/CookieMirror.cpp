#include "CookieMirror.h"

#include <QDateTime>
#include <QNetworkCookie>

namespace orv::webcontrol {

void CookieMirror::add(const QNetworkCookie& cookie)
{
    QWriteLocker lock(&m_lock);
    insertCookie(cookie);
}

void CookieMirror::remove(const QNetworkCookie& cookie)
{
    QWriteLocker lock(&m_lock);
    deleteCookie(cookie);
}

QList<QByteArray> CookieMirror::netscapeLines() const
{
    QList<QNetworkCookie> cookies;
    {
        QReadLocker lock(&m_lock);
        cookies = allCookies();
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QByteArray> lines;
    for (const QNetworkCookie& cookie : cookies) {
        if (!cookie.isSessionCookie() && cookie.expirationDate() <= now)
            continue;
        lines.append(netscapeLine(cookie));
    }
    return lines;
}

QByteArray CookieMirror::netscapeLine(const QNetworkCookie& cookie)
{
    // A domain with a leading dot also covers its sub-domains; without one the cookie belongs
    // to that host alone.
    QByteArray domain = cookie.domain().toUtf8();
    const bool subdomains = domain.startsWith('.');
    if (cookie.isHttpOnly())
        domain.prepend("#HttpOnly_");
    const QByteArray path = cookie.path().isEmpty() ? QByteArray("/") : cookie.path().toUtf8();
    const qint64 expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
    // Tabs and line ends inside a value would split the line into other fields.
    auto clean = [](QByteArray text) {
        text.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
        return text;
    };
    return clean(domain) + '\t' + (subdomains ? "TRUE" : "FALSE") + '\t' + clean(path) + '\t'
        + (cookie.isSecure() ? "TRUE" : "FALSE") + '\t' + QByteArray::number(expires) + '\t'
        + clean(cookie.name()) + '\t' + clean(cookie.value());
}

} // namespace orv::webcontrol
