#include "system/PreferencesPaths.h"

#include "ScopedEnv.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

class TestPreferencesPaths : public QObject
{
    Q_OBJECT
private slots:
    void settingsFolderIsMadeAndConfigPathIsNot()
    {
        const QString data = orvtest::TestEnvironment::instance()->dataHome();
        QVERIFY(!QFileInfo::exists(data + "/Orvella"));
        QCOMPARE(GetSettingsFolder(), data + "/Orvella/");
        QVERIFY(QFileInfo(data + "/Orvella").isDir());
        const QString user = GetProcessUserName();
        QVERIFY(!user.isEmpty());
        QCOMPARE(GetUserConfigPath(), data + "/Orvella/Preferences/" + user + ".config");
        QVERIFY(!QFileInfo::exists(data + "/Orvella/Preferences"));
    }

    void unknownDataFolderGivesNoPath()
    {
        QString settings, config;
        {
            orvtest::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
            orvtest::ScopedEnv home("HOME", "/");
            settings = GetSettingsFolder();
            config = GetUserConfigPath();
        }
        QVERIFY(settings.isEmpty());
        QVERIFY(config.isEmpty());
        QVERIFY(!QFileInfo::exists("/Orvella"));
    }

    void edition_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("folder");
        QTest::newRow("ordinary") << "/opt/orvella/Ondrell" << "Orvella";
        QTest::newRow("zentho") << "/opt/orvella/OndrellZentho" << "Orvella Zentho";
        QTest::newRow("zentho any case") << "/opt/orvella/ondrellZENTHO" << "Orvella Zentho";
        QTest::newRow("renamed copy") << "/opt/orvella/OndrellZentho2" << "Orvella";
        QTest::newRow("folder named like it") << "/opt/OndrellZentho/Ondrell" << "Orvella";
        QTest::newRow("no folder") << "OndrellZentho" << "Orvella Zentho";
    }
    void edition()
    {
        QFETCH(QString, executable);
        QFETCH(QString, folder);
        QCOMPARE(SettingsFolderNameFor(executable), folder);
    }

    void userNameMustBeOneSafeComponent_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "alice" << true;
        QTest::newRow("with dot and blank") << "Alice Smith.2" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("slash") << "../../etc/x" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("line break") << "a\nb" << false;
    }
    void userNameMustBeOneSafeComponent()
    {
        QFETCH(QString, user);
        QFETCH(bool, accepted);
        const QString path = UserConfigPathFor("/data/Orvella/", user);
        QCOMPARE(!path.isEmpty(), accepted);
        if (accepted)
            QCOMPARE(path, "/data/Orvella/Preferences/" + user + ".config");
    }

    void faviconKey_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("www") << "http://www.example-site.com/favicon.ico" << "examplesitecom";
        QTest::newRow("https www") << "https://www.example.org/favicon.ico" << "exampleorg";
        QTest::newRow("no www") << "https://example.org/favicon.ico" << "httpsexampleorg";
        QTest::newRow("capitals keep the prefix") << "HTTP://WWW.EXAMPLE.ORG/favicon.ico" << "HTTPWWWEXAMPLEORG";
        QTest::newRow("with port") << "http://www.a.b:8080/favicon.ico" << "ab8080";
        QTest::newRow("12 characters") << "/favicon.ico" << "";
        QTest::newRow("short") << "ab" << "";
        QTest::newRow("short counts from 0") << "x1-/favicon.ico" << "x1";
        QTest::newRow("non-ascii dropped") << QString::fromUtf8("http://www.b\xc3\xa4r.de/favicon.ico") << "brde";
    }
    void faviconKey()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QCOMPARE(MakeFaviconKey(url), key);
    }

    void urlHost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("key");
        QTest::newRow("www") << "http://www.example.com/path/x" << "example.com" << "examplecom";
        QTest::newRow("www query") << "http://www.example.com?q=1/x" << "example.com" << "examplecom";
        QTest::newRow("https www") << "https://www.my-site.org/" << "my-site.org" << "mysiteorg";
        QTest::newRow("http no www") << "http://example.com/a" << "http://example.com" << "httpexamplecom";
        QTest::newRow("https no www") << "https://example.com/a" << "https:" << "https:";
        QTest::newRow("no slash") << "http://example.com" << "http://example.com" << "httpexamplecom";
        QTest::newRow("3 characters") << "abc" << "bc" << "bc";
        QTest::newRow("7 characters") << "http://" << "ttp://" << "ttp";
        QTest::newRow("other scheme") << "ftp://files.example.com/x" << "ftp:" << "ftp:";
        QTest::newRow("empty") << "" << "" << "";
    }
    void urlHost()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(QString, key);
        QCOMPARE(GetUrlHost(url), host);
        QCOMPARE(MakeHostKey(url), key);
    }

    void addonIconResource_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("id");
        QTest::newRow("plain") << "C:\\Program Files\\Tool\\tool.dll,201" << true << "C:\\Program Files\\Tool\\tool.dll" << 201;
        QTest::newRow("negative") << "tool.dll,-3" << true << "tool.dll" << 65533;
        QTest::newRow("blank and sign") << "tool.dll, +7x" << true << "tool.dll" << 7;
        QTest::newRow("low 16 bits") << "tool.dll,65537" << true << "tool.dll" << 1;
        QTest::newRow("last comma") << "a,b.dll,12" << true << "a,b.dll" << 12;
        QTest::newRow("long number") << "tool.dll,0000000000042" << true << "tool.dll" << 42;
        QTest::newRow("no number") << "tool.dll,abc" << false << "" << 0;
        QTest::newRow("comma first") << ",5" << false << "" << 0;
        QTest::newRow("no comma") << "icon.ico" << false << "" << 0;
        QTest::newRow("empty") << "" << false << "" << 0;
    }
    void addonIconResource()
    {
        QFETCH(QString, text);
        QFETCH(bool, parsed);
        QFETCH(QString, module);
        QFETCH(int, id);
        AddonIconResource resource;
        QCOMPARE(ParseAddonIconResource(text, &resource), parsed);
        if (parsed) {
            QCOMPARE(resource.modulePath, module);
            QCOMPARE(resource.resourceId, id);
        }
        // Modules are not loaded here.
        QVERIFY(LoadAddonIcon(text).isNull());
    }

    void addonIconFile()
    {
        QTemporaryDir dir;
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(dir.filePath("Button.ico"), "ICO"));
        const QIcon icon = LoadAddonIcon(dir.filePath("button.ICO"));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes().value(0), QSize(16, 16));
        QFile notImage(dir.filePath("text.ico"));
        QVERIFY(notImage.open(QIODevice::WriteOnly));
        notImage.write("not an image");
        notImage.close();
        QVERIFY(LoadAddonIcon(dir.filePath("text.ico")).isNull());
        QVERIFY(LoadAddonIcon(dir.filePath("missing.ico")).isNull());
    }
};

ORV_TEST_MAIN(TestPreferencesPaths)
#include "tst_preferencespaths.moc"
