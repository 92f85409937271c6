#include "navigation/AddressBoxRules.h"

#include "TestEnvironment.h"
#include "platform/framework/VirtualKeys.h"

#include <QtTest>

Q_DECLARE_METATYPE(AddressKeyCombination)


class TestAddressBoxRules : public QObject
{
    Q_OBJECT

private slots:
    // The combinations come from the modifiers the key press carries, whatever came before it
    // (a modifier pressed before the box had the keyboard, a key sent whole by another program).
    void keyCombinations_data()
    {
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<UINT>("key");
        QTest::addColumn<AddressKeyCombination>("combination");
        const UINT d = 'D';
        QTest::newRow("ctrl enter") << false << true << UINT(VK_RETURN) << AddressKeyCombination::CtrlEnter;
        QTest::newRow("alt enter") << true << false << UINT(VK_RETURN) << AddressKeyCombination::AltEnter;
        QTest::newRow("alt d") << true << false << d << AddressKeyCombination::AltD;
        QTest::newRow("ctrl alt enter is alt enter") << true << true << UINT(VK_RETURN) << AddressKeyCombination::AltEnter;
        QTest::newRow("plain enter") << false << false << UINT(VK_RETURN) << AddressKeyCombination::None;
        QTest::newRow("ctrl d") << false << true << d << AddressKeyCombination::None;
        QTest::newRow("plain d") << false << false << d << AddressKeyCombination::None;
        QTest::newRow("the ctrl key itself") << false << true << UINT(VK_CONTROL) << AddressKeyCombination::None;
    }

    void keyCombinations()
    {
        QFETCH(bool, alt);
        QFETCH(bool, ctrl);
        QFETCH(UINT, key);
        QTEST(AddressKeyOf(alt, ctrl, key), "combination");
        // The same again: nothing is carried from one press to the next.
        QTEST(AddressKeyOf(alt, ctrl, key), "combination");
    }

    // Ctrl+Enter completes a bare word only; an address stays as it was typed.
    void dotComCompletion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("completed");
        QTest::newRow("bare word") << "harbour" << "www.harbour.com";
        QTest::newRow("word with a digit and a dash") << "sea-2" << "www.sea-2.com";
        QTest::newRow("address with a scheme") << "http://127.0.0.1:8796/page2.html" << "http://127.0.0.1:8796/page2.html";
        QTest::newRow("host with a dot") << "example.org" << "example.org";
        QTest::newRow("already completed") << "www.harbour.com" << "www.harbour.com";
        QTest::newRow("host and port") << "localhost:8080" << "localhost:8080";
        QTest::newRow("words") << "harbour view" << "harbour view";
        QTest::newRow("empty") << "" << "";
    }

    void dotComCompletion()
    {
        QFETCH(QString, text);
        QTEST(CompleteDotCom(text), "completed");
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
