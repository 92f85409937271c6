#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace orvtest {

struct FtpServerOptions
{
    QString user;                       // empty: anonymous logins only
    QString password;
    bool alsoAnonymous = false;         // with `user`: accept anonymous logins too
    bool writable = false;              // allow uploads, deletes, renames, new folders
    qint64 downloadBytesPerSecond = 0;  // > 0: throttle what the server sends
    qint64 uploadBytesPerSecond = 0;    // > 0: throttle what the server receives
};

// A real FTP server (pyftpdlib) on 127.0.0.1 with a free port, serving one folder, in its own
// process. Passive mode (PASV and EPSV) works. Started by the constructor, stopped by the
// destructor; it also ends by itself when the test process goes away.
class FtpServer
{
public:
    using Options = FtpServerOptions;

    // The folder is made if missing; an empty `rootFolder` gives the server a fresh temporary folder of its own.
    explicit FtpServer(const QString& rootFolder = {}, const Options& options = {});
    ~FtpServer();

    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool isRunning() const { return m_port != 0; }
    QString errorString() const { return m_error; } // why it did not start
    quint16 port() const { return m_port; }
    QString root() const { return m_root; }
    // "ftp://127.0.0.1:port/path", without credentials.
    QUrl url(const QString& path = QStringLiteral("/")) const;

    // Write a file below the root (folders made as needed) and return its absolute path.
    QString addFile(const QString& relativePath, const QByteArray& data);
    QString addGeneratedFile(const QString& relativePath, qint64 size);

    // Every command the server received, in order: "USER ann", "PASS ******", "REST 100", "RETR a.bin".
    QStringList commands() const;

    void stop();

    static QString scriptPath();

private:
    QString prepareFile(const QString& relativePath) const;

    std::unique_ptr<QTemporaryDir> m_ownRoot;
    std::unique_ptr<QTemporaryDir> m_logDir;
    QString m_root;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace orvtest
