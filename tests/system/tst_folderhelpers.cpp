#include "system/AudioMute.h"
#include "settings/BrowserSettingsHelpers.h"
#include "system/FolderHelpers.h"

#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

HKEY createKey(const QString& path)
{
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                   &key, nullptr);
    return key;
}

const QString kIeMain = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main");

} // namespace

class TestFolderHelpers : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void folders()
    {
        const auto* env = orvtest::TestEnvironment::instance();
        QCOMPARE(GetAppDataFolder(), env->dataHome() + "/Orvella/");
        QCOMPARE(GetConfigFolder(), env->dataHome() + "/Orvella/Config/");
        QVERIFY(!QFileInfo::exists(env->dataHome() + "/Orvella"));
        QCOMPARE(GetProgramFolder(), QCoreApplication::applicationDirPath() + "/");
        QCOMPARE(GetModulePath(), QCoreApplication::applicationFilePath());
    }

    void unknownDataFolderIsAFailureNotTheRoot()
    {
        QString appData, config;
        {
            orvtest::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
            orvtest::ScopedEnv home("HOME", "/");
            appData = GetAppDataFolder();
            config = GetConfigFolder();
        }
        QVERIFY(appData.isEmpty());
        QVERIFY(config.isEmpty());
    }

    void fileOperations()
    {
        const QString root = m_dir.path();
        writeFile(root + "/Config/rss/feed.xml", "feed");
        QCOMPARE(GetPathKind(root + "/Config"), 1);
        QCOMPARE(GetPathKind(root + "\\config\\RSS\\Feed.xml"), 2);
        QCOMPARE(GetPathKind(root + "/nothing"), 0);
        // A folder is refused, a missing file fails, a file goes.
        QCOMPARE(DeleteFileNoConfirm(root + "/Config"), FALSE);
        QCOMPARE(DeleteFileNoConfirm(root + "/Config/none.xml"), FALSE);
        QCOMPARE(CopyFilesNoConfirm(root + "/Config/rss/*.xml", root + "/Backup"), TRUE);
        QCOMPARE(GetPathKind(root + "/Backup/feed.xml"), 2);
        QCOMPARE(DeleteFileNoConfirm(root + "/config/rss/FEED.xml"), TRUE);
        QCOMPARE(GetPathKind(root + "/Config/rss/feed.xml"), 0);
        QCOMPARE(CreateFolder(root + "/New"), TRUE);
        QCOMPARE(CreateFolder(root + "/New"), FALSE);
        QCOMPARE(CreateFolder(root + "/Missing/New"), FALSE);
    }

    void tooLongPathsFail()
    {
        const QString tooLong = m_dir.path() + "/" + QString(256, 'x');
        QCOMPARE(CreateFolder(tooLong), FALSE);
        QCOMPARE(CopyFilesNoConfirm(m_dir.path(), tooLong), FALSE);
        QCOMPARE(GetPathKind(tooLong), 0);
        QCOMPARE(DeleteFileNoConfirm(tooLong), FALSE);
        const QStringList entries = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString& entry : entries)
            QVERIFY2(!entry.startsWith("xxx"), qPrintable(entry));
    }

    void shortcutUrl()
    {
        const QString file = m_dir.filePath("Site.url");
        writeFile(file, "[InternetShortcut]\r\nURL=http://example.org/\r\n");
        writeFile(m_dir.filePath("Other.URL"), "[InternetShortcut]\r\nURL=http://example.org/\r\n");
        writeFile(m_dir.filePath("Empty.url"), "[Other]\r\nURL=x\r\n");
        QCOMPARE(GetShortcutUrl(file), QString("http://example.org/"));
        QCOMPARE(GetShortcutUrl(m_dir.filePath("Other.URL")), QString());
        QCOMPARE(GetShortcutUrl(m_dir.filePath("Empty.url")), QString());
        QCOMPARE(GetShortcutUrl(m_dir.filePath("Missing.url")), QString());
    }

    void startPage()
    {
        RegDeleteTree(HKEY_CURRENT_USER, kIeMain);
        RegDeleteKey(HKEY_CURRENT_USER, kIeMain);
        QCOMPARE(SetIEStartPage("http://example.org/"), FALSE); // the key must exist
        HKEY key = createKey(kIeMain);
        QVERIFY(key);
        QCOMPARE(SetIEStartPage("http://example.org/"), TRUE);
        DWORD type = 0;
        QByteArray data;
        QCOMPARE(orv::registry::values::readValue(key, "Start Page", &type, &data), ERROR_SUCCESS);
        QCOMPARE(type, REG_SZ);
        QCOMPARE(data, orv::registry::text::encode("http://example.org/")); // with its terminating zero
        RegCloseKey(key);
    }

    void secondaryStartPages_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all end in slash") << QStringList{"http://a.example/", "http://b.example/"}
                                          << "http://a.example/ http://b.example/";
        QTest::newRow("first without slash") << QStringList{"http://a.example", "http://b.example/"}
                                             << "http://a.example";
        QTest::newRow("second without slash") << QStringList{"http://a.example/", "http://b.example", "http://c.example/"}
                                              << "http://a.example/ http://b.example";
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("too long for the reader") << QStringList{QString(300, 'a') + "/"} << "";
    }
    void secondaryStartPages()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, expected);
        HKEY key = createKey(kIeMain);
        QVERIFY(key);
        orv::registry::values::writeMultiString(key, "Secondary Start Pages", entries);
        RegCloseKey(key);
        QCOMPARE(GetIESecondaryStartPages(), expected);
    }

    void secondaryStartPagesMissing()
    {
        RegDeleteTree(HKEY_CURRENT_USER, kIeMain);
        RegDeleteKey(HKEY_CURRENT_USER, kIeMain);
        QCOMPARE(GetIESecondaryStartPages(), QString());
        HKEY key = createKey(kIeMain);
        RegCloseKey(key);
        QCOMPARE(GetIESecondaryStartPages(), QString());
    }

    void webBasedFtp()
    {
        SetUseWebBasedFtp();
        HKEY key = nullptr;
        QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\FTP", 0, KEY_READ, &key), ERROR_SUCCESS);
        QString value;
        QVERIFY(orv::registry::values::readString(key, "Use Web Based FTP", &value));
        QCOMPARE(value, QString("yes"));
        RegCloseKey(key);
    }

    void muteSwitch()
    {
        QSignalSpy changes(SoundMuteNotifier::instance(), &SoundMuteNotifier::mutedChanged);
        QCOMPARE(IsSoundMuted(), FALSE);
        QCOMPARE(MuteSound(), TRUE);
        QCOMPARE(IsSoundMuted(), TRUE);
        QCOMPARE(MuteSound(), TRUE);
        QCOMPARE(UnmuteSound(), TRUE);
        QCOMPARE(IsSoundMuted(), FALSE);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).at(0).toBool(), true);
        QCOMPARE(changes.at(1).at(0).toBool(), false);
    }
};

ORV_TEST_MAIN(TestFolderHelpers)
#include "tst_folderhelpers.moc"
