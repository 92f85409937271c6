#include "TlsIdentity.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace orvtest {

TlsIdentity makeSelfSignedIdentity(const QString& folder)
{
    TlsIdentity identity;
    identity.certificateFile = folder + QStringLiteral("/server-certificate.pem");
    identity.keyFile = folder + QStringLiteral("/server-key.pem");
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        identity.error = QStringLiteral("the openssl program is not installed");
        return identity;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                            identity.keyFile, QStringLiteral("-out"), identity.certificateFile,
                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0 || !QFileInfo::exists(identity.certificateFile)) {
        identity.error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(process.readAll());
    }
    return identity;
}

} // namespace orvtest
