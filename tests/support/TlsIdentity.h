#pragma once

#include <QString>

namespace orvtest {

// A self-signed certificate for 127.0.0.1 and its private key, made by the openssl program in a
// folder of the test. The certificate is its own authority: a client told to trust only the
// certificate file accepts the server and nothing else.
struct TlsIdentity
{
    QString certificateFile;
    QString keyFile;
    QString error; // empty when both files were made

    bool ok() const { return error.isEmpty(); }
};

TlsIdentity makeSelfSignedIdentity(const QString& folder);

// A client's certificate issued by an authority of its own, made by the openssl program: the
// authority's certificate (for a server that asks for client certificates), the client's
// certificate and key as one PKCS#12 file, and as a PEM certificate with a PEM key file of its
// own; the PKCS#12 file and the key are locked with the pass phrase.
struct ClientIdentity
{
    QString authorityFile;
    QString pkcs12File;
    QString certificateFile;
    QString keyFile;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

ClientIdentity makeClientIdentity(const QString& folder, const QString& passphrase);

} // namespace orvtest
