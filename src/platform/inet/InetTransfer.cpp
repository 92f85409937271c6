/*
 * Runs HTTP(S) and FTP transfers through libcurl, which is loaded on first use, and maps libcurl's
 * results onto the internet error numbers and the Error kinds callers branch on. Transfer::perform
 * builds an easy handle from a Request and drives it through a multi handle in a polling loop that
 * abort() can wake from another thread. libcurl's callbacks reach TransferCallbacks, which reports
 * status to a TransferSink, calls onResponse once when the headers end or the body starts, and
 * then passes the body in blocks. Response keeps the headers of the latest response in a chain and
 * parses Content-Range and authentication challenges from them.
 */
#include "InetTransfer.h"

#include "InetState.h"

#include "platform/os/LateLibrary.h"
#include "platform/os/ReadableFiles.h"

#include <curl/curl.h>

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// libcurl and the libraries below it are loaded at the first transfer rather than with the
// program: most starts run none, and loading them costs every start a few milliseconds.
struct LibCurl
{
    // Holds what LateLibrary::complete() reported after all resolves. perform, ensureInitialised
    // and clientCertHook check it before calling through any pointer of this struct.
    bool loaded = false;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_version_info) version_info = nullptr;
};

const LibCurl& libcurl()
{
    // Built once, on the first call; C++ makes concurrent first callers wait for it. A failed load
    // is therefore never retried in this process.
    static const LibCurl library = [] {
        LibCurl lib;
        orv::os::LateLibrary so("libcurl.so.4");
        so.resolve(lib.global_init, "curl_global_init");
        so.resolve(lib.easy_init, "curl_easy_init");
        so.resolve(lib.easy_cleanup, "curl_easy_cleanup");
        so.resolve(lib.easy_setopt, "curl_easy_setopt");
        so.resolve(lib.easy_getinfo, "curl_easy_getinfo");
        so.resolve(lib.easy_strerror, "curl_easy_strerror");
        so.resolve(lib.slist_append, "curl_slist_append");
        so.resolve(lib.slist_free_all, "curl_slist_free_all");
        so.resolve(lib.multi_init, "curl_multi_init");
        so.resolve(lib.multi_cleanup, "curl_multi_cleanup");
        so.resolve(lib.multi_add_handle, "curl_multi_add_handle");
        so.resolve(lib.multi_remove_handle, "curl_multi_remove_handle");
        so.resolve(lib.multi_perform, "curl_multi_perform");
        so.resolve(lib.multi_info_read, "curl_multi_info_read");
        so.resolve(lib.multi_poll, "curl_multi_poll");
        so.resolve(lib.multi_wakeup, "curl_multi_wakeup");
        so.resolve(lib.version_info, "curl_version_info");
        lib.loaded = so.complete();
        return lib;
    }();
    return library;
}

// OpenSSL's hook for a server's certificate request, when libcurl secures its connections with
// OpenSSL 3 (the library it loaded is the one opened here): it tells that the server asked for a
// client certificate, which the failed handshake alone does not say.
using ClientCertCallback = int (*)(void* ssl, void** certificate, void** key);
using SetClientCertCallback = void (*)(void* context, ClientCertCallback callback);

SetClientCertCallback clientCertHook()
{
    // A hook is found only when libcurl reports a TLS backend whose version text starts with
    // "OpenSSL/3", the 9 characters compared. Otherwise it is null, and a server's certificate
    // request is seen only through the error buffer text checked at the end of perform.
    static const SetClientCertCallback hook = []() -> SetClientCertCallback {
        const curl_version_info_data* info = libcurl().loaded ? libcurl().version_info(CURLVERSION_NOW) : nullptr;
        if (!info || !info->ssl_version || std::strncmp(info->ssl_version, "OpenSSL/3", 9) != 0)
            return nullptr;
        orv::os::LateLibrary so("libssl.so.3");
        void (*function)(void*, ClientCertCallback) = nullptr;
        so.resolve(function, "SSL_CTX_set_client_cert_cb");
        return so.complete() ? function : nullptr;
    }();
    return hook;
}

// The transfer whose handshake runs on this thread: the hook has no place for a context of ours.
thread_local bool* t_certificateAsked = nullptr;

// OpenSSL calls this when a server asks for a client certificate during a handshake on a context
// where OnSslContext installed it.
int OnCertificateRequest(void*, void**, void**)
{
    // libcurl runs the handshake inside multi_perform on perform's own thread, so the pointer is
    // that transfer's certificateAsked flag. Outside perform it is null and the request is not
    // recorded.
    if (t_certificateAsked)
        *t_certificateAsked = true;
    return 0; // none given here: the handshake goes on without one
}

// Installed as libcurl's SSL context callback only when the request gives no client certificate.
// It registers OnCertificateRequest on each new OpenSSL context, and CURLE_OK lets the connection
// go on.
CURLcode OnSslContext(CURL*, void* context, void*)
{
    if (SetClientCertCallback hook = clientCertHook())
        hook(context, &OnCertificateRequest);
    return CURLE_OK;
}

} // namespace

namespace orv::inet {

namespace {

// Makes ensureInitialised run curl_global_init at most once per process.
std::once_flag g_initOnce;

// Any libcurl result not listed becomes ERROR_INTERNET_INTERNAL_ERROR. The remote-file and FTP
// cases become the extended error, whose text perform takes from the server's last line instead of
// a fixed sentence.
DWORD CodeFor(CURLcode rc)
{
    switch (rc) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_LOGIN_DENIED: return ERROR_INTERNET_LOGIN_FAILURE;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_QUOTE_ERROR: return ERROR_INTERNET_EXTENDED_ERROR;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SEC_CERT_ERRORS;
    case CURLE_SSL_CONNECT_ERROR: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_SSL_CLIENTCERT: return ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED;
    case CURLE_SSL_CERTPROBLEM: return ERROR_INTERNET_CLIENT_AUTH_NOT_SETUP;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// Time-outs and unlisted results depend on whether body bytes already reached the sink. For
// example, CURLE_RECV_ERROR before the first body byte is Response, and after it is Receive; a
// time-out is Connect before the body and Receive after.
Error::Kind KindFor(CURLcode rc, bool bodyStarted)
{
    switch (rc) {
    case CURLE_OK: return Error::None;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_OUT_OF_MEMORY: return Error::Setup;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_LOGIN_DENIED: return Error::Connect;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE: return Error::RemoteFile;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: return Error::Response;
    case CURLE_OPERATION_TIMEDOUT: return bodyStarted ? Error::Receive : Error::Connect;
    default: return bodyStarted ? Error::Receive : Error::Response;
    }
}

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

// "127.0.0.1", "::1": the numeric form of a socket address.
QString NumericAddress(const sockaddr& address)
{
    // INET6_ADDRSTRLEN is large enough for the text of either family. Families other than IPv4 and
    // IPv6 give an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = nullptr;
    if (address.sa_family == AF_INET)
        bytes = &reinterpret_cast<const sockaddr_in&>(address).sin_addr;
    else if (address.sa_family == AF_INET6)
        bytes = &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    if (!bytes || !inet_ntop(address.sa_family, bytes, text, sizeof text))
        return QString();
    return QString::fromLatin1(text);
}

// A PKCS#12 file is DER (it starts with a SEQUENCE); anything else is taken as PEM.
bool IsPkcs12File(const QString& path)
{
    // When the file cannot be opened, its extension decides, so an unreadable "cert.PFX" is still
    // taken as PKCS#12. Otherwise a first byte of 0x30 (the DER SEQUENCE tag) marks PKCS#12, and
    // an empty file counts as PEM.
    QFile file(path);
    if (!orv::os::openForReading(file))
        return path.endsWith(QLatin1String(".p12"), Qt::CaseInsensitive)
            || path.endsWith(QLatin1String(".pfx"), Qt::CaseInsensitive);
    const QByteArray start = file.read(1);
    return !start.isEmpty() && uchar(start.at(0)) == 0x30;
}

bool IsFollowedRedirect(long status)
{
    // Only these statuses make headersEnded announce a redirection; 300 and 304 are not in the
    // set.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

void ensureInitialised()
{
    // curl_global_init runs once, before any handle is made. If libcurl is not loaded, nothing is
    // done, and because libcurl() caches its result, no later call tries again.
    std::call_once(g_initOnce, [] {
        if (libcurl().loaded)
            libcurl().global_init(CURL_GLOBAL_DEFAULT);
    });
}

// Returns the first matching header, compared case-insensitively. An absent header and an empty
// value both give an empty array, so use hasHeader to tell them apart.
QByteArray Response::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

bool Response::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace {
// "bytes a-b/n" or "bytes */n": the part before and after "/".
bool SplitContentRange(const QByteArray& value, QByteArray& range, QByteArray& total)
{
    const QByteArray text = value.trimmed();
    if (!text.toLower().startsWith("bytes"))
        return false;
    const QByteArray rest = text.mid(5).trimmed();
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0)
        return false;
    range = rest.left(slash).trimmed();
    total = rest.mid(slash + 1).trimmed();
    return true;
}
} // namespace

qint64 Response::contentRangeStart() const
{
    QByteArray range, total;
    if (!SplitContentRange(header("Content-Range"), range, total))
        return -1;
    // A dash at index 0 or no dash (as in "*" or "-5") gives -1. For "100-199" the start is 100.
    const qsizetype dash = range.indexOf('-');
    if (dash <= 0)
        return -1;
    bool ok = false;
    const qint64 start = range.left(dash).toLongLong(&ok);
    return ok ? start : -1;
}

qint64 Response::contentRangeTotal() const
{
    QByteArray range, total;
    if (!SplitContentRange(header("Content-Range"), range, total))
        return -1;
    bool ok = false;
    const qint64 length = total.toLongLong(&ok);
    return ok ? length : -1;
}

namespace {

// An auth-param's or a token68's value, its quotes and escapes undone.
QString ParamValue(const QByteArray& text)
{
    // An unquoted value is returned trimmed as it is. A quoted one loses its outer quotes, and
    // each backslash makes the next character literal. For example, "a\"b" in quotes gives a"b,
    // while a backslash just before the closing quote is kept.
    const QByteArray value = text.trimmed();
    if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
        return QString::fromLatin1(value);
    QByteArray plain;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value.at(i) == '\\' && i + 2 < value.size())
            ++i;
        plain += value.at(i);
    }
    return QString::fromLatin1(plain);
}

// The elements of a header value between its commas, commas inside quotes kept.
QList<QByteArray> CommaElements(const QByteArray& value)
{
    QList<QByteArray> elements;
    QByteArray current;
    bool quoted = false;
    // Escaped pairs inside quotes are copied whole, so \" does not end the quoted part. For
    // example, Basic realm="a,b", charset=x splits into two elements. Empty input gives one empty
    // element.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (quoted && c == '\\' && i + 1 < value.size()) {
            current += c;
            current += value.at(++i);
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            elements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    elements << current.trimmed();
    return elements;
}

struct Challenge
{
    QByteArray scheme; // lower case
    QString realm;
};

// The challenges of one WWW-Authenticate or Proxy-Authenticate value: "Negotiate, Basic
// realm="x"" holds two. An element that is no "name=value" starts the next one.
QList<Challenge> ParseChallenges(const QByteArray& value)
{
    // Matches name=value, with the name a token. A token68 such as "abc==" also matches, with "="
    // as its value, but only realm is ever kept.
    static const QRegularExpression param(QStringLiteral("^([!#$%&'*+.^_`|~0-9A-Za-z-]+)\\s*=(.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QList<Challenge> challenges;
    for (const QByteArray& element : CommaElements(value)) {
        if (element.isEmpty())
            continue;
        QByteArray rest = element;
        const QRegularExpressionMatch asParam = param.match(QString::fromLatin1(element));
        // The first element always opens a challenge. For example, Negotiate, Basic realm="x"
        // yields "negotiate" with no realm and "basic" with realm x, while Digest realm="a",
        // nonce="n" stays one challenge, since nonce="n" matches as a parameter.
        if (!asParam.hasMatch() || challenges.isEmpty()) {
            // A new challenge: its scheme, then perhaps its first parameter.
            qsizetype space = 0;
            while (space < element.size() && element.at(space) != ' ' && element.at(space) != '\t')
                ++space;
            // The scheme is lowered so AnswersWithLogin can compare it with lower-case literals.
            challenges.append({element.left(space).toLower(), QString()});
            rest = element.mid(space).trimmed();
        }
        const QRegularExpressionMatch named = param.match(QString::fromLatin1(rest));
        // Only realm is kept; a later realm parameter in the same challenge replaces an earlier
        // one, and a challenge without one keeps an empty realm.
        if (named.hasMatch() && named.captured(1).compare(QLatin1String("realm"), Qt::CaseInsensitive) == 0)
            challenges.last().realm = ParamValue(named.captured(2).toLatin1());
    }
    return challenges;
}

// Schemes the transfer answers with a user name and password. Negotiate takes the system's own
// tickets, not a login: a server that also offers it is answered in one of these.
bool AnswersWithLogin(const QByteArray& scheme)
{
    return scheme == "basic" || scheme == "digest" || scheme == "ntlm";
}

// The same three schemes AnswersWithLogin accepts, offered to libcurl for both server and proxy
// logins.
constexpr long kLoginSchemes = long(CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM);

} // namespace

// Collects the realms of basic, digest and ntlm challenges from every matching header, in order
// and with duplicates kept. A challenge without a realm adds an empty string.
QStringList Response::challengeRealms(bool proxy) const
{
    const QByteArray name = proxy ? "Proxy-Authenticate" : "WWW-Authenticate";
    QStringList realms;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (const Challenge& challenge : ParseChallenges(value)) {
            if (AnswersWithLogin(challenge.scheme))
                realms << challenge.realm;
        }
    }
    return realms;
}

// The library's callbacks, with access to the transfer's state.
struct TransferCallbacks
{
    Transfer& transfer;
    TransferSink& sink;
    CURL* easy;
    // Always at least 1, as perform passes it through qMax, so onWrite's loop always advances.
    qsizetype blockSize;
    // Makes onResponse reach the sink at most once per perform.
    bool responseDelivered = false;
    // Set at the first body write. It decides between Receive and Response or Connect, and whether
    // a certificate request can still explain a failure.
    bool bodyStarted = false;
    bool stoppedBySink = false;
    // Set when a callback told libcurl to stop because of abort(), so perform reports the outcome
    // as Aborted and not as the libcurl error that follows.
    bool abortedHere = false;
    // Written through t_certificateAsked by OnCertificateRequest during the handshake.
    bool certificateAsked = false;
    bool followsRedirects = false;
    bool nameLookupPending = false; // a name was announced as being looked up
    QString host{};                 // the host the current request goes to
    long headerStatus = 0;          // the status of the response whose headers are coming
    const Request* login = nullptr; // a request whose login answers only its own realm
    bool challengeDeclined = false; // a challenge of another realm ended the transfer

    void report(TransferStatus status, const QString& information)
    {
        sink.onStatus(status, information);
    }

    void lookingUp(const QString& name)
    {
        // The flag lets onOpenSocket report NameResolved once per announced lookup.
        nameLookupPending = true;
        report(TransferStatus::ResolvingName, name);
    }

    // The end of a response's headers: a redirection the library follows is told, with the
    // address it leads to; the name of a new host is looked up next.
    void headersEnded()
    {
        Response& response = transfer.m_response;
        // Nothing is reported unless redirections are followed and the status is one of those in
        // IsFollowedRedirect with a Location header.
        if (!followsRedirects || !IsFollowedRedirect(headerStatus) || !response.hasHeader("Location"))
            return;
        char* current = nullptr;
        libcurl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
        const QUrl base(current ? QString::fromUtf8(current) : QString());
        const QUrl target = base.resolved(QUrl::fromEncoded(response.header("Location").trimmed()));
        // Only http and https targets are told, the only ones perform lets libcurl follow.
        if (!target.isValid() || (target.scheme() != u"http" && target.scheme() != u"https"))
            return;
        report(TransferStatus::Redirect, target.toString());
        // A redirection to the same host, compared case-insensitively, announces no lookup.
        if (target.host().compare(host, Qt::CaseInsensitive) != 0) {
            host = target.host();
            lookingUp(host);
        }
    }

    // A server's challenge the request's login was not given for: the library would answer
    // any realm of the server with it.
    bool foreignChallenge() const
    {
        // Only a 401 for a request that carries a login is checked; proxy challenges are not. For
        // example, with loginRealm "files", challenges for realms "files" and "admin" give true,
        // and so does a challenge with no realm.
        if (!login || headerStatus != 401)
            return false;
        const QStringList realms = transfer.m_response.challengeRealms();
        return std::any_of(realms.cbegin(), realms.cend(),
                           [this](const QString& realm) { return realm != login->loginRealm; });
    }

    bool deliverResponse()
    {
        // Later calls return true without asking the sink again.
        if (responseDelivered)
            return true;
        responseDelivered = true;
        Response& response = transfer.m_response;
        libcurl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        // The status is 0 when onHeader ended the headers at their blank line before libcurl
        // recorded a code; the status parsed from the status line stands in then.
        if (response.status == 0)
            response.status = headerStatus; // the headers were stopped at their end
        // Stays -1 unless libcurl reports a length, and libcurl itself reports -1 when the length
        // is unknown.
        curl_off_t length = -1;
        if (libcurl().easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
            response.contentLength = length;
        char* effective = nullptr;
        if (libcurl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            response.effectiveUrl = QString::fromUtf8(effective);
        if (!sink.onResponse(response)) {
            stoppedBySink = true;
            return false;
        }
        return true;
    }

    // Called for each header line of every response in a chain. For FTP it is called for the
    // server's reply lines, so lastServerLine ends up holding the last one.
    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<TransferCallbacks*>(user);
        const size_t length = size * count;
        QByteArray line(data, qsizetype(length));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        Response& response = self->transfer.m_response;
        // Returning a count other than length makes libcurl stop the transfer with an error.
        if (self->transfer.isAborted())
            return 0;
        if (line.isEmpty()) {
            // The challenge is checked at the blank line, before libcurl can answer it with the
            // login.
            if (self->foreignChallenge()) {
                self->challengeDeclined = true;
                return 0;
            }
            self->headersEnded();
            return length;
        }
        response.lastServerLine = line;
        // For example, "HTTP/1.1 401 Unauthorized" and "HTTP/2 401" both give headerStatus 401.
        // Clearing the headers leaves Response with only the final response's headers.
        if (line.startsWith("HTTP/")) {
            // A new response (after a redirection, an authentication round or "100 Continue").
            response.headers.clear();
            const QList<QByteArray> parts = line.split(' ');
            self->headerStatus = parts.size() > 1 ? parts.at(1).toLong() : 0;
            return length;
        }
        const qsizetype colon = line.indexOf(':');
        // Lines without a name before the colon are not stored, though they still became
        // lastServerLine.
        if (colon > 0)
            response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        return length;
    }

    // The first body bytes deliver the response. libcurl's chunk, up to the 256 KiB buffer, is
    // then split by blockSize; for example, 10000 bytes with blockSize 4096 go out as 4096, 4096
    // and 1808. Abort is checked before each block, and returning 0 stops libcurl.
    static size_t onWrite(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<TransferCallbacks*>(user);
        const size_t length = size * count;
        if (!self->deliverResponse())
            return 0;
        self->bodyStarted = true;
        size_t offset = 0;
        while (offset < length) {
            if (self->transfer.isAborted()) {
                self->abortedHere = true;
                return 0;
            }
            const size_t block = std::min(length - offset, size_t(self->blockSize));
            if (!self->sink.onBlock(data + offset, qsizetype(block))) {
                self->stoppedBySink = true;
                return 0;
            }
            offset += block;
        }
        return length;
    }

    // A connection is about to be made: the name it needed has been looked up by now.
    static curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address)
    {
        auto* self = static_cast<TransferCallbacks*>(user);
        // Only sockets for a connection to a server report status; other purposes just get their
        // socket.
        if (purpose == CURLSOCKTYPE_IPCXN) {
            const QString numeric = NumericAddress(address->addr);
            if (self->nameLookupPending) {
                self->nameLookupPending = false;
                self->report(TransferStatus::NameResolved, numeric);
            }
            self->report(TransferStatus::ConnectingToServer, numeric);
        }
        // SOCK_CLOEXEC keeps the socket from being inherited by programs this process executes.
        // libcurl owns the descriptor returned.
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    // Connected (or a connection used again), the request about to be sent.
    static int onConnected(void* user, char* primaryIp, char*, int, int)
    {
        // Runs after a connection is made or reused and before the request is sent. A reused
        // connection opens no socket, so the pending lookup is cleared here instead.
        auto* self = static_cast<TransferCallbacks*>(user);
        self->nameLookupPending = false;
        self->report(TransferStatus::ConnectedToServer, QString::fromLatin1(primaryIp));
        return CURL_PREREQFUNC_OK;
    }

    // libcurl calls this periodically even while no data flows, so abort() takes effect during a
    // stalled transfer. A nonzero return ends the transfer with CURLE_ABORTED_BY_CALLBACK.
    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<TransferCallbacks*>(user);
        if (self->transfer.isAborted()) {
            self->abortedHere = true;
            return 1;
        }
        return 0;
    }
};

Transfer::Transfer() = default;

Transfer::~Transfer() = default;

// Callable from any thread. The flag is set before the wake so the woken loop sees it. m_multi is
// non-null only while perform's loop runs, and the lock keeps the wake off a handle being cleared.
void Transfer::abort()
{
    m_abort.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_wakeLock);
    if (m_multi)
        libcurl().multi_wakeup(static_cast<CURLM*>(m_multi));
}

// The flag stays set across performs until this is called, and each perform fails at once while it
// is set.
void Transfer::clearAbort()
{
    m_abort.store(false, std::memory_order_release);
}

// Returns true only when libcurl finished with CURLE_OK and the sink accepted the response.
// Otherwise m_error holds the kind, code and text, and m_response holds what is known of the
// response.
bool Transfer::perform(const Request& request, TransferSink& sink)
{
    ensureInitialised();
    // Results of an earlier perform on this Transfer are dropped first.
    m_response = Response();
    m_error = Error();

    if (isAborted()) {
        m_error = {Error::Aborted, ERROR_INTERNET_OPERATION_CANCELLED, errorText(ERROR_INTERNET_OPERATION_CANCELLED)};
        return false;
    }
    // Working offline, nothing leaves the process.
    if (isWorkingOffline()) {
        m_error = {Error::Connect, ERROR_INTERNET_DISCONNECTED, errorText(ERROR_INTERNET_DISCONNECTED)};
        return false;
    }

    // The library would wait without end on a pipe in a certificate file's place.
    for (const QString& file : {request.clientCertificateFile, request.clientKeyFile, request.caFile}) {
        if (orv::os::isOtherThanRegularFile(file)) {
            m_error = {Error::Connect, ERROR_INTERNET_CLIENT_AUTH_NOT_SETUP,
                       QStringLiteral("The certificate file %1 is not a file.").arg(file)};
            return false;
        }
    }

    if (!libcurl().loaded) {
        m_error = {Error::Setup, ERROR_INTERNET_INTERNAL_ERROR,
                   QStringLiteral("The transfer library (libcurl) could not be loaded.")};
        return false;
    }
    // The holders release the handles on every return. Being declared later, the header list is
    // freed first, then the multi handle, then the easy one.
    std::unique_ptr<CURL, decltype(libcurl().easy_cleanup)> easyHolder(libcurl().easy_init(), libcurl().easy_cleanup);
    std::unique_ptr<CURLM, decltype(libcurl().multi_cleanup)> multiHolder(libcurl().multi_init(), libcurl().multi_cleanup);
    if (!easyHolder || !multiHolder) {
        m_error = {Error::Setup, ERROR_NOT_ENOUGH_MEMORY, errorText(ERROR_NOT_ENOUGH_MEMORY)};
        return false;
    }
    CURL* easy = easyHolder.get();
    CURLM* multi = multiHolder.get();

    TransferCallbacks callbacks{*this, sink, easy, qMax<qsizetype>(1, request.blockSize)};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headerList = nullptr;
    // libcurl's list keeps its own copies of the header strings.
    for (const QByteArray& header : request.headers)
        headerList = libcurl().slist_append(headerList, header.constData());
    std::unique_ptr<curl_slist, decltype(libcurl().slist_free_all)> headerHolder(headerList, libcurl().slist_free_all);

    const QByteArray url = Utf8(request.url);
    const QByteArray userName = Utf8(request.userName);
    const QByteArray password = Utf8(request.password);
    const QByteArray proxy = Utf8(request.proxy);
    const QByteArray proxyUserName = Utf8(request.proxyUserName);
    const QByteArray proxyPassword = Utf8(request.proxyPassword);
    const QByteArray userAgent = Utf8(request.userAgent);
    const QByteArray referrer = Utf8(request.referrer);
    // For example, rangeStart 1000 gives "1000-", from byte 1000 to the end. It is used only when
    // rangeStart is above 0.
    const QByteArray range = QByteArray::number(request.rangeStart) + '-';

    libcurl().easy_setopt(easy, CURLOPT_URL, url.constData());
    libcurl().easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals, which a multi-threaded program cannot share with it.
    libcurl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Large socket reads; the sink still gets its small blocks.
    libcurl().easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
    // FTP requests may use only ftp, and others only http and https, whatever scheme the URL
    // holds.
    libcurl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, request.ftp ? "ftp" : "http,https");
    libcurl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TransferCallbacks::onHeader);
    libcurl().easy_setopt(easy, CURLOPT_HEADERDATA, &callbacks);
    libcurl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferCallbacks::onWrite);
    libcurl().easy_setopt(easy, CURLOPT_WRITEDATA, &callbacks);
    // Without this, libcurl would never call onProgress.
    libcurl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    libcurl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TransferCallbacks::onProgress);
    libcurl().easy_setopt(easy, CURLOPT_XFERINFODATA, &callbacks);
    libcurl().easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &TransferCallbacks::onOpenSocket);
    libcurl().easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &callbacks);
    libcurl().easy_setopt(easy, CURLOPT_PREREQFUNCTION, &TransferCallbacks::onConnected);
    libcurl().easy_setopt(easy, CURLOPT_PREREQDATA, &callbacks);
    // Certificate host and dates are verified (the library's defaults, stated for the reader).
    libcurl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    libcurl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Zero or less leaves libcurl's own default.
    if (request.connectTimeoutMs > 0)
        libcurl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    if (request.timeoutMs > 0)
        libcurl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    const QByteArray caFile = QFile::encodeName(request.caFile);
    if (!request.caFile.isEmpty()) {
        libcurl().easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
        // With CAPATH cleared, only the given file's authorities are trusted.
        libcurl().easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }

    if (!request.userName.isEmpty()) {
        libcurl().easy_setopt(easy, CURLOPT_USERNAME, userName.constData());
        libcurl().easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    }
    // FromEnvironment lets libcurl read the proxy environment variables. Direct's empty string
    // turns any proxy off, including one set in the environment.
    switch (request.proxyMode) {
    case ProxyMode::FromEnvironment: break;
    case ProxyMode::Direct: libcurl().easy_setopt(easy, CURLOPT_PROXY, ""); break;
    case ProxyMode::Named: libcurl().easy_setopt(easy, CURLOPT_PROXY, proxy.constData()); break;
    }
    if (!request.proxyUserName.isEmpty()) {
        libcurl().easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUserName.constData());
        libcurl().easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        // Proxy logins use the same schemes as server logins.
        libcurl().easy_setopt(easy, CURLOPT_PROXYAUTH, kLoginSchemes);
    }
    if (!request.userAgent.isEmpty())
        libcurl().easy_setopt(easy, CURLOPT_USERAGENT, userAgent.constData());

    if (request.ftp) {
        // "-" selects active mode on the default address; null selects passive mode.
        libcurl().easy_setopt(easy, CURLOPT_FTPPORT, request.ftpPassive ? nullptr : "-");
        libcurl().easy_setopt(easy, CURLOPT_TRANSFERTEXT, request.ftpAscii ? 1L : 0L);
    } else {
        if (!request.userName.isEmpty()) {
            // Sent only in answer to a challenge (never ahead of one), and only to its realm's.
            libcurl().easy_setopt(easy, CURLOPT_HTTPAUTH, kLoginSchemes);
            // Lets onHeader end the transfer at a 401 of another realm before libcurl sends this
            // login to it.
            callbacks.login = &request;
        }
        // Credentials go only to the host they were given for.
        libcurl().easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
        // With 0 or less, redirects are not followed, and the 3xx arrives as the response.
        if (request.maxRedirects > 0) {
            callbacks.followsRedirects = true;
            libcurl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            libcurl().easy_setopt(easy, CURLOPT_MAXREDIRS, long(request.maxRedirects));
            // Redirections are followed only to http or https, so a redirection to ftp or file is
            // not followed.
            libcurl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        }
        if (!request.referrer.isEmpty())
            libcurl().easy_setopt(easy, CURLOPT_REFERER, referrer.constData());
        // A HEAD gets no body, so onWrite never runs and the success path delivers the response.
        if (request.verb == "HEAD") {
            libcurl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (request.verb == "POST") {
            // A real POST with "Content-Length: 0", not a GET under another name.
            libcurl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
            libcurl().easy_setopt(easy, CURLOPT_POSTFIELDS, "");
        } else if (!request.verb.isEmpty() && request.verb != "GET") {
            // Any other verb, for example "DELETE", is sent as the method name.
            libcurl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.verb.constData());
        }
        if (headerList)
            libcurl().easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        if (!request.cookies.isEmpty()) {
            // The library's own cookie engine matches each cookie against every request.
            libcurl().easy_setopt(easy, CURLOPT_COOKIEFILE, "");
            for (const QByteArray& line : request.cookies)
                libcurl().easy_setopt(easy, CURLOPT_COOKIELIST, line.constData());
        }
    }
    if (request.rangeStart > 0)
        libcurl().easy_setopt(easy, CURLOPT_RANGE, range.constData());

    const QByteArray certificateFile = QFile::encodeName(request.clientCertificateFile);
    const QByteArray keyFile = QFile::encodeName(request.clientKeyFile);
    QByteArray passphrase = Utf8(request.clientPassphrase);
    // The passphrase bytes are zeroed on every return from perform.
    const auto forgetPassphrase = qScopeGuard([&passphrase] { passphrase.fill('\0'); });
    if (!request.ftp) {
        if (!request.clientCertificateFile.isEmpty()) {
            libcurl().easy_setopt(easy, CURLOPT_SSLCERT, certificateFile.constData());
            // The certificate's type comes from IsPkcs12File; a separate key file is always read
            // as PEM.
            libcurl().easy_setopt(easy, CURLOPT_SSLCERTTYPE, IsPkcs12File(request.clientCertificateFile) ? "P12" : "PEM");
            if (!request.clientKeyFile.isEmpty()) {
                libcurl().easy_setopt(easy, CURLOPT_SSLKEY, keyFile.constData());
                libcurl().easy_setopt(easy, CURLOPT_SSLKEYTYPE, "PEM");
            }
            if (!passphrase.isEmpty())
                libcurl().easy_setopt(easy, CURLOPT_KEYPASSWD, passphrase.constData());
        } else if (clientCertHook()) {
            // Installed only when no certificate is given, so certificateAsked records a request
            // that went unanswered.
            libcurl().easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
        }
    }

    // The name looked up first is the proxy's when one is named.
    callbacks.host = QUrl(request.url).host();
    const QString proxyHost = request.proxyMode == ProxyMode::Named
        ? QUrl::fromUserInput(request.proxy).host() : QString();
    callbacks.lookingUp(proxyHost.isEmpty() ? callbacks.host : proxyHost);

    // Points at this perform's flag while its handshakes run on this thread; the guard clears it
    // on every return.
    t_certificateAsked = &callbacks.certificateAsked;
    const auto handshakeDone = qScopeGuard([] { t_certificateAsked = nullptr; });
    // m_multi is published under the lock only after the handle is added, so abort() can wake the
    // poll below.
    libcurl().multi_add_handle(multi, easy);
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_multi = multi;
    }

    CURLcode result = CURLE_OK;
    bool finished = false;
    bool abortedInLoop = false;
    for (;;) {
        int running = 0;
        // A failure of the multi interface itself ends the loop as CURLE_OUT_OF_MEMORY, reported
        // as ERROR_NOT_ENOUGH_MEMORY with kind Setup.
        const CURLMcode mc = libcurl().multi_perform(multi, &running);
        if (mc != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            finished = true;
            break;
        }
        int queued = 0;
        // With this single easy handle, CURLMSG_DONE carries its final result.
        while (CURLMsg* message = libcurl().multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                finished = true;
            }
        }
        if (finished || running == 0)
            break;
        // Abort is checked after each round. The poll that follows waits at most 100 ms when
        // abort() does not wake it.
        if (isAborted()) {
            abortedInLoop = true;
            break;
        }
        // abort() wakes this wait; the time-out bounds it in any case.
        libcurl().multi_poll(multi, nullptr, 0, 100, nullptr);
    }

    {
        // m_multi is cleared before the handle is removed and freed, so a late abort() finds
        // nothing to wake.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_multi = nullptr;
    }
    libcurl().multi_remove_handle(multi, easy);

    // An abort outweighs every other outcome, including the libcurl error a refusing callback
    // caused.
    if (abortedInLoop || callbacks.abortedHere || (!finished && isAborted())) {
        m_error = {Error::Aborted, ERROR_INTERNET_OPERATION_CANCELLED, errorText(ERROR_INTERNET_OPERATION_CANCELLED)};
        return false;
    }
    // onHeader ended the transfer at the blank line, so no body came. The response is delivered
    // with the status parsed from its status line, and the error text stays empty.
    if (callbacks.challengeDeclined) {
        // Told as the challenge it is, as any other 401 the sink refuses.
        callbacks.deliverResponse();
        m_error = {Error::StoppedBySink, ERROR_INTERNET_OPERATION_CANCELLED, QString()};
        return false;
    }
    if (callbacks.stoppedBySink) {
        m_error = {Error::StoppedBySink, ERROR_INTERNET_OPERATION_CANCELLED, QString()};
        return false;
    }
    // Success with a body already delivered returns true here, since deliverResponse does not ask
    // the sink twice.
    if (result == CURLE_OK) {
        // A response without a body (an empty file, a redirection not followed, a HEAD).
        if (!callbacks.deliverResponse()) {
            m_error = {Error::StoppedBySink, ERROR_INTERNET_OPERATION_CANCELLED, QString()};
            return false;
        }
        return true;
    }

    // A failure: keep what is known of the response.
    if (!callbacks.responseDelivered) {
        libcurl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &m_response.status);
        // Where redirections led: the server that failed, or asked for a certificate.
        char* effective = nullptr;
        if (libcurl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            m_response.effectiveUrl = QString::fromUtf8(effective);
    }
    DWORD code = CodeFor(result);
    // A server that wants a client certificate ends the handshake (or, over TLS 1.3, the first
    // read) with an alert when none came: that is a certificate request, not a broken channel.
    m_response.certificateAsked = callbacks.certificateAsked
        || QByteArray(errorBuffer).contains("alert certificate required");
    // For example, a server asks for a certificate, none is configured, and the handshake ends in
    // CURLE_SSL_CONNECT_ERROR. The code becomes ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED with kind
    // Connect instead of a secure channel error. Once the body has started, the failure is not
    // blamed on the handshake.
    if (m_response.certificateAsked && request.clientCertificateFile.isEmpty() && !callbacks.bodyStarted)
        code = ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED;
    QString text = code == ERROR_INTERNET_EXTENDED_ERROR ? QString::fromUtf8(m_response.lastServerLine)
                                                         : errorText(code);
    // Every code CodeFor returns has a fixed text, so this is reached only for an extended error
    // with an empty server line. libcurl's detailed buffer is preferred over its generic text for
    // the result.
    if (text.isEmpty())
        text = QString::fromUtf8(errorBuffer[0] ? errorBuffer : libcurl().easy_strerror(result));
    m_error = {code == ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED ? Error::Connect : KindFor(result, callbacks.bodyStarted),
               code, text};
    return false;
}

} // namespace orv::inet
