/*
 * Serves pages registered by path before a browser asks for them. requested() lists every asked
 * path in arrival order, repeats included.
 */
#pragma once

// A small HTTP server on 127.0.0.1 that serves fixed pages and remembers what was asked.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

class PageServer : public QObject
{
    Q_OBJECT
public:
    // The defaults give a 200 HTML reply; extraHeaders is raw header text, each header ending in
    // CRLF.
    struct Page
    {
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        int status = 200;
        QByteArray extraHeaders;
    };

    PageServer();
    void add(const QByteArray& path, const QByteArray& body,
             const QByteArray& contentType = "text/html; charset=utf-8");
    // Adding a path that is already there replaces its page.
    void add(const QByteArray& path, const Page& page);
    QUrl url(const QByteArray& path) const;
    QString base() const;
    bool wasRequested(const QByteArray& path) const { return m_requested.contains(path); }
    QList<QByteArray> requested() const { return m_requested; }

signals:
    void requestReceived(const QByteArray& path);

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, Page> m_pages;
    QList<QByteArray> m_requested;
};
