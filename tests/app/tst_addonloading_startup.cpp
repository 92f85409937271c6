// Add-ons at start-up, with the application object started as the program starts it: the test
// add-on library's toolbar loaded into a bar of its own when add-ons are on, only the add-ons
// popup when they are off or not configured, and a marker left by a start that never ended
// keeping that add-on out.

#include "AppRunFixture.h"
#include "SupportFileFixture.h"
#include "TestAddonFixture.h"
#include "TestEnvironment.h"

#include "app/OrvApp.h"
#include "frame/MainFrame.h"
#include "addons/AddonConfig.h"
#include "addons/Addons.h"
#include "addons/NewAddons.h"
#include "system/PreferencesPaths.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"

#include "platform/os/PathNames.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QtTest>

#include <algorithm>

using orv::toolkit::CommandBar;
using orv::toolkit::Control;

namespace {

// The test add-on's band CLSID, taken from the build, and a CLSID for an extension entry
// registered in init.
const QString kBand = QStringLiteral(ORV_TEST_ADDON_BAND);
const QString kExtension = QStringLiteral("{E0000000-0000-4000-8000-0000000000A1}");

// A profile on the program's own registry key, for writing settings before the application starts.
CAppProfile profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QString::fromLatin1(COrvApp::kRegistryKey));
    return p;
}

// Starts the application on construction; each test calls end() itself.
struct Run : orvtest::AppRun
{
    Run() { start(); }
};

// The bar (not a menu) that holds a control with the id, or null.
CommandBar* toolbarHolding(CMainFrame* frame, int id)
{
    // The id may be held by menu controls as well, so the first control whose parent bar is a
    // toolbar decides.
    for (Control* control : frame->GetCommandBars()->controls(id)) {
        if (control->parentBar() && control->parentBar()->kind() == orv::toolkit::BarKind::ToolBar)
            return control->parentBar();
    }
    return nullptr;
}

} // namespace

class TestAddonLoadingStartup : public QObject
{
    Q_OBJECT
private slots:
    // Tells the test add-on library where to log, so the test can read back what happened to the
    // band.
    void initTestCase() { qputenv("ORV_TEST_ADDON_LOG", QFile::encodeName(orvtest::addonLogPath())); }

    // Resets the registry, application data, configuration file, load marker and global lists,
    // then installs the test add-on and registers the band as a toolbar and the extension with a
    // menu entry.
    void init()
    {
        QFile::remove(orvtest::addonLogPath());
        g_Settings = FrameSettings{};
        RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software"));
        RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software"));
        QDir(GetAppDataFolder()).removeRecursively();
        QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
        // No default-browser question, no Video View dialogs, a blank start page.
        QVERIFY(profile().WriteProfileInt(QStringLiteral("General"), QStringLiteral("TestDefaultWebBrowser"), 0));
        QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("PromptVideoView"), 0));
        QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("StartupVideoView"), 0));
        QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 0));
        QFile::remove(orv::os::resolvePath(GetUserConfigPath()));
        QFile::remove(AddonLoadMarkerPath());
        g_AddonItems.clear();
        g_AddonConfigs.clear();
        bAddonsEnabled = false;

        const QString folder = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/addons/lib");
        QVERIFY(!orvtest::installTestAddon(folder).isEmpty());
        QVERIFY(orvtest::setRegistryText(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar"),
                                         kBand, QStringLiteral("x")));
        QVERIFY(orvtest::setRegistryText(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\CLSID\\") + kExtension,
                                         QString(), QStringLiteral("Start Extension")));
        QVERIFY(orvtest::setRegistryText(
            HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Extensions\\") + kExtension,
            QStringLiteral("MenuText"), QStringLiteral("Start Entry")));
    }

    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_AddonItems.clear();
        g_AddonConfigs.clear();
    }

    // "loaded" means a loading pass ran; "bandBar" means the band got a bar of its own. A marker
    // row needs add-ons on to show that the marker, not the switch, keeps the band out.
    void addonsAtStartup_data()
    {
        QTest::addColumn<bool>("configFile");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("loaded"); // the pass ran: extension entry, no popup icon
        QTest::addColumn<bool>("bandBar");
        QTest::newRow("no configuration file: the popup only") << false << false << false << false << false;
        QTest::newRow("add-ons off: the popup only") << true << false << false << false << false;
        QTest::newRow("add-ons on: the band in its bar") << true << true << false << true << true;
        QTest::newRow("add-ons on, marker of an unfinished start: the band stays out")
            << true << true << true << true << false;
    }

    void addonsAtStartup()
    {
        QFETCH(bool, configFile);
        QFETCH(bool, enabled);
        QFETCH(bool, marker);
        QFETCH(bool, loaded);
        QFETCH(bool, bandBar);
        if (configFile) {
            // The configuration is saved with the wanted switch and the global is then set back to
            // false, so the check after the start shows the switch was read from the file.
            bAddonsEnabled = enabled;
            QVERIFY(SaveAddonConfig());
            bAddonsEnabled = false;
        }
        if (marker) {
            QVERIFY(QDir().mkpath(QFileInfo(AddonLoadMarkerPath()).absolutePath()));
            QFile file(AddonLoadMarkerPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The marker names the band, as a start that stopped while loading it would leave it.
            file.write((kBand + QStringLiteral(" Test add-on")).toUtf8());
        }

        Run run;
        QVERIFY(run.started);
        CMainFrame* frame = run.frame();
        QVERIFY(frame);
        QCOMPARE(bAddonsEnabled, enabled);

        // Exactly one of the controls with id 42826 is a popup, and it shows an icon only when no
        // loading pass ran.
        const QList<Control*> popups = frame->GetCommandBars()->controls(42826);
        int menuPopups = 0;
        for (Control* control : popups) {
            if (control->isPopupType()) {
                ++menuPopups;
                QCOMPARE(!control->icon().isNull(), !loaded);
            }
        }
        QCOMPARE(menuPopups, 1);

        CAddonItem* extension = FindAddonItem(kExtension, ADDON_EXTENSION);
        QVERIFY(extension);
        // The extension's command id is 43826 plus its index in g_AddonItems; at index 1, for
        // example, it is 43827.
        const int extensionId = 43826 + int(std::find_if(g_AddonItems.begin(), g_AddonItems.end(),
                                                         [extension](const auto& item) { return item.get() == extension; })
                                            - g_AddonItems.begin());
        QCOMPARE(frame->GetCommandBars()->controls(extensionId).size(), loaded ? 1 : 0);

        CAddonItem* band = FindAddonItem(kBand, ADDON_TOOLBAR);
        QVERIFY(band);
        // The marker disables the band it names, so it gets no instance and no bar even with
        // add-ons on.
        QCOMPARE(band->m_bDisabled, BOOL(marker));
        CommandBar* bar = toolbarHolding(frame, 42826);
        QCOMPARE(bar != nullptr, bandBar);
        QCOMPARE(band->m_pInstance != nullptr, bandBar);
        if (bar)
            QCOMPARE(bar->title(), QStringLiteral("Test add-on"));
        // A pass deletes the marker; without a pass a marker stays for the next start.
        QCOMPARE(QFile::exists(AddonLoadMarkerPath()), marker && !loaded);
        // Ending the run closes the window; the log must then show the band unsited and only
        // afterwards destroyed.
        run.end();
        // The window's end unsites the band and lets it go; it was kept to the process's end.
        const QStringList log = orvtest::addonLogLines();
        QCOMPARE(log.contains(QStringLiteral("band unsited")), bandBar);
        QCOMPARE(log.contains(QStringLiteral("band destroyed")), bandBar);
        if (bandBar)
            QVERIFY(log.indexOf(QStringLiteral("band unsited")) < log.indexOf(QStringLiteral("band destroyed")));
    }
};

ORV_TEST_MAIN(TestAddonLoadingStartup)
#include "tst_addonloading_startup.moc"
