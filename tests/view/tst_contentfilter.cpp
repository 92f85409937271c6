// The content filter without a page: the blocked image, the match and its automaton against a
// plain scan, the protocol object, the request verdict (schemes, offline), the two list files
// with their reader and writer, and the help page's account of the filter held against it.

#include "view/ContentFilter.h"
#include "view/PopupExceptions.h"
#include "view/UrlFilterMatcher.h"

#include "platform/inet/InetState.h"
#include "platform/os/AtomicFile.h"
#include "system/FolderHelpers.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>

using orv::webcontrol::RequestVerdict;
using orv::webcontrol::ResourceRequest;

namespace {

// Stands in for the protocol sink and records every call. Each ReportData call becomes a list of
// flags, progress and maximum. Each ReportResult call is split across three parallel lists, so a
// case can compare the whole sequence of calls.
class RecordingSink : public CProtocolSink
{
public:
    void ReportData(DWORD flags, ULONG progress, ULONG progressMax) override
    {
        data.append({flags, progress, progressMax});
    }
    void ReportResult(HRESULT result, DWORD error, const QString& text) override
    {
        results.append(result);
        errors.append(error);
        texts.append(text);
    }
    QList<QList<ULONG>> data;
    QList<HRESULT> results;
    QList<DWORD> errors;
    QStringList texts;
};

// The meaning the automaton must keep: the first entry in list order found in the address.
int plainScan(const QStringList& entries, const QString& address)
{
    for (int i = 0; i < entries.size(); ++i) {
        // Empty entries are skipped, so they never match. Otherwise the lowest index whose text
        // occurs anywhere in the address wins, compared case-sensitively, and -1 means none does.
        if (!entries.at(i).isEmpty() && address.contains(entries.at(i)))
            return i;
    }
    return -1;
}

QString configFile(const QString& name)
{
    // Joins by plain concatenation, so the folder path is used exactly as GetConfigFolder returns
    // it.
    return GetConfigFolder() + name;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    // Creates the parent folder first. The result is true only when the open succeeds and every
    // byte is written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A fixed marker instead of an empty array keeps a failed read from passing a comparison with
    // an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

ResourceRequest request(const QString& url)
{
    ResourceRequest r;
    r.url = QUrl(url);
    // Every request is an image request; only the address varies between cases.
    r.type = orv::webcontrol::ResourceType::Image;
    return r;
}

// A list too long to be built at once, ending with the entry.
QStringList longList(const QString& last)
{
    QStringList entries;
    qsizetype chars = 0;
    // Adds entries until their total length exceeds kUrlFilterBuildAtOnceChars, so the list is
    // just past the size that is built at once. The given entry comes last, so it matches only
    // once the new list is in use.
    for (int i = 0; chars <= kUrlFilterBuildAtOnceChars; ++i) {
        entries.append(QStringLiteral("ads%1.example.org/banner/").arg(i));
        chars += entries.last().size();
    }
    entries.append(last);
    return entries;
}

} // namespace

class TestContentFilter : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        g_UrlFilterList.clear();
        g_PopupExceptions.clear();
        QFile::remove(configFile(QStringLiteral("urlfilter.ini")));
        QFile::remove(configFile(QStringLiteral("popups.ini")));
        // The next case starts as a start on this profile does: it has read the lists it holds.
        LoadUrlFilterList();
        LoadPopupExceptions();
        // Write failures are turned off again and the connection set back to connected, because
        // failedWriteKeepsTheOldFile and verdict change them.
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        orv::inet::InternetSetConnectedState({orv::inet::INTERNET_STATE_CONNECTED, 0});
    }

    void blockedImageIsATransparentPixel()
    {
        const QByteArray gif = BlockedImage();
        // 42 bytes, beginning with the GIF89a header and ending in the 0x3B trailer byte that
        // closes a GIF stream. Decoded, it is one pixel with alpha 0.
        QCOMPARE(gif.size(), 42);
        QVERIFY(gif.startsWith("GIF89a"));
        QCOMPARE(quint8(gif.at(41)), quint8(0x3B));
        const QImage image = QImage::fromData(gif, "GIF");
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(1, 1));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    void match_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("expected");

        QTest::newRow("empty list") << QStringList() << "http://example.com/ads/x.gif" << -1;
        QTest::newRow("substring in the path") << QStringList{"ads"} << "http://example.com/loads.js" << 0;
        QTest::newRow("case-sensitive") << QStringList{"ADS"} << "http://example.com/loads.js" << -1;
        // The whole address is searched, scheme included, not just the host and path.
        QTest::newRow("scheme counts") << QStringList{"http://ex"} << "http://example.com/" << 0;
        QTest::newRow("whole address is the entry") << QStringList{"http://a/"} << "http://a/" << 0;
        QTest::newRow("entry longer than address") << QStringList{"http://a/bc"} << "http://a/b" << -1;
        // List order decides. "early" occurs first in the address, but "/late" comes earlier in
        // the list, so the result is 1; "zzz" is absent.
        QTest::newRow("first in list order wins, not first in address")
            << QStringList{"zzz", "/late", "early"} << "http://early.com/late" << 1;
        // The duplicate "b" stands at 1 and 2, and the lower index is reported.
        QTest::newRow("duplicate keeps the first position") << QStringList{"x", "b", "b"} << "http://b/" << 1;
        QTest::newRow("found through a fail link") << QStringList{"abcd", "bc"} << "http://xabce" << 1;
        // Scanning "aaab", the third a breaks the "aa" partial match, and the last two letters
        // must be kept as a new partial match for "aab" to be found.
        QTest::newRow("restart inside a repeated letter") << QStringList{"aab"} << "http://aaab" << 0;
        // "bananas" fails at the final b of "bananab", and "nab" ends inside that failed partial
        // match.
        QTest::newRow("suffix of a longer partial match") << QStringList{"bananas", "nab"} << "http://bananab" << 1;
        QTest::newRow("empty entry matches nothing") << QStringList{"", "q"} << "http://a/" << -1;
        // Only the lower-case "größe" at the end matches; "Größe" differs in its capital G.
        QTest::newRow("non-ASCII text") << QStringList{"größe"} << "http://x/Größe/größe" << 0;
        // The address is matched as written, so %20 is not read as a space.
        QTest::newRow("percent-encoded stays encoded") << QStringList{"a b"} << "http://x/a%20b" << -1;
    }

    void match()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, address);
        QFETCH(int, expected);
        // Both the reference scan and the automaton are held to the expected index, so a wrong row
        // fails on plainScan as well.
        QCOMPARE(plainScan(entries, address), expected);
        QCOMPARE(UrlFilterMatcher(entries).FirstMatch(address), expected);

        g_UrlFilterList = entries;
        CFilterContent filter;
        RecordingSink sink;
        const HRESULT result = filter.Start(address, &sink);
        // No match declines with INET_E_USE_DEFAULT_PROTOCOLHANDLER and never touches the sink. A
        // match answers S_OK, with one data report of 42 of 42 bytes, the blocked image's size,
        // and one S_OK result with error 0.
        if (expected < 0) {
            QCOMPARE(result, INET_E_USE_DEFAULT_PROTOCOLHANDLER);
            QVERIFY(sink.data.isEmpty());
            QVERIFY(sink.results.isEmpty());
        } else {
            QCOMPARE(result, S_OK);
            QCOMPARE(sink.data, (QList<QList<ULONG>>{{BSCF_FIRSTDATANOTIFICATION, 42, 42}}));
            QCOMPARE(sink.results, QList<HRESULT>{S_OK});
            QCOMPARE(sink.errors, QList<DWORD>{0});
        }
    }

    // Random lists over a small alphabet make overlaps, repeats and shared prefixes common.
    void automatonAgreesWithThePlainScan()
    {
        // A fixed seed yields the same lists on every run, so a failure can be reproduced from the
        // printed entries.
        QRandomGenerator random(20261212);
        const QString alphabet = QStringLiteral("ab/.c");
        auto word = [&](int maxLength) {
            QString text;
            const int length = 1 + int(random.bounded(maxLength));
            for (int i = 0; i < length; ++i)
                text += alphabet.at(int(random.bounded(alphabet.size())));
            return text;
        };
        for (int round = 0; round < 300; ++round) {
            QStringList entries;
            const int count = int(random.bounded(12));
            for (int i = 0; i < count; ++i)
                entries.append(word(5));
            const UrlFilterMatcher matcher(entries);
            for (int probe = 0; probe < 20; ++probe) {
                const QString address = QStringLiteral("http://") + word(24);
                // On a mismatch the message gives the entries joined by | and the address that was
                // probed.
                QVERIFY2(matcher.FirstMatch(address) == plainScan(entries, address),
                         qPrintable(entries.join(u'|') + QStringLiteral(" in ") + address));
            }
        }
    }

    // Start consults the global list on each call. Adding, replacing and clearing entries each
    // take effect at the next request, and a replaced entry no longer matches.
    void changedListIsSeenAtTheNextRequest()
    {
        CFilterContent filter;
        RecordingSink sink;
        g_UrlFilterList = {QStringLiteral("one")};
        QCOMPARE(filter.Start(QStringLiteral("http://one/"), &sink), S_OK);
        g_UrlFilterList.append(QStringLiteral("two"));
        QCOMPARE(filter.Start(QStringLiteral("http://two/"), &sink), S_OK);
        g_UrlFilterList[0] = QStringLiteral("three");
        QCOMPARE(filter.Start(QStringLiteral("http://one/"), &sink), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
        QCOMPARE(filter.Start(QStringLiteral("http://three/"), &sink), S_OK);
        g_UrlFilterList.clear();
        QCOMPARE(filter.Start(QStringLiteral("http://two/"), &sink), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    }

    // A long list is built on another thread: requests go on with the list before, and the
    // window with its events, until the new one is swapped in.
    void longListIsSwappedInOnceBuilt()
    {
        CFilterContent filter;
        RecordingSink sink;
        g_UrlFilterList = {QStringLiteral("old.test")};
        QCOMPARE(filter.Start(QStringLiteral("http://old.test/"), &sink), S_OK);
        // The spy is made before the list changes, so a swap emitted during the build is not
        // missed.
        QSignalSpy swapped(&UrlFilterMatcherSwaps::instance(), &UrlFilterMatcherSwaps::swapped);
        g_UrlFilterList = longList(QStringLiteral("new.test"));
        // While the long list is being built, the list before it still decides: old.test is
        // blocked and new.test passes.
        QCOMPARE(filter.Start(QStringLiteral("http://old.test/"), &sink), S_OK);
        QCOMPARE(filter.Start(QStringLiteral("http://new.test/"), &sink), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
        QVERIFY(UrlFilterMatcherSwaps::instance().isBuilding());
        // wait runs the event loop, through which the swap is delivered; it fails after
        // kSlowWorkMs.
        QVERIFY(swapped.wait(orvtest::kSlowWorkMs));
        QCOMPARE(filter.Start(QStringLiteral("http://new.test/"), &sink), S_OK);
        // Once swapped in, the new list replaces the old one entirely.
        QCOMPARE(filter.Start(QStringLiteral("http://old.test/"), &sink), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
        QVERIFY(!UrlFilterMatcherSwaps::instance().isBuilding());
    }

    // Changed again while a build runs: the last list is the one in force in the end, a short
    // one at once; the build of the list before is dropped when it ends.
    void lastChangeWinsOverABuildInProgress()
    {
        CFilterContent filter;
        RecordingSink sink;
        UrlFilterMatcherSwaps& swaps = UrlFilterMatcherSwaps::instance();
        g_UrlFilterList = longList(QStringLiteral("first.test"));
        // Start is what notices the changed list; its result is not checked here.
        filter.Start(QStringLiteral("http://x.test/"), &sink);
        g_UrlFilterList = longList(QStringLiteral("second.test"));
        filter.Start(QStringLiteral("http://x.test/"), &sink);
        // Two long lists were given one after the other: once building ends, the second is in
        // force and the first never matches.
        QVERIFY(QTest::qWaitFor([&] { return !swaps.isBuilding(); }, orvtest::kSlowWorkMs));
        QCOMPARE(filter.Start(QStringLiteral("http://second.test/"), &sink), S_OK);
        QCOMPARE(filter.Start(QStringLiteral("http://first.test/"), &sink), INET_E_USE_DEFAULT_PROTOCOLHANDLER);

        g_UrlFilterList = longList(QStringLiteral("third.test"));
        filter.Start(QStringLiteral("http://x.test/"), &sink);
        g_UrlFilterList = {QStringLiteral("short.test")};
        // A short list is in force at once, even while the third long list is still being built.
        QCOMPARE(filter.Start(QStringLiteral("http://short.test/"), &sink), S_OK);
        QVERIFY(QTest::qWaitFor([&] { return !swaps.isBuilding(); }, orvtest::kSlowWorkMs));
        QCOMPARE(filter.Start(QStringLiteral("http://short.test/"), &sink), S_OK);
        // The finished build of the third list is dropped, not swapped in over the short one.
        QCOMPARE(filter.Start(QStringLiteral("http://third.test/"), &sink), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    }

    void protocolObject()
    {
        g_UrlFilterList = {QStringLiteral("ads")};
        CFilterContent filter;
        QCOMPARE(filter.Start(QStringLiteral("http://x/ads"), nullptr), INET_E_USE_DEFAULT_PROTOCOLHANDLER);

        QByteArray buffer(64, 'x');
        ULONG read = 99;
        // A buffer shorter than the image gets nothing: S_FALSE, zero bytes read, and the buffer
        // left untouched.
        QCOMPARE(filter.Read(reinterpret_cast<BYTE*>(buffer.data()), 41, &read), S_FALSE);
        QCOMPARE(read, ULONG(0));
        QCOMPARE(buffer, QByteArray(64, 'x'));
        // A null buffer reads nothing, even when the size given would fit the image.
        QCOMPARE(filter.Read(nullptr, 64, &read), S_FALSE);
        QCOMPARE(read, ULONG(0));
        // A size of exactly 42 is enough to receive the whole image.
        QCOMPARE(filter.Read(reinterpret_cast<BYTE*>(buffer.data()), 42, &read), S_FALSE);
        QCOMPARE(read, ULONG(42));
        QCOMPARE(buffer.left(42), BlockedImage());
        // No read position: a second read gives the image again.
        buffer.fill('y');
        QCOMPARE(filter.Read(reinterpret_cast<BYTE*>(buffer.data()), 64, &read), S_FALSE);
        QCOMPARE(read, ULONG(42));
        QCOMPARE(buffer.left(42), BlockedImage());

        // Only Continue, Terminate, LockRequest and UnlockRequest report success; the other
        // controls answer E_NOTIMPL.
        QCOMPARE(filter.Abort(), E_NOTIMPL);
        QCOMPARE(filter.Suspend(), E_NOTIMPL);
        QCOMPARE(filter.Resume(), E_NOTIMPL);
        QCOMPARE(filter.Seek(), E_NOTIMPL);
        QCOMPARE(filter.LockServer(), E_NOTIMPL);
        QCOMPARE(filter.Continue(), S_OK);
        QCOMPARE(filter.Terminate(), S_OK);
        QCOMPARE(filter.LockRequest(), S_OK);
        QCOMPARE(filter.UnlockRequest(), S_OK);
    }

    void verdict_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("action");

        // Online, only plain http is checked against the list, and a blocked request is
        // redirected.
        QTest::newRow("http blocked") << "http://example.com/ads/1.gif" << false << int(RequestVerdict::Redirect);
        QTest::newRow("http passes") << "http://example.com/img/1.gif" << false << int(RequestVerdict::Allow);
        // https, ftp and the page's own orvfilter scheme pass whatever the list holds.
        QTest::newRow("https never filtered") << "https://example.com/ads/1.gif" << false << int(RequestVerdict::Allow);
        QTest::newRow("ftp never filtered") << "ftp://example.com/ads/1.gif" << false << int(RequestVerdict::Allow);
        QTest::newRow("own scheme passes") << "orvfilter:blocked.gif" << false << int(RequestVerdict::Allow);
        // Offline, http and https are blocked outright, whatever the list holds, while local files
        // and the own scheme still pass.
        QTest::newRow("offline: http") << "http://example.com/img/1.gif" << true << int(RequestVerdict::Block);
        QTest::newRow("offline: https") << "https://example.com/" << true << int(RequestVerdict::Block);
        QTest::newRow("offline: local file") << "file:///tmp/x.html" << true << int(RequestVerdict::Allow);
        QTest::newRow("offline: own scheme") << "orvfilter:blocked.gif" << true << int(RequestVerdict::Allow);
    }

    void verdict()
    {
        QFETCH(QString, url);
        QFETCH(bool, offline);
        QFETCH(int, action);
        g_UrlFilterList = {QStringLiteral("/ads/")};
        // Forces the disconnected state; cleanup sets the connection back to connected.
        if (offline)
            QVERIFY(orv::inet::InternetSetConnectedState({orv::inet::INTERNET_STATE_DISCONNECTED_BY_USER,
                                                          orv::inet::ISO_FORCE_DISCONNECTED}));
        CFilterContent filter;
        // The verdict consults the registered filter. Unregistering right after keeps the next
        // case, and the check below, from seeing it.
        RegisterContentFilter(&filter);
        const RequestVerdict verdict = ContentFilterVerdict(request(url));
        UnregisterContentFilter(&filter);
        QCOMPARE(int(verdict.action), action);
        if (action == RequestVerdict::Redirect)
            QCOMPARE(verdict.redirectUrl, QUrl(QStringLiteral("orvfilter:blocked.gif")));
        // Without a registered filter nothing is redirected.
        if (!offline)
            QCOMPARE(int(ContentFilterVerdict(request(url)).action), int(RequestVerdict::Allow));
    }

    // What the help page tells of the filter is what the filter does: each example it gives,
    // and each rule, held against the verdict for a request of that address.
    void helpTellsWhatTheFilterDoes_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("told");

        // Each row holds a list entry, a request address, whether it is redirected, and a sentence
        // that must occur in the help page.
        QTest::newRow("example: a picture") << "ads." << "http://ads.example.com/banner.gif" << true
                                            << "\"ads.\" blocks both <code>http://ads.example.com/banner.gif</code>";
        QTest::newRow("example: a script") << "ads." << "http://example.com/ads.js" << true
                                           << "and <code>http://example.com/ads.js</code>";
        QTest::newRow("https") << "ads." << "https://ads.example.com/banner.gif" << false
                               << "Addresses that begin with <code>https://</code> are not checked";
        QTest::newRow("no wildcard") << "*.example.com" << "http://www.example.com/" << false
                                     << "\"*\" or \"?\" are not wildcards";
        // The same entry does block an address that holds the literal text *.example.com.
        QTest::newRow("no wildcard, the very characters") << "*.example.com" << "http://n.test/?q=*.example.com" << true
                                                          << "blocks only addresses that hold those very characters";
        QTest::newRow("letter case") << "Ads." << "http://example.com/ads.js" << false << "capital and small letters count";
        QTest::newRow("server name") << "EXAMPLE.com" << "http://EXAMPLE.com/" << false << "server name in small letters";
        // QUrl writes the space as %20 in the encoded address, so the entry a%20b matches.
        QTest::newRow("spaces") << "a%20b" << "http://example.com/a b.gif" << true
                                << "spaces written as <code>%20</code>";
    }

    void helpTellsWhatTheFilterDoes()
    {
        QFETCH(QString, entry);
        QFETCH(QString, url);
        QFETCH(bool, blocked);
        QFETCH(QString, told);
        QFile page(orvtest::TestEnvironment::sourceDir() + QStringLiteral("/resources/help/contentfilters.htm"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        // simplified collapses the page's whitespace and line breaks, so a sentence wrapped across
        // lines in the HTML still matches told.
        const QString help = QString::fromUtf8(page.readAll()).simplified();
        QVERIFY2(help.contains(told), qPrintable(told));
        QVERIFY(!help.contains(QStringLiteral("for any text")));

        g_UrlFilterList = {entry};
        CFilterContent filter;
        RegisterContentFilter(&filter);
        const RequestVerdict verdict = ContentFilterVerdict(request(url));
        UnregisterContentFilter(&filter);
        // Blocked here means redirected to the blocked image, as verdict checks.
        QCOMPARE(verdict.action == RequestVerdict::Redirect, blocked);
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");

        const QByteArray long120 = QByteArray(120, 'a');
        QTest::newRow("in order") << QByteArray("[Filter]\r\nurl0=ads\r\nurl1=track\r\n")
                                  << QStringList{"ads", "track"};
        // A gap in the numbering ends the list, so url3 after a missing url2 is never read.
        QTest::newRow("gap ends the list") << QByteArray("[Filter]\nurl0=a\nurl1=b\nurl3=d\n") << QStringList{"a", "b"};
        // An empty value ends the list as well, so url2 is never read.
        QTest::newRow("empty value ends the list") << QByteArray("[Filter]\nurl0=a\nurl1=\nurl2=c\n") << QStringList{"a"};
        QTest::newRow("no url0") << QByteArray("[Filter]\nurl1=b\n") << QStringList();
        // A value longer than 99 characters is cut to 99, and reading goes on with the next key.
        QTest::newRow("99 characters kept") << QByteArray("[Filter]\nurl0=" + long120 + "\nurl1=b\n")
                                            << QStringList{QString(99, u'a'), "b"};
        // Section and key names match in any letter case, and the keys are taken by number, not by
        // their order in the file.
        QTest::newRow("keys in any order and case") << QByteArray("[filter]\nURL1=b\nUrl0=a\n") << QStringList{"a", "b"};
        // Keys outside the expected section are ignored, even when they come first.
        QTest::newRow("other section ignored") << QByteArray("[Other]\nurl0=x\n[Filter]\nurl0=y\n") << QStringList{"y"};
        QTest::newRow("UTF-8 text") << QByteArray("[Filter]\nurl0=gr\xc3\xb6\xc3\x9f" "e\n") << QStringList{"größe"};
    }

    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        QVERIFY(writeFile(configFile(QStringLiteral("urlfilter.ini")), file));
        g_UrlFilterList = {QStringLiteral("kept")};
        LoadUrlFilterList();
        // The list starts with "kept", and loading adds the file's entries after it rather than
        // replacing it.
        QCOMPARE(g_UrlFilterList, QStringList{QStringLiteral("kept")} + expected);

        // The pop-up list reads its own file by the same rules.
        QByteArray popups = file;
        // Section and key names are renamed to the pop-up ones. No value in these rows contains
        // "url", so only the names change.
        popups.replace("[Filter]", "[Popups]").replace("[filter]", "[popups]");
        popups.replace("url", "popup").replace("URL", "POPUP").replace("Url", "Popup");
        QVERIFY(writeFile(configFile(QStringLiteral("popups.ini")), popups));
        LoadPopupExceptions();
        // The pop-up list was left empty by cleanup, so it holds just the file's entries.
        QCOMPARE(g_PopupExceptions, expected);
    }

    void missingFileLoadsNothing()
    {
        LoadUrlFilterList();
        LoadPopupExceptions();
        QVERIFY(g_UrlFilterList.isEmpty());
        QVERIFY(g_PopupExceptions.isEmpty());
    }

    void saveNumbersFromZero()
    {
        const QString path = configFile(QStringLiteral("urlfilter.ini"));
        // The old file holds another section and a stale url7 beyond a gap.
        QVERIFY(writeFile(path, "[Other]\r\nx=1\r\n[Filter]\r\nurl0=old\r\nurl1=old1\r\nurl7=stale\r\n"));
        LoadUrlFilterList();
        g_UrlFilterList = {QStringLiteral("ads"), QStringLiteral("track"), QStringLiteral("ads")};
        QVERIFY(SaveUrlFilterList());
        // Saving rewrites the whole file: the other section and the stale keys are gone, entries
        // are numbered from 0 on CRLF lines, and the duplicate "ads" is kept.
        QCOMPARE(readFile(path), QByteArray("[Filter]\r\nurl0=ads\r\nurl1=track\r\nurl2=ads\r\n"));
        // The saved file is not readable by the group or by others.
        QCOMPARE(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        g_UrlFilterList.clear();
        LoadUrlFilterList();
        // Duplicates survive the round trip in their order.
        QCOMPARE(g_UrlFilterList, (QStringList{"ads", "track", "ads"}));

        g_PopupExceptions = {QStringLiteral("example.com")};
        QVERIFY(SavePopupExceptions());
        QCOMPARE(readFile(configFile(QStringLiteral("popups.ini"))), QByteArray("[Popups]\r\npopup0=example.com\r\n"));
    }

    void savedEntriesReadBackAsTheyWere_data()
    {
        QTest::addColumn<QString>("entry");
        // Each entry is text an INI reader might trim, unquote, split at = or take for a section
        // or a comment. Each must come back unchanged, followed by the next entry.
        QTest::newRow("plain") << "ads.example.com";
        QTest::newRow("outer blanks") << " ads ";
        QTest::newRow("double quotes") << "\"x\"";
        QTest::newRow("single quotes") << "'x'";
        QTest::newRow("one quote") << "\"x";
        QTest::newRow("equals sign") << "a=b";
        QTest::newRow("looks like a section") << "[Filter]";
        QTest::newRow("looks like a comment") << ";x";
    }

    void savedEntriesReadBackAsTheyWere()
    {
        QFETCH(QString, entry);
        g_UrlFilterList = {entry, QStringLiteral("after")};
        QVERIFY(SaveUrlFilterList());
        g_UrlFilterList.clear();
        LoadUrlFilterList();
        QCOMPARE(g_UrlFilterList, (QStringList{entry, QStringLiteral("after")}));
    }

    // An entry holding line breaks (as a list from elsewhere may) keeps none of the others from
    // the file: its lines are entries of their own, an empty one none.
    void entryWithLineBreaksKeepsTheOthers_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("two lines") << "ads\r\ntrack" << QStringList{"first", "ads", "track", "last"};
        QTest::newRow("line feeds and a lone return") << "a\nb\rc" << QStringList{"first", "a", "b", "c", "last"};
        QTest::newRow("a trailing line break") << "ads\n" << QStringList{"first", "ads", "last"};
        QTest::newRow("only line breaks") << "\r\n\n" << QStringList{"first", "last"};
        // A line is a value of its own key: it never writes a key of its own.
        QTest::newRow("a line that reads as a key") << "b\r\nurl5=c" << QStringList{"first", "b", "url5=c", "last"};
    }
    void entryWithLineBreaksKeepsTheOthers()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, read);
        g_UrlFilterList = {QStringLiteral("first"), entry, QStringLiteral("last")};
        QVERIFY(SaveUrlFilterList());
        // No line of an entry is ever written at the start of a file line as a key such as url5.
        QVERIFY(!readFile(configFile(QStringLiteral("urlfilter.ini"))).contains("\nurl5="));
        g_UrlFilterList.clear();
        LoadUrlFilterList();
        // Each line becomes an entry of its own, in order, at the entry's place. A lone \r breaks
        // lines as well, and empty lines are dropped.
        QCOMPARE(g_UrlFilterList, read);
        g_PopupExceptions = {QStringLiteral("first"), entry, QStringLiteral("last")};
        QVERIFY(SavePopupExceptions());
        g_PopupExceptions.clear();
        LoadPopupExceptions();
        // The pop-up list is saved and read back by the same rules.
        QCOMPARE(g_PopupExceptions, read);
    }

    void emptyListSavesAndLoadsEmpty()
    {
        const QString path = configFile(QStringLiteral("urlfilter.ini"));
        QVERIFY(writeFile(path, "[Filter]\r\nurl0=old\r\n"));
        LoadUrlFilterList();
        QCOMPARE(g_UrlFilterList, QStringList{QStringLiteral("old")});
        g_UrlFilterList.clear();
        // Saving an empty list must overwrite the old file rather than leave it, so the reload is
        // empty.
        QVERIFY(SaveUrlFilterList());
        LoadUrlFilterList();
        QVERIFY(g_UrlFilterList.isEmpty());
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("disk full while writing") << int(orv::os::WriteStep::Write);
        QTest::newRow("sync fails") << int(orv::os::WriteStep::Sync);
        QTest::newRow("rename fails") << int(orv::os::WriteStep::Rename);
    }

    void failedWriteKeepsTheOldFile()
    {
        QFETCH(int, step);
        const QString path = configFile(QStringLiteral("urlfilter.ini"));
        const QByteArray old("[Filter]\r\nurl0=old\r\n");
        QVERIFY(writeFile(path, old));
        // Makes the save fail at one step, with ENOSPC as the error.
        orv::os::setWriteFailureForTests(orv::os::WriteStep(step), ENOSPC);
        g_UrlFilterList = {QStringLiteral("new")};
        // Save reports the failure as false.
        QVERIFY(!SaveUrlFilterList());
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        // The old file is left intact byte for byte.
        QCOMPARE(readFile(path), old);
        // No temporary file from the failed save remains beside it.
        QCOMPARE(QDir(GetConfigFolder()).entryList(QDir::Files), QStringList{QStringLiteral("urlfilter.ini")});
    }

    // A list that could not be read is unknown: closing the dialog must not replace it.
    void unreadableListIsNotReplaced()
    {
        const QString path = configFile(QStringLiteral("popups.ini"));
        // A directory at the file's path makes the list unreadable.
        QVERIFY(QDir().mkpath(path));
        LoadPopupExceptions();
        QVERIFY(g_PopupExceptions.isEmpty());
        g_PopupExceptions = {QStringLiteral("new")};
        // Save refuses to write over a list that could not be read, and the directory stays in
        // place.
        QVERIFY(!SavePopupExceptions());
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QDir().rmdir(path));
        // Once it reads again, it is written again.
        LoadPopupExceptions();
        // A missing file counts as read, so after the reload the save succeeds.
        QVERIFY(SavePopupExceptions());
    }
};

ORV_TEST_MAIN(TestContentFilter)
#include "tst_contentfilter.moc"
