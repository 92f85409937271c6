#pragma once

// An address split into its parts by the platform's URL cracker, plus the file name after the
// last "/". The password is held for the caller alone: the debug stream shows it hidden.

#include "platform/Win32Types.h"

#include <QDebug>
#include <QString>

class UrlParts
{
public:
    UrlParts() = default;
    explicit UrlParts(const QString& address) { Crack(address); }

    // TRUE when the cracker accepted the address; the fields hold what it gave either way.
    BOOL Crack(const QString& address);

    QString m_strScheme;
    int m_nScheme = -1;
    QString m_strHost;
    int m_nPort = 0;
    QString m_strUser;
    QString m_strPassword;
    QString m_strPath;
    QString m_strExtra;
    // The text after the last "/" (or "\") when that one comes after the scheme's slashes
    // (beyond position 7), otherwise empty; query text after a file name stays with it.
    QString m_strFileName;
};

QDebug operator<<(QDebug debug, const UrlParts& parts);
