/*
 * Turns a page's download into a question to the user. CCustomDM sets up a CDM_Info probe with the
 * page's referrer, agent, cookies and logins; the probe starts the transfer on its own thread and
 * waits for an answer, then hands the learned name and size to the host's PromptDownload. The
 * probe thread stops the transfer at its first progress report, after taking Content-Length and
 * Content-Disposition from the HTTP response; FTP yields neither. The answer flag, its mutex and
 * its condition variable are shared by the waiting caller and the thread, and the thread sets the
 * flag on every path.
 */
#include "DownloadHandOff.h"

#include "DownloadLists.h"

#include "platform/os/KnownFolders.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QUrl>

namespace {

// The parameters of a header value split at ";" outside quoted strings.
QStringList splitParameters(const QString& value)
{
    // Example: attachment; filename="a;b.txt" gives two parts, "attachment" and
    // filename="a;b.txt", because the ";" inside the quotes is kept.
    QStringList parts;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Inside quotes, a backslash and the character after it are copied together, so an escaped
        // quote does not end the quoted string.
        if (quoted && c == u'\\' && i + 1 < value.size()) {
            current += c;
            current += value.at(++i);
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (c == u';' && !quoted) {
            parts.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    // The last part has no ";" after it, so it is added here; an empty value still yields one
    // empty part.
    parts.append(current.trimmed());
    return parts;
}

// Example: "a\"b" gives a"b. Text that is not enclosed in quotes comes back trimmed but otherwise
// as it is.
QString unquote(QString text)
{
    text = text.trimmed();
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"'))
        return text;
    QString plain;
    const QString inner = text.mid(1, text.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.at(i) == u'\\' && i + 1 < inner.size())
            ++i;
        plain += inner.at(i);
    }
    return plain;
}

// charset'language'percent-encoded-value; UTF-8 and ISO-8859-1 are the charsets in use.
QString decodeExtendedValue(const QString& value)
{
    // Example: utf-8''my%20file.txt has its quotes at 5 and 6, charset "utf-8", and decodes to "my
    // file.txt"; the language between the quotes is ignored.
    const qsizetype first = value.indexOf(u'\'');
    const qsizetype second = first < 0 ? -1 : value.indexOf(u'\'', first + 1);
    if (second < 0)
        return {};
    const QString charset = value.left(first).trimmed().toLower();
    const QByteArray bytes = QByteArray::fromPercentEncoding(value.mid(second + 1).toLatin1());
    if (charset == QLatin1String("utf-8")) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(bytes);
        // Bytes that are not valid UTF-8 give an empty result, so the caller falls back to the
        // plain filename.
        return decoder.hasError() ? QString() : text;
    }
    if (charset == QLatin1String("iso-8859-1"))
        return QString::fromLatin1(bytes);
    return {};
}

} // namespace

QString FileNameFromContentDisposition(const QString& value)
{
    // A value without parameters (the bare word "attachment") is itself the name.
    if (!value.contains(u'='))
        return value.trimmed().isEmpty() ? QString() : SafeDownloadName(value);
    QString plain;
    QString extended;
    const QStringList parameters = splitParameters(value);
    for (const QString& parameter : parameters) {
        const qsizetype equals = parameter.indexOf(u'=');
        // A part with no "=" (the leading "attachment") or with no key before it is skipped.
        if (equals <= 0)
            continue;
        const QString key = parameter.left(equals).trimmed().toLower();
        const QString text = parameter.mid(equals + 1);
        // Only the first occurrence of each key counts. With both keys present the extended one
        // wins: filename="a.txt"; filename*=utf-8''b.txt gives b.txt.
        if (key == QLatin1String("filename*") && extended.isEmpty())
            extended = decodeExtendedValue(text.trimmed());
        else if (key == QLatin1String("filename") && plain.isEmpty())
            plain = unquote(text);
    }
    const QString name = extended.isEmpty() ? plain : extended;
    return name.isEmpty() ? QString() : SafeDownloadName(name);
}

CDM_Info::CDM_Info(IDownloadHandOffHost* host) : m_pHost(host) {}

CDM_Info::~CDM_Info()
{
    // A std::thread that is still joinable would terminate the program when destroyed, so both
    // transfers are aborted and the thread is joined first.
    if (m_thread.joinable()) {
        CHttpDownloader::Abort();
        CFTPTransferer::Abort();
        m_thread.join();
    }
}

bool CDM_Info::Probe(const QString& url, QString& name, QString& size)
{
    CHttpDownloader::m_strUrl = url;
    m_bFtp = url.startsWith(QLatin1String("ftp:"));
    // Reset before the thread starts, so the wait below cannot see the answer of an earlier probe.
    m_bAnswered = false;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    {
        std::unique_lock<std::mutex> lock(m_answerLock);
        // Returns on the answer or when m_nWaitMs runs out; the predicate keeps a spurious wake
        // from ending the wait early.
        m_answerChanged.wait_for(lock, std::chrono::milliseconds(m_nWaitMs), [this] { return m_bAnswered; });
    }
    // The transfer ends and its thread is gone before the answer is read.
    if (m_bFtp)
        CFTPTransferer::Abort();
    else
        CHttpDownloader::Abort();
    // After the join, the fields the thread wrote are read without a lock. An FTP probe or one
    // with no header leaves the disposition empty, and an empty value gives an empty name.
    m_thread.join();
    name = FileNameFromContentDisposition(m_strDisposition);
    size = m_strSize;
    return true;
}

void CDM_Info::Run()
{
    if (m_pHost)
        m_pHost->ShowActiveLoadingIcon(true);
    // The one block the probe reads goes into a private file that goes with the probe.
    const QString folder = orv::os::privateTempFolder();
    if (!folder.isEmpty()) {
        // The file is created and closed only to reserve a unique path for the transfer to write
        // to; it is removed once the transfer returns.
        QTemporaryFile file(folder + QStringLiteral("ORVXXXXXX"));
        if (file.open()) {
            const QString path = file.fileName();
            file.close();
            if (m_bFtp) {
                CFTPTransferer::m_strHost = FtpHostFromUrl(CHttpDownloader::m_strUrl);
                // TakeFtpPort cuts ":port" off the host it is given, so the host is stored first
                // and then trimmed.
                CFTPTransferer::m_nPort = TakeFtpPort(CFTPTransferer::m_strHost);
                CFTPTransferer::m_strRemotePath = FtpPathFromUrl(CHttpDownloader::m_strUrl);
                FtpLoginFromUrl(CHttpDownloader::m_strUrl, CFTPTransferer::m_strUserName,
                                CFTPTransferer::m_strPassword);
                CFTPTransferer::m_strLocalFile = path;
                CFTPTransferer::Transfer();
            } else {
                CHttpDownloader::m_strLocalFile = path;
                CHttpDownloader::m_bPromptOverwrite = false;
                CHttpDownloader::Download();
            }
            QFile::remove(path);
        }
    }
    if (m_pHost)
        m_pHost->ShowActiveLoadingIcon(false);
    // A probe that ends without an answer (error status, silent server) does not keep the
    // caller waiting for the rest of its time.
    SetAnswer();
}

void CDM_Info::OnProgress(ULONGLONG, bool, ULONGLONG)
{
    // HTTP: the headers are known at the first report, so size and name are taken and the transfer
    // is stopped; at most one block of the body is written.
    if (!m_bFtp) {
        ULONGLONG length = 0;
        if (QueryContentLength(length))
            m_strSize = FormatSize(length);
        if (CHttpDownloader::m_transfer.response().hasHeader("Content-Disposition"))
            m_strDisposition = QueryContentDisposition();
        CHttpDownloader::Abort();
    } else {
        // FTP gives no headers, so the transfer is only stopped, and the name and size stay empty.
        CFTPTransferer::Abort();
    }
    SetAnswer();
}

void CDM_Info::SetAnswer()
{
    {
        // The flag is set under the lock the waiter checks, and notify follows the unlock, so the
        // waiter cannot miss it between its check and its sleep.
        std::lock_guard<std::mutex> lock(m_answerLock);
        m_bAnswered = true;
    }
    m_answerChanged.notify_all();
}

void CCustomDM::Download(const QString& url, const QString& referrer, const QString& userAgent,
                         std::function<QList<QByteArray>()> cookies, CHttpDownloader::KnownLogins logins)
{
    CDM_Info probe(m_pHost);
    probe.CHttpDownloader::m_strReferrer = referrer;
    probe.CHttpDownloader::m_strUserAgent = userAgent;
    probe.CHttpDownloader::m_cookieSource = std::move(cookies);
    // A login the page was given: the name and size come from behind it.
    probe.CHttpDownloader::m_knownLogins = std::move(logins);
    QString name;
    QString size;
    // The host is asked only when the probe ran; the name or size may still be empty.
    if (probe.Probe(url, name, size) && m_pHost)
        m_pHost->PromptDownload(url, name, size);
}
