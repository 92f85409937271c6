#pragma once

// A disk that takes no more, for the files of one folder, made in one of two ways:
//   Kind::Tmpfs       a small tmpfs mounted on the folder and filled with a file, as a full disk
//                     is (ENOSPC); needs the right to mount, isReady() says whether it was given.
//   Kind::SizeLimit   this process (and what it starts from then on) may not write a file byte
//                     (RLIMIT_FSIZE of 0, SIGXFSZ ignored): every write fails with EFBIG. Works
//                     for any user.
// fill() takes the room away, free() gives it back; the object's end gives it back, unmounts
// and puts the process's limit and signal back.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orvtest {

class FullDisk
{
public:
    enum class Kind { Tmpfs, SizeLimit };

    FullDisk(Kind kind, const QString& folder)
        : m_kind(kind)
        , m_folder(folder)
    {
        QDir().mkpath(folder);
        if (kind == Kind::Tmpfs) {
            if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        "size=8m,mode=0700")
                != 0) {
                m_error = QStringLiteral("a tmpfs cannot be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            m_mounted = true;
        }
        m_ready = true;
    }

    ~FullDisk()
    {
        free();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }

    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isReady() const { return m_ready; }
    QString errorString() const { return m_error; }
    QString folder() const { return m_folder; }

    bool fill()
    {
        if (!m_ready || m_full)
            return m_full;
        if (m_kind == Kind::SizeLimit) {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGXFSZ, &ignore, &m_previousSignal);
            ::getrlimit(RLIMIT_FSIZE, &m_previousLimit);
            struct rlimit none = m_previousLimit;
            none.rlim_cur = 0;
            if (::setrlimit(RLIMIT_FSIZE, &none) != 0)
                return false;
        } else {
            const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/filler"));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                return false;
            const QByteArray block(4096, '\0');
            while (::write(fd, block.constData(), size_t(block.size())) > 0) {
            }
            // The last few bytes too.
            while (::write(fd, block.constData(), 1) > 0) {
            }
            ::close(fd);
        }
        m_full = true;
        return true;
    }

    void free()
    {
        if (!m_full)
            return;
        if (m_kind == Kind::SizeLimit) {
            ::setrlimit(RLIMIT_FSIZE, &m_previousLimit);
            ::sigaction(SIGXFSZ, &m_previousSignal, nullptr);
        } else {
            ::unlink(QFile::encodeName(m_folder + QStringLiteral("/filler")).constData());
        }
        m_full = false;
    }

private:
    Kind m_kind;
    QString m_folder;
    QString m_error;
    bool m_ready = false;
    bool m_mounted = false;
    bool m_full = false;
    struct rlimit m_previousLimit = {};
    struct sigaction m_previousSignal = {};
};

} // namespace orvtest
