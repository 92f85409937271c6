/*
 * Keeps a QTcpServer and every accepted socket as children of a context object living on a private
 * thread, and does all socket work through it; the test's thread touches only routes and hit
 * counts, behind the mutex. Each connection is answered once its request head is complete, by the
 * raw request target, so a query string is part of the key. Unknown targets get 404 "not found".
 */
#pragma once

// A small HTTP server on 127.0.0.1 running on its own thread, so that blocking downloads of the
// test thread can reach it. Routes answer whole, cut short, or stalled halfway.

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>

class LocalHttpServer
{
public:
    struct Route
    {
        enum class Mode { Whole, CutShort, Stall };
        int status = 200;
        QByteArray body;
        Mode mode = Mode::Whole;
    };

    // The thread starts before the context moves to it. The blocking call returns only after
    // listen(), so m_port is set when the constructor ends, and stays 0 if listening failed.
    LocalHttpServer()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_context, [this] {
            m_server = new QTcpServer(&m_context);
            QObject::connect(m_server, &QTcpServer::newConnection, &m_context, [this] { accept(); });
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
        }, Qt::BlockingQueuedConnection);
    }

    ~LocalHttpServer()
    {
        // Sockets and the server are deleted on their own thread; the context moves back there
        // too, because only its current thread may move it, so it can be destroyed after the
        // thread stops.
        QMetaObject::invokeMethod(&m_context, [this] {
            const auto children = m_context.findChildren<QObject*>(Qt::FindDirectChildrenOnly);
            qDeleteAll(children);
            m_context.moveToThread(QCoreApplication::instance()->thread());
        }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

    void setRoute(const QByteArray& path, const Route& route)
    {
        QMutexLocker lock(&m_mutex);
        m_routes[path] = route;
    }

    int hits(const QByteArray& path) const
    {
        QMutexLocker lock(&m_mutex);
        return m_hits.value(path);
    }
    int totalHits() const
    {
        QMutexLocker lock(&m_mutex);
        int total = 0;
        for (const int count : m_hits)
            total += count;
        return total;
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(&m_context);
            auto buffer = std::make_shared<QByteArray>();
            // Each socket has its own buffer shared with the lambda; the "answered" property keeps
            // body bytes that arrive after the head from causing a second answer.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0 || socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                // The second word of the request line is the target; a malformed line yields an
                // empty path and 404.
                const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
                answer(socket, requestLine.value(1));
            });
        }
    }

    void answer(QTcpSocket* socket, const QByteArray& path)
    {
        Route route;
        bool known = false;
        {
            QMutexLocker lock(&m_mutex);
            // Every request is counted, known or not; the route is copied so the reply is written
            // without the lock.
            ++m_hits[path];
            known = m_routes.contains(path);
            if (known)
                route = m_routes.value(path);
        }
        if (!known) {
            route.status = 404;
            route.body = "not found";
        }
        // CutShort and Stall announce twice the body: with a 100-byte body the head says 200,
        // CutShort sends 100 and closes, Stall sends 50 and keeps the socket open.
        const qsizetype announced = route.mode == Route::Mode::Whole ? route.body.size() : route.body.size() * 2;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n"
                          "Content-Length: " + QByteArray::number(announced) + "\r\n"
                          "Connection: close\r\n\r\n";
        socket->write(head);
        if (route.mode == Route::Mode::Stall) {
            socket->write(route.body.left(route.body.size() / 2));
            socket->flush();
            return; // never finishes
        }
        socket->write(route.body);
        socket->flush();
        socket->disconnectFromHost();
    }

    QThread m_thread;
    QObject m_context;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QHash<QByteArray, Route> m_routes;
    QHash<QByteArray, int> m_hits;
};
