#pragma once

#include "AbortableTransfer.h"

#include <QFile>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QUrl;

// What a login question for the last 401 or 407 shows: who asks (the server's address or the
// proxy), the realm it names, and whether a login given for it was refused.
struct LoginQuestion
{
    QString who;
    QString realm;
    bool proxy = false;
    bool refused = false;
};

// A client certificate to present to a server that asks for one: a PKCS#12 file, or a PEM file
// with its key (in it, or in its own file), and the pass phrase that unlocks it. Held in memory
// only, for the transfer that asked.
struct ClientCertificate
{
    QString file;
    QString keyFile;
    QString passphrase;
};

// Downloads one address over HTTP or HTTPS into a local file (or into nothing), blocking the
// calling thread. What the user sees is decided by the overridable operations; the base shows
// nothing. Resumes at a byte offset, keeps a speed limit and can be aborted from another thread.
class CHttpDownloader : public CAbortableTransfer
{
public:
    CHttpDownloader();
    ~CHttpDownloader() override;

    // One transfer on the calling thread: true when the body ended normally, false on every
    // failure and on an abort.
    bool Download();
    // Puts what was written so far on disk; false (reported) when it cannot be, which also ends
    // the transfer at its next block.
    bool FlushLocalFile();

    // Why the last transfer ended with false but no error report.
    enum class SilentEnd {
        None,
        InvalidAddress, // the address could not be read as a web address
        LoginRefused,   // a status 401 or 407 whose login was not given (see QueryStatusCode)
    };
    SilentEnd LastSilentEnd() const { return m_silentEnd; }

    // Of the last response.
    DWORD QueryStatusCode() const;
    bool QueryContentLength(ULONGLONG& length) const;
    QString QueryContentDisposition() const;
    LoginQuestion QueryLoginQuestion() const;

    QString m_strUrl;
    QString m_strLocalFile; // empty: the data is only reported
    QString m_strProxyServer;
    QString m_strProxyUserName;
    QString m_strProxyPassword;
    QString m_strUserName;
    QString m_strPassword;
    QString m_strUserAgent; // empty: the application's name
    QString m_strReferrer;
    QString m_strVerb;      // empty: GET
    int m_nAccessType = 0;  // 0 system configuration, 1 direct, 2 m_strProxyServer
    bool m_bPromptOverwrite = true;
    bool m_bPromptProxyLogin = true;
    bool m_bPromptServerLogin = true;
    // On a certificate request, call the overridable SetClientCertificate; false: the base's own.
    bool m_bPromptCertificate = true;
    ULONGLONG m_nResumeOffset = 0;
    // The server's validator of the bytes before the resume offset: sent as If-Range, so that a
    // file changed on the server comes whole instead of its rest appended to the old start.
    QString m_strIfRange;
    // The validator of the file the last transfer wrote (its ETag, else its Last-Modified);
    // empty when the server gave none.
    QString m_strValidator;
    // The size of the server's whole file the bytes before the resume offset are of; -1 unknown.
    // An answer that gives another size is of another file: the transfer starts again from 0.
    qint64 m_nKnownTotal = -1;
    // The size of the server's whole file as the last answer gave it; -1 unknown.
    qint64 m_nTotal = -1;
    bool m_bNoAutoRedirect = false;
    DWORD m_nBufferSize = 1024;
    bool m_bSendProxyCredentials = true;
    bool m_bSendServerCredentials = true;
    QString m_strAcceptTypes = QStringLiteral("*/*");
    // Certificate authorities an HTTPS server is checked against; empty: the system's.
    QString m_strCaFile;
    // Keep what came of a failed or aborted transfer, to resume it later; otherwise a file the
    // transfer created is deleted when it fails.
    bool m_bKeepPartialFile = false;
    // The browser's cookies as Netscape cookie-file lines, asked for at every request; each is
    // sent only where it belongs. Called on the transferring thread.
    std::function<QList<QByteArray>()> m_cookieSource;
    // The server (scheme, host and port) the login m_strUserName and m_strPassword was given
    // for; empty: the server of m_strUrl. The login goes to that server only, wherever
    // redirections lead; a login asked for names the server that asked and is kept for it.
    QString m_strLoginServer;
    // The realm the login was given for: it answers only that server's challenges naming it. A
    // challenge of another realm is asked about in its own name, the login kept for its realm.
    QString m_strLoginRealm;
    // A login the user already gave during this run for the server that asks (its address) and
    // the realm it names: true with it filled in. Tried once before the user is asked; called on
    // the transferring thread.
    using KnownLogins = std::function<bool(const QUrl& server, const QString& realm, QString& user, QString& password)>;
    KnownLogins m_knownLogins;

protected:
    // The server asked for a client certificate: true presents m_pClientCert (the base's: when
    // there is one) and sends the request again; false ends the transfer with the request's error.
    virtual bool SetClientCertificate();
    virtual void OnWinInetError(UINT nID, DWORD dwError);
    virtual void OnHttpError(UINT nID, DWORD dwCode);
    // Status 401 or 407 that the credentials could not settle: true retries with the
    // credentials as they are now; false ends the transfer (with a report when dwError is set).
    virtual bool OnAuthFailure(DWORD& dwError);
    virtual void OnContentLength(ULONGLONG length);
    // The response was accepted, its validator is known and the local file is ready for its body
    // (rewound when the whole file comes); on the transferring thread.
    virtual void OnBodyStart();
    bool OnData(const char* data, qsizetype length) override;

private:
    class BodySink;

    bool DownloadBody();
    bool OpenLocalFile();
    orv::inet::Request BuildRequest(const QString& url) const;
    void RewindLocalFile();
    void OnLocalWriteFailure(DWORD error) override;

    QFile m_file;
    SilentEnd m_silentEnd = SilentEnd::None;
    // The servers and realms a login went to in the current transfer: asking again, they
    // refused it.
    QSet<QString> m_loginsSentTo;

protected:
    // The address whose answer (or failure) is at hand: where redirections led, else m_strUrl.
    QString AskingAddress() const;

    std::shared_ptr<const ClientCertificate> m_pClientCert;
};
