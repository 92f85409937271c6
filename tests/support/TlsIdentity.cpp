/*
 * Makes TLS test material by running the openssl program as a child process and writing PEM and
 * PKCS#12 files into the given folder. makeSelfSignedIdentity runs one self-signed request for
 * 127.0.0.1. makeClientIdentity runs five openssl steps in order: an authority, a client key with
 * a signing request, the authority's signature on it, a PKCS#12 export and a pass-phrase-encrypted
 * copy of the key. Both fill in the file paths before any work and report failure only through the
 * returned error text, which stays empty on success.
 */
#include "TlsIdentity.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>

namespace orvtest {

TlsIdentity makeSelfSignedIdentity(const QString& folder)
{
    TlsIdentity identity;
    identity.certificateFile = folder + QStringLiteral("/server-certificate.pem");
    identity.keyFile = folder + QStringLiteral("/server-key.pem");
    // An empty result means openssl is not on the search path; the file paths are still set in
    // what is returned.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        identity.error = QStringLiteral("the openssl program is not installed");
        return identity;
    }
    QProcess process;
    // Standard error is merged into standard output so readAll below captures openssl's
    // complaints.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // -nodes leaves the key unencrypted and -subj avoids interactive prompts; the subjectAltName
    // IP entry is what a client checks when it connects to the address 127.0.0.1.
    process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                            identity.keyFile, QStringLiteral("-out"), identity.certificateFile,
                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Any of a 60-second timeout, a crash, a nonzero exit or a missing certificate file counts as
    // failure; the key file's existence is not checked.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0 || !QFileInfo::exists(identity.certificateFile)) {
        identity.error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(process.readAll());
    }
    return identity;
}

namespace {

// Runs openssl with the arguments; empty when it succeeded, else what it said.
QString runOpenssl(const QStringList& arguments)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return QStringLiteral("the openssl program is not installed");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl, arguments);
    // The subcommand comes first in the arguments, so a failure reads like "openssl pkcs12 failed:
    // …"; value(0) yields an empty string for an empty list.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("openssl %1 failed: %2").arg(arguments.value(0), QString::fromLocal8Bit(process.readAll()));
    return QString();
}

} // namespace

ClientIdentity makeClientIdentity(const QString& folder, const QString& passphrase)
{
    ClientIdentity identity;
    identity.authorityFile = folder + QStringLiteral("/client-authority.pem");
    identity.pkcs12File = folder + QStringLiteral("/client.p12");
    identity.certificateFile = folder + QStringLiteral("/client-certificate.pem");
    identity.keyFile = folder + QStringLiteral("/client-key.pem");
    const QString authorityKey = folder + QStringLiteral("/client-authority-key.pem");
    const QString plainKey = folder + QStringLiteral("/client-plain-key.pem");
    const QString request = folder + QStringLiteral("/client.csr");
    // openssl's pass: form takes the pass phrase straight from the command line, for both the
    // PKCS#12 export and the key encryption.
    const QString pass = QStringLiteral("pass:") + passphrase;
    // The order is required: signing needs the request from step two and the authority from step
    // one, and both exports need the signed certificate and the unencrypted key.
    const QList<QStringList> steps = {
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), authorityKey, QStringLiteral("-out"), identity.authorityFile,
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Orvella test clients")},
        {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), plainKey, QStringLiteral("-out"), request, QStringLiteral("-subj"),
         QStringLiteral("/CN=Orvella test client")},
        {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request, QStringLiteral("-CA"),
         identity.authorityFile, QStringLiteral("-CAkey"), authorityKey, QStringLiteral("-CAcreateserial"),
         QStringLiteral("-out"), identity.certificateFile, QStringLiteral("-days"), QStringLiteral("2")},
        {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"), identity.certificateFile,
         QStringLiteral("-inkey"), plainKey, QStringLiteral("-out"), identity.pkcs12File, QStringLiteral("-passout"), pass},
        {QStringLiteral("pkey"), QStringLiteral("-in"), plainKey, QStringLiteral("-aes256"), QStringLiteral("-out"),
         identity.keyFile, QStringLiteral("-passout"), pass},
    };
    // Each step overwrites the error, so it ends empty only when every step succeeded; the first
    // failure stops the loop and later files are not made.
    for (const QStringList& step : steps) {
        identity.error = runOpenssl(step);
        if (!identity.error.isEmpty())
            break;
    }
    // Removed on success and failure alike, so only the encrypted key and the PKCS#12 file keep
    // the client key; the request file is left in place.
    QFile::remove(plainKey);
    QFile::remove(authorityKey);
    return identity;
}

} // namespace orvtest
