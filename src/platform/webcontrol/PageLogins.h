#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>

namespace orv::webcontrol {

// The logins the user gave pages during this run, by the server that asked (scheme, host and
// port) and the realm it named, so that a transfer made outside the engine for that server and
// realm needs no second question. Held in memory only; any thread.
class PageLogins
{
public:
    void remember(const QUrl& server, const QString& realm, const QString& user, const QString& password);
    void forget(const QUrl& server, const QString& realm);
    // True with the login given for that server and realm.
    bool find(const QUrl& server, const QString& realm, QString& user, QString& password) const;

private:
    struct Login
    {
        QString user;
        QString password;
    };
    static QString keyOf(const QUrl& server, const QString& realm);

    mutable QMutex m_lock;
    QHash<QString, Login> m_logins;
};

} // namespace orv::webcontrol
