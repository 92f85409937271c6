// The frame's tables and rules that need no window: themes, transparency, arrangements, the
// closed-tab list, which addresses a middle click or a favorite opens, favorites folders, the
// security zones with a name lookup of the test's own, and the Options values.

#include "TestEnvironment.h"

#include "frame/FrameCommandRules.h"
#include "frame/OptionsCopy.h"
#include "frame/SecurityZones.h"
#include "frame/Themes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>


// Checks the frame's pure rule functions one at a time. Each `*_data` slot builds a table of rows,
// and the slot of the same name without the suffix runs once per row, fetching that row's columns
// with QFETCH. Only the zone slots share state, through the resolver singleton.
class TestFrameRules : public QObject
{
    Q_OBJECT

private slots:
    // Themes 0 to 3 give the same number for docking panes and alert popups. From theme 4 on the
    // two diverge: 4 gives 9 and 3, 5 and 6 both give 10 and 4, 7 gives 3 and 4, and 8 gives 3 and
    // 5.
    void dockingAndAlertThemes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("docking");
        QTest::addColumn<int>("alert");
        QTest::newRow("office 2000") << 0 << 0 << 0;
        QTest::newRow("office xp") << 1 << 1 << 1;
        QTest::newRow("office 2003") << 2 << 2 << 2;
        QTest::newRow("native xp") << 3 << 3 << 3;
        QTest::newRow("whidbey") << 4 << 9 << 3;
        QTest::newRow("office 2007") << 5 << 10 << 4;
        QTest::newRow("ribbon") << 6 << 10 << 4;
        QTest::newRow("seven") << 7 << 3 << 4;
        QTest::newRow("larger") << 8 << 3 << 5;
        // A colour style value passed where a theme is expected gets the same pair as theme 8, so
        // values past the known themes do not fail.
        QTest::newRow("colour style passed as theme") << 57509 << 3 << 5;
    }
    void dockingAndAlertThemes()
    {
        QFETCH(int, theme);
        QFETCH(int, docking);
        QFETCH(int, alert);
        // Both lookups are checked for the same theme, so a row fails if either table is out of
        // step.
        QCOMPARE(DockingPaneTheme(theme), docking);
        QCOMPARE(AlertPopupTheme(theme), alert);
    }

    // Four styles have a file of their own. 57519 and 57520 reuse the aqua and silver files. The
    // other values tried here (57513, 57518 and 0) all fall back to the blue file.
    void ribbonStyleResources_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("resource");
        QTest::newRow("blue") << 57509 << "OFFICE2007BLUE.INI";
        QTest::newRow("black") << 57510 << "OFFICE2007BLACK.INI";
        QTest::newRow("aqua") << 57511 << "OFFICE2007AQUA.INI";
        QTest::newRow("silver") << 57512 << "OFFICE2007SILVER.INI";
        QTest::newRow("scenic looks like aqua") << 57519 << "OFFICE2007AQUA.INI";
        QTest::newRow("white looks like silver") << 57520 << "OFFICE2007SILVER.INI";
        QTest::newRow("57513 is blue") << 57513 << "OFFICE2007BLUE.INI";
        QTest::newRow("57518 is blue") << 57518 << "OFFICE2007BLUE.INI";
        QTest::newRow("zero is blue") << 0 << "OFFICE2007BLUE.INI";
    }
    void ribbonStyleResources()
    {
        QFETCH(int, style);
        QFETCH(QString, resource);
        QCOMPARE(RibbonStyleResource(style), resource);
    }

    void themeCommandsAndCycle()
    {
        // Command 4000 and command 4006 both select theme 6, since the loop below maps each id
        // from 4001 to 4006 to id − 4000.
        QCOMPARE(ThemeOfCommand(4000), 6);
        for (int id = 4001; id <= 4006; ++id)
            QCOMPARE(ThemeOfCommand(id), id - 4000);
        // Ids outside 4000–4006 give -1, both just past the end (4007, 4010) and just before the
        // start (3999).
        QCOMPARE(ThemeOfCommand(4007), -1);
        QCOMPARE(ThemeOfCommand(3999), -1);
        QCOMPARE(ThemeOfCommand(4010), -1);
        // The cycle reaches theme 0, which no menu entry offers, after 6.
        QCOMPARE(NextTheme(6), 0);
        // The cycle steps up by one, 0 → 1 and 5 → 6, and only 6 wraps around.
        QCOMPARE(NextTheme(0), 1);
        QCOMPARE(NextTheme(5), 6);
    }

    // The rows fit 256 × (100 − percent) / 100, rounded and capped at 255. For example, 25 gives
    // 192, 90 gives 25.6 → 26, and 0 gives 256 → 255.
    void transparencyAlpha_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("alpha");
        QTest::newRow("opaque") << 0 << 255;
        QTest::newRow("10") << 10 << 230;
        QTest::newRow("25") << 25 << 192;
        QTest::newRow("50") << 50 << 128;
        QTest::newRow("75") << 75 << 64;
        QTest::newRow("90") << 90 << 26;
        QTest::newRow("invisible") << 100 << 0;
        // Percentages outside 0–100 are clamped rather than rejected, so −40 acts as 0 and 250
        // acts as 100.
        QTest::newRow("below range clamps to opaque") << -40 << 255;
        QTest::newRow("above range clamps to invisible") << 250 << 0;
    }
    void transparencyAlpha()
    {
        QFETCH(int, percent);
        QFETCH(int, alpha);
        QCOMPARE(TransparencyAlpha(percent), alpha);
    }

    void transparencyLevels()
    {
        // Commands 704 to 708 give levels 0 to 100 in steps of 25. The neighbouring ids 703 and
        // 709 give -1.
        QCOMPARE(TransparencyOfCommand(704), 0);
        QCOMPARE(TransparencyOfCommand(705), 25);
        QCOMPARE(TransparencyOfCommand(706), 50);
        QCOMPARE(TransparencyOfCommand(707), 75);
        QCOMPARE(TransparencyOfCommand(708), 100);
        QCOMPARE(TransparencyOfCommand(703), -1);
        QCOMPARE(TransparencyOfCommand(709), -1);
    }

    // The base file name is kept only for the two skin extensions, in any letter case. Any other
    // extension, a name that is only the extension, or an empty path all give an empty name.
    void skinNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("msstyles") << "/p/Styles/Vista.msstyles" << "Vista";
        QTest::newRow("capital extension") << "/p/Styles/Royale.MSSTYLES" << "Royale";
        QTest::newRow("cjstyles") << "/p/Office.cjstyles" << "Office";
        QTest::newRow("other extension is not remembered") << "/p/Office.theme" << "";
        QTest::newRow("extension alone") << "/p/.msstyles" << "";
        QTest::newRow("empty") << "" << "";
    }
    void skinNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(SkinNameOfPath(path), name);
    }

    void themeLooksDiffer()
    {
        // Each colour style draws with its own window colour; unknown styles look blue.
        const QColor blue = LookOfTheme(6, 57509).palette.color(QPalette::Window);
        // A second colour style under the same theme must give a different window colour.
        QVERIFY(LookOfTheme(6, 57510).palette.color(QPalette::Window) != blue);
        // 57515 has no look of its own and comes out the same as the blue style.
        QCOMPARE(LookOfTheme(6, 57515).palette.color(QPalette::Window), blue);
        // Under theme 5, style 57519 draws like 57511, the same pairing the resource table makes
        // between scenic and aqua.
        QCOMPARE(LookOfTheme(5, 57519).palette.color(QPalette::Window),
                 LookOfTheme(5, 57511).palette.color(QPalette::Window));
        // Theme 2 with the blue style value still differs from the ribbon theme's blue, so the
        // theme as well as the style decides the colour.
        QVERIFY(LookOfTheme(2, 57509).palette.color(QPalette::Window) != blue);
        // Theme 0 takes the Qt style named "Windows" instead of a palette of its own.
        QCOMPARE(LookOfTheme(0, 57509).styleName, QStringLiteral("Windows"));
    }

    // Side-by-side splits the width and stacked splits the height, both with integer division: 901
    // / 2 gives columns of 450, and the last pixel is covered by none. A count of zero gives an
    // empty list. Cascade windows are three quarters of the area (800 × 400 → 600 × 300) and each
    // is offset 25 from the one before.
    void arrangements_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QList<QRect>>("rects");
        QTest::newRow("side by side, three in 900")
            << "side" << 3 << QSize(900, 600)
            << QList<QRect>{QRect(0, 0, 300, 600), QRect(300, 0, 300, 600), QRect(600, 0, 300, 600)};
        QTest::newRow("side by side, remainder dropped")
            << "side" << 2 << QSize(901, 600) << QList<QRect>{QRect(0, 0, 450, 600), QRect(450, 0, 450, 600)};
        QTest::newRow("stacked, three in 600")
            << "stacked" << 3 << QSize(900, 600)
            << QList<QRect>{QRect(0, 0, 900, 200), QRect(0, 200, 900, 200), QRect(0, 400, 900, 200)};
        QTest::newRow("stacked, none") << "stacked" << 0 << QSize(900, 600) << QList<QRect>{};
        QTest::newRow("cascade, three")
            << "cascade" << 3 << QSize(800, 400)
            << QList<QRect>{QRect(0, 0, 600, 300), QRect(25, 25, 600, 300), QRect(50, 50, 600, 300)};
    }
    void arrangements()
    {
        QFETCH(QString, mode);
        QFETCH(int, count);
        QFETCH(QSize, area);
        QFETCH(QList<QRect>, rects);
        QList<QRect> got;
        // Any mode other than "side" or "stacked" falls through to the cascade.
        if (mode == QLatin1String("side"))
            got = SideBySideRects(count, area.width(), area.height());
        else if (mode == QLatin1String("stacked"))
            got = StackedRects(count, area.width(), area.height());
        else
            got = CascadeRects(count, area.width(), area.height());
        QCOMPARE(got, rects);
    }

    void cascadeAfterHalfStartsAgainAtHalf()
    {
        // Width 400: windows 300 wide, half 150; steps of 25 reach 150 at the seventh window.
        const QList<QRect> rects = CascadeRects(12, 400, 400);
        // There is one rectangle per window, even when the cascade wraps around.
        QCOMPARE(rects.size(), 12);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(rects[i].topLeft(), QPoint(25 * i, 25 * i));
        // The seventh step would land on 150, the half width, so that window starts a second
        // cascade at (half, 0) instead.
        QCOMPARE(rects[6].topLeft(), QPoint(150, 0));
        QCOMPARE(rects[7].topLeft(), QPoint(175, 25));
        // Past cw - 30 = 270 the second cascade starts over at (half, 0), never at the far left.
        for (const QRect& rect : rects.mid(6))
            QVERIFY(rect.left() >= 150 && rect.left() <= 270);
        // The second cascade puts windows at x = 150, 175, 200, 225, 250. The next, 275, is past
        // 270, so it restarts at (150, 0), giving two rectangles at that spot.
        QVERIFY(rects.mid(6).count(QRect(150, 0, 300, 300)) >= 2);
    }

    // Index = id − 33102, counted from the oldest entry, and only while the index is below the
    // list size. 33101, the clear command, is never an entry. The range ends at 33200 (index 98),
    // so 33201 gives -1 even with 200 entries.
    void closedTabIds_data()
    {
        QTest::addColumn<unsigned>("id");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("index");
        QTest::newRow("first entry is the oldest") << 33102u << 3 << 0;
        QTest::newRow("last entry") << 33104u << 3 << 2;
        QTest::newRow("beyond the list") << 33105u << 3 << -1;
        QTest::newRow("empty list") << 33102u << 0 << -1;
        QTest::newRow("clear command") << 33101u << 3 << -1;
        QTest::newRow("last id") << 33200u << 99 << 98;
        QTest::newRow("past the range") << 33201u << 200 << -1;
    }
    void closedTabIds()
    {
        QFETCH(unsigned, id);
        QFETCH(int, size);
        QFETCH(int, index);
        QCOMPARE(ClosedTabIndex(id, size), index);
    }

    // Only lowercase http, https and ftp addresses with a host and no blanks open on a middle
    // click. Capital schemes, status-bar text, a prefix that merely starts like http, script and
    // file addresses, and empty text all stay unopened.
    void middleClickLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");
        QTest::newRow("secure address") << "https://example.org/a?b=1" << true;
        QTest::newRow("plain address") << "http://example.org/" << true;
        QTest::newRow("ftp") << "ftp://files.example.org/pub/" << true;
        QTest::newRow("capital scheme") << "HTTP://example.org/" << false;
        QTest::newRow("status text, not a link") << "Done" << false;
        QTest::newRow("begins like http but is not") << "httpfoo bar" << false;
        QTest::newRow("script address") << "javascript:alert(1)" << false;
        QTest::newRow("http without host") << "http://" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks inside") << "http://exa mple.org/" << false;
    }
    void middleClickLinks()
    {
        QFETCH(QString, text);
        QFETCH(bool, opens);
        QCOMPARE(IsMiddleClickLink(text), opens);
    }

    // Unlike the middle-click rule, the scheme is matched in any case and file addresses are
    // accepted. Script, data and mailto addresses, and empty text, are rejected.
    void favoriteAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("https, capital scheme") << "HTTPS://example.org/" << true;
        QTest::newRow("ftp") << "ftp://example.org/" << true;
        QTest::newRow("file") << "file:///home/user/page.html" << true;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("mail") << "mailto:a@example.org" << false;
        QTest::newRow("empty") << "" << false;
    }
    void favoriteAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QCOMPARE(IsFavoriteAddress(address), opens);
    }

    void folderShortcutsOnlyUrlFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList expected;
        for (int i = 0; i < 10; ++i) {
            // Odd indexes get ".URL" and even ones ".url", so all ten must be found whatever the
            // extension's case.
            const QString path = dir.filePath(QStringLiteral("site%1.%2").arg(i).arg(i % 2 ? "URL" : "url"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[InternetShortcut]\r\nURL=http://example.org/\r\n");
            expected << path;
        }
        // A directory with a .url name must not count as a shortcut.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.url")));
        // A text file, a hidden .url file and a file named just "url" with no extension: none of
        // these may appear among the results.
        for (const char* other : {"notes.txt", ".hidden.url", "url"}) {
            QFile file(dir.filePath(QString::fromLatin1(other)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList files = FolderShortcutFiles(dir.path());
        // Exactly the ten shortcut files are found; the directory and the three other files are
        // excluded.
        QCOMPARE(files.size(), 10);
        // In the order the file system lists them: the same set as the unsorted listing.
        QStringList listed;
        // The reference order is Qt's unsorted listing of plain files, filtered down to the ten
        // shortcuts.
        for (const QFileInfo& info : QDir(dir.path()).entryInfoList(QDir::Files, QDir::Unsorted)) {
            if (expected.contains(info.filePath()))
                listed << info.filePath();
        }
        QCOMPARE(files, listed);
    }

    // Loopback 127/8, 10/8, 172.16 to 172.31, 192.168 and link-local 169.254 count as private. The
    // neighbours 172.15 and 172.32 are public, as is 192.0.2. The first-byte rows 129, 200 and 164
    // show that the first byte alone does not make an address private. For IPv6, loopback, fd00
    // unique-local and fe80 link-local are private, and a mapped IPv4 address is judged by the
    // address inside it.
    void privateAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("loopback range") << "127.45.1.2" << true;
        QTest::newRow("ten") << "10.1.2.3" << true;
        QTest::newRow("172.16") << "172.16.0.1" << true;
        QTest::newRow("172.31") << "172.31.255.254" << true;
        QTest::newRow("172.32 is public") << "172.32.0.1" << false;
        QTest::newRow("172.15 is public") << "172.15.0.1" << false;
        QTest::newRow("192.168") << "192.168.1.1" << true;
        QTest::newRow("192.0.2 is public") << "192.0.2.1" << false;
        QTest::newRow("link local") << "169.254.3.4" << true;
        QTest::newRow("129 first byte is public") << "129.1.1.1" << false;
        QTest::newRow("200 first byte is public") << "200.1.1.1" << false;
        QTest::newRow("164 first byte is public") << "164.1.1.1" << false;
        QTest::newRow("ipv6 loopback") << "::1" << true;
        QTest::newRow("ipv6 unique local") << "fd00::1" << true;
        QTest::newRow("ipv6 link local") << "fe80::1" << true;
        QTest::newRow("ipv6 public") << "2001:db8::1" << false;
        QTest::newRow("mapped private") << "::ffff:10.0.0.1" << true;
    }
    void privateAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPrivate);
        QCOMPARE(IsPrivateAddress(QHostAddress(address)), isPrivate);
    }

    // File addresses give zone 0 with no lookup. A host whose first resolved address is private
    // gives 1, a public one gives 3, and a host with no addresses gives 4. The address-literal row
    // expects 1 with an empty list, so its own address decides.
    void zonesWithLookup_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("zone");
        QTest::newRow("local file") << "file:///home/u/a.html" << QStringList{} << 0;
        QTest::newRow("intranet host") << "http://intra.example/" << QStringList{"10.0.0.7"} << 1;
        QTest::newRow("public host") << "https://www.example.org/" << QStringList{"93.184.216.34"} << 3;
        QTest::newRow("unresolved host") << "http://nowhere.invalid/" << QStringList{} << 4;
        QTest::newRow("first address counts") << "http://two.example/" << QStringList{"8.8.8.8", "10.0.0.1"} << 3;
        QTest::newRow("address literal") << "http://192.168.0.4:8080/" << QStringList{} << 1;
    }
    void zonesWithLookup()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, addresses);
        QFETCH(int, zone);
        // The resolver is a singleton shared by every row and by the next test. Each row therefore
        // asks about a different host, so that no row reads an earlier row's cached answer.
        CZoneResolver& resolver = CZoneResolver::Instance();
        QStringList asked;
        std::function<void(QList<QHostAddress>)> pending;
        // The fake lookup records which host was asked and keeps the callback without calling it,
        // so the test decides when the answer arrives.
        resolver.SetLookup([&](const QString& host, std::function<void(QList<QHostAddress>)> done) {
            asked << host;
            pending = std::move(done);
        });
        const int first = resolver.ZoneOf(url);
        // The callback is set only if ZoneOf started a lookup. File and address-literal rows skip
        // this block.
        if (pending) {
            // Until the lookup answers the address counts as the Internet.
            QCOMPARE(first, 3);
            // The spy is attached before the answer is delivered, so the single zoneResolved
            // emission is caught.
            QSignalSpy resolved(&resolver, &CZoneResolver::zoneResolved);
            QList<QHostAddress> list;
            for (const QString& a : addresses)
                list << QHostAddress(a);
            pending(list);
            QCOMPARE(resolved.count(), 1);
        }
        // The second question must return the resolved zone, not the provisional 3.
        QCOMPARE(resolver.ZoneOf(url), zone);
        // Cached: a second question does not look the name up again.
        QVERIFY(asked.size() <= 1);
        // The lookup lambda captures this slot's locals by reference, so it is cleared before they
        // go out of scope.
        resolver.SetLookup({});
    }

    void staleLookupIsNotRecorded()
    {
        CZoneResolver& resolver = CZoneResolver::Instance();
        std::function<void(QList<QHostAddress>)> pending;
        resolver.SetLookup([&](const QString&, std::function<void(QList<QHostAddress>)> done) { pending = std::move(done); });
        // The first question starts a lookup and meanwhile reports zone 3.
        QCOMPARE(resolver.ZoneOf(QStringLiteral("http://stale.example/")), 3);
        resolver.ClearCache();
        // An empty answer would record zone 4 if it were still accepted.
        pending({});
        // The answer of a lookup from before the cache was cleared is dropped; a new lookup starts.
        pending = nullptr;
        // Still 3, not 4, so the stale empty answer left nothing in the cache.
        QCOMPARE(resolver.ZoneOf(QStringLiteral("http://stale.example/")), 3);
        // The callback is set again, which shows that this second question started a fresh lookup.
        QVERIFY(pending);
        resolver.SetLookup({});
    }

    void optionsCopyBack()
    {
        FrameSettings settings;
        settings.ConfirmExit = 1;
        settings.OpenLinks = 1;
        settings.m_iMaxSize = 40;
        settings.DisplayAlerts = 1;
        // The second argument decides TabsAtBottom: 2 gives 1 here, and 0 gives 0 below. The
        // version string is copied into ProgramVersion unchanged.
        COptionsValues values = CopyOptionsIn(settings, 2, QStringLiteral("3.2.1"));
        QCOMPARE(values.TabsAtBottom, 1);
        QCOMPARE(values.ProgramVersion, QStringLiteral("3.2.1"));
        QCOMPARE(values.m_iMaxSize, 40);
        QCOMPARE(CopyOptionsIn(settings, 0, QString()).TabsAtBottom, 0);
        values.ConfirmExit = 0;
        values.OpenLinks = 0;
        values.m_iMaxSize = 55;
        values.DisplayAlerts = 0;
        values.MouseGestures = 1;
        // Only after CopyOptionsBack do the changed values (four edited ones plus MouseGestures)
        // show up in the settings.
        CopyOptionsBack(values, settings);
        QCOMPARE(settings.ConfirmExit, 0);
        QCOMPARE(settings.OpenLinks, 0);
        QCOMPARE(settings.m_iMaxSize, 55);
        QCOMPARE(settings.DisplayAlerts, 0);
        QCOMPARE(settings.MouseGestures, 1);
    }
};

ORV_TEST_MAIN(TestFrameRules)
#include "tst_framerules.moc"
