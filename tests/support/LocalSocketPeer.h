#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvtest {

// A peer on a local socket that sends exactly the bytes it is given and nothing more, to play
// a client that stops halfway or never sends at all.
class LocalSocketPeer
{
public:
    LocalSocketPeer() = default;
    LocalSocketPeer(const LocalSocketPeer&) = delete;
    LocalSocketPeer& operator=(const LocalSocketPeer&) = delete;
    LocalSocketPeer(LocalSocketPeer&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    ~LocalSocketPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool connectTo(const QString& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        // A server that stops accepting makes the connect wait while its queue is full.
        const timeval limit{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        if (size_t(native.size()) >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        return ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }

    bool send(const QByteArray& bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // True once the other end has closed the connection; false when the deadline passed first.
    bool waitForClose(const QDeadlineTimer& deadline)
    {
        for (;;) {
            pollfd descriptor{m_fd, POLLIN, 0};
            const int ready = ::poll(&descriptor, 1, int(std::clamp<qint64>(deadline.remainingTime(), 0, 60000)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            char byte;
            const ssize_t got = ::read(m_fd, &byte, 1);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                return true;
        }
    }

private:
    int m_fd = -1;
};

// The descriptors a process of this user has open.
inline int openDescriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

} // namespace orvtest
