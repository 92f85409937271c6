#pragma once

// The security zones of addresses: a table of our own in place of the system's zone manager.
// Local files are the local machine (0); an address whose host has a private or loopback
// address is the local intranet (1); a host that does not resolve is restricted (4); anything
// else is the Internet (3). Name lookups run asynchronously and are cached, so a refresh never
// blocks the window.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

enum SecurityZone {
    ZoneLocalMachine = 0,
    ZoneIntranet = 1,
    ZoneTrusted = 2,
    ZoneInternet = 3,
    ZoneRestricted = 4,
};

// Display name of zone 0 to 4 (empty for others).
QString ZoneDisplayName(int zone);

// True for the loopback, private, link-local and unique-local ranges (IPv4 127/8, 10/8,
// 172.16/12, 192.168/16, 169.254/16; IPv6 ::1, fc00::/7, fe80::/10).
bool IsPrivateAddress(const QHostAddress& address);

// The zone before any name lookup: 0 for local files, 3 for everything else.
int BaseZone(const QString& url);

class CZoneResolver : public QObject
{
    Q_OBJECT
public:
    // Looks the host up and calls done once with its addresses (empty when it failed).
    using Lookup = std::function<void(const QString& host, std::function<void(QList<QHostAddress>)> done)>;

    static CZoneResolver& Instance();

    // The zone of the address as far as it is known now: a host not yet looked up answers
    // Internet and a lookup starts; zoneResolved is emitted when it ends.
    int ZoneOf(const QString& url);
    // Tests replace the name lookup; an empty function restores the system's.
    void SetLookup(Lookup lookup);
    void ClearCache();

signals:
    void zoneResolved(const QString& host);

private:
    CZoneResolver() = default;
    Lookup m_lookup;
    // Host (lower case) to zone; -1 while a lookup runs.
    QHash<QString, int> m_cache;
    // Bumped by ClearCache so that a lookup started before is not recorded.
    unsigned m_generation = 0;
};
