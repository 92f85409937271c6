// The History pane's tree: grouping by the calendar days of this week and the weeks before it
// (daylight-saving changes included), sites and pages, clicks; and the URL history store's file.

#include "navigation/HistoryTree.h"

#include "TestEnvironment.h"
#include "platform/os/AtomicFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <ctime>

using orv::webcontrol::UrlHistory;
using orv::webcontrol::UrlHistoryEntry;

namespace {

QDateTime local(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

UrlHistoryEntry entry(const QString& url, const QString& when, const QString& title = QStringLiteral("T"))
{
    return {url, title, local(when), local(when)};
}

// "group/site/page" for every page, in tree order.
QStringList dump(const QTreeWidget* tree)
{
    QStringList lines;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = tree->topLevelItem(g);
        for (int s = 0; s < group->childCount(); ++s) {
            const QTreeWidgetItem* site = group->child(s);
            for (int p = 0; p < site->childCount(); ++p)
                lines << group->text(0) + QLatin1Char('/') + site->text(0) + QLatin1Char('/') + site->child(p)->text(0);
        }
    }
    return lines;
}

} // namespace

class TestHistoryTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone with daylight-saving time; summer time begins on 29 March 2026.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void grouping_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QList<UrlHistoryEntry>>("entries");
        QTest::addColumn<QStringList>("tree");

        QTest::newRow("days of this week, weeks before, across the change to summer time")
            << "2026-03-31 10:00"
            << QList<UrlHistoryEntry>{entry("http://a.test/1", "2026-03-15 12:00", "fifteen"),
                                      entry("http://a.test/2", "2026-03-31 09:00", "today"),
                                      entry("http://a.test/3", "2026-03-23 00:10", "week ago"),
                                      entry("http://a.test/4", "2026-03-22 23:50", "eight days"),
                                      entry("http://a.test/5", "2026-03-30 00:30", "monday"),
                                      entry("http://a.test/6", "2026-03-29 23:30", "sunday before"),
                                      entry("http://a.test/7", "2026-03-16 00:30", "fourteen")}
            << QStringList{"3 Weeks ago/a.test/fifteen", "2 Weeks ago/a.test/eight days",
                           "2 Weeks ago/a.test/fourteen", "Last Week/a.test/week ago",
                           "Last Week/a.test/sunday before", "Monday/a.test/monday", "Today/a.test/today"};
        QTest::newRow("the Sunday that ends the week comes after Saturday")
            << "2026-04-05 20:00"
            << QList<UrlHistoryEntry>{entry("http://s.test/sun", "2026-04-05 08:00", "sun"),
                                      entry("http://s.test/sat", "2026-04-04 08:00", "sat"),
                                      entry("http://s.test/thu", "2026-04-02 08:00", "thu")}
            << QStringList{"Thursday/s.test/thu", "Saturday/s.test/sat", "Today/s.test/sun"};
        QTest::newRow("sites: schemes, case, file, refused addresses, titles")
            << "2026-04-01 12:00"
            << QList<UrlHistoryEntry>{entry("https://Host.test/a", "2026-04-01 08:00", "secure"),
                                      entry("http://host.test/b", "2026-04-01 08:00", "plain"),
                                      entry("ftp://files.test/pub/x.zip", "2026-04-01 08:00", ""),
                                      entry("file:///home/u/n.html", "2026-04-01 08:00", "local"),
                                      entry("javascript:alert(1)", "2026-04-01 08:00", "script"),
                                      entry("about:blank", "2026-04-01 08:00", "blank"),
                                      entry("http://b.test/dir/", "2026-04-01 08:00", ""),
                                      entry("http://able.test", "2026-04-01 08:00", "bare")}
            << QStringList{"Today/able.test/bare", "Today/b.test/", "Today/files.test/x.zip",
                           "Today/Host.test/secure", "Today/Host.test/plain", "Today/My Computer/local"};
    }

    void grouping()
    {
        QFETCH(QString, now);
        QFETCH(QList<UrlHistoryEntry>, entries);
        QFETCH(QStringList, tree);
        CHistoryTree history;
        QVERIFY(history.Create(nullptr));
        std::unique_ptr<QWidget> owner(history.GetTreeCtrl());
        history.Fill(entries, local(now));
        QCOMPARE(dump(history.GetTreeCtrl()), tree);
        // Every listed page has its address, refused ones none.
        QCOMPARE(history.GetTreeCtrl()->urls.size(), tree.size());
    }

    // Entries added one by one after a fill find their group and site among those there, and a
    // new group or site takes its place in order; a fill again starts from nothing.
    void addedEntriesKeepTheOrder()
    {
        const QDateTime now = local(QStringLiteral("2026-04-01 12:00"));
        CHistoryTree history;
        QVERIFY(history.Create(nullptr));
        std::unique_ptr<QWidget> owner(history.GetTreeCtrl());
        history.Fill({entry("http://m.test/1", "2026-04-01 08:00", "m1"), entry("http://c.test/1", "2026-03-20 08:00", "c1")},
                     now);
        QVERIFY(history.AddUrlItem(entry("http://B.test/1", "2026-04-01 09:00", "b1"), 3));
        QVERIFY(history.AddUrlItem(entry("http://z.test/1", "2026-04-01 09:00", "z1"), 4));
        QVERIFY(history.AddUrlItem(entry("http://M.TEST/2", "2026-04-01 09:00", "m2"), 5));
        QVERIFY(history.AddUrlItem(entry("http://d.test/1", "2026-03-30 09:00", "d1"), 6));
        QVERIFY(history.AddUrlItem(entry("http://e.test/1", "2026-03-01 09:00", "e1"), 7));
        QCOMPARE(dump(history.GetTreeCtrl()),
                 (QStringList{"5 Weeks ago/e.test/e1", "2 Weeks ago/c.test/c1", "Monday/d.test/d1", "Today/B.test/b1",
                              "Today/m.test/m1", "Today/m.test/m2", "Today/z.test/z1"}));
        history.Fill({entry("http://m.test/1", "2026-04-01 08:00", "again")}, now);
        QCOMPARE(dump(history.GetTreeCtrl()), QStringList{"Today/m.test/again"});
    }

    // Many entries over many days and sites: every group and every group's sites in order.
    void longHistoryIsOrdered()
    {
        QList<UrlHistoryEntry> entries;
        for (int i = 0; i < 3000; ++i) {
            const QDateTime when = local(QStringLiteral("2026-04-01 12:00")).addSecs(-qint64(i) * 1733);
            entries.append({QStringLiteral("http://Site%1.test/p%2").arg((i * 7) % 97).arg(i), QStringLiteral("p%1").arg(i), when, when});
        }
        CHistoryTree history;
        QVERIFY(history.Create(nullptr));
        std::unique_ptr<QWidget> owner(history.GetTreeCtrl());
        history.Fill(entries, local(QStringLiteral("2026-04-01 12:00")));
        const CHisTreeCtrl* tree = history.GetTreeCtrl();
        QCOMPARE(tree->urls.size(), 3000);
        int pages = 0;
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            if (g > 0) {
                QVERIFY(tree->topLevelItem(g - 1)->data(0, CHisTreeCtrl::DataRole).toInt()
                        < tree->topLevelItem(g)->data(0, CHisTreeCtrl::DataRole).toInt());
            }
            const QTreeWidgetItem* group = tree->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i) {
                if (i > 0)
                    QVERIFY(group->child(i - 1)->text(0).compare(group->child(i)->text(0), Qt::CaseInsensitive) < 0);
                pages += group->child(i)->childCount();
            }
        }
        QCOMPARE(pages, 3000);
    }

    void clicks()
    {
        CHistoryTree history;
        QVERIFY(history.Create(nullptr));
        std::unique_ptr<QWidget> owner(history.GetTreeCtrl());
        QStringList opened;
        history.m_openUrl = [&opened](const QString& url) { opened << url; };
        history.Fill({entry("http://x.test/one", "2026-04-01 08:00"), entry("about:blank", "2026-04-01 08:00"),
                      entry("http://x.test/two", "2026-04-01 09:00")},
                     local("2026-04-01 12:00"));
        QTreeWidgetItem* site = history.GetTreeCtrl()->topLevelItem(0)->child(0);
        QCOMPARE(site->childCount(), 2);
        history.OnClick(site->child(1));
        QCOMPARE(opened, QStringList{"http://x.test/two"});
        const bool expanded = site->isExpanded();
        history.OnClick(site);
        QCOMPARE(site->isExpanded(), !expanded);
        history.OnClick(site);
        QCOMPARE(site->isExpanded(), expanded);
        history.OnClick(nullptr);
        QCOMPARE(opened.size(), 1);
    }

    void storeKeepsVisits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Preferences/UrlHistory.json"));
        {
            UrlHistory store(path);
            store.record(QStringLiteral("http://a.test/"), QStringLiteral("A"), local("2026-04-01 08:00"));
            store.record(QStringLiteral("about:blank"), QStringLiteral("none"));
            store.record(QStringLiteral("http://b.test/"), QString(), local("2026-04-01 09:00"));
            store.updateTitle(QStringLiteral("http://b.test/"), QStringLiteral("B"));
            store.record(QStringLiteral("http://a.test/"), QStringLiteral("A again"), local("2026-04-01 10:00"));
            QVERIFY(store.flush());
        }
        UrlHistory reread(path);
        const QList<UrlHistoryEntry> entries = reread.entries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).url, QStringLiteral("http://a.test/"));
        QCOMPARE(entries.at(0).title, QStringLiteral("A again"));
        QCOMPARE(entries.at(0).lastVisited, local("2026-04-01 10:00"));
        QCOMPARE(entries.at(1).title, QStringLiteral("B"));
        QCOMPARE(QFile(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    // Two copies of the program on one profile record visits into the one file: whichever
    // writes last, the visits and the removal of both are in it, the latest visit first.
    void twoCopiesKeepEachOthersVisits_data()
    {
        QTest::addColumn<bool>("firstWritesLast");
        QTest::newRow("the first copy writes last") << true;
        QTest::newRow("the second copy writes last") << false;
    }
    void twoCopiesKeepEachOthersVisits()
    {
        QFETCH(bool, firstWritesLast);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Preferences/UrlHistory.json"));
        {
            UrlHistory earlier(path);
            earlier.record(QStringLiteral("http://old.test/"), QStringLiteral("Old"), local("2026-04-01 08:00"));
            QVERIFY(earlier.flush());
        }
        UrlHistory first(path);
        UrlHistory second(path);
        first.record(QStringLiteral("http://first.test/"), QStringLiteral("First"), local("2026-04-01 09:00"));
        second.record(QStringLiteral("http://second.test/"), QStringLiteral("Second"), local("2026-04-01 10:00"));
        QVERIFY(first.flush());
        QVERIFY(second.flush());
        first.record(QStringLiteral("http://old.test/"), QStringLiteral("Old again"), local("2026-04-01 11:00"));
        QVERIFY(firstWritesLast ? second.flush() && first.flush() : first.flush() && second.flush());
        UrlHistory reread(path);
        QStringList visits;
        for (const UrlHistoryEntry& entry : reread.entries())
            visits << entry.url + u' ' + entry.title;
        QCOMPARE(visits, (QStringList{QStringLiteral("http://old.test/ Old again"),
                                      QStringLiteral("http://second.test/ Second"),
                                      QStringLiteral("http://first.test/ First")}));
    }

    // A file that cannot be read goes aside under a dated name with its bytes and a new one is
    // written in its place, so the visits from now on are kept; the user is told of it once.
    void storeSetsADamagedFileAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cut short") << QByteArray("{\"entries\":[{\"url\":\"http://a.test/\",\"ti");
        QTest::newRow("no entry list") << QByteArray("[1, 2]");
    }
    void storeSetsADamagedFileAside()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("UrlHistory.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        {
            UrlHistory store(path);
            QVERIFY(!store.readFailed());
            QVERIFY(store.entries().isEmpty());
            const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("UrlHistory-damaged-*.json")}, QDir::Files);
            QCOMPARE(aside.size(), 1);
            QFile kept(dir.filePath(aside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), bytes);
            QVERIFY(QFile::exists(path));
            const auto told = store.takeSetAside();
            QVERIFY(told);
            QCOMPARE(told->file, path);
            QCOMPARE(told->aside, dir.filePath(aside.first()));
            QVERIFY(!store.takeSetAside());
            store.record(QStringLiteral("http://b.test/"), QStringLiteral("B"));
            QVERIFY(store.flush());
        }
        UrlHistory next(path);
        QVERIFY(!next.takeSetAside());
        QCOMPARE(next.entries().size(), 1);
        QCOMPARE(next.entries().first().url, QStringLiteral("http://b.test/"));
    }

    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("UrlHistory.json"));
        UrlHistory store(path);
        store.record(QStringLiteral("http://a.test/"), QStringLiteral("A"));
        QVERIFY(store.flush());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        store.record(QStringLiteral("http://b.test/"), QStringLiteral("B"));
        orv::os::setWriteFailureForTests(orv::os::WriteStep::Sync, EIO);
        QVERIFY(!store.flush());
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
};

ORV_TEST_MAIN(TestHistoryTree)
#include "tst_historytree.moc"
