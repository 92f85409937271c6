// The browser view's rules that need no page: the click-timing rule for new windows, the
// main caption, the tab history, the loading animation's frames and the site-icon cache names.

#include "view/LoadingIconAnimation.h"
#include "view/PopupClickRule.h"
#include "view/SiteIcon.h"
#include "view/TabHistory.h"
#include "view/ViewSettings.h"

#include "system/PreferencesPaths.h"
#include "tabs/ClosedTabs.h"
#include "tabs/MainCaption.h"

#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

// The class calls pure functions and small classes directly, with no view or page, so each rule
// can be checked at exact boundaries.
class TestViewRules : public QObject
{
    Q_OBJECT

private slots:
    void clickTiming_data()
    {
        QTest::addColumn<quint32>("now");
        QTest::addColumn<quint32>("left");
        QTest::addColumn<quint32>("right");
        QTest::addColumn<int>("loadStage");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("allowed");

        // t is large enough that t - 10001 cannot drop below zero, so every non-wrap row measures
        // a plain difference.
        const quint32 t = 5000000;
        // A tick of 0 stands for no click, so with both ticks at 0 the window is refused.
        QTest::newRow("no click since the page loaded") << t << 0u << 0u << 3 << QString() << false;
        QTest::newRow("left 0.5 s before") << t << t - 500 << 0u << 3 << QString() << true;
        // The left-click limit of 0.7 s is inclusive.
        QTest::newRow("left exactly 0.7 s before") << t << t - 700 << 0u << 3 << QString() << true;
        // A link earns a longer limit: 2 s passes and 5 s fails, but only when the load stage is 3
        // and the tag is exactly "A", since lowercase "a" and a loading page both fail.
        QTest::newRow("left 2 s before on a link") << t << t - 2000 << 0u << 3 << QStringLiteral("A") << true;
        QTest::newRow("left 2 s before on another element") << t << t - 2000 << 0u << 3 << QStringLiteral("DIV") << false;
        QTest::newRow("left 2 s before on a link, page loading") << t << t - 2000 << 0u << 1 << QStringLiteral("A") << false;
        QTest::newRow("left 5 s before on a link") << t << t - 5000 << 0u << 3 << QStringLiteral("A") << false;
        QTest::newRow("tag compared exactly") << t << t - 2000 << 0u << 3 << QStringLiteral("a") << false;
        // The right-click limit of 10 s is inclusive: 10000 ms passes and 10001 ms fails.
        QTest::newRow("right 10 s before") << t << 0u << t - 10000 << 3 << QString() << true;
        QTest::newRow("right 10.001 s before") << t << 0u << t - 10001 << 3 << QString() << false;
        // Either click suffices: the left click is too old, but the right one is within its 10 s.
        QTest::newRow("old left, recent right") << t << t - 9000 << t - 3000 << 3 << QString() << true;
        // The tick counter wrapped between the click and the window.
        QTest::newRow("left across the wrap") << 100u << 0xFFFFFF00u << 0u << 3 << QString() << true;
        QTest::newRow("right across the wrap") << 4000u << 0u << 0xFFFFF000u << 3 << QString() << true;
        // 0xFFFFFFFF - 999 lies 1000 ms before the wrap, so with now at 1000 the gap is exactly
        // 2000 ms, still within the link limit.
        QTest::newRow("left 2 s across the wrap on a link") << 1000u << 0xFFFFFFFFu - 999 << 0u << 3
                                                            << QStringLiteral("A") << true;
    }

    void clickTiming()
    {
        QFETCH(quint32, now);
        QFETCH(quint32, left);
        QFETCH(quint32, right);
        QFETCH(int, loadStage);
        QFETCH(QString, tag);
        QFETCH(bool, allowed);
        PopupClickState state;
        state.leftClickTick = left;
        state.rightClickTick = right;
        state.loadStage = loadStage;
        state.clickedTag = tag;
        QCOMPARE(PopupAllowedByClicks(now, state), allowed);
    }

    void wrappedDifferenceIsNeverNegative()
    {
        // 0xFFFFFFF6 is 10 ms before the wrap, so with now at 10 the gap is 20 ms or 0.02 s; then
        // 1 with now at 0 wraps to nearly 2^32 ms instead of going negative.
        QCOMPARE(SecondsSince(10, 0xFFFFFFF6u), 0.02);
        QVERIFY(SecondsSince(0, 1) > 4000000.0);
    }

    void caption_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<int>("expectedLength");
        // " - Orvella" adds 10 characters; up to 135 title characters are kept whole, and at 136
        // the title is cut to 134 plus "...", giving 147.
        QTest::newRow("134") << 134 << QString() << 134 + 10;
        QTest::newRow("135 shown whole") << 135 << QString() << 135 + 10;
        QTest::newRow("136 cut") << 136 << QString() << 134 + 3 + 10;
    }

    void caption()
    {
        QFETCH(int, length);
        QFETCH(int, expectedLength);
        QString title;
        // The title repeats a to z, so a wrong cut point changes the compared text.
        for (int i = 0; i < length; ++i)
            title += QChar(u'a' + i % 26);
        const QString caption = MainCaptionText(title);
        QCOMPARE(caption.size(), expectedLength);
        QVERIFY(caption.endsWith(QLatin1String(" - Orvella")));
        if (length > 135)
            QCOMPARE(caption, title.left(134) + QStringLiteral("... - Orvella"));
        else
            QCOMPARE(caption, title + QStringLiteral(" - Orvella"));
    }

    void captionWithoutTitle()
    {
        // An empty title shows as about:blank.
        QCOMPARE(MainCaptionText(QString()), QStringLiteral("about:blank - Orvella"));
    }

    void historyBackThenNewPage()
    {
        TabHistory h;
        h.Add(QStringLiteral("A"));
        QCOMPARE(h.m_nHistoryPos, 0);
        QVERIFY(h.m_strNewestUrl.isEmpty());
        QCOMPARE(h.m_strOldestUrl, QStringLiteral("A"));
        QVERIFY(!h.CanFastForward());
        h.Add(QStringLiteral("B"));
        h.Add(QStringLiteral("C"));
        QCOMPARE(h.Back(), QStringLiteral("B"));
        // Adding the address at the current position moves nothing; adding D then appends at the
        // end without dropping B and C.
        h.Add(QStringLiteral("B"));
        QCOMPARE(h.Back(), QStringLiteral("A"));
        h.Add(QStringLiteral("A"));
        QCOMPARE(h.m_nHistoryPos, 0);
        h.Add(QStringLiteral("D"));
        QCOMPARE(h.m_arrHistory, (QStringList{"A", "B", "C", "D"}));
        QCOMPARE(h.m_nHistoryPos, 3);
        QVERIFY(!h.CanGoForward());
        QVERIFY(h.CanGoBack());
    }

    void historyReloadAfterBackChangesNothing()
    {
        TabHistory h;
        h.Add(QStringLiteral("A"));
        h.Add(QStringLiteral("B"));
        QCOMPARE(h.Back(), QStringLiteral("A"));
        // A reload after Back re-adds the current entry, which leaves the list and position
        // unchanged, so Forward still reaches B.
        h.Add(QStringLiteral("A"));
        QCOMPARE(h.m_arrHistory, (QStringList{"A", "B"}));
        QCOMPARE(h.m_nHistoryPos, 0);
        QVERIFY(h.CanGoForward());
        QCOMPARE(h.Forward(), QStringLiteral("B"));
    }

    void historyDropsTheOldestAt101()
    {
        TabHistory h;
        for (int i = 1; i <= 101; ++i)
            h.Add(QStringLiteral("p%1").arg(i));
        // The list holds at most 100 entries: the 101st drops p1, and the position follows the
        // newest entry to 99.
        QCOMPARE(h.count(), 100);
        QCOMPARE(h.m_arrHistory.first(), QStringLiteral("p2"));
        QCOMPARE(h.m_strOldestUrl, QStringLiteral("p2"));
        QCOMPARE(h.m_strNewestUrl, QStringLiteral("p101"));
        QCOMPARE(h.m_nHistoryPos, 99);
    }

    void historyRewindAndFastForward()
    {
        TabHistory h;
        h.Add(QStringLiteral("A"));
        h.Add(QStringLiteral("B"));
        h.Add(QStringLiteral("C"));
        QVERIFY(h.CanRewind());
        QCOMPARE(h.Rewind(), QStringLiteral("A"));
        QVERIFY(!h.CanRewind());
        QVERIFY(h.CanFastForward());
        QCOMPARE(h.FastForward(), QStringLiteral("C"));
        QCOMPARE(h.m_nHistoryPos, 2);
        QCOMPARE(h.GoTo(1), QStringLiteral("B"));
        // GoTo with an index past the end returns an empty string and leaves the position at 1.
        QVERIFY(h.GoTo(3).isEmpty());
        QCOMPARE(h.m_nHistoryPos, 1);
    }

    void emptyHistoryGoesNowhere()
    {
        TabHistory h;
        QVERIFY(h.Back().isEmpty());
        QVERIFY(h.Forward().isEmpty());
        QVERIFY(h.GoTo(0).isEmpty());
    }

    void closedTabList()
    {
        g_ClosedTabUrls = {QStringLiteral("B")};
        // Addresses already listed are skipped with a case-sensitive match, so B is not repeated
        // while b is added.
        AppendClosedTabUrls({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("b")});
        QCOMPARE(g_ClosedTabUrls, (QStringList{"B", "A", "b"}));
        g_ClosedTabUrls.clear();
        for (int i = 0; i < 99; ++i)
            g_ClosedTabUrls.append(QString::number(i));
        // A full list keeps the newest addresses: the oldest make room.
        AppendClosedTabUrls({QStringLiteral("new"), QStringLiteral("5"), QStringLiteral("newer")});
        QCOMPARE(g_ClosedTabUrls.size(), 99);
        QCOMPARE(g_ClosedTabUrls.first(), QStringLiteral("2"));
        QCOMPARE(g_ClosedTabUrls.mid(97), (QStringList{"new", "newer"}));
        g_ClosedTabUrls.clear();
    }

    void loadingAnimationFrames()
    {
        QList<int> frames;
        int frame = 0;
        for (int i = 0; i < 15; ++i) {
            frames.append(frame);
            frame = LoadingIconAnimation::NextFrame(frame);
        }
        // NextFrame steps through seven frames, 0 to 6, and then returns to 0.
        QCOMPARE(frames, (QList<int>{0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0}));
    }

    void loadingAnimationShowsSevenIconsAndFreezes()
    {
        g_TabLoadingIcons = LoadingIconAnimation::DrawLoadingIcons();
        // Eight icons are drawn, but only indices 0 to 6 are ever shown.
        QCOMPARE(g_TabLoadingIcons.size(), 8);
        bool complete = false;
        LoadingIconAnimation animation([&] { return complete; });
        QSignalSpy shown(&animation, &LoadingIconAnimation::frameShown);
        animation.Start();
        // Nine frames are awaited, one more round than the seven, so the wrap back to 0 and then 1
        // is seen.
        while (shown.count() < 9)
            QVERIFY(shown.wait(orvtest::kSlowWorkMs));
        QList<int> frames;
        for (const auto& args : shown) {
            // Argument 1 of frameShown is the frame index and argument 0 is the icon shown.
            frames.append(args.at(1).toInt());
            // Each frame is the frame's loading icon at that position; the eighth never shows.
            QCOMPARE(args.at(0).value<QIcon>().cacheKey(), g_TabLoadingIcons.at(frames.last()).cacheKey());
        }
        QCOMPARE(frames.mid(0, 9), (QList<int>{0, 1, 2, 3, 4, 5, 6, 0, 1}));
        complete = true;
        shown.clear();
        // Once the predicate reports completion, no further frame comes within 350 ms, so the
        // animation has frozen while Start still holds.
        QVERIFY(!shown.wait(350));
        animation.Stop();
        QVERIFY(!animation.IsRunning());
    }

    void siteIconAddress_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("icon");
        QTest::newRow("http with path") << "http://www.a.com/x/y.html" << "http://www.a.com/favicon.ico";
        QTest::newRow("https host only") << "https://a.org" << "https://a.org/favicon.ico";
        QTest::newRow("host with port") << "http://127.0.0.1:8080/p?q=1" << "http://127.0.0.1:8080/favicon.ico";
        // A file address gives an icon in /home; about: and ftp: addresses give no icon address.
        QTest::newRow("local file") << "file:///home/u/a.html" << "file:///home/favicon.ico";
        QTest::newRow("about") << "about:blank" << "";
        QTest::newRow("ftp") << "ftp://a.com/x" << "";
    }

    void siteIconAddress()
    {
        QFETCH(QString, page);
        QFETCH(QString, icon);
        QCOMPARE(SiteIconAddress(page), icon);
    }

    void siteIconCacheNamesAreUniquePerSite()
    {
        const QString a = QStringLiteral("http://ab.com/favicon.ico");
        const QString b = QStringLiteral("http://a.bcom/favicon.ico");
        // The readable key agrees for both; the file names must not.
        QCOMPARE(MakeFaviconKey(a), MakeFaviconKey(b));
        QVERIFY(SiteIconCacheFileName(a) != SiteIconCacheFileName(b));
        QVERIFY(SiteIconCacheFileName(QStringLiteral("http://h.com:81/favicon.ico"))
                != SiteIconCacheFileName(QStringLiteral("http://h.com:8/favicon.ico")));
        QCOMPARE(SiteIconCacheFileName(a), SiteIconCacheFileName(a));
        QVERIFY(SiteIconCacheFileName(a).startsWith(MakeFaviconKey(a)));
        QVERIFY(SiteIconCacheFileName(a).endsWith(QLatin1String(".ico")));
        // The address climbs out with .., but the file name has neither slashes nor .., so it
        // stays one name inside the cache folder.
        const QString hostile = SiteIconCacheFileName(QStringLiteral("http://x/../../etc/favicon.ico"));
        QVERIFY(!hostile.contains(QLatin1Char('/')));
        QVERIFY(!hostile.contains(QLatin1String("..")));
    }

    void downloadControlFlags()
    {
        ViewSettings on;
        // Default settings give 0x70, and turning off all six content options gives 0x780.
        QCOMPARE(DownloadControlFlags(on), DWORD(0x70));
        ViewSettings off;
        off.EnableImages = off.EnableAnimations = off.EnableSounds = 0;
        off.EnableActiveX = off.EnableScripts = off.EnableJava = 0;
        QCOMPARE(DownloadControlFlags(off), DWORD(0x780));
    }
};

ORV_TEST_MAIN(TestViewRules)
#include "tst_viewrules.moc"
