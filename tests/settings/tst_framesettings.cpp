/*
 * Tests how frame settings are loaded from and saved to a registry-backed application profile,
 * under the "MainFrame" and "General" sections. Every test works on the same profile key, and init
 * clears both sections first, so each test starts from an empty store. The local helpers list a
 * section's value names and delete the sections. The tests check the defaults written after a
 * first load and save, which section each value goes to, how paired names interact, that a wrongly
 * typed value reads as missing, and that SaveFrameSettingChanges writes only what changed in
 * g_Settings since LoadFrameSettings.
 */
#include <QtTest>

#include "settings/FrameSettings.h"
#include "TestEnvironment.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegistryValues.h"

namespace {

// Each call names the same registry key, so separate profile objects in a test, and in init, all
// reach one store.
CAppProfile makeProfile()
{
    CAppProfile profile(QStringLiteral("Orvella"));
    profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return profile;
}

// Enumerates values by index until the call fails, so the end of the list and any error both stop
// the loop; sorting keeps the comparisons independent of enumeration order.
QStringList valueNames(const CAppProfile& profile, const QString& section)
{
    QStringList names;
    HKEY key = profile.GetSectionKey(section);
    for (DWORD i = 0;; ++i) {
        QString name;
        // Set again on each pass, before the call that receives the name.
        DWORD size = 16384;
        if (RegEnumValue(key, i, &name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names << name;
    }
    RegCloseKey(key);
    names.sort();
    return names;
}

// Deletes both sections together with their values, so the next load finds nothing stored and
// falls back to defaults.
void clearSections(const CAppProfile& profile)
{
    HKEY app = profile.GetAppRegistryKey();
    RegDeleteTree(app, QStringLiteral("MainFrame"));
    RegDeleteTree(app, QStringLiteral("General"));
    RegCloseKey(app);
}

} // namespace

class TestFrameSettings : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so no row sees values stored
    // by an earlier one.
    void init() { clearSections(makeProfile()); }

    // Each row gives a value name and the number read back after a load and save on an empty
    // store.
    void freshProfileGivesDefaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        QTest::newRow("ConfirmExit") << "ConfirmExit" << 1;
        QTest::newRow("Startup") << "Startup" << 1;
        QTest::newRow("Theme") << "Theme" << 6;
        QTest::newRow("RibbonStyle") << "RibbonStyle" << 57509;
        QTest::newRow("CloakingTransparencyValue") << "CloakingTransparencyValue" << 75;
        QTest::newRow("CloakingDeviceBI") << "CloakingDeviceBI" << 2;
        QTest::newRow("ExplorerBars") << "ExplorerBars" << 4095;
        QTest::newRow("DownloadsUseDM") << "DownloadsUseDM" << 0;
        // Fixed defaults differ from what their variables start with.
        QTest::newRow("m_bCheckWebSites") << "m_bCheckWebSites" << 1;
        QTest::newRow("m_bCheckDocLoaded") << "m_bCheckDocLoaded" << 1;
        QTest::newRow("m_bWarnUser") << "m_bWarnUser" << 1;
        QTest::newRow("m_iUpdateDays") << "m_iUpdateDays" << 5;
        QTest::newRow("m_iMaxSize") << "m_iMaxSize" << 4000;
        QTest::newRow("m_bPrefferedActions") << "m_bPrefferedActions" << 3;
        QTest::newRow("bSafetyFilterIsOn") << "bSafetyFilterIsOn" << 1;
        QTest::newRow("bUseFennickHomePage") << "bUseFennickHomePage" << 1;
        QTest::newRow("TestDefaultWebBrowser") << "TestDefaultWebBrowser" << 1;
    }
    void freshProfileGivesDefaults()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        const CAppProfile profile = makeProfile();
        FrameSettings settings;
        LoadFrameSettingValues(profile, settings);
        SaveFrameSettingValues(profile, settings);
        // TestDefaultWebBrowser is the only name here that is stored under General.
        const QString section = name == QLatin1String("TestDefaultWebBrowser") ? QStringLiteral("General")
                                                                               : QStringLiteral("MainFrame");
        // The -12345 fallback makes a value that was never written fail the comparison instead of
        // passing by chance.
        QCOMPARE(int(profile.GetProfileInt(section, name, -12345)), expected);
        QCOMPARE(settings.SpeedLimit, QStringLiteral("0"));
    }

    void saveWritesEveryValueUnderItsSection()
    {
        const CAppProfile profile = makeProfile();
        SaveFrameSettingValues(profile, FrameSettings{});
        QCOMPARE(valueNames(profile, QStringLiteral("General")), QStringList{QStringLiteral("TestDefaultWebBrowser")});
        const QStringList mainFrame = valueNames(profile, QStringLiteral("MainFrame"));
        // Both names of a shared pair are written, for example bUpdateCheckOnStart and
        // UpdateCheckOnStart, so one field adds two entries to this count.
        QCOMPARE(mainFrame.size(), 68);
        QVERIFY(mainFrame.contains(QStringLiteral("bUpdateCheckOnStart")));
        QVERIFY(mainFrame.contains(QStringLiteral("UpdateCheckOnStart")));
        QVERIFY(!mainFrame.contains(QStringLiteral("TestDefaultWebBrowser")));
    }

    // Values written only under the earlier name of a pair do not survive the load: 0 and 2 come
    // back as 1 and 0. Writing 2 under iUpdateWhatToDo, the later name, is what changes the field.
    void laterNameOfSharedPairWins()
    {
        const CAppProfile profile = makeProfile();
        profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("UpdateCheckOnStart"), 0);
        profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("UpdateWhatToDo"), 2);
        FrameSettings settings;
        LoadFrameSettingValues(profile, settings);
        QCOMPARE(settings.UpdateCheckOnStart, 1);
        QCOMPARE(settings.UpdateWhatToDo, 0);

        SaveFrameSettingValues(profile, settings);
        // After a save, both names of the pair hold the field's value, 1.
        for (const char* name : {"UpdateCheckOnStart", "bUpdateCheckOnStart"})
            QCOMPARE(int(profile.GetProfileInt(QStringLiteral("MainFrame"), QLatin1String(name), -1)), 1);

        profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("iUpdateWhatToDo"), 2);
        LoadFrameSettingValues(profile, settings);
        QCOMPARE(settings.UpdateWhatToDo, 2);
    }

    void generalValueIsNotReadFromMainFrame()
    {
        const CAppProfile profile = makeProfile();
        profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("TestDefaultWebBrowser"), 0);
        FrameSettings settings;
        LoadFrameSettingValues(profile, settings);
        // A General value placed under MainFrame is ignored, so the field keeps its default of 1.
        QCOMPARE(settings.TestDefaultWebBrowser, 1);
    }

    // Ordinary fields that have nothing stored keep the caller's value, even across two loads.
    // Fixed-default fields are overwritten by every load.
    void missingValuesKeepTheCurrentValueAcrossLoads()
    {
        const CAppProfile profile = makeProfile();
        FrameSettings settings;
        settings.ConfirmExit = 0;
        settings.CloakingWaitValue = 9;
        settings.m_bCheckWebSites = 0; // fixed default: the load replaces it
        LoadFrameSettingValues(profile, settings);
        LoadFrameSettingValues(profile, settings);
        QCOMPARE(settings.ConfirmExit, 0);
        QCOMPARE(settings.CloakingWaitValue, 9);
        QCOMPARE(settings.m_bCheckWebSites, 1);
    }

    void valueOfAnotherTypeReadsAsMissing()
    {
        const CAppProfile profile = makeProfile();
        HKEY section = profile.GetSectionKey(QStringLiteral("MainFrame"));
        // Startup is stored as a string and DownloadsFolder as a DWORD. Each type mismatch leaves
        // the field as if nothing were stored: 1 and an empty string.
        orv::registry::values::writeString(section, QStringLiteral("Startup"), QStringLiteral("2"));
        orv::registry::values::writeDword(section, QStringLiteral("DownloadsFolder"), 7);
        RegCloseKey(section);
        FrameSettings settings;
        LoadFrameSettingValues(profile, settings);
        QCOMPARE(settings.Startup, 1);
        QCOMPARE(settings.DownloadsFolder, QString());
    }

    // Two copies on one profile: this copy read the store, another copy stored a value since,
    // and this copy saves what it holds. Only its own change goes to the store.
    void saveWritesOnlyThisCopysChanges_data()
    {
        QTest::addColumn<bool>("changedHere");
        QTest::addColumn<int>("typingSearch");
        QTest::addColumn<int>("theme");
        QTest::newRow("nothing changed here") << false << 1 << 6;
        QTest::newRow("another value changed here") << true << 1 << 3;
    }
    // The store holds TypingSearch 0 and Theme 6, and the load takes them in. Another writer then
    // stores TypingSearch 1. With no change here, the saves leave 1 and 6. With Theme set to 3
    // here, Theme becomes 3 while TypingSearch stays 1. The second save checks that repeating a
    // save changes nothing.
    void saveWritesOnlyThisCopysChanges()
    {
        QFETCH(bool, changedHere);
        QFETCH(int, typingSearch);
        QFETCH(int, theme);
        const CAppProfile profile = makeProfile();
        clearSections(profile);
        profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("TypingSearch"), 0);
        profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Theme"), 6);
        // Resetting g_Settings makes the store the only source of the baseline that the load
        // records.
        g_Settings = FrameSettings{};
        LoadFrameSettings(profile);
        QCOMPARE(g_Settings.TypingSearch, 0);
        // The other copy ticks "Search for text when I start typing".
        profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("TypingSearch"), 1);
        if (changedHere)
            g_Settings.Theme = 3;
        QVERIFY(SaveFrameSettingChanges(profile));
        QVERIFY(SaveFrameSettingChanges(profile));
        QCOMPARE(int(profile.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("TypingSearch"), -1)),
                 typingSearch);
        QCOMPARE(int(profile.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Theme"), -1)), theme);
        // This copy's own change of the value the other changed is the later one.
        g_Settings.TypingSearch = 1;
        QVERIFY(SaveFrameSettingChanges(profile));
        g_Settings.TypingSearch = 0;
        QVERIFY(SaveFrameSettingChanges(profile));
        QCOMPARE(int(profile.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("TypingSearch"), -1)), 0);
    }

    // Out-of-range values such as a transparency of 200 and a maximum size of 9000 come back
    // unchanged, and a non-ASCII folder path round-trips exactly.
    void roundTripKeepsValuesAndNoRangeIsApplied()
    {
        const CAppProfile profile = makeProfile();
        FrameSettings written;
        written.Startup = 17;
        written.CloakingTransparencyValue = 200;
        written.DownloadsFolder = QStringLiteral("/home/user/Downloads/été");
        written.SpeedLimit = QStringLiteral("64");
        written.m_iMaxSize = 9000;
        SaveFrameSettingValues(profile, written);
        FrameSettings read;
        LoadFrameSettingValues(profile, read);
        QCOMPARE(read.Startup, 17);
        QCOMPARE(read.CloakingTransparencyValue, 200);
        QCOMPARE(read.DownloadsFolder, written.DownloadsFolder);
        QCOMPARE(read.SpeedLimit, QStringLiteral("64"));
        QCOMPARE(read.m_iMaxSize, 9000);
    }
};

ORV_TEST_MAIN(TestFrameSettings)
#include "tst_framesettings.moc"
