/*
 * Fetches one remote FTP file into a local file through the shared transfer engine. Transfer
 * clears the last error, runs TransferBody, flushes the buffered tail and closes the file.
 * TransferBody checks and truncates the local file, builds the address with RemoteUrl, fills the
 * request and hands it to Perform with a DataSink. It then turns the way the transfer ended into a
 * message id for OnError, which sets m_strLastError. Received blocks reach the file through
 * OnData.
 */
#include "FtpTransferer.h"

#include "TransferText.h"

#include "platform/os/ReadableFiles.h"

#include <QFileInfo>
#include <QUrl>

#include <cerrno>

class CFTPTransferer::DataSink : public BlockSink
{
public:
    explicit DataSink(CFTPTransferer& owner) : BlockSink(owner), m_owner(owner) {}

    // A negative content length leaves the total unknown, so progress can show bytes done without
    // a total.
    bool onResponse(const orv::inet::Response& response) override
    {
        if (response.contentLength >= 0) {
            totalKnown = true;
            total = ULONGLONG(response.contentLength);
        }
        m_owner.SetStatusId(IDS_RETREIVING_FTP_FILE);
        startBody();
        return true;
    }

private:
    CFTPTransferer& m_owner;
};

CFTPTransferer::CFTPTransferer() = default;

CFTPTransferer::~CFTPTransferer() = default;

bool CFTPTransferer::Transfer()
{
    m_strLastError.clear();
    m_dwLocalWriteError = 0;
    // Taken before anything is opened: on failure only a file this transfer created is removed,
    // and a file that was there before stays.
    const bool existed = QFileInfo::exists(m_strLocalFile);
    bool ok = TransferBody();
    // The last bytes are still buffered: a failure to write them is a failed transfer.
    if (ok && !FlushLocalFile())
        ok = false;
    m_file.close();
    if (!ok && !existed)
        QFile::remove(m_strLocalFile);
    return ok;
}

QString CFTPTransferer::RemoteUrl() const
{
    // The host is taken as a name, never as "user@host:port": such text does not connect.
    if (m_strHost.isEmpty())
        return QString();
    // Control characters, space and URL delimiters are refused, so the host cannot carry a login,
    // port, path or query. An empty result makes TransferBody report that the name did not
    // resolve.
    for (QChar c : m_strHost) {
        if (c.unicode() < 0x21 || c == u'@' || c == u':' || c == u'/' || c == u'\\' || c == u'?'
            || c == u'#' || c == u'[' || c == u']' || c == u'%')
            return QString();
    }
    const QByteArray host = QUrl::toAce(m_strHost);
    if (host.isEmpty())
        return QString();
    QString path = m_strRemotePath;
    QByteArray encoded;
    if (path.startsWith(u'/')) {
        // An absolute path: the first "/" names the root, not the login folder.
        encoded = "%2F";
        path.remove(0, 1);
    }
    encoded += QUrl::toPercentEncoding(path, "/");
    return QStringLiteral("ftp://") + QString::fromLatin1(host) + u':' + QString::number(m_nPort) + u'/'
           + QString::fromLatin1(encoded);
}

bool CFTPTransferer::TransferBody()
{
    m_file.close();
    m_file.setFileName(m_strLocalFile);
    // A pipe under the name would take the file's bytes until it filled and then hold the
    // transfer; a device or a folder is no file to keep a download in either.
    if (orv::os::isOtherThanRegularFile(m_strLocalFile)) {
        OnError(IDS_ERR_OPEN_LOCAL_FTP, QFileInfo(m_strLocalFile).isDir() ? EISDIR : EEXIST);
        return false;
    }
    errno = 0;
    if (!m_file.open(QIODevice::ReadWrite)) {
        OnError(IDS_ERR_OPEN_LOCAL_FTP, LastFileError());
        return false;
    }
    errno = 0;
    // The file is always written from its start: whatever it held before is cut away, so nothing
    // is resumed.
    if (!m_file.seek(0) || !m_file.resize(0)) {
        OnError(IDS_ERR_SEEK_LOCAL, LastFileError());
        return false;
    }

    const QString url = RemoteUrl();
    if (url.isEmpty()) {
        m_lConnectError = LONG(orv::inet::ERROR_INTERNET_NAME_NOT_RESOLVED);
        OnError(IDS_ERR_CONNECT, DWORD(m_lConnectError));
        return false;
    }

    orv::inet::Request request;
    request.url = url;
    request.ftp = true;
    request.ftpPassive = m_bPassive;
    request.ftpAscii = !m_bBinary;
    request.userName = m_strUserName;
    request.password = m_strPassword;
    request.userAgent = m_strUserAgent;
    // Access type 1 connects directly, 2 goes through the named proxy, and any other value takes
    // the proxy from the environment.
    switch (m_nAccessType) {
    case 1: request.proxyMode = orv::inet::ProxyMode::Direct; break;
    case 2: request.proxyMode = orv::inet::ProxyMode::Named; request.proxy = m_strProxyServer; break;
    default: request.proxyMode = orv::inet::ProxyMode::FromEnvironment; break;
    }
    // The timeout is clamped to the int range and the block size is at least one byte.
    request.connectTimeoutMs = int(qMin<DWORD>(m_nConnectTimeout, 0x7fffffff));
    request.blockSize = qsizetype(qMax<DWORD>(1, m_nBufferSize));

    SetStatusId(IDS_GETTING_FILE_INFO);
    DataSink sink(*this);
    const Ending ending = Perform(request, sink);
    // Kept before the error is mapped, so an extended error can quote the server's last line.
    m_strLastResponse = QString::fromUtf8(m_transfer.response().lastServerLine);
    if (ending == Ending::Completed)
        return true;
    // A cancel after some bytes arrived counts as a read failure; before any, as a connect
    // failure.
    if (ending == Ending::Aborted) {
        OnError(sink.done > 0 ? IDS_ERR_READ : IDS_ERR_CONNECT,
                orv::inet::ERROR_INTERNET_OPERATION_CANCELLED);
        return false;
    }
    // A refusal returns without a message being set here.
    if (ending == Ending::Refused)
        return false;

    const orv::inet::Error& error = m_transfer.error();
    switch (error.kind) {
    case orv::inet::Error::Connect:
    case orv::inet::Error::Setup:
        m_lConnectError = LONG(error.code);
        OnError(IDS_ERR_CONNECT, error.code);
        break;
    case orv::inet::Error::RemoteFile:
        OnError(IDS_ERR_OPEN_REMOTE, error.code);
        break;
    default:
        // Any other failure is a read error once data arrived or when receiving failed; otherwise
        // it counts as a connect error.
        OnError(sink.done > 0 || error.kind == orv::inet::Error::Receive ? IDS_ERR_READ : IDS_ERR_CONNECT, error.code);
        break;
    }
    return false;
}

void CFTPTransferer::OnError(UINT nID, DWORD dwError)
{
    // An extended error carries the server's own reply, not a system error text.
    const QString insert = dwError == orv::inet::ERROR_INTERNET_EXTENDED_ERROR ? m_strLastResponse
                                                                          : SystemErrorText(dwError);
    m_strLastError = FormatStringId(nID, insert);
}

void CFTPTransferer::OnLocalWriteFailure(DWORD error)
{
    OnError(IDS_ERR_READ, error);
}

bool CFTPTransferer::FlushLocalFile()
{
    return FlushLocal(m_file);
}

bool CFTPTransferer::OnData(const char* data, qsizetype length)
{
    return WriteLocal(m_file, data, length);
}
