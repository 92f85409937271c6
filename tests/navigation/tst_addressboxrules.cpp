#include "navigation/AddressBoxRules.h"

#include "TestEnvironment.h"
#include "platform/framework/VirtualKeys.h"

#include <QtTest>

Q_DECLARE_METATYPE(AddressKeyCombination)

namespace {

// One key press: Alt down, Ctrl down, the key.
struct Press
{
    bool alt;
    bool ctrl;
    UINT key;
};

} // namespace
Q_DECLARE_METATYPE(QList<Press>)

class TestAddressBoxRules : public QObject
{
    Q_OBJECT

private slots:
    void keyTracking_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<Press>>("presses");
        QTest::addColumn<AddressKeyCombination>("last");
        QTest::addColumn<int>("end");
        const UINT d = 'D';
        const Press ctrl{false, true, VK_CONTROL};
        const Press alt{true, false, VK_MENU};
        QTest::newRow("ctrl then enter") << 0 << QList<Press>{ctrl, {false, true, VK_RETURN}}
                                         << AddressKeyCombination::CtrlEnter << 0;
        QTest::newRow("ctrl enter after a letter") << 18 << QList<Press>{{false, false, 'A'}, ctrl, {false, true, VK_RETURN}}
                                                   << AddressKeyCombination::CtrlEnter << 0;
        QTest::newRow("alt then d") << 0 << QList<Press>{alt, {true, false, d}} << AddressKeyCombination::AltD << 0;
        QTest::newRow("alt then enter keeps value") << 0 << QList<Press>{alt, {true, false, VK_RETURN}}
                                                    << AddressKeyCombination::AltEnter << 17;
        QTest::newRow("plain letter switches to alt value") << 0 << QList<Press>{{false, false, 'X'}}
                                                            << AddressKeyCombination::None << 18;
        QTest::newRow("two letters switch to ctrl value") << 0 << QList<Press>{{false, false, 'X'}, {false, false, 'Y'}}
                                                          << AddressKeyCombination::None << 17;
        QTest::newRow("plain enter is no combination") << 17 << QList<Press>{{false, false, VK_RETURN}}
                                                       << AddressKeyCombination::None << 18;
        QTest::newRow("ctrl d is nothing") << 0 << QList<Press>{ctrl, {false, true, d}} << AddressKeyCombination::None
                                           << 18;
        QTest::newRow("ctrl enter first press alone") << 0 << QList<Press>{{false, true, VK_RETURN}}
                                                      << AddressKeyCombination::None << 18;
        QTest::newRow("value 17 with ctrl down is alt") << 17 << QList<Press>{{true, true, d}}
                                                        << AddressKeyCombination::AltD << 0;
    }

    void keyTracking()
    {
        QFETCH(int, start);
        QFETCH(QList<Press>, presses);
        QFETCH(AddressKeyCombination, last);
        QFETCH(int, end);
        int value = start;
        AddressKeyCombination result = AddressKeyCombination::None;
        for (const Press& press : presses)
            result = TrackAddressKey(value, press.alt, press.ctrl, press.key);
        QCOMPARE(result, last);
        QCOMPARE(value, end);
    }

    void filter()
    {
        CLastVisitedSites sites(QStringLiteral("/nonexistent/x.xml"));
        sites.Append(QStringLiteral("http://cats.example/"), QStringLiteral("All About Cats"), {}, {});
        sites.Append(QStringLiteral("http://dogs.example/CATALOG"), QStringLiteral("Dogs"), {}, {});
        sites.Append(QStringLiteral("http://birds.example/"), QStringLiteral("Birds"), {}, {});
        QCOMPARE(FilterSites(sites, QString()).size(), 3);
        const QList<VisitedSitePtr> cats = FilterSites(sites, QStringLiteral("cAt"));
        QCOMPARE(cats.size(), 2);
        QCOMPARE(cats[0]->m_strUrl, QStringLiteral("http://cats.example/"));
        QCOMPARE(cats[1]->m_strUrl, QStringLiteral("http://dogs.example/CATALOG"));
        QVERIFY(FilterSites(sites, QStringLiteral("fish")).isEmpty());
        // Sites past the count (after a save) are not offered.
        sites.Save();
        QVERIFY(FilterSites(sites, QString()).isEmpty());
    }

    void typedMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::newRow("middle") << "http://Example.com/" << "exa" << 7 << 3;
        QTest::newRow("start") << "Cats" << "CA" << 0 << 2;
        QTest::newRow("none") << "Cats" << "dog" << -1 << 0;
        QTest::newRow("empty typed") << "Cats" << "" << -1 << 0;
    }

    void typedMatch()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(int, start);
        QFETCH(int, length);
        const TextRange range = TypedMatch(text, typed);
        QCOMPARE(range.start, start);
        QCOMPARE(range.length, length);
    }

    void videoHostHighlight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("black");
        QTest::newRow("scheme and host") << "http://example.com/watch?v=1" << "example.com";
        QTest::newRow("www host") << "http://www.example.com/watch" << "example.com";
        QTest::newRow("sub domains") << "https://a.b.example.com/x" << "b.example.com";
        QTest::newRow("no path") << "http://example.com" << "";
        QTest::newRow("bare host") << "example.com" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("slash before second dot") << "http://example.com/a.b/c" << "example.com";
        QTest::newRow("no dot") << "http://localhost/x" << "localhost";
    }

    void videoHostHighlight()
    {
        QFETCH(QString, text);
        QFETCH(QString, black);
        const TextRange range = VideoHostHighlight(text);
        QCOMPARE(range.isEmpty() ? QString() : text.mid(range.start, range.length), black);
    }

    void completeDotCom()
    {
        QCOMPARE(CompleteDotCom(QStringLiteral("example")), QStringLiteral("www.example.com"));
    }
};

ORV_TEST_MAIN(TestAddressBoxRules)
#include "tst_addressboxrules.moc"
