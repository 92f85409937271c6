#pragma once

#include <QByteArray>
#include <QNetworkCookieJar>
#include <QReadWriteLock>
#include <QUrl>

namespace orv::webcontrol {

// A copy of the engine's cookies that transfers outside the engine can read from any thread, so
// a download gets the cookies the page would send. The engine tells of every change.
class CookieMirror : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    void add(const QNetworkCookie& cookie);
    void remove(const QNetworkCookie& cookie);
    // Every cookie that has not expired, as Netscape cookie-file lines. Any thread.
    QList<QByteArray> netscapeLines() const;

    // One cookie as a Netscape cookie-file line.
    static QByteArray netscapeLine(const QNetworkCookie& cookie);

private:
    mutable QReadWriteLock m_lock;
};

} // namespace orv::webcontrol
