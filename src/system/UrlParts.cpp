/*
 * Splits an address into fields with the platform's URL cracker and adds the file name found after
 * the last slash; the debug output never prints the password.
 */
#include "UrlParts.h"

#include "platform/inet/InetUrl.h"

BOOL UrlParts::Crack(const QString& address)
{
    orv::inet::URL_COMPONENTS components;
    const BOOL ok = orv::inet::InternetCrackUrl(address, &components);
    m_strScheme = components.scheme;
    m_nScheme = components.nScheme;
    m_strHost = components.hostName;
    m_nPort = components.nPort;
    m_strUser = components.userName;
    m_strPassword = components.password;
    m_strPath = components.urlPath;
    m_strExtra = components.extraInfo;

    QString copy = address;
    copy.replace(u'\\', u'/');
    const qsizetype slash = copy.lastIndexOf(u'/');
    m_strFileName = slash > 7 ? copy.mid(slash + 1) : QString();
    return ok;
}

QDebug operator<<(QDebug debug, const UrlParts& parts)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "UrlParts(" << parts.m_strScheme << "://" << parts.m_strUser
                    << (parts.m_strPassword.isEmpty() ? "" : ":<hidden>") << '@' << parts.m_strHost << ':'
                    << parts.m_nPort << parts.m_strPath << parts.m_strExtra << ')';
    return debug;
}
