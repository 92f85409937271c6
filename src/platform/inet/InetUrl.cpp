/*
 * Splits an address into scheme, login, host, port, path and extra info by plain text search, with
 * no decoding. The scheme before the first ":" is checked character by character, then matched
 * case-insensitively against the table for its number and default port. The extra info is found
 * first, so that a "/", "@" or ":" after a "?" or "#" never counts as part of the authority or
 * path. The authority is parsed only when "//" follows the colon.
 */
#include "InetUrl.h"

namespace orv::inet {

namespace {

struct KnownScheme
{
    const char* name;
    INTERNET_SCHEME number;
    WORD port;
};

// A scheme not listed here keeps nScheme at INTERNET_SCHEME_UNKNOWN and a default port of 0, yet
// the address still cracks.
constexpr KnownScheme kSchemes[] = {
    {"ftp", INTERNET_SCHEME_FTP, 21},     {"gopher", INTERNET_SCHEME_GOPHER, 70},
    {"http", INTERNET_SCHEME_HTTP, 80},   {"https", INTERNET_SCHEME_HTTPS, 443},
    {"file", INTERNET_SCHEME_FILE, 0},    {"news", INTERNET_SCHEME_NEWS, 0},
    {"mailto", INTERNET_SCHEME_MAILTO, 0}, {"socks", INTERNET_SCHEME_SOCKS, 1080},
    {"javascript", INTERNET_SCHEME_JAVASCRIPT, 0}, {"vbscript", INTERNET_SCHEME_VBSCRIPT, 0},
    {"res", INTERNET_SCHEME_RES, 0},
};

bool isSchemeChar(QChar c)
{
    // Only ASCII letters and digits pass, so a non-ASCII letter before the colon fails the whole
    // address.
    return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
}

} // namespace

BOOL InternetCrackUrl(const QString& address, URL_COMPONENTS* components)
{
    if (!components)
        return FALSE;
    *components = URL_COMPONENTS();
    const qsizetype colon = address.indexOf(u':');
    // Also rejects an empty scheme, as in ":x".
    if (colon <= 0)
        return FALSE;
    for (qsizetype i = 0; i < colon; ++i) {
        if (!isSchemeChar(address.at(i)))
            return FALSE;
    }
    components->scheme = address.left(colon);
    WORD defaultPort = 0;
    for (const KnownScheme& known : kSchemes) {
        if (components->scheme.compare(QLatin1String(known.name), Qt::CaseInsensitive) == 0) {
            components->nScheme = known.number;
            defaultPort = known.port;
            break;
        }
    }
    components->nPort = defaultPort;

    qsizetype pos = colon + 1;
    const qsizetype extra = [&] {
        const qsizetype query = address.indexOf(u'?', pos);
        const qsizetype fragment = address.indexOf(u'#', pos);
        if (query < 0)
            return fragment;
        return fragment < 0 ? query : qMin(query, fragment);
    }();
    const qsizetype end = extra < 0 ? address.size() : extra;

    if (address.mid(pos, 2) == QLatin1String("//")) {
        pos += 2;
        qsizetype authorityEnd = address.indexOf(u'/', pos);
        if (authorityEnd < 0 || authorityEnd > end)
            authorityEnd = end;
        QStringView authority = QStringView(address).mid(pos, authorityEnd - pos);
        const qsizetype at = authority.indexOf(u'@');
        if (at >= 0) {
            const QStringView userInfo = authority.left(at);
            // The user info splits at its first ":", so the password may itself contain ":".
            const qsizetype split = userInfo.indexOf(u':');
            if (split >= 0) {
                components->userName = userInfo.left(split).toString();
                components->password = userInfo.mid(split + 1).toString();
            } else {
                components->userName = userInfo.toString();
            }
            authority = authority.mid(at + 1);
        }
        // A port follows the last ":" outside an IPv6 address's brackets.
        const qsizetype bracket = authority.lastIndexOf(u']');
        const qsizetype portColon = authority.lastIndexOf(u':');
        // "[::1]:8080" has its colon after the bracket and takes port 8080; in "[::1]" the last
        // colon comes before the bracket, so the whole text, brackets included, becomes the host.
        if (portColon >= 0 && portColon > bracket) {
            components->hostName = authority.left(portColon).toString();
            const QStringView portText = authority.mid(portColon + 1);
            // "host:" with nothing after the colon keeps the scheme's default port.
            if (!portText.isEmpty()) {
                bool ok = false;
                const uint port = portText.toUInt(&ok);
                if (!ok || port > 0xFFFF)
                    return FALSE;
                components->nPort = WORD(port);
            }
        } else {
            components->hostName = authority.toString();
        }
        pos = authorityEnd;
    }
    // Without "//" everything up to the extra info is the path, so "mailto:a@b" gives path "a@b"
    // and an empty host.
    components->urlPath = address.mid(pos, end - pos);
    if (extra >= 0)
        components->extraInfo = address.mid(extra);
    return TRUE;
}

} // namespace orv::inet
