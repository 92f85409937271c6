/*
 * Keeps the logins in one hash keyed by a single text: the lower-cased scheme and host, the port
 * written out, then the realm after a line break. Every read and write of the hash holds the one
 * mutex, so remember, forget and find may be called from any thread.
 */
#include "PageLogins.h"

#include <QMutexLocker>

namespace orv::webcontrol {

QString PageLogins::keyOf(const QUrl& server, const QString& realm)
{
    // The port is written out, so that "http://h" and "http://h:80" are one server.
    const QString scheme = server.scheme().toLower();
    const int port = server.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
    return scheme + QStringLiteral("://") + server.host().toLower() + u':' + QString::number(port) + u'\n' + realm;
}

void PageLogins::remember(const QUrl& server, const QString& realm, const QString& user, const QString& password)
{
    // An address without a host names no server, so nothing is stored for it; find answers false
    // for such an address likewise.
    if (server.host().isEmpty())
        return;
    QMutexLocker locker(&m_lock);
    m_logins.insert(keyOf(server, realm), Login{user, password});
}

void PageLogins::forget(const QUrl& server, const QString& realm)
{
    QMutexLocker locker(&m_lock);
    m_logins.remove(keyOf(server, realm));
}

bool PageLogins::find(const QUrl& server, const QString& realm, QString& user, QString& password) const
{
    if (server.host().isEmpty())
        return false;
    QMutexLocker locker(&m_lock);
    const auto found = m_logins.constFind(keyOf(server, realm));
    if (found == m_logins.constEnd())
        return false;
    user = found->user;
    password = found->password;
    return true;
}

} // namespace orv::webcontrol
