#include "navigation/AddressEntry.h"
#include "platform/toolkit/ComboBoxControl.h"

#include "TestEnvironment.h"

#include <QtTest>

using Kind = AddressEnterAction::Kind;
Q_DECLARE_METATYPE(AddressEnterAction::Kind)

class TestAddressEntry : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data()
    {
        const QList<AddressSearchEngine> engines = {
            {QStringLiteral("g"), QStringLiteral("http://search.example/?q=%s")},
            {QStringLiteral("wiki"), QStringLiteral("http://wiki.example/%s/%s")},
            {QStringLiteral("plain"), QStringLiteral("http://plain.example/")},
        };
        QTest::addColumn<QList<AddressSearchEngine>>("engineList");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("listEntry");
        QTest::addColumn<bool>("ftp");

        QTest::newRow("empty") << engines << "   " << Kind::Nothing << "" << "" << false;
        QTest::newRow("keyword two words") << engines << "WIKI  big cats " << Kind::Search
                                           << "http://wiki.example/big%20cats/big%20cats" << "" << false;
        QTest::newRow("keyword words encoded") << engines << "g a&b=c #1 ü" << Kind::Search
                                               << "http://search.example/?q=a%26b%3Dc%20%231%20%C3%BC" << "" << false;
        QTest::newRow("engine without %s") << engines << "plain x" << Kind::Search << "http://plain.example/" << ""
                                           << false;
        QTest::newRow("bare word first engine") << engines << "cats" << Kind::Search
                                                << "http://search.example/?q=cats" << "" << false;
        QTest::newRow("unknown keyword bare words") << engines << "big cats" << Kind::Search
                                                    << "http://search.example/?q=big%20cats" << "" << false;
        QTest::newRow("bare word no engines") << QList<AddressSearchEngine>() << "cats" << Kind::Open << "http://cats"
                                              << "http://cats" << false;
        QTest::newRow("unknown keyword with a dot") << engines << "zz top.com" << Kind::Open << "http://zz top.com"
                                                    << "http://zz top.com" << false;
        QTest::newRow("host gets scheme") << engines << "www.example.com" << Kind::Open << "http://www.example.com"
                                          << "http://www.example.com" << false;
        QTest::newRow("trailing slash") << engines << "example.com/" << Kind::Open << "http://example.com/"
                                        << "http://example.com" << false;
        QTest::newRow("drive path") << engines << "C:\\dir\\a.html" << Kind::Open << "C:/dir/a.html"
                                    << "C:/dir/a.html" << false;
        QTest::newRow("backslash first") << engines << "\\\\server\\share" << Kind::Open << "\\\\server\\share"
                                         << "\\\\server\\share" << false;
        QTest::newRow("scheme kept") << engines << "https://a.example/x" << Kind::Open << "https://a.example/x"
                                     << "https://a.example/x" << false;
        QTest::newRow("ftp") << engines << "ftp.example.com" << Kind::Open << "http://ftp.example.com"
                             << "http://ftp.example.com" << true;
        QTest::newRow("login in the address, listed without its password")
            << engines << "ftp://ann:s3cret@127.0.0.1:2121/f.bin" << Kind::Open << "ftp://ann:s3cret@127.0.0.1:2121/f.bin"
            << "ftp://ann@127.0.0.1:2121/f.bin" << true;
        QTest::newRow("local file") << engines << "/home/u/a.html" << Kind::Open << "file:///home/u/a.html"
                                    << "file:///home/u/a.html" << false;
        QTest::newRow("local folder without dot") << engines << "/home/u" << Kind::Open << "file:///home/u"
                                                  << "file:///home/u" << false;
        QTest::newRow("local file with colon") << engines << "/tmp/a:b.html" << Kind::Open << "file:///tmp/a:b.html"
                                               << "file:///tmp/a:b.html" << false;
    }

    void resolve()
    {
        QFETCH(QList<AddressSearchEngine>, engineList);
        QFETCH(QString, text);
        QFETCH(Kind, kind);
        QFETCH(QString, url);
        QFETCH(QString, listEntry);
        QFETCH(bool, ftp);
        const AddressEnterAction action = ResolveAddressEnter(text, engineList);
        QCOMPARE(action.kind, kind);
        QCOMPARE(action.url, url);
        QCOMPARE(action.listEntry, listEntry);
        QCOMPARE(action.ftpView, ftp);
    }

    // What the box keeps after Enter: the list as it ends, and its edit text.
    void rememberEntered_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("listEntry");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("editText");
        const QStringList listed{QStringLiteral("http://a.org"), QStringLiteral("http://b.org")};
        QTest::newRow("new address goes first") << Kind::Open << "http://c.org/" << "http://c.org"
            << QStringList{"http://c.org", "http://a.org", "http://b.org"} << "typed";
        QTest::newRow("listed, other case, stays once") << Kind::Open << "http://B.org/" << "http://B.ORG" << listed
                                                        << "typed";
        QTest::newRow("search shows its address") << Kind::Search << "https://s.example/?q=x" << QString() << listed
                                                  << "https://s.example/?q=x";
        QTest::newRow("nothing changes nothing") << Kind::Nothing << QString() << QString() << listed << "typed";
    }

    void rememberEntered()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, url);
        QFETCH(QString, listEntry);
        QFETCH(QStringList, list);
        QFETCH(QString, editText);
        orv::toolkit::ComboBoxControl box(32776);
        box.addString(QStringLiteral("http://a.org"));
        box.addString(QStringLiteral("http://b.org"));
        box.setEditText(QStringLiteral("typed"));
        AddressEnterAction action;
        action.kind = kind;
        action.url = url;
        action.listEntry = listEntry;
        RememberEnteredAddress(box, action);
        QStringList kept;
        for (int i = 0; i < box.count(); ++i)
            kept << box.string(i);
        QCOMPARE(kept, list);
        QCOMPARE(box.editText(), editText);
    }
};

ORV_TEST_MAIN(TestAddressEntry)
#include "tst_addressentry.moc"
