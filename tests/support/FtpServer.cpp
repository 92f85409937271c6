#include "FtpServer.h"

#include "GeneratedContent.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvtest {

namespace {
constexpr int kStartTimeoutMs = kSlowWorkMs;
const char kPython[] = "/usr/bin/python3";
}

QString FtpServer::scriptPath()
{
    return QStringLiteral(ORV_TEST_SUPPORT_DIR "/ftp_server.py");
}

FtpServer::FtpServer(const QString& rootFolder, const Options& options)
    : m_logDir(std::make_unique<QTemporaryDir>())
    , m_root(rootFolder)
{
    if (m_root.isEmpty()) {
        m_ownRoot = std::make_unique<QTemporaryDir>();
        m_root = m_ownRoot->path();
    }
    m_root = QFileInfo(m_root).absoluteFilePath();
    QDir().mkpath(m_root);

    QStringList arguments{scriptPath(), QStringLiteral("--root"), m_root,
                          QStringLiteral("--command-log"), m_logDir->filePath(QStringLiteral("commands.log"))};
    if (!options.user.isEmpty())
        arguments << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
    if (options.alsoAnonymous)
        arguments << QStringLiteral("--anonymous");
    if (options.writable)
        arguments << QStringLiteral("--writable");
    if (options.downloadBytesPerSecond > 0)
        arguments << QStringLiteral("--download-limit") << QString::number(options.downloadBytesPerSecond);
    if (options.uploadBytesPerSecond > 0)
        arguments << QStringLiteral("--upload-limit") << QString::number(options.uploadBytesPerSecond);

    m_process.setProgram(QString::fromLatin1(kPython));
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(QString::fromLatin1(kPython), m_process.errorString());
        return;
    }
    const QDeadlineTimer deadline(kStartTimeoutMs);
    QByteArray output;
    while (!output.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += m_process.readAllStandardOutput();
    }
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (line.startsWith("PORT "))
        m_port = quint16(line.mid(5).toUInt());
    if (m_port == 0) {
        m_error = QStringLiteral("FTP server did not start: %1 %2")
                      .arg(QString::fromUtf8(output), QString::fromUtf8(m_process.readAllStandardError()));
        qWarning("orvtest::FtpServer: %s", qPrintable(m_error));
        stop();
    }
}

FtpServer::~FtpServer()
{
    stop();
}

void FtpServer::stop()
{
    m_port = 0;
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the server ends when its input closes
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QUrl FtpServer::url(const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    return url;
}

QString FtpServer::prepareFile(const QString& relativePath) const
{
    const QString path = QDir(m_root).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString FtpServer::addFile(const QString& relativePath, const QByteArray& data)
{
    const QString path = prepareFile(relativePath);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        qWarning("orvtest::FtpServer: cannot write %s", qPrintable(path));
    return path;
}

QString FtpServer::addGeneratedFile(const QString& relativePath, qint64 size)
{
    const QString path = prepareFile(relativePath);
    if (!GeneratedContent::writeFile(path, size))
        qWarning("orvtest::FtpServer: cannot write %s", qPrintable(path));
    return path;
}

QStringList FtpServer::commands() const
{
    QFile log(m_logDir->filePath(QStringLiteral("commands.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace orvtest
