#include "app/OrvApp.h"
#include "frame/MainFrame.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "HiveFileKit.h"
#include "HttpServer.h"
#include "ScopedEnv.h"
#include "SupportFileFixture.h"
#include "AppRunFixture.h"
#include "TestEnvironment.h"

#include "options/MouseClicks.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WindowMessages.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryValues.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// The program started on a registry store that is damaged or cannot be written: what still
// reads survives a start and a close, the damaged file is kept aside, the user is told once.
class TestDamagedStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void damagedPageKeepsTheReadableSession_data();
    void damagedPageKeepsTheReadableSession();
    void unwritableStoreIsToldOnce();

private:
    QString folder() const { return m_dir->path() + QStringLiteral("/registry"); }

    orvtest::HttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::optional<orvtest::ScopedEnv> m_folder;
};

namespace {

const QString kSection = QStringLiteral("MainFrame");
const QString kFillerKey = QStringLiteral("Software\\StoreFixture\\Filler");
constexpr int kFillers = 300;

CAppProfile profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QString::fromLatin1(COrvApp::kRegistryKey));
    return p;
}

QString fillerName(int i)
{
    return QStringLiteral("Filler%1").arg(i, 3, 10, QLatin1Char('0'));
}

QString fillerMark(int i)
{
    return QStringLiteral("filler-data-%1-").arg(i, 3, 10, QLatin1Char('0'));
}

QString readFiller(int i)
{
    HKEY key = nullptr;
    QString text;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kFillerKey, 0, KEY_READ, &key) == ERROR_SUCCESS)
        orv::registry::values::readString(key, fillerName(i), &text);
    RegCloseKey(key);
    return text;
}

QStringList tabUrls(const CMainFrame* frame)
{
    QStringList urls;
    for (CMDIChildWnd* child : frame->MDIGetChildren()) {
        auto* view = dynamic_cast<COrvView*>(child->GetActiveView());
        urls << (view && view->GetOrvDoc() ? view->GetOrvDoc()->GetUrl() : QStringLiteral("<no view>"));
    }
    return urls;
}

// The program's start, and its close by the main window as a user closes it.
struct Run : orvtest::AppRun
{
    Run()
    {
        boxes.setAnswerFunction([](const MessageBoxRequest& request) {
            return (request.type & MB_TYPEMASK) == MB_OKCANCEL ? IDOK : MessageBoxDefaultResult(request.type);
        });
        start();
    }
    void close()
    {
        g_Settings.ConfirmExit = 0;
        if (app.m_pMainWnd && !app.m_pMainWnd->IsDestroyed())
            app.m_pMainWnd->SendMessage(WM_CLOSE);
        end();
    }
};

} // namespace

void TestDamagedStore::initTestCase()
{
    QVERIFY(m_server.isListening());
    m_server.setFallback([](const orvtest::HttpRequest&) {
        return orvtest::HttpResponse::ok("<html><head><title>page</title></head><body>page</body></html>");
    });
}

void TestDamagedStore::init()
{
    g_Settings = FrameSettings{};
    g_MouseClicks.clear();
    QDir(GetAppDataFolder()).removeRecursively();
    QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
    // A store of the test's own, opened afresh as by a new process.
    m_dir = std::make_unique<QTemporaryDir>(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/store-XXXXXX"));
    QVERIFY(m_dir->isValid());
    orv::registry::store::closeStores();
    m_folder.emplace("ORVELLA_REGISTRY_DIR", QFile::encodeName(folder()));
}

void TestDamagedStore::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orv::registry::store::closeStores();
    m_folder.reset();
    orv::registry::store::takeNotices();
    m_dir.reset();
}

void TestDamagedStore::damagedPageKeepsTheReadableSession_data()
{
    QTest::addColumn<QString>("damage");
    // A page of other values: those are lost, the session is not.
    QTest::newRow("a page of other values") << "values";
    // The page through which the session's values are found, not the one that holds them: a
    // lookup fails, yet every value still reads.
    QTest::newRow("the page that finds the session") << "lookup";
    // The file's first page (its header and schema) zeroed: nothing reads through SQLite, every
    // value is still on its page.
    QTest::newRow("the first page, zeroed") << "first";
}

void TestDamagedStore::damagedPageKeepsTheReadableSession()
{
    QFETCH(QString, damage);
    const bool lookupPage = damage == QLatin1String("lookup");
    const bool firstPage = damage == QLatin1String("first");
    const QString a = m_server.url(QStringLiteral("/a")).toString();
    const QString b = m_server.url(QStringLiteral("/b")).toString();
    const QString session = a + QLatin1Char(';') + b + QLatin1Char(';');
    CAppProfile p = profile();
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("Startup"), 2));
    QVERIFY(p.WriteProfileString(kSection, QStringLiteral("LastVisited"), session));
    QVERIFY(p.WriteProfileString(kSection, QStringLiteral("LastVisitedState"), QStringLiteral("0;0;")));
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("LastVisitedActive"), 1));
    HKEY fillers = nullptr;
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, kFillerKey, 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &fillers, nullptr),
             ERROR_SUCCESS);
    for (int i = 0; i < kFillers; ++i)
        QCOMPARE(orv::registry::values::writeString(fillers, fillerName(i), fillerMark(i).repeated(6)), ERROR_SUCCESS);
    RegCloseKey(fillers);
    orv::registry::store::closeStores();

    // Values' rows hold their data and their names as given; the lookup pages hold the upper-case
    // names only.
    const QString hive = folder() + QStringLiteral("/HKCU.db");
    const QByteArray file = hivetest::readFile(hive);
    const QByteArray host = hivetest::utf16(m_server.url(QStringLiteral("/")).host());
    const int size = hivetest::pageSize(file);
    const int number = firstPage ? 1
        : lookupPage             ? hivetest::pageHolding(file, "LASTVISITED", {host, "LastVisited"})
                                 : hivetest::pageHolding(file, hivetest::utf16(fillerMark(150)), {host, "LastVisited", "Startup"});
    QVERIFY(number > 1 || firstPage);
    QList<int> lost;
    for (int i = 0; i < kFillers; ++i) {
        if (hivetest::page(file, number).contains(hivetest::utf16(fillerMark(i))))
            lost << i;
    }
    QCOMPARE(lost.isEmpty(), lookupPage || firstPage);
    QVERIFY(firstPage ? hivetest::overwritePage(hive, 1, QByteArray(size, '\0')) : hivetest::damagePage(hive, number, size));
    const QByteArray damaged = hivetest::readFile(hive);

    {
        Run run;
        QVERIFY(run.started);
        // The session was read, not defaults.
        QCOMPARE(tabUrls(run.frame()), (QStringList{a, b}));
        // Told once, with where the damaged file is now.
        const QStringList aside = QDir(folder()).entryList({QStringLiteral("HKCU-damaged-*.db")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(run.boxes.count(), 1);
        QVERIFY2(run.boxes.last().text.contains(folder() + u'/' + aside.first()), qPrintable(run.boxes.last().text));
        QCOMPARE(hivetest::readFile(folder() + u'/' + aside.first()), damaged);
        run.close();
        QCOMPARE(run.boxes.count(), 1);
    }

    // After the close: the session as it was, every value that read before still reads.
    QCOMPARE(p.GetProfileString(kSection, QStringLiteral("LastVisited")), session);
    QCOMPARE(p.GetProfileString(kSection, QStringLiteral("LastVisitedState")), QStringLiteral("0;0;"));
    QCOMPARE(p.GetProfileInt(kSection, QStringLiteral("LastVisitedActive"), 7), 1u);
    QCOMPARE(p.GetProfileInt(kSection, QStringLiteral("Startup"), 7), 2u);
    for (int i = 0; i < kFillers; ++i)
        QCOMPARE(readFiller(i), lost.contains(i) ? QString() : fillerMark(i).repeated(6));

    // The next start finds a sound store and says nothing.
    Run again;
    QVERIFY(again.started);
    QCOMPARE(again.boxes.count(), 0);
    QCOMPARE(tabUrls(again.frame()), (QStringList{a, b}));
    again.close();
}

void TestDamagedStore::unwritableStoreIsToldOnce()
{
    // Where the registry folder should be there is a file: nothing can be kept.
    QVERIFY(hivetest::writeFile(folder(), "not a folder"));
    {
        Run run;
        QVERIFY(run.started);
        QCOMPARE(run.boxes.count(), 1);
        QVERIFY2(run.boxes.last().text.contains(QStringLiteral("cannot be written")), qPrintable(run.boxes.last().text));
        QVERIFY(run.boxes.last().text.contains(folder()));
        run.close();
        QCOMPARE(run.boxes.count(), 1);
    }
    // The same process starting again is not told again.
    Run again;
    QVERIFY(again.started);
    QCOMPARE(again.boxes.count(), 0);
    again.close();
}

ORV_TEST_MAIN(TestDamagedStore)
#include "tst_damagedstore.moc"
