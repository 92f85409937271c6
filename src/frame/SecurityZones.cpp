/*
 * Decides the security zone of an address from its scheme, its host's IP address and a cached name
 * lookup. BaseZone separates files from everything else, and the single resolver refines the rest:
 * a literal IP address is classed at once, while a host name is answered from the cache or starts
 * an asynchronous lookup whose result is cached and announced with zoneResolved. ClearCache and
 * SetLookup both empty the cache and bump a generation number, so a lookup started earlier cannot
 * write into the new cache.
 */
#include "SecurityZones.h"

#include <QHostInfo>
#include <QPointer>
#include <QUrl>

namespace {

bool isInSubnet(const QHostAddress& address, const char* network, int bits)
{
    return address.isInSubnet(QHostAddress(QString::fromLatin1(network)), bits);
}

} // namespace

QString ZoneDisplayName(int zone)
{
    switch (zone) {
    case ZoneLocalMachine:
        return QStringLiteral("Computer");
    case ZoneIntranet:
        return QStringLiteral("Local intranet");
    case ZoneTrusted:
        return QStringLiteral("Trusted sites");
    case ZoneInternet:
        return QStringLiteral("Internet");
    case ZoneRestricted:
        return QStringLiteral("Restricted sites");
    default:
        return QString();
    }
}

bool IsPrivateAddress(const QHostAddress& input)
{
    bool mapped = false;
    const quint32 v4 = input.toIPv4Address(&mapped);
    if (mapped || input.protocol() == QAbstractSocket::IPv4Protocol) {
        const QHostAddress address(v4);
        return isInSubnet(address, "127.0.0.0", 8) || isInSubnet(address, "10.0.0.0", 8)
            || isInSubnet(address, "172.16.0.0", 12) || isInSubnet(address, "192.168.0.0", 16)
            || isInSubnet(address, "169.254.0.0", 16);
    }
    if (input.protocol() == QAbstractSocket::IPv6Protocol)
        return input == QHostAddress(QHostAddress::LocalHostIPv6) || isInSubnet(input, "fc00::", 7)
            || isInSubnet(input, "fe80::", 10);
    return false;
}

int BaseZone(const QString& url)
{
    const QUrl parsed(url);
    if (parsed.isLocalFile() || parsed.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return ZoneLocalMachine;
    return ZoneInternet;
}

CZoneResolver& CZoneResolver::Instance()
{
    // Made on first use and never destroyed.
    static CZoneResolver* resolver = new CZoneResolver;
    return *resolver;
}

void CZoneResolver::SetLookup(Lookup lookup)
{
    m_lookup = std::move(lookup);
    ClearCache();
}

void CZoneResolver::ClearCache()
{
    m_cache.clear();
    ++m_generation;
}

int CZoneResolver::ZoneOf(const QString& url)
{
    const int base = BaseZone(url);
    if (base != ZoneInternet)
        return base;
    const QString host = QUrl(url).host().toLower();
    if (host.isEmpty())
        return ZoneRestricted;
    // An address written as such needs no lookup.
    const QHostAddress literal(host);
    if (!literal.isNull())
        return IsPrivateAddress(literal) ? ZoneIntranet : ZoneInternet;
    // A pending lookup (-1) still answers Internet until its result arrives.
    const auto cached = m_cache.constFind(host);
    if (cached != m_cache.cend())
        return *cached < 0 ? ZoneInternet : *cached;

    // The -1 marks the host as pending, so repeated calls before the answer start no second
    // lookup.
    m_cache.insert(host, -1);
    const unsigned generation = m_generation;
    QPointer<CZoneResolver> self(this);
    auto done = [self, host, generation](QList<QHostAddress> addresses) {
        if (!self || self->m_generation != generation)
            return;
        int zone = ZoneInternet;
        // Only the first address decides; a failed lookup makes the host restricted.
        if (addresses.isEmpty())
            zone = ZoneRestricted;
        else if (IsPrivateAddress(addresses.first()))
            zone = ZoneIntranet;
        self->m_cache.insert(host, zone);
        emit self->zoneResolved(host);
    };
    if (m_lookup) {
        m_lookup(host, std::move(done));
    } else {
        QHostInfo::lookupHost(host, this, [done](const QHostInfo& info) {
            done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
        });
    }
    // Answers Internet even when a replaced lookup calls done before returning; zoneResolved tells
    // the caller to ask again.
    return ZoneInternet;
}
