#pragma once

// The transfers of the update service: one address into one file, with no redirects, only a
// 200 answer, 1024-byte blocks and a cancel test between blocks; the checks every downloaded
// description and file must pass; the service addresses.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace orv::inet { class Transfer; }

// The service addresses: a built-in default, each replaced by a value of the application's
// "Services" section.
enum class UpdateService {
    ReleaseDescription, // "UpdateDescription"
    AlertDescription,   // "AlertDescription"
    DownloadPage,       // "UpdateDownloadPage": the maker's download page
    MakerSite,          // "MakerSite"
};
QString UpdateServiceAddress(UpdateService service);

// How one transfer runs.
struct UpdateFetchOptions
{
    QString agent = QStringLiteral("ZI999");
    // Also test the cancel flag before the request is sent.
    bool cancelBeforeSend = false;
    // Called after each block with its length; the wizard's download shows progress with it.
    std::function<void(qsizetype)> onBlock;
    // Called between blocks on the user-interface thread (PumpPendingMessages there).
    std::function<void()> pump;
    // Lets another thread stop the transfer at once (the background thread at the close).
    orv::inet::Transfer* transfer = nullptr;
};

enum class UpdateFetchResult {
    Ok,
    NotConnected, // g_bInternetConnected is 0
    BadAddress,   // not an http or https address
    Cancelled,    // g_bUpdateCancelled was set, or the transfer was aborted
    Status,       // an answer other than 200 (redirects are not followed)
    FileCreate,   // the file could not be created or written
    Network,      // no answer, or the body failed or ended short
};

// Deletes the file, then fetches the address into it. Only the whole body of a 200 answer is
// success; after a failure the file is missing or holds a partial body.
UpdateFetchResult FetchUrlToFile(const QString& address, const QString& file, const UpdateFetchOptions& options = {});
// The background checks' form: true on success.
bool GetUrlToFile(const QString& address, const QString& file);

// Fetches address into file unless the file was already written on the current UTC day.
// 0 when it did not need to fetch or the fetch succeeded, else a non-zero error code. The old
// file stays until a complete new one replaces it.
long DownloadToFileOncePerDay(const QString& address, const QString& file);

// The detached signature of a release description: the address of its signature file.
QString SignatureAddressFor(const QString& descriptionAddress);
// True when signature (64 raw bytes, or their base64 text) is a valid Ed25519 signature of
// data by the update key.
bool VerifyUpdateSignature(const QByteArray& data, const QByteArray& signature);
// True when the file's first 20000 bytes (the part the reader uses) and the whole file are
// what the signature file signs: the whole file must be no longer than that.
bool VerifyDescriptionFile(const QString& descriptionPath, const QString& signaturePath);
// The raw 32-byte Ed25519 public key the descriptions are checked against. Tests put in a key
// of their own; an empty key restores the built-in one.
QByteArray UpdateSigningKey();
void SetUpdateSigningKey(const QByteArray& publicKey);

// Lower-case hex SHA-256 of a file's content; empty when it cannot be read.
QString Sha256OfFile(const QString& path);

// Whether a connection to the address's host and port can be made now (a few seconds at most).
bool CheckConnectionTo(const QString& address);
// Whether the system has a network interface up other than the loopback.
bool SystemReportsConnection();
// True for an address the program may open from what a server sent: http or https only.
bool IsWebAddress(const QString& address);
