/*
 * Tests the popup command-bar controls CControlVideo and CControlVideoNav, which fill their menu
 * entries when the menu emits aboutToShow. CControlVideo reads the page title, the video count and
 * the current video from the CVideoListHost set by SetVideoListHost. CControlVideoNav lists the
 * names given by SetVideoCategoryNames and ticks the host's current category. init installs a
 * freshly reset Host before each case, and cleanup removes it and clears the names. entries() and
 * asDrawn() turn the menu into text that a test can compare.
 */
#include "videoview/VideoControls.h"
#include "videoview/VideoSearch.h"

#include "TestEnvironment.h"

#include "platform/toolkit/CommandBar.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QtTest>

using orv::toolkit::BarKind;
using orv::toolkit::CommandBar;
using orv::toolkit::Control;

namespace {

// A host whose answers come from its public fields, which each case sets. With tab false, both
// queries report that there is no active tab and leave the outputs alone.
struct Host : CVideoListHost
{
    bool tab = true;
    QString title = QStringLiteral("Page");
    int count = 0;
    int current = -2;
    int category = 0;
    bool ActiveTabVideos(QString* t, int* c, int* cur) const override
    {
        if (!tab)
            return false;
        *t = title;
        *c = count;
        *cur = current;
        return true;
    }
    bool ActiveTabVideoCategory(int* c) const override
    {
        if (!tab)
            return false;
        *c = category;
        return true;
    }
};

// id and caption of the shown entries, "*" for ticked, "|" for a group start.
QStringList entries(const CommandBar& bar)
{
    QStringList out;
    // Only visible controls are listed. A "|" prefix marks a group start and "*" marks a ticked
    // entry.
    for (Control* c : bar.controls()) {
        if (c->isVisible())
            out << (c->beginGroup() ? "|" : "") + QString::number(c->id()) + (c->isChecked() ? "* " : " ") + c->caption();
    }
    return out;
}

// An entry's text as the menu draws it: "&&" one "&", a single "&" not drawn.
QString asDrawn(const QString& text)
{
    QString drawn;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips an "&" and keeps the character after it, so "&&" gives one "&" and "&Co" gives
        // "Co". A lone "&" at the end is dropped.
        if (text.at(i) == u'&' && ++i == text.size())
            break;
        drawn += text.at(i);
    }
    return drawn;
}

} // namespace

class TestVideoControls : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Assigning a new Host undoes whatever fields the previous case changed.
        m_host = Host();
        SetVideoListHost(&m_host);
    }
    void cleanup()
    {
        SetVideoListHost(nullptr);
        SetVideoCategoryNames({});
    }

    void videos_data()
    {
        QTest::addColumn<bool>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("expected");
        // Expected entries besides the fixed "Before" button: no tab gives one entry with an empty
        // caption, and no videos gives a single message entry. Video n gets id 57550 + n - 1, with
        // the current one ticked. A 41-character title is cut to 37 characters plus "...", while a
        // 40-character one is kept whole.
        QTest::newRow("no tab") << false << "" << 0 << -2 << QStringList{"1 Before", "57548 "};
        QTest::newRow("no videos") << true << "Page" << 0 << -2 << QStringList{"1 Before", "57580 No videos available to view"};
        QTest::newRow("two, second current") << true << "Page" << 2 << 1
                                             << QStringList{"1 Before", "57550 Page Video #1", "57551* Page Video #2"};
        QTest::newRow("title of 41 characters") << true << QString(41, QLatin1Char('t')) << 1 << -1
                                                << QStringList{"1 Before", "57550 " + QString(37, QLatin1Char('t')) + "... Video #1"};
        QTest::newRow("title of 40 characters") << true << QString(40, QLatin1Char('t')) << 1 << -1
                                                << QStringList{"1 Before", "57550 " + QString(40, QLatin1Char('t')) + " Video #1"};
    }
    void videos()
    {
        QFETCH(bool, tab);
        QFETCH(QString, title);
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(QStringList, expected);
        m_host.tab = tab;
        m_host.title = title;
        m_host.count = count;
        m_host.current = current;
        CommandBar bar(BarKind::Popup, QStringLiteral("Videos"));
        bar.addControl(orv::toolkit::ControlType::Button, 1, QStringLiteral("Before"));
        bar.insertControl(new CControlVideo(57548));
        // Shown twice, so that the second fill must replace the first entries rather than add to
        // them.
        emit bar.menu()->aboutToShow();
        emit bar.menu()->aboutToShow();
        QCOMPARE(entries(bar), expected);
    }

    void manyVideosStopBeforeTheBoxes()
    {
        m_host.count = 40;
        CommandBar bar(BarKind::Popup, QStringLiteral("Videos"));
        bar.insertControl(new CControlVideo(57548));
        emit bar.menu()->aboutToShow();
        emit bar.menu()->aboutToShow();
        const QStringList shown = entries(bar);
        // Ids 57550 to 57577 make 28 entries, so 40 videos are cut off at 28.
        QCOMPARE(shown.size(), 28);
        QVERIFY(shown.last().startsWith("57577 "));
    }

    void categories_data()
    {
        QTest::addColumn<int>("named");
        QTest::addColumn<int>("listed");
        QTest::newRow("all hundred named") << 100 << 100;
        // Names after index 2 are empty, and the first empty name ends the list at 3 entries.
        QTest::newRow("an empty name ends the list") << 3 << 3;
    }
    void categories()
    {
        QFETCH(int, named);
        QFETCH(int, listed);
        QStringList names;
        for (int i = 0; i < 100; ++i)
            names << (i < named ? QStringLiteral("Category %1").arg(i) : QString());
        SetVideoCategoryNames(names);
        m_host.category = 2;
        CommandBar bar(BarKind::Popup, QStringLiteral("Sites"));
        bar.insertControl(new CControlVideoNav(57585));
        emit bar.menu()->aboutToShow();
        emit bar.menu()->aboutToShow();
        const QStringList shown = entries(bar);
        QCOMPARE(shown.size(), listed);
        QCOMPARE(shown.first(), QStringLiteral("|57590 Category 0"));
        // Category 2 is the host's category, so its entry (57590 + 2) is the ticked one.
        QCOMPARE(shown.at(2), QStringLiteral("57592* Category 2"));
    }

    // A page's title and a video site's name are shown as they stand: no "&" of them is a
    // mnemonic, no "%2" of a title is filled in.
    void pageTextIsShownAsItStands_data()
    {
        QTest::addColumn<bool>("sites");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("title with ampersands") << false << "Fish & Chips &Co" << "Fish & Chips &Co Video #1";
        QTest::newRow("title with a place marker") << false << "Half %2 off %1" << "Half %2 off %1 Video #1";
        QTest::newRow("site name with ampersands") << true << "Sports & Fun &Co" << "Sports & Fun &Co";
    }
    void pageTextIsShownAsItStands()
    {
        QFETCH(bool, sites);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        CommandBar bar(BarKind::Popup, QStringLiteral("Videos"));
        if (sites) {
            SetVideoCategoryNames({text});
            bar.insertControl(new CControlVideoNav(57585));
        } else {
            m_host.title = text;
            m_host.count = 1;
            bar.insertControl(new CControlVideo(57548));
        }
        // Only one fill is needed here, since the case checks the text and not duplicates.
        emit bar.menu()->aboutToShow();
        const Control* entry = bar.findControl(sites ? 57590 : 57550);
        QVERIFY(entry);
        const QString menuText = entry->action()->text();
        QCOMPARE(asDrawn(menuText), shown);
        // The action's text must carry no mnemonic. The "&"s of the page text must be escaped
        // rather than treated as accelerators.
        QVERIFY2(QKeySequence::mnemonic(menuText).isEmpty(), qPrintable(menuText));
    }

private:
    // Handed to SetVideoListHost by address in init and withdrawn in cleanup, before a new Host is
    // assigned.
    Host m_host;
};

ORV_TEST_MAIN(TestVideoControls)
#include "tst_videocontrols.moc"
