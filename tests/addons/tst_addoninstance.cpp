// Creating add-ons from their class ids: the test add-on library loaded as the program loads it,
// the refusals of classes and files that are not safe to load, and in-process classes.

#include "addons/AddonInstance.h"
#include "addons/Addons.h"

#include "platform/registry/Registry.h"

#include "InProcessAddon.h"
#include "TestAddonFixture.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each of these class ids comes from a build definition, and each names a class in the installed
// test library with its own behaviour, as the rows below expect: a band, a helper, a command
// target, a class whose instance cannot be made, one that throws while its class object is made,
// and one whose command fails.
const QString kBand = QStringLiteral(ORV_TEST_ADDON_BAND);
const QString kHelper = QStringLiteral(ORV_TEST_ADDON_HELPER);
const QString kCommand = QStringLiteral(ORV_TEST_ADDON_COMMAND);
const QString kBroken = QStringLiteral(ORV_TEST_ADDON_BROKEN);
const QString kThrows = QStringLiteral(ORV_TEST_ADDON_THROWS);
const QString kFailing = QStringLiteral(ORV_TEST_ADDON_FAILING);
// The test library does not serve kOther ("own library" expects "gave no class object"), so each
// row registers it against a different file to reach one refusal at a time.
const QString kOther = QStringLiteral("{0ADD0000-7E57-4000-8000-0000000000FF}");
// Only staticResolver answers kStatic, so the class exists just while that resolver is installed
// and is never in the registry.
const QString kStatic = QStringLiteral("{57A71C00-0000-4000-8000-000000000001}");

// Builds paths under the test environment's root: folder("lib") gives root + "/addons/lib", and
// folder of an empty string gives the add-ons folder itself, which init removes.
QString folder(const QString& name)
{
    return orvtest::TestEnvironment::instance()->root() + QStringLiteral("/addons/") + name;
}

// Returns true only when chmod reports 0; QFile::encodeName turns the path into the file system's
// byte encoding before the system call.
bool chmodPath(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// An in-process class: a site-able object that counts its instances.
int g_staticObjects = 0;

// The destructor is private, so code outside the class cannot delete an instance or make one as a
// local variable.
class StaticObject final : public CAddonObject<IAddonObjectWithSite>
{
public:
    StaticObject() { ++g_staticObjects; }
    // Only IID_IAddonUnknown and IID_IAddonObjectWithSite get the object; any other iid hands
    // Answer a null pointer.
    AddonResult QueryInterface(const char* iid, void** object) override
    {
        return Answer(object, AddonIidIn(iid, {IID_IAddonUnknown, IID_IAddonObjectWithSite})
                                  ? static_cast<IAddonObjectWithSite*>(this)
                                  : nullptr);
    }
    // Any site, null included, is accepted and nothing is kept, so siting and unsiting during
    // create and release never fail here.
    AddonResult SetSite(IAddonUnknown*) override { return ADDON_S_OK; }
    // The out pointer is set to null before the failure is returned, so a caller never reads a
    // stale site.
    AddonResult GetSite(const char*, void** site) override
    {
        *site = nullptr;
        return ADDON_E_FAIL;
    }

private:
    ~StaticObject() override { --g_staticObjects; }
};

// Matches the resolver signature and ignores the first argument; the Latin-1 buffer of kStatic
// lives until the end of the full expression, so its pointer stays valid for the whole call.
AddonResult staticResolver(std::int32_t, const char* clsid, const char* iid, void** object)
{
    return orvtest::resolveInProcess<StaticObject>(kStatic.toLatin1().constData(), clsid, iid, object);
}

} // namespace

class TestAddonInstance : public QObject
{
    Q_OBJECT
private slots:
    // The log path is exported once, before any test runs, so it is in the environment for every
    // library load that follows.
    void initTestCase() { qputenv("ORV_TEST_ADDON_LOG", QFile::encodeName(orvtest::addonLogPath())); }

    // Every test starts from empty hives, no log, a freshly installed library in addons/lib and no
    // resolver; without this reset a registration, chmod or link from one row would carry into the
    // next.
    void init()
    {
        RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software"));
        RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software"));
        QFile::remove(orvtest::addonLogPath());
        QDir(folder(QString())).removeRecursively();
        // An empty path from installTestAddon means the install failed, and the test stops here.
        QVERIFY(!orvtest::installTestAddon(folder(QStringLiteral("lib"))).isEmpty());
        // A resolver left installed by inProcessClasses would otherwise keep answering kStatic in
        // later tests.
        SetAddonClassResolver(nullptr);
    }

    // Each row holds a class id or ProgID, a setup keyword handled in creation, whether creation
    // must succeed, and a fragment the last error text must contain when it fails.
    void creation_data()
    {
        QTest::addColumn<QString>("clsid");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("reason");

        QTest::newRow("band from the machine's hive") << kBand << QString() << true << QString();
        QTest::newRow("helper object") << kHelper << QString() << true << QString();
        QTest::newRow("ProgID") << QStringLiteral("TestAddon.Band") << QStringLiteral("progid") << true << QString();
        // The user's hive maps kBand to a path that does not exist, yet creation still succeeds,
        // so the machine's registration is the one used.
        QTest::newRow("user's registration does not replace the machine's")
            << kBand << QStringLiteral("user shadow") << true << QString();
        QTest::newRow("not a class id") << QStringLiteral("{not-a-class}") << QString() << false
                                        << QStringLiteral("is not a class id or ProgID");
        QTest::newRow("unknown ProgID") << QStringLiteral("TestAddon.Nothing") << QString() << false
                                        << QStringLiteral("is not a class id or ProgID");
        // The same ProgID that works from the machine's hive counts as unknown when only the
        // user's hive has it.
        QTest::newRow("ProgID only in the user's hive") << QStringLiteral("TestAddon.Band") << QStringLiteral("user progid")
                                                        << false << QStringLiteral("is not a class id or ProgID");
        QTest::newRow("class only in the user's hive") << kOther << QStringLiteral("user class") << false
                                                       << QStringLiteral("registered only in the user's hive");
        QTest::newRow("unregistered class") << kOther << QString() << false << QStringLiteral("is not registered");
        QTest::newRow("relative path") << kOther << QStringLiteral("relative") << false << QStringLiteral("relative path");
        QTest::newRow("missing library") << kOther << QStringLiteral("missing") << false << QStringLiteral("does not exist");
        // The file mode 0775 and the folder mode 0757 both get the same refusal: write access for
        // group or for others, on the file or on its folder, is enough to refuse.
        QTest::newRow("group-writable library") << kBand << QStringLiteral("group-writable file") << false
                                                << QStringLiteral("writable by group or others");
        QTest::newRow("world-writable folder") << kBand << QStringLiteral("world-writable folder") << false
                                               << QStringLiteral("writable by group or others");
        // The link sits in the unchanged lib folder but points into a folder with mode 0775, so
        // the check is made on the link's target and its folder.
        QTest::newRow("link into a group-writable folder") << kOther << QStringLiteral("link") << false
                                                           << QStringLiteral("writable by group or others");
        QTest::newRow("library of another user") << kBand << QStringLiteral("other owner") << false
                                                 << QStringLiteral("owned by another user");
        QTest::newRow("not a library") << kOther << QStringLiteral("not a library") << false
                                       << QStringLiteral("could not be loaded");
        QTest::newRow("no factory") << kOther << QStringLiteral("no factory") << false << QStringLiteral("exports no");
        // "own library" registers kOther to the real test library, which loads but yields no class
        // object for that id.
        QTest::newRow("class the library does not serve") << kOther << QStringLiteral("own library") << false
                                                           << QStringLiteral("gave no class object");
        // The command class exists but offers no object with site, which a toolbar item needs.
        QTest::newRow("no object with site") << kCommand << QString() << false << QStringLiteral("offers no");
        QTest::newRow("instance cannot be created") << kBroken << QString() << false
                                                    << QStringLiteral("could not create an instance");
        QTest::newRow("exception while the class object is made") << kThrows << QString() << false
                                                                   << QStringLiteral("raised an exception");
    }

    void creation()
    {
        QFETCH(QString, clsid);
        QFETCH(QString, setup);
        QFETCH(bool, created);
        QFETCH(QString, reason);
        // This is the library init installed; the chmod and chown rows change it in place.
        const QString lib = folder(QStringLiteral("lib")) + QStringLiteral("/libtestaddon.so");
        if (setup == QLatin1String("progid")) {
            QVERIFY(orvtest::setRegistryText(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\TestAddon.Band\\CLSID"),
                                             QString(), kBand));
        } else if (setup == QLatin1String("user progid")) {
            QVERIFY(orvtest::setRegistryText(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\TestAddon.Band\\CLSID"),
                                             QString(), kBand));
        } else if (setup == QLatin1String("user shadow")) {
            QVERIFY(orvtest::registerAddonClass(kBand, QStringLiteral("/nonexistent/evil.so"), HKEY_CURRENT_USER));
        } else if (setup == QLatin1String("user class")) {
            QVERIFY(orvtest::registerAddonClass(kOther, lib, HKEY_CURRENT_USER));
        } else if (setup == QLatin1String("relative")) {
            // Registered with a bare file name and no folder, which the row expects to be refused
            // as a relative path.
            QVERIFY(orvtest::registerAddonClass(kOther, QStringLiteral("libtestaddon.so")));
        } else if (setup == QLatin1String("missing")) {
            QVERIFY(orvtest::registerAddonClass(kOther, folder(QStringLiteral("lib")) + QStringLiteral("/gone.so")));
        } else if (setup == QLatin1String("group-writable file")) {
            // 0775 adds group write to the library file and leaves its folder as it was.
            QVERIFY(chmodPath(lib, 0775));
        } else if (setup == QLatin1String("world-writable folder")) {
            // 0757 gives others write access to the folder but not the group.
            QVERIFY(chmodPath(folder(QStringLiteral("lib")), 0757));
        } else if (setup == QLatin1String("link")) {
            // A second copy of the library goes into its own folder, which is then made
            // group-writable, so that only the link's target is unsafe.
            const QString open = orvtest::installAddonLibrary(folder(QStringLiteral("open")));
            QVERIFY(!open.isEmpty());
            QVERIFY(chmodPath(folder(QStringLiteral("open")), 0775));
            const QString link = folder(QStringLiteral("lib")) + QStringLiteral("/link.so");
            QVERIFY(QFile::link(open, link));
            QVERIFY(orvtest::registerAddonClass(kOther, link));
        } else if (setup == QLatin1String("other owner")) {
            // Only root can change a file's owner, so the row is skipped for any other user.
            if (::getuid() != 0)
                QSKIP("only root can give the library to another user");
            // Hands the file to uid and gid 65534, which differ from root, the user running the
            // row.
            QCOMPARE(::chown(QFile::encodeName(lib).constData(), 65534, 65534), 0);
        } else if (setup == QLatin1String("no factory")) {
            // Installs a library built from ORV_TEST_ADDON_NOFACTORY_FILE under the name
            // libnofactory.so, in the same safe folder.
            const QString path = orvtest::installAddonLibrary(folder(QStringLiteral("lib")),
                                                              QStringLiteral(ORV_TEST_ADDON_NOFACTORY_FILE),
                                                              QStringLiteral("libnofactory.so"));
            QVERIFY(!path.isEmpty());
            QVERIFY(orvtest::registerAddonClass(kOther, path));
        } else if (setup == QLatin1String("not a library")) {
            // A text file named like a library with mode 0644 passes the writability and owner
            // checks, so it fails only when it is loaded.
            const QString path = folder(QStringLiteral("lib")) + QStringLiteral("/text.so");
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a library\n");
            text.close();
            QVERIFY(chmodPath(path, 0644));
            QVERIFY(orvtest::registerAddonClass(kOther, path));
        } else if (setup == QLatin1String("own library")) {
            QVERIFY(orvtest::registerAddonClass(kOther, lib));
        }

        // ADDON_TOOLBAR is the type whose creation needs an object with site, as the "no object
        // with site" row shows.
        CAddonItem item;
        item.m_nType = ADDON_TOOLBAR;
        item.m_strClsid = clsid;
        // CreateAddonInstance returns a BOOL, so the expected bool is turned into BOOL to compare
        // equal.
        QCOMPARE(CreateAddonInstance(&item), BOOL(created));
        QCOMPARE(item.m_pInstance != nullptr, created);
        // Success must leave no error text, and release must set the item's pointer back to null.
        if (created) {
            QVERIFY(AddonLastError().isEmpty());
            ReleaseAddonInstance(&item);
            QVERIFY(!item.m_pInstance);
        } else {
            // QVERIFY2 prints the actual error when the fragment is missing; the log check shows
            // that no failed row made a band object, including the kBand rows refused by the file
            // checks.
            QVERIFY2(AddonLastError().contains(reason), qPrintable(AddonLastError()));
            QVERIFY(!orvtest::addonLogLines().contains(QStringLiteral("band created")));
        }
    }

    // The second call names an invalid class id yet still returns TRUE with the same pointer and
    // no second "band created", so an item that already holds an instance is returned as it is.
    void existingInstanceIsKept()
    {
        CAddonItem item;
        item.m_nType = ADDON_TOOLBAR;
        item.m_strClsid = kBand;
        QCOMPARE(CreateAddonInstance(&item), TRUE);
        IAddonObjectWithSite* first = item.m_pInstance;
        item.m_strClsid = QStringLiteral("{not-a-class}");
        QCOMPARE(CreateAddonInstance(&item), TRUE);
        QCOMPARE(item.m_pInstance, first);
        QCOMPARE(orvtest::addonLogLines().count(QStringLiteral("band created")), 1);
        ReleaseAddonInstance(&item);
        // Release unsites the band before destroying it, and the whole log holds just these three
        // lines.
        QCOMPARE(orvtest::addonLogLines(), (QStringList{QStringLiteral("band created"), QStringLiteral("band unsited"),
                                          QStringLiteral("band destroyed")}));
    }

    // When creation fails, m_pInstance must be null afterwards, even though it held a non-null
    // value before the call.
    void failedCreationClearsTheInstance()
    {
        CAddonItem item;
        item.m_nType = ADDON_HELPER_OBJECT;
        item.m_strClsid = kBroken;
        item.m_pInstance = reinterpret_cast<IAddonObjectWithSite*>(quintptr(0x10)); // left from before
        QCOMPARE(item.CreateHelperInstance(), FALSE);
        QVERIFY(!item.m_pInstance);
    }

    // Each row gives the item type, class id, expected result as 1 or 0, and whether an instance
    // must exist; toolbar and extension items return 1 and make nothing, even for the class that
    // cannot be created.
    void helperInstance_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("clsid");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("instance");
        QTest::newRow("helper object") << ADDON_HELPER_OBJECT << kHelper << 1 << true;
        QTest::newRow("helper object that cannot be made") << ADDON_HELPER_OBJECT << kBroken << 0 << false;
        QTest::newRow("helper object without object with site") << ADDON_HELPER_OBJECT << kCommand << 0 << false;
        QTest::newRow("toolbar: nothing done") << ADDON_TOOLBAR << kBand << 1 << false;
        QTest::newRow("extension: nothing done") << ADDON_EXTENSION << kBroken << 1 << false;
    }

    void helperInstance()
    {
        QFETCH(int, type);
        QFETCH(QString, clsid);
        QFETCH(int, result);
        QFETCH(bool, instance);
        CAddonItem item;
        item.m_nType = type;
        item.m_strClsid = clsid;
        QCOMPARE(item.CreateHelperInstance(), BOOL(result));
        QCOMPARE(item.m_pInstance != nullptr, instance);
        // Release runs on every row, including those whose item holds no instance.
        ReleaseAddonInstance(&item);
        if (instance)
            QVERIFY(orvtest::addonLogLines().contains(QStringLiteral("helper destroyed")));
    }

    // Each row gives the exact log: the band row shows ExecCommandObject creating, running and
    // destroying a band, the helper is made and destroyed without running anything, and the
    // failing, broken and unregistered classes log nothing.
    void defaultCommand_data()
    {
        QTest::addColumn<QString>("clsid");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("command target") << kCommand << 1 << QStringList{QStringLiteral("command exec - 0 0")};
        QTest::newRow("band") << kBand << 1
                              << QStringList{QStringLiteral("band created"), QStringLiteral("band exec 0"),
                                             QStringLiteral("band destroyed")};
        QTest::newRow("no command target") << kHelper << 0 << QStringList{QStringLiteral("helper destroyed")};
        QTest::newRow("command fails") << kFailing << 0 << QStringList();
        QTest::newRow("cannot be created") << kBroken << 0 << QStringList();
        // kOther is unregistered here because init cleared both hives.
        QTest::newRow("unregistered") << kOther << 0 << QStringList();
    }

    void defaultCommand()
    {
        QFETCH(QString, clsid);
        QFETCH(int, result);
        QFETCH(QStringList, log);
        // ExecCommandObject takes only the class id; no item is involved.
        QCOMPARE(ExecCommandObject(clsid), BOOL(result));
        QCOMPARE(orvtest::addonLogLines(), log);
    }

    // An extension item's Execute runs the command of its class and logs the same line as
    // ExecCommandObject does for the command class.
    void extensionRunsItsClassCommand()
    {
        CAddonItem item;
        item.m_nType = ADDON_EXTENSION;
        item.m_strClsid = kCommand;
        QCOMPARE(item.Execute(), TRUE);
        QCOMPARE(orvtest::addonLogLines(), QStringList{QStringLiteral("command exec - 0 0")});
    }

    void inProcessClasses()
    {
        // Once installed, the resolver supplies kStatic without any registry entry.
        SetAddonClassResolver(&staticResolver);
        CAddonItem item;
        item.m_nType = ADDON_TOOLBAR;
        item.m_strClsid = kStatic;
        QCOMPARE(CreateAddonInstance(&item), TRUE);
        // Exactly one object exists after creation, and none after release.
        QCOMPARE(g_staticObjects, 1);
        ReleaseAddonInstance(&item);
        QCOMPARE(g_staticObjects, 0);

        // Classes the resolver does not serve still come from the registry.
        CAddonItem band;
        // This item keeps the type it was constructed with; the registry still supplies the band
        // while the resolver is installed.
        band.m_strClsid = kBand;
        QCOMPARE(CreateAddonInstance(&band), TRUE);
        ReleaseAddonInstance(&band);

        // With the resolver cleared, nothing registers kStatic any more, so the same creation now
        // fails.
        SetAddonClassResolver(nullptr);
        CAddonItem gone;
        gone.m_strClsid = kStatic;
        QCOMPARE(CreateAddonInstance(&gone), FALSE);
    }
};

ORV_TEST_MAIN(TestAddonInstance)
#include "tst_addoninstance.moc"
