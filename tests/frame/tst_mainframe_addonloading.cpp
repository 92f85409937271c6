// The frame's add-on loading pass over add-ons found in a fixture registry store: the add-ons
// popup of the Tools menu, the extensions' menu entries and buttons with their command ids, the
// loading marker, and a marker left by a load that never ended.

#include "MainFrameFixture.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "addons/AddToolWnd.h"
#include "addons/AddonConfig.h"
#include "addons/AddonInstance.h"
#include "addons/AddonPromptDlgs.h"
#include "addons/Addons.h"
#include "addons/NewAddons.h"
#include "system/PreferencesPaths.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/Launcher.h"
#include "platform/os/PathNames.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/framework/Dialog.h"

#include "InProcessAddon.h"
#include "TestAddonFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QImage>
#include <QToolBar>
#include <QPointer>
#include <QMenu>
#include <QtTest>

using namespace mainframe_test;
using orv::toolkit::CommandBar;
using orv::toolkit::Control;

namespace {

// Drives the main frame's add-on loading pass against add-ons written into the fixture's registry
// hives, then checks what the pass built. The helpers in the anonymous namespace write registry
// entries for extensions, helper objects and toolbars. They also read back where a command id
// ended up among the menus and bars, the loading marker file and the loading notice. Each test
// registers its add-ons before makeFrame, because creating the frame scans them into g_AddonItems;
// LoadAddons then runs a pass and may be called again. init wipes both hives, the config and
// marker files and the add-on globals, and cleanup releases every instance and host before
// destroying the frame, so each test starts from an empty store.
const QString kClasses = QStringLiteral("Software\\Classes\\CLSID\\");
const QString kExtensions = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Extensions\\");
const QString kToolbar = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar");

// Creates or opens the key and writes one string value. A QCOMPARE failure returns only from this
// helper, so the calling test records the failure but keeps running.
void putString(HKEY root, const QString& path, const QString& name, const QString& data)
{
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyEx(root, path, 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    QCOMPARE(orv::registry::values::writeString(key, name, data), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Pads n with zeros to twelve decimal digits in the last group, so n = 1 ends in 000000000001 and
// every n gives a distinct, well-formed class id.
QString extensionId(int n)
{
    return QStringLiteral("{EEEEEEEE-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

// A browser extension registered in the machine's hive; values by name.
void registerExtension(int n, const QMap<QString, QString>& values)
{
    // The same id keys both the class entry and the extension entry. That lets the scan give the
    // extension the class name "Extension n", which appears in the error text checked by
    // extensionCommandRunsItsProgram.
    const QString id = extensionId(n);
    putString(HKEY_LOCAL_MACHINE, kClasses + id, QString(), QStringLiteral("Extension %1").arg(n));
    // Each map entry becomes one value under the extension's key; an empty map registers only the
    // class entry.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        putString(HKEY_LOCAL_MACHINE, kExtensions + id, it.key(), it.value());
}

// The menu that holds the command (the Tools menu for 57040, the Help menu for 57049).
CommandBar* menuHolding(CMainFrame& frame, int id)
{
    // A command can have several controls; the first one whose parent is a popup bar decides the
    // menu, and nullptr means no popup holds the id.
    for (Control* control : frame.GetCommandBars()->controls(id)) {
        if (control->parentBar() && control->parentBar()->kind() == orv::toolkit::BarKind::Popup)
            return control->parentBar();
    }
    return nullptr;
}

// Returns every control of the bar with the id, not just the first, so tests can check that
// repeated passes leave a single copy.
QList<Control*> controlsWithId(const CommandBar* bar, int id)
{
    QList<Control*> out;
    for (Control* control : bar->controls()) {
        if (control->id() == id)
            out << control;
    }
    return out;
}

// Where the control with the id is: "tools", "help", "navigate" or "" (several joined by ",").
QString placesOf(CMainFrame& frame, int id)
{
    // Gives one word per control, in the order controls(id) returns them. For example, an entry in
    // the Tools menu plus a button on the navigate bar gives "tools,navigate", and a command with
    // no controls gives "".
    QStringList places;
    for (Control* control : frame.GetCommandBars()->controls(id)) {
        CommandBar* bar = control->parentBar();
        if (bar == menuHolding(frame, 57040))
            places << QStringLiteral("tools");
        else if (bar == menuHolding(frame, 57049))
            places << QStringLiteral("help");
        else if (bar == frame.m_pNavigateBar)
            places << QStringLiteral("navigate");
        else
            places << QStringLiteral("other");
    }
    return places.join(QLatin1Char(','));
}

const QString kHelpersKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\");
// The only class id probeResolver answers with a ProbeObject.
const QString kProbe = QStringLiteral("{50BE0000-0000-4000-8000-000000000001}");

// What the loading notice showed, or "(none)" when there is no notice.
QString noticeText()
{
    // The first CShowProgress widget decides the result: its item 50076 text while visible,
    // otherwise "(hidden)". "(none)" means no such widget exists at all.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* notice = dynamic_cast<CShowProgress*>(widget))
            return notice->isVisible() ? notice->GetDlgItemText(50076) : QStringLiteral("(hidden)");
    }
    return QStringLiteral("(none)");
}

QString markerText()
{
    // A file that cannot be opened reads as "(no marker)", which the tests take to mean the pass
    // removed it.
    QFile marker(AddonLoadMarkerPath());
    if (!marker.open(QIODevice::ReadOnly))
        return QStringLiteral("(no marker)");
    return QString::fromUtf8(marker.readAll());
}

// An in-process helper object that notes, at its creation and its siting, the loading marker and
// the notice's text.
struct ProbeLog
{
    // Counted separately so tests can tell one creation and one siting apart from repeated ones
    // across passes.
    int created = 0;
    int sited = 0;
    QStringList events;
};
// Global because the resolver, not the test, constructs ProbeObject; tests reset it before
// makeFrame.
ProbeLog g_probe;

class ProbeObject final : public CAddonObject<IAddonObjectWithSite>
{
public:
    // Records the marker and notice while the pass is creating the object, so tests can see the
    // state at that moment.
    ProbeObject()
    {
        ++g_probe.created;
        g_probe.events << QStringLiteral("created: %1 | %2").arg(markerText(), noticeText());
    }
    // Only the two listed interface ids yield this object; any other id hands nullptr to Answer.
    AddonResult QueryInterface(const char* iid, void** object) override
    {
        return Answer(object, AddonIidIn(iid, {IID_IAddonUnknown, IID_IAddonObjectWithSite})
                                  ? static_cast<IAddonObjectWithSite*>(this)
                                  : nullptr);
    }
    // A null site is returned early and not counted, so sited counts only attachments. The browser
    // interface is released at once, and only its presence is logged.
    AddonResult SetSite(IAddonUnknown* site) override
    {
        if (!site)
            return ADDON_S_OK;
        ++g_probe.sited;
        void* browser = nullptr;
        const bool hasBrowser = site->QueryInterface(IID_IAddonWebBrowser, &browser) == ADDON_S_OK;
        if (hasBrowser)
            static_cast<IAddonUnknown*>(browser)->Release();
        g_probe.events << QStringLiteral("sited%1: %2 | %3")
                              .arg(hasBrowser ? QStringLiteral(" with browser") : QString(), markerText(), noticeText());
        return ADDON_S_OK;
    }
    // Always fails and clears the out pointer, so nothing can read a site back from the probe.
    AddonResult GetSite(const char*, void** site) override
    {
        *site = nullptr;
        return ADDON_E_FAIL;
    }

private:
    // With the destructor private, no code outside the class can delete the object or create it on
    // the stack.
    ~ProbeObject() override = default;
};

// The first argument is ignored. The temporary Latin-1 array lives until the end of the full
// expression, so its pointer stays valid for the call.
AddonResult probeResolver(std::int32_t, const char* clsid, const char* iid, void** object)
{
    return orvtest::resolveInProcess<ProbeObject>(kProbe.toLatin1().constData(), clsid, iid, object);
}

// A browser helper object registered in the machine's hive.
void registerHelper(const QString& clsid, const QString& name)
{
    // The class entry supplies the display name, which the marker and notice show (for example
    // "Probe Helper").
    putString(HKEY_LOCAL_MACHINE, kClasses + clsid, QString(), name);
    putString(HKEY_LOCAL_MACHINE, kHelpersKey + clsid, QStringLiteral("x"), QStringLiteral("x"));
}

// A toolbar add-on registered in the machine's hive (its class's library registered apart).
void registerToolbar(const QString& clsid, const QString& name)
{
    // Unlike helpers, which get one subkey per class, toolbars are listed as values of a single
    // key, named by class id.
    putString(HKEY_LOCAL_MACHINE, kClasses + clsid, QString(), name);
    putString(HKEY_LOCAL_MACHINE, kToolbar, clsid, QStringLiteral("x"));
}

// Leaves an empty config file at the resolved path, creating its folder first. The tests depend
// only on the file existing, as the "no configuration file" row of failingToolbarIsOffered shows.
void writeConfigFile()
{
    const QString path = orv::os::resolvePath(GetUserConfigPath());
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Only direct children of the frame whose title is empty are counted; laterPassesKeepHelperObjects
// expects exactly one after three passes with a single helper.
QList<CAddToolWnd*> helperHosts(CMainFrame& frame)
{
    QList<CAddToolWnd*> out;
    for (CAddToolWnd* host : frame.findChildren<CAddToolWnd*>(Qt::FindDirectChildrenOnly)) {
        if (host->windowTitle().isEmpty())
            out << host;
    }
    return out;
}

// A linear search by bar id that returns nullptr when no bar matches; the toolbar test looks up
// 43826 plus the add-on's position.
CommandBar* barWithId(CMainFrame& frame, int id)
{
    for (int i = 0; i < frame.GetCommandBars()->count(); ++i) {
        if (frame.GetCommandBars()->bar(i)->barId() == id)
            return frame.GetCommandBars()->bar(i);
    }
    return nullptr;
}

} // namespace

class TestMainFrameAddonLoading : public QObject
{
    Q_OBJECT

private:
    // Owned by the test. cleanup destroys the window before resetting the pointer.
    std::unique_ptr<CMainFrame> m_frame;

    // A frame made after the fixture is in place: its creation scans the add-ons.
    void makeFrame()
    {
        // The scan runs during construction and loading, so the registry must already be filled; a
        // failed LoadFrame stops the test at this point.
        m_frame = std::make_unique<CMainFrame>();
        QVERIFY(m_frame->LoadFrame(IDR_MAINFRAME));
    }

private slots:
    // Removing the whole Software trees in both hives clears every registration left by the
    // previous test. The flags are then set to what the tests assume: add-ons on, no notice,
    // prompting on.
    void init()
    {
        RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software"));
        RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE"));
        QFile::remove(orv::os::resolvePath(GetUserConfigPath()));
        QFile::remove(AddonLoadMarkerPath());
        g_AddonItems.clear();
        g_AddonConfigs.clear();
        bAddonsEnabled = true;
        bShowAddonsLoading = false;
        bPromptUnstableAddons = true;
    }

    // The resolver is cleared first, and hosts and instances are released before the frame goes,
    // so nothing built by the pass outlives the frame.
    void cleanup()
    {
        SetAddonClassResolver(nullptr);
        for (const auto& item : g_AddonItems) {
            RemoveAddonToolbarHost(item.get());
            ReleaseAddonInstance(item.get());
        }
        if (m_frame)
            m_frame->DestroyWindow();
        m_frame.reset();
        g_AddonItems.clear();
        g_AddonConfigs.clear();
    }

    // Zero passes means the popup is built once by CreateAddonsMenu with add-ons off; the other
    // rows use real passes with add-ons on.
    void popupOnceWhateverThePasses_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("passes");
        QTest::newRow("add-ons off at start-up") << false << 0;
        QTest::newRow("one pass") << true << 1;
        QTest::newRow("three passes") << true << 3;
    }

    void popupOnceWhateverThePasses()
    {
        QFETCH(bool, enabled);
        QFETCH(int, passes);
        registerExtension(1, {{QStringLiteral("MenuText"), QStringLiteral("Ext &One")}});
        makeFrame();
        // Set after makeFrame, so the frame's own creation always scanned with add-ons on and only
        // the later calls see this switch.
        bAddonsEnabled = enabled;
        if (passes == 0)
            m_frame->CreateAddonsMenu();
        for (int i = 0; i < passes; ++i)
            QCOMPARE(m_frame->LoadAddons(), TRUE);

        CommandBar* tools = menuHolding(*m_frame, 57040);
        QVERIFY(tools);
        const QList<Control*> popups = controlsWithId(tools, 42826);
        // However many passes ran, each one leaves a single add-ons popup in the Tools menu rather
        // than adding another.
        QCOMPARE(popups.size(), 1);
        Control* popup = popups.front();
        QCOMPARE(popup->index(), 1);
        QVERIFY(popup->isPopupType());
        QVERIFY(popup->beginGroup());
        QVERIFY(popup->isTemporary());
        QCOMPARE(popup->caption(), QStringLiteral("&Manage Add-ons"));
        // Only the start-up popup carries the add-ons icon.
        QCOMPARE(!popup->icon().isNull(), passes == 0);
        // The menu shows a separator between Download Manager and the popup.
        const QList<QAction*> shown = tools->menu()->actions();
        // The popup's beginGroup becomes a visible separator action at index 1, which pushes the
        // popup's action to index 2.
        QCOMPARE(shown.indexOf(popup->action()), 2);
        QVERIFY(shown.at(1)->isSeparator() && shown.at(1)->isVisible());
        CommandBar* entries = popup->popupBar();
        // The first entry reuses the popup's own id 42826; 42829 is the third entry, Remove All.
        QCOMPARE(controlIds(entries), (QList<int>{42826, 42828, 42829}));
        QStringList captions;
        for (Control* entry : entries->controls()) {
            captions << entry->caption();
            QVERIFY(entry->isTemporary());
        }
        QCOMPARE(captions, (QStringList{QStringLiteral("Enable or Disable Add-ons…"), QStringLiteral("Find More Add-ons…"),
                                        QStringLiteral("Remove All Add-ons...")}));
        // The Remove All entry is enabled exactly when bAddonsEnabled is on.
        QCOMPARE(entries->controlAt(2)->isEnabled(), enabled);
        // The extension's entry exactly once while add-ons are on, never while they are off.
        QCOMPARE(m_frame->GetCommandBars()->controls(43826).size(), enabled ? 1 : 0);
    }

    void manageFromItsOwnPopupRebuildsThePopup()
    {
        makeFrame();
        // The menu is opened on the frame on screen, as the user does. Showing a window closes the
        // open menus, so the frame's own show at the end of its start-up must not come after.
        m_frame->ShowWindow(SW_SHOW);
        // Add-ons are off before the popup is built, so the click has to turn them on and rebuild
        // the popup.
        bAddonsEnabled = false;
        m_frame->CreateAddonsMenu();
        CommandBar* tools = menuHolding(*m_frame, 57040);
        QPointer<Control> popup = tools->findControl(42826);
        QVERIFY(popup);
        QMenu* entries = popup->popupBar()->menu();
        entries->popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(entries));
        QAction* manage = popup->popupBar()->controlAt(0)->action();

        // Initialised without the helper program: the manager, then a pass that rebuilds the
        // popup whose entry is being clicked.
        orv::os::LaunchRecorder launches;
        // The launcher is made to fail, so the manager runs without its helper program. Two OK
        // answers cover the two dialogs that follow, in the order 50011 then 50003.
        launches.setResult(false);
        CDialogResponder responder;
        responder.queueAnswer(IDOK);
        responder.queueAnswer(IDOK);
        // The click arrives through the open menu, while the popup being rebuilt still owns that
        // menu.
        QTest::mouseClick(entries, Qt::LeftButton, {}, entries->actionGeometry(manage).center());
        QCOMPARE(responder.templates(), (QList<UINT>{50011, 50003}));
        QVERIFY(bAddonsEnabled);
        // The clicked popup was taken out, and lives until its menu is done with the click.
        QVERIFY(popup);
        QVERIFY(!popup->parentBar());
        // Running deferred deletes ends the detached popup, which the QPointer then shows as null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!popup);
        tools = menuHolding(*m_frame, 57040);
        QCOMPARE(controlsWithId(tools, 42826).size(), 1);
        // The rebuilt popup reflects the switch now being on, with Remove All enabled.
        QVERIFY(tools->findControl(42826)->popupBar()->controlAt(2)->isEnabled());
    }

    void removeAllFollowsTheSwitch()
    {
        makeFrame();
        m_frame->LoadAddons();
        Control* removeAll = menuHolding(*m_frame, 57040)->findControl(42826)->popupBar()->controlAt(2);
        QVERIFY(removeAll->isEnabled());
        CMessageBoxResponder responder;
        // Yes answers the confirmation and OK the box after it. 42829 is the Remove All command,
        // and the same control object is then checked, so it is disabled in place.
        responder.queueAnswer(IDYES);
        responder.queueAnswer(IDOK);
        m_frame->SendMessage(WM_COMMAND, 42829);
        QVERIFY(!bAddonsEnabled);
        QVERIFY(!removeAll->isEnabled());
    }

    void extensionMenuEntries_data()
    {
        // Rows show that the match is case-sensitive: "Tools" goes to the end of Tools with no
        // separator, while "tools" goes to Help.
        QTest::addColumn<QStringList>("customize"); // one extension per entry; "!" leaves the value out
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QList<bool>>("groups");
        QTest::newRow("no value: Tools, after a separator") << QStringList{QStringLiteral("!")}
                                                           << QStringList{QStringLiteral("tools")} << QList<bool>{true};
        QTest::newRow("empty value: Tools, after a separator")
            << QStringList{QString()} << QStringList{QStringLiteral("tools")} << QList<bool>{true};
        QTest::newRow("only the first gets the separator")
            << QStringList{QStringLiteral("!"), QStringLiteral("!")}
            << QStringList{QStringLiteral("tools"), QStringLiteral("tools")} << QList<bool>{true, false};
        QTest::newRow("Tools exactly: end of the Tools menu")
            << QStringList{QStringLiteral("Tools")} << QStringList{QStringLiteral("tools")} << QList<bool>{false};
        QTest::newRow("tools in other letters: Help")
            << QStringList{QStringLiteral("tools")} << QStringList{QStringLiteral("help")} << QList<bool>{false};
        QTest::newRow("anything else: Help") << QStringList{QStringLiteral("Help")} << QStringList{QStringLiteral("help")}
                                             << QList<bool>{false};
    }

    void extensionMenuEntries()
    {
        QFETCH(QStringList, customize);
        QFETCH(QStringList, places);
        QFETCH(QList<bool>, groups);
        // Extension n gets menu text "Entry n"; "!" leaves MenuCustomize unset, while an empty
        // string writes it empty.
        for (int n = 0; n < customize.size(); ++n) {
            QMap<QString, QString> values{{QStringLiteral("MenuText"), QStringLiteral("Entry %1").arg(n)}};
            if (customize[n] != QLatin1String("!"))
                values.insert(QStringLiteral("MenuCustomize"), customize[n]);
            registerExtension(n, values);
        }
        makeFrame();
        QCOMPARE(int(g_AddonItems.size()), customize.size());
        m_frame->LoadAddons();
        for (int i = 0; i < int(g_AddonItems.size()); ++i) {
            const int id = 43826 + i;
            // Items may come out of the scan in a different order from registration, so n is read
            // back from the caption: mid(6) skips "Entry ", and "Entry 1" gives 1. Places follow
            // n, while ids and separators follow the item index i.
            const int n = g_AddonItems[size_t(i)]->m_strMenuText.mid(6).toInt();
            QCOMPARE(placesOf(*m_frame, id), places[n]);
            Control* entry = m_frame->GetCommandBars()->findControl(id);
            QCOMPARE(entry->caption(), QStringLiteral("Entry %1").arg(n));
            QVERIFY(entry->isTemporary());
            QCOMPARE(entry->beginGroup(), groups[i]);
        }
        // Tools entries of an empty value come after the menu's own entries; "Tools" ones too.
        CommandBar* tools = menuHolding(*m_frame, 57040);
        // The last Tools control carries an extension id, so the entries follow the menu's own
        // items.
        if (places.contains(QStringLiteral("tools")))
            QVERIFY(tools->controlAt(tools->controlCount() - 1)->id() >= 43826);
    }

    void extensionButtons_data()
    {
        // "file" is replaced with the path of a generated image; any other value is written to the
        // registry as it stands.
        QTest::addColumn<QString>("icon");      // "file": a real image file
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QString>("places");
        QTest::newRow("button with an icon file") << QStringLiteral("file") << false << QStringLiteral("navigate");
        QTest::newRow("module resource: no icon, no button") << QStringLiteral("ext.dll,-3") << false << QString();
        QTest::newRow("disabled: nothing") << QStringLiteral("file") << true << QString();
    }

    void extensionButtons()
    {
        QFETCH(QString, icon);
        QFETCH(bool, disabled);
        QFETCH(QString, places);
        QString iconText = icon;
        if (icon == QLatin1String("file")) {
            iconText = QDir::temp().filePath(QStringLiteral("addon-button.png"));
            // A 16×16 red image is enough for the button to have an icon.
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(iconText));
        }
        registerExtension(1, {{QStringLiteral("ButtonText"), QStringLiteral("Tool Button")},
                              {QStringLiteral("Icon"), iconText}});
        makeFrame();
        // Disabled after the scan but before the pass, so the pass alone must skip the button.
        g_AddonItems.front()->m_bDisabled = disabled;
        m_frame->LoadAddons();
        // Two passes, yet placesOf must still give a single "navigate", so the button is not added
        // twice.
        m_frame->LoadAddons();
        QCOMPARE(placesOf(*m_frame, 43826), places);
        if (!places.isEmpty()) {
            Control* button = m_frame->GetCommandBars()->findControl(43826);
            // The button shows no caption; its text appears as the tooltip instead.
            QVERIFY(button->caption().isEmpty());
            QCOMPARE(button->tooltip(), QStringLiteral("Tool Button"));
            QVERIFY(!button->icon().isNull());
            QVERIFY(button->isTemporary());
        }
    }

    void extensionCommandRunsItsProgram()
    {
        // The Exec path does not exist, so running the entry reports an error rather than starting
        // anything.
        registerExtension(1, {{QStringLiteral("MenuText"), QStringLiteral("Missing Tool")},
                              {QStringLiteral("Exec"), QStringLiteral("/nonexistent/orvella-tool")}});
        makeFrame();
        m_frame->LoadAddons();
        Control* entry = m_frame->GetCommandBars()->findControl(43826);
        QVERIFY(entry);
        CMessageBoxResponder responder;
        entry->execute();
        QCOMPARE(responder.count(), 1);
        // The message ends with the class name written by registerExtension.
        QCOMPARE(responder.last().text,
                 QStringLiteral("Requested add-on not found, corrupted or isn't standard add-on - Extension 1"));
    }

    void markerGoneAfterThePass()
    {
        registerExtension(1, {{QStringLiteral("MenuText"), QStringLiteral("Entry")}});
        makeFrame();
        // The marker is written by hand to stand for a load in progress; the pass must remove it
        // when it ends.
        QVERIFY(WriteAddonLoadMarker(g_AddonItems.front().get()));
        QVERIFY(QFile::exists(AddonLoadMarkerPath()));
        m_frame->LoadAddons();
        QVERIFY(!QFile::exists(AddonLoadMarkerPath()));
    }

    void markerOfAnUnfinishedLoadDisablesAtNextStart()
    {
        // The bar's class has no library, and the extension beside it shows that only the named
        // add-on is affected.
        const QString bar = QStringLiteral("{BBBBBBBB-0000-0000-0000-0000000000B1}");
        putString(HKEY_LOCAL_MACHINE, kClasses + bar, QString(), QStringLiteral("Crashing Bar"));
        putString(HKEY_LOCAL_MACHINE, kToolbar, bar, QStringLiteral("x"));
        registerExtension(1, {{QStringLiteral("MenuText"), QStringLiteral("Entry")}});
        // The first start records every add-on enabled.
        makeFrame();
        QCOMPARE(int(g_AddonItems.size()), 2);
        m_frame->LoadAddons();
        // Saving with everything enabled makes the next start's disabling come from the marker
        // alone.
        QVERIFY(SaveAddonConfig());
        // The process ends while the bar loads: the marker names it.
        CAddonItem* crashing = FindAddonItem(bar, ADDON_TOOLBAR);
        QVERIFY(crashing);
        // The frame is destroyed without a pass, so the marker naming the bar survives into the
        // next start.
        QVERIFY(WriteAddonLoadMarker(crashing));
        m_frame->DestroyWindow();
        m_frame.reset();

        makeFrame();
        crashing = FindAddonItem(bar, ADDON_TOOLBAR);
        QVERIFY(crashing);
        // The second scan reads the marker and disables the bar in both the item and its config,
        // while the extension stays enabled.
        QCOMPARE(crashing->m_bDisabled, 1);
        QCOMPARE(FindAddonConfig(bar, ADDON_TOOLBAR)->m_bDisabled, 1);
        QCOMPARE(FindAddonItem(extensionId(1), ADDON_EXTENSION)->m_bDisabled, 0);
        m_frame->LoadAddons();
        QVERIFY(!QFile::exists(AddonLoadMarkerPath()));
        // Saved disabled, so later starts keep it off.
        QVERIFY(SaveAddonConfig());
        m_frame->DestroyWindow();
        m_frame.reset();
        makeFrame();
        QCOMPARE(FindAddonItem(bar, ADDON_TOOLBAR)->m_bDisabled, 1);
    }

    void helperObjectMarkerAndNotice_data()
    {
        QTest::addColumn<bool>("notice");
        QTest::newRow("notice off") << false;
        QTest::newRow("notice on") << true;
    }

    void helperObjectMarkerAndNotice()
    {
        QFETCH(bool, notice);
        registerHelper(kProbe, QStringLiteral("Probe Helper"));
        SetAddonClassResolver(&probeResolver);
        g_probe = ProbeLog();
        // Set before makeFrame, so the frame and its pass both see the notice switch.
        bShowAddonsLoading = notice;
        makeFrame();
        m_frame->LoadAddons();
        // The marker holds the class id, a space and the display name, the same form
        // failingToolbarIsOffered checks for the broken bar.
        const QString marker = kProbe + QStringLiteral(" Probe Helper");
        if (notice) {
            // The marker names the helper during both creation and siting; with the notice on, its
            // text changes between the two steps.
            QCOMPARE(g_probe.events,
                     (QStringList{QStringLiteral("created: %1 | Loading BHO: Probe Helper").arg(marker),
                                  QStringLiteral("sited with browser: %1 | Attaching BHOProbe Helper").arg(marker)}));
        } else {
            QCOMPARE(g_probe.events, (QStringList{QStringLiteral("created: %1 | (none)").arg(marker),
                                                  QStringLiteral("sited with browser: %1 | (none)").arg(marker)}));
        }
        QCOMPARE(markerText(), QStringLiteral("(no marker)"));
        QCOMPARE(noticeText(), QStringLiteral("(none)"));
        // After the pass the marker and notice are both gone and the first-load flag is cleared.
        QVERIFY(!g_bFirstAddonLoad);
    }

    void laterPassesKeepHelperObjects()
    {
        registerHelper(kProbe, QStringLiteral("Probe Helper"));
        SetAddonClassResolver(&probeResolver);
        g_probe = ProbeLog();
        makeFrame();
        for (int pass = 0; pass < 3; ++pass)
            m_frame->LoadAddons();
        // Three passes create and site the helper only once, and keep a single hidden host for it.
        QCOMPARE(g_probe.created, 1);
        QCOMPARE(g_probe.sited, 1);
        QCOMPARE(helperHosts(*m_frame).size(), 1);
        QVERIFY(!helperHosts(*m_frame).front()->isVisible());
    }

    void failingHelperIsDisabledSilently()
    {
        // Registered, but no library serves the class.
        registerHelper(QStringLiteral(ORV_TEST_ADDON_BROKEN), QStringLiteral("Broken Helper"));
        // A config file exists, yet no dialog appears: unlike a toolbar, a failing helper is
        // disabled without a question.
        writeConfigFile();
        makeFrame();
        CDialogResponder responder;
        m_frame->LoadAddons();
        QVERIFY(responder.templates().isEmpty());
        CAddonItem* helper = FindAddonItem(QStringLiteral(ORV_TEST_ADDON_BROKEN), ADDON_HELPER_OBJECT);
        QVERIFY(helper);
        QCOMPARE(helper->m_bDisabled, 1);
        // Disabled with no instance kept, and the marker is removed even though the load failed.
        QVERIFY(!helper->m_pInstance);
        QCOMPARE(markerText(), QStringLiteral("(no marker)"));
    }

    void failingToolbarIsOffered_data()
    {
        QTest::addColumn<bool>("configFile");
        QTest::addColumn<bool>("promptSwitch");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("disabled");
        // Only the rows with both a config file and the prompt switch on ask; IDOK disables the
        // bar and IDCANCEL keeps it enabled.
        QTest::newRow("Yes: disabled") << true << true << int(IDOK) << true << true;
        QTest::newRow("No: stays enabled") << true << true << int(IDCANCEL) << true << false;
        QTest::newRow("switch off: disabled without a question") << true << false << int(IDOK) << false << true;
        QTest::newRow("no configuration file: disabled without a question") << false << true << int(IDOK) << false << true;
    }

    void failingToolbarIsOffered()
    {
        QFETCH(bool, configFile);
        QFETCH(bool, promptSwitch);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, disabled);
        const QString broken = QStringLiteral("{BADBA000-0000-4000-8000-000000000001}");
        registerToolbar(broken, QStringLiteral("Broken Bar"));
        if (configFile)
            writeConfigFile();
        makeFrame();
        // Set after makeFrame, so only the pass sees them; the notice is turned on so its text can
        // be read while the dialog is open.
        bPromptUnstableAddons = promptSwitch;
        bShowAddonsLoading = true;
        CDialogResponder responder;
        QString shownName;
        QString markerMeanwhile;
        QString noticeMeanwhile;
        // Captures the name in item 48833 together with the marker and notice at the moment of the
        // question. This shows the marker still names the bar while the user decides.
        responder.setAnswerFunction([&](CDialog& dialog) {
            shownName = dialog.GetDlgItemText(48833);
            markerMeanwhile = markerText();
            noticeMeanwhile = noticeText();
            return answer;
        });
        const int barsBefore = m_frame->GetCommandBars()->count();
        m_frame->LoadAddons();
        QCOMPARE(responder.templates(), asked ? QList<UINT>{50007} : QList<UINT>{});
        if (asked) {
            QCOMPARE(shownName, QStringLiteral("Broken Bar"));
            QCOMPARE(markerMeanwhile, broken + QStringLiteral(" Broken Bar"));
            QCOMPARE(noticeMeanwhile, QStringLiteral("Loading: Broken Bar"));
        }
        CAddonItem* bar = FindAddonItem(broken, ADDON_TOOLBAR);
        QCOMPARE(bar->m_bDisabled, BOOL(disabled));
        // No bar is made for an add-on without an instance.
        QCOMPARE(m_frame->GetCommandBars()->count(), barsBefore);
        QCOMPARE(markerText(), QStringLiteral("(no marker)"));
    }

    void toolbarAddonInItsOwnBar_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("systemColour");
        QTest::newRow("a title") << QStringLiteral("Test Band") << false;
        // Only the exact title gets the system colour; the row in capitals shows the match is
        // case-sensitive.
        QTest::newRow("Google exactly: the system colour") << QStringLiteral("Google") << true;
        QTest::newRow("google in other letters") << QStringLiteral("GOOGLE") << false;
    }

    void toolbarAddonInItsOwnBar()
    {
        QFETCH(QString, title);
        QFETCH(bool, systemColour);
        const QString folder = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/addons/lib");
        // Installs the test add-on library under the environment root so the band class really
        // loads.
        QVERIFY(!orvtest::installTestAddon(folder).isEmpty());
        const QString band = QStringLiteral(ORV_TEST_ADDON_BAND);
        registerToolbar(band, title);
        makeFrame();
        // On a shown frame, as after Manage Add-ons: the new bar must not be hidden by the pass.
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        CAddonItem* addon = FindAddonItem(band, ADDON_TOOLBAR);
        QVERIFY(addon);
        // Position 7 gives the bar id 43826 + 7 = 43833.
        addon->m_nToolbarPos = 7;
        m_frame->LoadAddons();
        QVERIFY(addon->m_pInstance);
        CommandBar* bar = barWithId(*m_frame, 43826 + 7);
        QVERIFY(bar);
        QCOMPARE(bar->title(), title);
        QCOMPARE(bar->controlCount(), 1);
        Control* control = bar->controlAt(0);
        // The bar's single control reuses id 42826 and takes the title as its caption.
        QCOMPARE(control->id(), 42826);
        QCOMPARE(control->caption(), title);
        QVERIFY(control->isTemporary());
        auto* host = qobject_cast<CAddToolWnd*>(addon->m_pToolbarHost);
        QVERIFY(host);
        QCOMPARE(host->m_bSystemColour, systemColour);
        // Index 0 because this add-on is the only item in g_AddonItems.
        QCOMPARE(host->m_nAddonIndex, 0);
        QVERIFY(host->m_hAddonWnd);
        QCOMPARE(host->m_hAddonWnd->parentWidget(), host);
        // The bar may dock at the top area but not at the left.
        QVERIFY(bar->toolBar()->isAreaAllowed(Qt::TopToolBarArea));
        QVERIFY(!bar->toolBar()->isAreaAllowed(Qt::LeftToolBarArea));
        QVERIFY(bar->isVisible());

        // Another pass leaves the bar as it is.
        m_frame->LoadAddons();
        // A repeat pass keeps the same bar, control and host objects.
        QCOMPARE(barWithId(*m_frame, 43826 + 7), bar);
        QCOMPARE(bar->controlCount(), 1);
        QCOMPARE(addon->m_pToolbarHost, host);

        // Disabled: the bar goes and the instance is released.
        addon->m_bDisabled = 1;
        // A pass over a disabled bar removes the bar and releases both its instance and its host.
        m_frame->LoadAddons();
        QVERIFY(!barWithId(*m_frame, 43826 + 7));
        QVERIFY(!addon->m_pInstance);
        QVERIFY(!addon->m_pToolbarHost);
    }
};

ORV_TEST_MAIN(TestMainFrameAddonLoading)
#include "tst_mainframe_addonloading.moc"
