/*
 * Answers HTTP requests on a local port. Each accepted socket is read until its headers end, and
 * its path is recorded and announced. Then the page stored under that path, or a 404 page, is
 * written back and the socket is closed, so each connection serves one request.
 */
#include "PageServer.h"

#include <QTcpSocket>

PageServer::PageServer()
{
    // Port 0 lets the system pick a free port, which base() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void PageServer::add(const QByteArray& path, const QByteArray& body, const QByteArray& contentType)
{
    Page page;
    page.body = body;
    page.contentType = contentType;
    m_pages.insert(path, page);
}

void PageServer::add(const QByteArray& path, const Page& page)
{
    m_pages.insert(path, page);
}

QString PageServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

QUrl PageServer::url(const QByteArray& path) const
{
    return QUrl(base() + QString::fromLatin1(path));
}

void PageServer::serve(QTcpSocket* socket)
{
    // Headers that are not yet complete are kept on the socket itself between readyRead calls; any
    // request body is never read.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    // For "GET /a?x=1 HTTP/1.1" the second field is "/a?x=1", which is recorded and looked up as
    // "/a"; a line without spaces gives an empty path.
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    QByteArray path = requestLine.value(1);
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    // The path is recorded before the lookup, so unknown paths that got a 404 are listed too.
    m_requested.append(path);
    emit requestReceived(path);

    Page page;
    if (m_pages.contains(path)) {
        page = m_pages.value(path);
    } else {
        page.status = 404;
        page.body = "<html><head><title>Not found</title></head><body>Not found</body></html>";
    }
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(page.status)
        + (page.status == 200 ? " OK" : " Error") + "\r\n";
    reply += "Content-Type: " + page.contentType + "\r\n";
    reply += "Content-Length: " + QByteArray::number(page.body.size()) + "\r\n";
    // no-store keeps the browser from answering a repeated request from its cache, so each visit
    // reaches the server.
    reply += "Cache-Control: no-store\r\n";
    reply += page.extraHeaders;
    reply += "Connection: close\r\n\r\n";
    reply += page.body;
    socket->write(reply);
    socket->disconnectFromHost();
}
