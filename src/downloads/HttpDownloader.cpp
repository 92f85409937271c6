#include "HttpDownloader.h"

#include "TransferText.h"

#include "platform/os/ReadableFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>

namespace {

inline constexpr int kMaxRedirects = 10;
inline constexpr int kMaxDispositionChars = 8192;

bool IsWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The address as it goes on the wire: a space, a letter outside ASCII or another character an
// address may not hold as it stands (lists of older runs kept addresses decoded) is
// percent-encoded; what is encoded already stays as it is.
QString WireAddress(const QString& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : address;
}

// What If-Range can compare: a strong ETag, else the Last-Modified date.
QString ValidatorOf(const orv::inet::Response& response)
{
    const QByteArray etag = response.header("ETag").trimmed();
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return QString::fromLatin1(etag);
    return QString::fromLatin1(response.header("Last-Modified").trimmed());
}

// "http://host:80": the server an address goes to, with its port written out.
QString ServerOf(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    const int port = address.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QStringLiteral("://") + address.host().toLower() + u':' + QString::number(port);
}

// "http://host:80\nrealm": what a login is given for.
QString LoginKey(const QString& server, const QString& realm)
{
    return server + u'\n' + realm;
}

// A validator goes into a header line: nothing that would end or split it.
bool IsHeaderSafe(const QString& value)
{
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return !value.isEmpty();
}

} // namespace

// Decides on resuming from the response's status and range.
class CHttpDownloader::BodySink : public BlockSink
{
public:
    explicit BodySink(CHttpDownloader& owner) : BlockSink(owner), m_owner(owner) {}

    bool onResponse(const orv::inet::Response& response) override
    {
        status = response.status;
        const ULONGLONG offset = m_owner.m_nResumeOffset;
        if (status == 206 && response.contentRangeStart() != qint64(offset)) {
            // Not the bytes asked for: appending them would corrupt the file.
            rangeMismatch = true;
            return false;
        }
        // Without a validator the size is all that tells that the server's file is the one the
        // bytes before the offset came from.
        const qint64 known = m_owner.m_nKnownTotal;
        const qint64 whole = response.contentRangeTotal();
        if ((status == 206 || status == 416) && offset > 0 && known >= 0 && whole >= 0 && whole != known) {
            totalChanged = true;
            return false;
        }
        if (status == 416 && offset > 0 && whole == qint64(offset)) {
            alreadyComplete = true;
            return false;
        }
        if (status != 200 && status != 206)
            return false;
        const QString validator = ValidatorOf(response);
        if (status == 200 || !validator.isEmpty())
            m_owner.m_strValidator = validator;
        m_owner.SetStatusId(IDS_GETTING_FILE_INFO);
        ULONGLONG contentLength = 0;
        if (response.contentLength >= 0) {
            totalKnown = true;
            contentLength = ULONGLONG(response.contentLength);
            m_owner.OnContentLength(contentLength);
        }
        if (status == 200 && offset > 0) {
            // The server sent the whole file: rewrite it from its start.
            m_owner.RewindLocalFile();
            m_owner.m_nResumeOffset = 0;
        }
        total = m_owner.m_nResumeOffset + contentLength;
        m_owner.m_nTotal = totalKnown ? qint64(total) : -1;
        if (status == 206) {
            // The range may end before the file does: the file's size is the one to reach.
            m_owner.m_nTotal = whole;
            if (whole >= 0) {
                totalKnown = true;
                total = ULONGLONG(whole);
            }
        }
        m_owner.OnBodyStart();
        m_owner.SetStatusId(IDS_RETRIEVING_FILE);
        startBody();
        return true;
    }

    long status = 0;
    bool rangeMismatch = false;
    bool totalChanged = false;
    bool alreadyComplete = false;

private:
    CHttpDownloader& m_owner;
};

CHttpDownloader::CHttpDownloader() = default;

CHttpDownloader::~CHttpDownloader() = default;

bool CHttpDownloader::Download()
{
    m_strLastError.clear();
    m_dwLocalWriteError = 0;
    m_silentEnd = SilentEnd::None;
    m_loginsSentTo.clear();
    m_strValidator = m_nResumeOffset > 0 ? m_strIfRange : QString();
    m_nTotal = m_nResumeOffset > 0 ? m_nKnownTotal : -1;
    const bool hasFile = !m_strLocalFile.isEmpty();
    const bool existed = hasFile && QFileInfo::exists(m_strLocalFile);
    bool ok = DownloadBody();
    if (hasFile) {
        // The last bytes are still buffered: a failure to write them is a failed transfer.
        if (ok && !FlushLocalFile())
            ok = false;
        m_file.close();
        if (!ok && !existed && !(m_bKeepPartialFile && m_file.size() > 0))
            QFile::remove(m_strLocalFile);
    }
    return ok;
}

DWORD CHttpDownloader::QueryStatusCode() const
{
    return DWORD(m_transfer.response().status);
}

LoginQuestion CHttpDownloader::QueryLoginQuestion() const
{
    LoginQuestion question;
    question.proxy = QueryStatusCode() == 407;
    const QUrl address(AskingAddress());
    // A proxy taken from the environment has no name here.
    question.who = question.proxy ? (m_nAccessType == 2 ? m_strProxyServer : QString())
                                  : address.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                                     | QUrl::RemoveFragment).toDisplayString();
    question.realm = m_transfer.response().challengeRealms(question.proxy).value(0);
    // Asked again for a realm whose login went to it in this transfer, the server refused that
    // login; a proxy asking with a user name set refused the one that went with it.
    question.refused = question.proxy ? !m_strProxyUserName.isEmpty()
                                      : m_loginsSentTo.contains(LoginKey(ServerOf(address), question.realm));
    return question;
}

QString CHttpDownloader::AskingAddress() const
{
    // After redirections the last response came from another address than the one asked for.
    const QString& effective = m_transfer.response().effectiveUrl;
    return effective.isEmpty() ? m_strUrl : effective;
}

bool CHttpDownloader::QueryContentLength(ULONGLONG& length) const
{
    const QByteArray text = m_transfer.response().header("Content-Length").left(32);
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok);
    if (ok)
        length = value;
    return ok;
}

QString CHttpDownloader::QueryContentDisposition() const
{
    // Whole, up to a sane bound: cutting it at 255 characters lost a long name's closing quote
    // and its extension.
    return QString::fromLatin1(m_transfer.response().header("Content-Disposition")).left(kMaxDispositionChars);
}

bool CHttpDownloader::OpenLocalFile()
{
    m_file.close();
    m_file.setFileName(m_strLocalFile);
    const bool keep = m_nResumeOffset > 0 && QFileInfo::exists(m_strLocalFile);
    // A pipe under the name would hold the open until something read it; a device or a folder
    // is no file to keep a download in either.
    if (orv::os::isOtherThanRegularFile(m_strLocalFile)) {
        OnWinInetError(IDS_ERR_OPEN_LOCAL, QFileInfo(m_strLocalFile).isDir() ? EISDIR : EEXIST);
        return false;
    }
    errno = 0;
    if (!m_file.open(keep ? QIODevice::ReadWrite : (QIODevice::WriteOnly | QIODevice::Truncate))) {
        OnWinInetError(IDS_ERR_OPEN_LOCAL, LastFileError());
        return false;
    }
    errno = 0;
    if (!m_file.resize(qint64(m_nResumeOffset)) || !m_file.seek(qint64(m_nResumeOffset))) {
        OnWinInetError(IDS_ERR_SEEK_LOCAL, LastFileError());
        return false;
    }
    return true;
}

void CHttpDownloader::RewindLocalFile()
{
    if (m_file.isOpen()) {
        m_file.resize(0);
        m_file.seek(0);
    }
}

orv::inet::Request CHttpDownloader::BuildRequest(const QString& url) const
{
    orv::inet::Request request;
    request.url = url;
    switch (m_nAccessType) {
    case 1: request.proxyMode = orv::inet::ProxyMode::Direct; break;
    case 2: request.proxyMode = orv::inet::ProxyMode::Named; request.proxy = m_strProxyServer; break;
    default: request.proxyMode = orv::inet::ProxyMode::FromEnvironment; break;
    }
    request.userAgent = m_strUserAgent.isEmpty() ? QCoreApplication::applicationName() : m_strUserAgent;
    request.referrer = m_strReferrer;
    request.verb = m_strVerb.toLatin1().toUpper();
    QStringList accept = m_strAcceptTypes.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
    for (QString& type : accept)
        type = type.trimmed();
    accept.removeAll(QString());
    if (!accept.isEmpty())
        request.headers.append("Accept: " + accept.join(QStringLiteral(", ")).toLatin1());
    request.maxRedirects = m_bNoAutoRedirect ? 0 : kMaxRedirects;
    request.rangeStart = m_nResumeOffset;
    request.caFile = m_strCaFile;
    request.blockSize = qsizetype(qMax<DWORD>(1, m_nBufferSize));
    if (m_cookieSource)
        request.cookies = m_cookieSource();
    return request;
}

bool CHttpDownloader::DownloadBody()
{
    const QString address = m_strUrl.trimmed();
    QString url = WireAddress(address);
    if (!IsWebAddress(url)) {
        // Only an address without a scheme is retried: "http://http://..." reads as the host "http".
        url = address.contains(QLatin1String("://")) ? QString() : WireAddress(QStringLiteral("http://") + address);
        if (!IsWebAddress(url)) {
            m_silentEnd = SilentEnd::InvalidAddress;
            return false;
        }
    }
    if (!m_strLocalFile.isEmpty() && !OpenLocalFile())
        return false;

    orv::inet::Request request = BuildRequest(url);
    bool proxyCredentialsSet = false;
    auto setProxyCredentials = [&] {
        request.proxyUserName = m_strProxyUserName;
        request.proxyPassword = m_strProxyPassword;
        proxyCredentialsSet = true;
    };
    auto loginServer = [&] { return m_strLoginServer.isEmpty() ? ServerOf(QUrl(url)) : m_strLoginServer; };
    // The server and realm whose challenge the login on the request answers.
    QString loginOnRequest;
    // The transfer never passes a login on to another host, so it starts at the login's server:
    // the address that asked for it.
    auto sendServerLogin = [&](const QString& target) {
        request.url = target;
        request.userName = m_strUserName;
        request.password = m_strPassword;
        request.loginRealm = m_strLoginRealm;
        loginOnRequest = m_strUserName.isEmpty() ? QString() : LoginKey(ServerOf(QUrl(target)), m_strLoginRealm);
    };
    if (m_bSendProxyCredentials)
        setProxyCredentials();
    if (m_bSendServerCredentials && !m_strUserName.isEmpty() && loginServer() == ServerOf(QUrl(url)))
        sendServerLogin(url);

    const QList<QByteArray> headers = request.headers;
    const bool headOnly = m_strVerb.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0;
    bool restarted = false;
    bool certificateTried = false;
    for (;;) {
        BodySink sink(*this);
        request.rangeStart = m_nResumeOffset;
        request.headers = headers;
        if (m_nResumeOffset > 0 && IsHeaderSafe(m_strIfRange))
            request.headers.append("If-Range: " + m_strIfRange.toLatin1());
        const Ending ending = Perform(request, sink);
        if (ending == Ending::Aborted) {
            OnWinInetError(sink.done > 0 ? IDS_ERR_READ : IDS_ERR_CONNECT,
                           orv::inet::ERROR_INTERNET_OPERATION_CANCELLED);
            return false;
        }
        if (ending == Ending::Refused)
            return false;
        const bool ok = ending == Ending::Completed;
        if (sink.alreadyComplete) {
            OnProgress(0, true, m_nResumeOffset);
            return true;
        }
        if (sink.rangeMismatch || sink.totalChanged) {
            if (restarted || m_nResumeOffset == 0) {
                OnHttpError(IDS_ERR_HTTP_RESPONSE, DWORD(sink.status));
                return false;
            }
            // Ask again for the whole file.
            restarted = true;
            m_nResumeOffset = 0;
            m_nKnownTotal = -1;
            RewindLocalFile();
            continue;
        }
        const orv::inet::Error& error = m_transfer.error();
        if (!ok && error.code == orv::inet::ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED && !certificateTried) {
            certificateTried = true;
            const bool given = m_bPromptCertificate ? SetClientCertificate() : CHttpDownloader::SetClientCertificate();
            if (given && m_pClientCert && !IsAborted()) {
                request.clientCertificateFile = m_pClientCert->file;
                request.clientKeyFile = m_pClientCert->keyFile;
                request.clientPassphrase = m_pClientCert->passphrase;
                continue;
            }
        }
        if (!ok && error.kind != orv::inet::Error::StoppedBySink) {
            UINT id = IDS_ERR_CONNECT;
            if (sink.done > 0 || error.kind == orv::inet::Error::Receive)
                id = IDS_ERR_READ;
            else if (error.kind == orv::inet::Error::Response)
                id = IDS_ERR_NO_RESPONSE;
            OnWinInetError(id, error.code);
            return false;
        }
        const long status = m_transfer.response().status;
        if (ok && (status == 200 || status == 206)) {
            const qint64 have = qint64(m_nResumeOffset + sink.done);
            if (m_nTotal >= 0 && have != m_nTotal && !headOnly) {
                // The answer ended before the file did: the rest is asked for from where the file
                // is now, as long as answers bring bytes (so the requests end). Never taken for
                // the whole file.
                if (have < m_nTotal && sink.done > 0) {
                    m_nResumeOffset = ULONGLONG(have);
                    m_nKnownTotal = m_nTotal;
                    m_strIfRange = m_strValidator;
                    continue;
                }
                OnHttpError(IDS_ERR_HTTP_RESPONSE, DWORD(status));
                return false;
            }
            // The final, empty read.
            OnProgress(sink.done, sink.totalKnown, sink.total);
            return true;
        }
        if (status == 407 && !m_strProxyUserName.isEmpty() && !proxyCredentialsSet) {
            setProxyCredentials();
            continue;
        }
        if (status == 401 || status == 407) {
            const bool proxy = status == 407;
            const QString asking = AskingAddress();
            const QString askingServer = ServerOf(QUrl(asking));
            const QString realm = m_transfer.response().challengeRealms(proxy).value(0);
            const QString key = LoginKey(askingServer, realm);
            // The login kept is the one given for this server and realm.
            const bool loginFits =
                !proxy && !m_strUserName.isEmpty() && loginServer() == askingServer && m_strLoginRealm == realm;
            if (loginFits && loginOnRequest == key) {
                // It answered this challenge, and the server asks again.
                m_loginsSentTo.insert(key);
            }
            if (!proxy && !m_loginsSentTo.contains(key)) {
                // A login for the server and realm that ask, not sent to them yet: the one given
                // for them, else one the user gave for them during this run.
                if (loginFits) {
                    sendServerLogin(asking);
                    continue;
                }
                QString user;
                QString password;
                if (m_knownLogins && m_knownLogins(QUrl(asking), realm, user, password) && !user.isEmpty()) {
                    m_strUserName = user;
                    m_strPassword = password;
                    m_strLoginServer = askingServer;
                    m_strLoginRealm = realm;
                    sendServerLogin(asking);
                    continue;
                }
            }
            if (!(proxy ? m_bPromptProxyLogin : m_bPromptServerLogin)) {
                OnHttpError(IDS_ERR_HTTP_RESPONSE, DWORD(status));
                return false;
            }
            // Another server's or realm's login is not offered to this one: the question starts
            // empty, and the login stays for its own realm unless another is given.
            const bool setAside = !proxy && !loginFits;
            const QString keptUser = m_strUserName;
            const QString keptPassword = m_strPassword;
            if (setAside) {
                m_strUserName.clear();
                m_strPassword.clear();
            }
            DWORD code = 0;
            if (OnAuthFailure(code)) {
                if (proxy) {
                    setProxyCredentials();
                } else {
                    // The login answers the server and realm the question named.
                    m_strLoginServer = askingServer;
                    m_strLoginRealm = realm;
                    sendServerLogin(asking);
                }
                continue;
            }
            if (setAside) {
                m_strUserName = keptUser;
                m_strPassword = keptPassword;
            } else if (!proxy) {
                // Refused, and no other given: it is not tried again.
                m_strUserName.clear();
                m_strPassword.clear();
            }
            if (code != 0)
                OnWinInetError(IDS_ABORTING, code);
            else
                m_silentEnd = SilentEnd::LoginRefused;
            return false;
        }
        OnHttpError(IDS_ERR_HTTP_RESPONSE, DWORD(status));
        return false;
    }
}

void CHttpDownloader::OnWinInetError(UINT nID, DWORD dwError)
{
    m_strLastError = FormatStringId(nID, SystemErrorText(dwError));
}

void CHttpDownloader::OnHttpError(UINT nID, DWORD dwCode)
{
    m_strLastError = FormatStringId(nID, QString::number(dwCode));
}

bool CHttpDownloader::SetClientCertificate()
{
    return m_pClientCert != nullptr;
}

bool CHttpDownloader::OnAuthFailure(DWORD&)
{
    return false;
}

void CHttpDownloader::OnContentLength(ULONGLONG)
{
}

void CHttpDownloader::OnBodyStart()
{
}

void CHttpDownloader::OnLocalWriteFailure(DWORD error)
{
    OnWinInetError(IDS_ERR_READ, error);
}

bool CHttpDownloader::FlushLocalFile()
{
    return FlushLocal(m_file);
}

bool CHttpDownloader::OnData(const char* data, qsizetype length)
{
    if (m_dwLocalWriteError != 0)
        return false;
    if (!m_file.isOpen())
        return true;
    return WriteLocal(m_file, data, length);
}
