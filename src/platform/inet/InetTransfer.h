#pragma once

#include "InetErrors.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace orv::inet {

enum class ProxyMode {
    FromEnvironment, // the system's configuration: http_proxy, https_proxy, no_proxy...
    Direct,
    Named,           // Request::proxy
};

// What a Transfer fetches and how. Web requests follow redirects to http and https only, never
// resend credentials to another host, and verify the server's certificate.
struct Request
{
    QString url;
    QString userName;
    QString password;
    // The realm userName and password were given for: over HTTP they answer only a challenge that
    // names it; another realm's challenge of a scheme a login answers ends the transfer with its
    // 401, the login unsent.
    QString loginRealm;
    ProxyMode proxyMode = ProxyMode::FromEnvironment;
    QString proxy;
    QString proxyUserName;
    QString proxyPassword;
    QString userAgent;
    QString referrer;
    QByteArray verb;           // empty: GET (or RETR for FTP); "POST" sends an empty body
    QList<QByteArray> headers; // extra request header lines, without line end
    // Cookies in the Netscape cookie-file line form; each is sent only to the hosts and paths it
    // belongs to, redirections included.
    QList<QByteArray> cookies;
    quint64 rangeStart = 0;    // above 0: ask for the bytes from here on
    int maxRedirects = 10;     // 0: do not follow redirections
    bool ftp = false;          // the address is ftp://; otherwise http:// or https://
    bool ftpPassive = true;
    bool ftpAscii = false;
    qsizetype blockSize = 1024;
    int connectTimeoutMs = 0;  // 0: the library's default
    int timeoutMs = 0;         // above 0: the whole transfer fails after this long
    QString caFile;            // empty: the system's certificate authorities; else only those in
                               // this PEM file (a test's own authority)
    // A client certificate for a server that asks for one: a PKCS#12 file, or a PEM file with its
    // key in it or in clientKeyFile. The pass phrase unlocks it; it is never logged or stored.
    QString clientCertificateFile;
    QString clientKeyFile;
    QString clientPassphrase;
};

// Status line and headers of the last response (FTP: the last reply of the server).
struct Response
{
    long status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 contentLength = -1; // -1: unknown
    QByteArray lastServerLine; // the last reply line, for FTP error texts
    QString effectiveUrl;
    bool certificateAsked = false; // the server asked for a client certificate

    // Value of the first header of that name (compared ignoring case), or empty.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Start of a "Content-Range: bytes a-b/n" answer, -1 when absent or unreadable.
    qint64 contentRangeStart() const;
    // Complete length of a "Content-Range: bytes .../n" answer, -1 when absent or "*".
    qint64 contentRangeTotal() const;
    // The realms the server's (or with proxy, the proxy's) challenges name, in order, of the
    // schemes a login answers (Basic, Digest, NTLM); a challenge without one names "". Others
    // (Negotiate) are left out: the login is never sent to them.
    QStringList challengeRealms(bool proxy = false) const;
};

struct Error
{
    enum Kind {
        None,
        Aborted,        // Transfer::abort()
        StoppedBySink,  // the sink returned false
        Setup,          // the address or an option was refused before connecting
        Connect,        // name lookup, connection, secure channel or login
        RemoteFile,     // the server refused the file (FTP)
        Response,       // no valid response
        Receive,        // the body failed or ended short
    };
    Kind kind = None;
    DWORD code = 0;
    QString text;
};

// Steps of a transfer before and between its responses, numbered as the internet status
// callback numbers them.
enum class TransferStatus : DWORD {
    ResolvingName = 10,      // information: the host name about to be looked up
    NameResolved = 11,       // the address it resolved to
    ConnectingToServer = 20, // the address being connected to
    ConnectedToServer = 21,  // the address connected to (also a connection used again)
    Redirect = 110,          // the address the transfer is redirected to
};

// Receives a transfer's response and body on the transferring thread.
class TransferSink
{
public:
    virtual ~TransferSink() = default;
    // A step of the transfer, as it happens.
    virtual void onStatus(TransferStatus, const QString& /*information*/) {}
    // Once per perform, before the first block, or at the end when no body came; false stops.
    virtual bool onResponse(const Response&) { return true; }
    // One block of the body, at most Request::blockSize bytes; false stops.
    virtual bool onBlock(const char* data, qsizetype size) = 0;
};

// One blocking transfer at a time on the calling thread; abort() may come from any thread and
// ends a running perform() promptly, wherever it is waiting. The abort stays set until cleared.
class Transfer
{
public:
    Transfer();
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // True when the body ended normally; false on any failure, stop or abort (see error()).
    bool perform(const Request& request, TransferSink& sink);

    void abort();
    void clearAbort();
    bool isAborted() const { return m_abort.load(std::memory_order_acquire); }

    const Response& response() const { return m_response; }
    const Error& error() const { return m_error; }

private:
    friend struct TransferCallbacks;

    std::atomic<bool> m_abort{false};
    std::mutex m_wakeLock;       // guards m_multi between perform() and abort()
    void* m_multi = nullptr;
    Response m_response;
    Error m_error;
};

// Initialises the network library once per process; perform() calls it itself.
void ensureInitialised();

} // namespace orv::inet
