/*
 * Moves update data over the network and checks it. FetchUrlToFile streams one http or https
 * address into a file through FileSink, which records why it stopped a transfer.
 * DownloadToFileOncePerDay instead buffers the body in memory and replaces the file atomically, at
 * most once per UTC day. A release description is accepted only when VerifyDescriptionFile finds
 * an Ed25519 signature over the whole file, using libcrypto functions resolved at first use and a
 * key that a lock lets tests swap. Service addresses come from the application profile, with
 * built-in defaults, and the remaining functions test connectivity and hash files.
 */
#include "UpdateTransfer.h"

#include "UpdateFlags.h"

#include "platform/inet/InetTransfer.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/LateLibrary.h"
#include "platform/os/PathNames.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/ReadableFiles.h"
#include "platform/registry/AppProfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QUrl>

#include <openssl/evp.h>

#include <memory>
#include <mutex>

namespace {

// Pairs the value name looked up in the profile's Services section with the default address used
// when that value is empty.
struct ServiceEntry
{
    const char* value;
    const char* address;
};

// No such service is operated for this program: the defaults name a reserved example domain.
constexpr ServiceEntry kServices[] = {
    {"UpdateDescription", "https://updates.example.com/product_updates/installs/orvella/info.xml"},
    {"AlertDescription", "https://updates.example.com/product_updates/alerts/orvella/info.xml"},
    {"UpdateDownloadPage", "https://www.example.com/orvella/download/"},
    {"MakerSite", "https://www.example.com/"},
};

// The built-in Ed25519 public key the release descriptions are signed with.
constexpr unsigned char kBuiltInKey[32] = {
    0x9f, 0x2a, 0xae, 0xed, 0x13, 0x3d, 0xb9, 0x4c, 0x38, 0x93, 0xf4, 0xbf, 0x6a, 0x62, 0x11, 0xfd,
    0x7b, 0x59, 0x3a, 0x30, 0x23, 0xab, 0xb9, 0xcc, 0x48, 0x11, 0x70, 0x0b, 0xc3, 0x83, 0x8b, 0x31,
};

// Guards g_testKey, which UpdateSigningKey reads and SetUpdateSigningKey writes from any thread;
// an empty g_testKey means the built-in key is used.
std::mutex g_keyLock;
QByteArray g_testKey;

// Upper bound in bytes on a signed description; VerifyDescriptionFile reads one byte more than
// this to detect a longer file.
constexpr qint64 kMaxSignedBytes = 20000;

// Writes the body of a 200 answer into the file, block by block.
class FileSink : public orv::inet::TransferSink
{
public:
    // Holds the options by reference, so they must outlive the sink; FetchUrlToFile keeps both on
    // its stack for the whole transfer.
    FileSink(const QString& path, const UpdateFetchOptions& options) : m_path(path), m_options(options) {}

    // Runs once the answer's status arrives. A cancel or any status but 200 stops the transfer
    // before a file exists and records the reason in m_result. Only a 200 opens and truncates the
    // file and runs ensurePrivateFile on it.
    bool onResponse(const orv::inet::Response& response) override
    {
        if (g_bUpdateCancelled.load()) {
            m_result = UpdateFetchResult::Cancelled;
            return false;
        }
        if (response.status != 200) {
            m_result = UpdateFetchResult::Status;
            return false;
        }
        m_file.setFileName(m_path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !orv::os::ensurePrivateFile(m_path)) {
            m_result = UpdateFetchResult::FileCreate;
            return false;
        }
        return true;
    }

    // Each block is written first, then reported through onBlock and pump. The cancel flag is read
    // last, so a cancel set while pump runs stops the transfer after this block. A short write
    // stops it as FileCreate.
    bool onBlock(const char* data, qsizetype size) override
    {
        if (m_file.write(data, size) != size) {
            m_result = UpdateFetchResult::FileCreate;
            return false;
        }
        if (m_options.onBlock)
            m_options.onBlock(size);
        if (m_options.pump)
            m_options.pump();
        if (g_bUpdateCancelled.load()) {
            m_result = UpdateFetchResult::Cancelled;
            return false;
        }
        return true;
    }

    // False when no 200 answer ever opened the file, or when the last flush or the close failed;
    // FetchUrlToFile turns a completed transfer with a false result into FileCreate.
    bool finish()
    {
        if (!m_file.isOpen())
            return false;
        const bool flushed = m_file.flush();
        m_file.close();
        return flushed && m_file.error() == QFileDevice::NoError;
    }

    // Read only when the transfer reports StoppedBySink; it stays Network if no callback set a
    // reason.
    UpdateFetchResult m_result = UpdateFetchResult::Network;

private:
    QString m_path;
    const UpdateFetchOptions& m_options;
    QFile m_file;
};

} // namespace

// The enum's value indexes kServices, so the enum and the table must keep the same order. A
// configured value made only of spaces trims to empty and falls back to the default.
QString UpdateServiceAddress(UpdateService service)
{
    const ServiceEntry& entry = kServices[int(service)];
    CAppProfile profile(QStringLiteral("Orvella"));
    profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    const QString configured = profile.GetProfileString(QStringLiteral("Services"), QString::fromLatin1(entry.value)).trimmed();
    return configured.isEmpty() ? QString::fromLatin1(entry.address) : configured;
}

bool IsWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The file is removed before the address is checked, so after any failure past the connection test
// no old copy remains. With maxRedirects 0, a 3xx answer reaches the sink as a non-200 status and
// gives Status. A transfer passed in options is used so that another thread can abort it;
// otherwise one is owned for this call.
UpdateFetchResult FetchUrlToFile(const QString& address, const QString& file, const UpdateFetchOptions& options)
{
    if (!g_bInternetConnected.load())
        return UpdateFetchResult::NotConnected;
    const QString path = orv::os::resolvePath(file);
    QFile::remove(path);
    if (!IsWebAddress(address))
        return UpdateFetchResult::BadAddress;
    if (options.cancelBeforeSend && g_bUpdateCancelled.load())
        return UpdateFetchResult::Cancelled;

    orv::inet::Request request;
    request.url = address;
    request.userAgent = options.agent;
    request.headers = {QByteArrayLiteral("Accept: */*")};
    request.maxRedirects = 0;
    request.blockSize = 1024;
    FileSink sink(path, options);
    std::unique_ptr<orv::inet::Transfer> own;
    orv::inet::Transfer* transfer = options.transfer;
    if (!transfer) {
        own = std::make_unique<orv::inet::Transfer>();
        transfer = own.get();
    }
    const bool complete = transfer->perform(request, sink);
    // finish runs whether or not the transfer completed, so the file is closed on every path.
    const bool written = sink.finish();
    if (complete && written)
        return UpdateFetchResult::Ok;
    if (complete)
        return UpdateFetchResult::FileCreate;
    // Aborted means the transfer object was stopped from outside; StoppedBySink means a sink
    // callback returned false, and m_result says why.
    if (transfer->error().kind == orv::inet::Error::Aborted)
        return UpdateFetchResult::Cancelled;
    if (transfer->error().kind == orv::inet::Error::StoppedBySink)
        return sink.m_result;
    return UpdateFetchResult::Network;
}

bool GetUrlToFile(const QString& address, const QString& file)
{
    return FetchUrlToFile(address, file) == UpdateFetchResult::Ok;
}

// Compares the UTC day of the last write with today's UTC day, so a file written at 23:50 UTC is
// fetched again ten minutes later. Unlike FetchUrlToFile, this follows up to five redirects and
// does not read g_bInternetConnected.
long DownloadToFileOncePerDay(const QString& address, const QString& file)
{
    constexpr long kFailed = long(0x800C0005); // the resource was not found or could not be read
    const QString path = orv::os::resolvePath(file);
    const QFileInfo info(path);
    if (info.exists()) {
        const QDate written = info.lastModified().toUTC().date();
        if (written == QDateTime::currentDateTimeUtc().date())
            return 0;
    }
    if (!IsWebAddress(address))
        return kFailed;

    // Into memory first: the old file stays until a complete new one replaces it.
    class BufferSink : public orv::inet::TransferSink
    {
    public:
        bool onBlock(const char* data, qsizetype size) override
        {
            // Stops the transfer once the body would pass 64 MiB; perform then fails and the call
            // returns kFailed with the old file untouched.
            if (body.size() + size > 64 * 1024 * 1024)
                return false;
            body.append(data, size);
            return true;
        }
        QByteArray body;
    } sink;
    orv::inet::Request request;
    request.url = address;
    request.maxRedirects = 5;
    request.blockSize = 16 * 1024;
    orv::inet::Transfer transfer;
    if (!transfer.perform(request, sink) || transfer.response().status != 200)
        return kFailed;
    if (!orv::os::writeFileAtomically(path, sink.body))
        return kFailed;
    return 0;
}

QString SignatureAddressFor(const QString& descriptionAddress)
{
    return descriptionAddress + QStringLiteral(".sig");
}

// A test key set through SetUpdateSigningKey wins while it is non-empty; the copy is made under
// the lock.
QByteArray UpdateSigningKey()
{
    std::lock_guard<std::mutex> lock(g_keyLock);
    if (!g_testKey.isEmpty())
        return g_testKey;
    return QByteArray(reinterpret_cast<const char*>(kBuiltInKey), sizeof kBuiltInKey);
}

void SetUpdateSigningKey(const QByteArray& publicKey)
{
    std::lock_guard<std::mutex> lock(g_keyLock);
    g_testKey = publicKey;
}

namespace {

// libcrypto is loaded at the first signature check rather than with the program: it serves
// the update check alone, and loading it costs every start a few milliseconds.
struct LibCrypto
{
    bool loaded = false;
    decltype(&::EVP_PKEY_new_raw_public_key) pkey_new_raw_public_key = nullptr;
    decltype(&::EVP_PKEY_free) pkey_free = nullptr;
    decltype(&::EVP_MD_CTX_new) md_ctx_new = nullptr;
    decltype(&::EVP_MD_CTX_free) md_ctx_free = nullptr;
    decltype(&::EVP_DigestVerifyInit) digest_verify_init = nullptr;
    decltype(&::EVP_DigestVerify) digest_verify = nullptr;
};

// Resolved once in a function-local static, which C++ initialises only once even with concurrent
// callers. loaded is true only when the library and all six functions were found, so callers test
// it before using any pointer.
const LibCrypto& libcrypto()
{
    static const LibCrypto library = [] {
        LibCrypto lib;
        orv::os::LateLibrary so("libcrypto.so.3");
        so.resolve(lib.pkey_new_raw_public_key, "EVP_PKEY_new_raw_public_key");
        so.resolve(lib.pkey_free, "EVP_PKEY_free");
        so.resolve(lib.md_ctx_new, "EVP_MD_CTX_new");
        so.resolve(lib.md_ctx_free, "EVP_MD_CTX_free");
        so.resolve(lib.digest_verify_init, "EVP_DigestVerifyInit");
        so.resolve(lib.digest_verify, "EVP_DigestVerify");
        lib.loaded = so.complete();
        return lib;
    }();
    return library;
}

} // namespace

// A signature of exactly 64 bytes is taken as raw bytes; anything else is trimmed and decoded as
// base64, so an 88-character padded base64 text becomes 64 bytes. The key must be 32 bytes and the
// signature 64, or the check fails before libcrypto is loaded.
bool VerifyUpdateSignature(const QByteArray& data, const QByteArray& signature)
{
    QByteArray raw = signature;
    if (raw.size() != 64) {
        auto decoded = QByteArray::fromBase64Encoding(signature.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        raw = *decoded;
    }
    const QByteArray key = UpdateSigningKey();
    if (raw.size() != 64 || key.size() != 32)
        return false;
    // Without the library nothing can be verified, so nothing is taken as signed.
    const LibCrypto& crypto = libcrypto();
    if (!crypto.loaded)
        return false;
    EVP_PKEY* pkey = crypto.pkey_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                    reinterpret_cast<const unsigned char*>(key.constData()), 32);
    if (!pkey)
        return false;
    EVP_MD_CTX* ctx = crypto.md_ctx_new();
    bool valid = false;
    // Ed25519 signs the message itself with no separate digest, hence the null digest in init and
    // the one-shot EVP_DigestVerify over all the data; only a return of 1 counts as valid.
    if (ctx && crypto.digest_verify_init(ctx, nullptr, nullptr, nullptr, pkey) == 1) {
        valid = crypto.digest_verify(ctx, reinterpret_cast<const unsigned char*>(raw.constData()), 64,
                                     reinterpret_cast<const unsigned char*>(data.constData()),
                                     std::size_t(data.size()))
                == 1;
    }
    crypto.md_ctx_free(ctx);
    crypto.pkey_free(pkey);
    return valid;
}

// Reading at most kMaxSignedBytes + 1 bytes tells a file of exactly 20000 bytes, which is
// accepted, from one of 20001 or more, which is refused. The signature file is read up to 1024
// bytes, enough for raw or base64 text.
bool VerifyDescriptionFile(const QString& descriptionPath, const QString& signaturePath)
{
    QFile description(orv::os::resolvePath(descriptionPath));
    QFile signature(orv::os::resolvePath(signaturePath));
    if (!orv::os::openForReading(description) || !orv::os::openForReading(signature))
        return false;
    // The reader uses only the first 20000 bytes; a longer file is refused so that nothing
    // unsigned can be read.
    const QByteArray data = description.read(kMaxSignedBytes + 1);
    if (data.size() > kMaxSignedBytes)
        return false;
    return VerifyUpdateSignature(data, signature.read(1024));
}

// Hashes the file as QCryptographicHash reads it from the device. A read error also gives the
// empty string; success gives 64 lower-case hex characters.
QString Sha256OfFile(const QString& path)
{
    QFile file(orv::os::resolvePath(path));
    if (!orv::os::openForReading(file))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// Uses the URL's own port when it has one, otherwise 443 for https and 80 for http. Waits up to
// 5000 ms, then drops the socket without a graceful close.
bool CheckConnectionTo(const QString& address)
{
    const QUrl url(address);
    if (!IsWebAddress(address))
        return false;
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80)));
    const bool connected = socket.waitForConnected(5000);
    socket.abort();
    return connected;
}

// True as soon as one interface is both up and running and is not loopback; an interface that is
// up but not running does not count.
bool SystemReportsConnection()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& item : interfaces) {
        const auto flags = item.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}
