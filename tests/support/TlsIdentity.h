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

} // namespace orvtest
