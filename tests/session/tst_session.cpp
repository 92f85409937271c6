/*
 * Tests the session the main frame saves and restores, the start pages it opens and how it stores
 * and applies its window placement, each against the real application, main frame and tabs. Each
 * test writes the values it needs into the program's store through profile(), starts the
 * application with Run and then checks either what the frame wrote back or which tabs it opened.
 * Tab addresses come from one local HTTP server that answers any path with the same small page, so
 * any address in the data rows loads. init wipes the store, the settings and the application data
 * before each test, so no test sees another's session or placement. The placement tests also call
 * WINDOWPLACEMENT's byte form and the placement functions directly, with rectangles derived from
 * the primary screen's free area.
 */
#include "system/FolderHelpers.h"
#include "settings/FrameSettings.h"
#include "session/InformationPage.h"
#include "frame/MainFrame.h"
#include "frame/MainFrameIds.h"
#include "app/OrvApp.h"
#include "view/OrvDoc.h"
#include "session/SessionTokens.h"
#include "tabs/TabOpening.h"
#include "session/WindowPlacement.h"

#include "HttpServer.h"
#include "SupportFileFixture.h"
#include "AppRunFixture.h"
#include "TestEnvironment.h"

#include "options/MouseClicks.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/webcontrol/WebBrowser.h"
#include "view/OrvView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <limits>

// The saved session, the start pages and the main window's placement, with the real
// application object, main frame and tabs.
class TestSession : public QObject
{
    Q_OBJECT

private slots:
    // Checks that the shared server is listening and gives it the page it serves for every path
    // the tests ask for.
    void initTestCase();
    // Brings back default settings and an empty store before each test; a session or placement
    // left by the previous test would change what the next start opens.
    void init();
    // Deletes objects whose deletion was posted, such as the frame's parts, before the next test
    // starts a new application.
    void cleanup();

    // Rows pair an address with its stored form; each row is also read back through the unescape.
    void addressEscape_data();
    void addressEscape();
    // Addresses stored before the escape existed must keep reading as they did.
    void oldListsReadTheSame();
    void saveAndRestore_data();
    void saveAndRestore();
    void restoreStoredList_data();
    void restoreStoredList();
    void catalogueFileReopensSession();
    void startPages_data();
    void startPages();
    void videoViewStartDialogs_data();
    void videoViewStartDialogs();
    void placementRecord();
    void damagedPlacement_data();
    void damagedPlacement();
    void loadPlacement_data();
    void loadPlacement();
    void placementLargerThanTheScreen_data();
    void placementLargerThanTheScreen();
    void placementInsideTheScreen_data();
    void placementInsideTheScreen();
    void savePlacement();

private:
    // One server for the whole test case; the address of every tab opened in a test is built from
    // its root.
    orvtest::HttpServer m_server;
};

namespace {

// The section of the store the main frame writes its session and placement to.
const QString kSection = QStringLiteral("MainFrame");

// Builds a profile with the program's name and registry key, so the tests read and write the same
// values the started application does; a new object is made on each call.
CAppProfile profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QString::fromLatin1(COrvApp::kRegistryKey));
    return p;
}

// "<missing>" as the default tells a value that was never written apart from an empty string that
// was.
QString readString(const QString& name)
{
    return profile().GetProfileString(kSection, name, QStringLiteral("<missing>"));
}

// Leaves the array empty when the value is absent or cannot be read as binary.
QByteArray readBinary(const QString& name)
{
    QByteArray data;
    profile().GetProfileBinary(kSection, name, &data);
    return data;
}

// -99 as the default tells an unwritten value apart from any index or flag the frame stores.
int readInt(const QString& name)
{
    return int(profile().GetProfileInt(kSection, name, -99));
}

// The application object started as the program starts it, with no argument.
struct Run : orvtest::AppRun
{
    // Starts the application in the constructor; each test checks started before it touches the
    // frame.
    Run() { start(); }

    // The start-up prompts come on a timer a second after the start; a loaded machine can let
    // it fire within the start pages' pumps, and a first start's first-run page then opens in a
    // tab of its own. Not what the start pages' tests look at.
    void withoutStartupPrompts()
    {
        // No frame means the start failed, and there is no timer to stop.
        if (CMainFrame* main = frame())
            main->KillTimer(TIMER_STARTUP_PROMPTS);
    }
};

// A null child gives a null view, and so does an active view that is not a COrvView, as
// dynamic_cast returns null.
COrvView* viewOf(CMDIChildWnd* child)
{
    return child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr;
}

// One open tab: its document's address and its Video View mark.
struct Tab
{
    QString url;
    bool videoView = false;
};

// Lists the tabs in the frame's child order, which is the order the session is saved in; a child
// without a view or document shows as "<no view>" and counts as not marked.
QList<Tab> tabsOf(const CMainFrame* frame)
{
    QList<Tab> tabs;
    for (CMDIChildWnd* child : frame->MDIGetChildren()) {
        COrvView* view = viewOf(child);
        tabs.append({view && view->GetOrvDoc() ? view->GetOrvDoc()->GetUrl() : QStringLiteral("<no view>"),
                     view && view->m_bVideoView});
    }
    return tabs;
}

QStringList urlsOf(const QList<Tab>& tabs)
{
    QStringList urls;
    for (const Tab& tab : tabs)
        urls << tab.url;
    return urls;
}

QList<bool> marksOf(const QList<Tab>& tabs)
{
    QList<bool> marks;
    for (const Tab& tab : tabs)
        marks << tab.videoView;
    return marks;
}

// The tab can show another address while the page loads, so this waits on each completed document
// until the first tab's address matches; it returns false with no tab or document, or when a wait
// of kSlowWorkMs passes without a completed document.
bool waitForFirstTabAt(const CMainFrame* frame, const QString& url)
{
    const QList<CMDIChildWnd*> children = frame->MDIGetChildren();
    COrvView* view = children.isEmpty() ? nullptr : viewOf(children.first());
    if (!view || !view->GetOrvDoc())
        return false;
    QSignalSpy completed(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
    while (view->GetOrvDoc()->GetUrl() != url) {
        if (!completed.wait(orvtest::kSlowWorkMs))
            return false;
    }
    return true;
}

// -1 when no child is active, as indexOf gives for a missing child.
int activePosition(const CMainFrame* frame)
{
    return int(frame->MDIGetChildren().indexOf(frame->MDIGetActive()));
}

// Writes the three values a restore reads: the addresses, their marks and the active index, all as
// the frame stores them.
void writeSession(const QString& addresses, const QString& marks, int active)
{
    CAppProfile p = profile();
    QVERIFY(p.WriteProfileString(kSection, QStringLiteral("LastVisited"), addresses));
    QVERIFY(p.WriteProfileString(kSection, QStringLiteral("LastVisitedState"), marks));
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("LastVisitedActive"), active));
}

// Sets only the show command and the normal rectangle through setNormalRect; the tests compare
// only these fields.
WINDOWPLACEMENT placement(UINT showCmd, const QRect& normal)
{
    WINDOWPLACEMENT record;
    record.showCmd = showCmd;
    record.setNormalRect(normal);
    return record;
}

// A window stored in its normal state at this rectangle, restored at the next start.
bool storeNormalPlacement(const QRect& stored)
{
    CAppProfile p = profile();
    return p.WriteProfileBinary(kSection, QStringLiteral("WndPlacement"), placement(SW_SHOWNORMAL, stored).toBytes())
        && p.WriteProfileInt(kSection, QStringLiteral("RestoreWindowPos"), 1)
        && p.WriteProfileInt(kSection, QStringLiteral("Startup"), 3);
}

// A record with the normal rectangle's fields as stored, whatever they are.
WINDOWPLACEMENT rawPlacement(UINT showCmd, LONG left, LONG top, LONG right, LONG bottom)
{
    // Writes the edges directly instead of through setNormalRect, so inverted edges and edges
    // whose difference overflows can be stored as a damaged record would hold them.
    WINDOWPLACEMENT record;
    record.showCmd = showCmd;
    record.normalLeft = left;
    record.normalTop = top;
    record.normalRight = right;
    record.normalBottom = bottom;
    return record;
}

// The extremes of LONG, used to build edges whose width or height overflows when worked out.
constexpr LONG kLongMin = std::numeric_limits<LONG>::min();
constexpr LONG kLongMax = std::numeric_limits<LONG>::max();

} // namespace

// Registers the list types so they can be test data columns.
Q_DECLARE_METATYPE(QList<bool>)
Q_DECLARE_METATYPE(QList<UINT>)

void TestSession::initTestCase()
{
    // Without a listening server no tab in the tests could load.
    QVERIFY(m_server.isListening());
    m_server.setFallback([](const orvtest::HttpRequest&) {
        return orvtest::HttpResponse::ok("<html><head><title>page</title></head><body>page</body></html>");
    });
}

void TestSession::init()
{
    // Globals the application reads at its start; the previous test may have changed them in
    // memory.
    g_Settings = FrameSettings{};
    g_MouseClicks.clear();
    // Deletes the whole Software tree, so nothing stored by a previous test survives.
    RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software"));
    QDir(GetAppDataFolder()).removeRecursively();
    // The application's start needs these files in its data folder.
    QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
    // The default-browser check would open a page of its own.
    QVERIFY(profile().WriteProfileInt(QStringLiteral("General"), QStringLiteral("TestDefaultWebBrowser"), 0));
}

void TestSession::cleanup()
{
    // Objects scheduled with deleteLater during a test are deleted here, before the next test's
    // start.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestSession::addressEscape_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stored");

    QTest::newRow("plain") << "http://a.example/x?y=1" << "http://a.example/x?y=1";
    // Each ';' becomes "%3B", as ';' separates the addresses in a stored list.
    QTest::newRow("semicolons") << "http://a.example/p;jsessionid=1?q=a;b" << "http://a.example/p%3Bjsessionid=1?q=a%3Bb";
    // The '%' of an existing "%3B" becomes "%25", so reading back gives "%3B" again and not a ';'.
    QTest::newRow("escaped semicolon kept") << "http://a.example/?q=%3B" << "http://a.example/?q=%253B";
    QTest::newRow("twice escaped semicolon kept") << "http://a.example/?q=%253B;" << "http://a.example/?q=%25253B%3B";
    // "%25" not followed by "3B", and lowercase "%3b", stay as they are, and reading back leaves
    // them alone as well.
    QTest::newRow("other escapes untouched") << "http://a.example/?q=100%25&r=%3b" << "http://a.example/?q=100%25&r=%3b";
    // The lone '%' stays, and only the ';' after it is escaped: "%" then "%3B".
    QTest::newRow("percent before a semicolon") << "%;" << "%%3B";
    QTest::newRow("percent-25 before a semicolon") << "%25;" << "%25%3B";
    QTest::newRow("lone percent at the end") << "a%" << "a%";
    QTest::newRow("empty") << "" << "";
}

void TestSession::addressEscape()
{
    // Round trip: the stored form has no ';' left, and unescaping gives the address back exactly.
    QFETCH(QString, address);
    QFETCH(QString, stored);
    QCOMPARE(EscapeSessionAddress(address), stored);
    QVERIFY(!stored.contains(QLatin1Char(';')));
    QCOMPARE(UnescapeSessionAddress(stored), address);
}

void TestSession::oldListsReadTheSame()
{
    // Lists written before the escape: addresses without ";" and without "%3B" read unchanged.
    const QString old = QStringLiteral("http://a.example/?q=100%25;about:blank;file:///c/x%20y.html;");
    QStringList read;
    // SplitSessionTokens drops the empty token after the last ';', so three addresses come back.
    for (const QString& token : SplitSessionTokens(old))
        read << UnescapeSessionAddress(token);
    QCOMPARE(read, (QStringList{"http://a.example/?q=100%25", "about:blank", "file:///c/x%20y.html"}));
    // A catalogue token is decided by the name's ending: ".SEQ" counts, ".seq" inside a longer
    // name such as ".seq.html" does not.
    QVERIFY(IsCatalogueToken(QStringLiteral("C:/videos/sites.SEQ")));
    QVERIFY(!IsCatalogueToken(QStringLiteral("http://a.example/list.seq.html")));
}

void TestSession::saveAndRestore_data()
{
    // Besides the saved addresses, the rows give the marks string and active index expected in the
    // store and what the next start restores from them.
    QTest::addColumn<QStringList>("paths");   // "" is a tab that never navigated, "info" the information page
    QTest::addColumn<QList<bool>>("marks");
    QTest::addColumn<int>("active");
    QTest::addColumn<QStringList>("savedPaths");
    QTest::addColumn<int>("savedActive"); // the active tab's place among the saved ones
    QTest::addColumn<QString>("savedMarks");
    QTest::addColumn<QList<bool>>("restoredMarks");
    QTest::addColumn<int>("restoredActive");

    // Marks are stored as "0;" or "1;" per saved tab, in tab order.
    QTest::newRow("three tabs, middle active")
        << QStringList{"/a", "/b", "/c"} << QList<bool>{false, true, false} << 1
        << QStringList{"/a", "/b", "/c"} << 1 << "0;1;0;" << QList<bool>{false, true, false} << 1;
    QTest::newRow("semicolons in addresses")
        << QStringList{"/p;jsessionid=7?q=a;b", "/x?q=%3B"} << QList<bool>{false, false} << 0
        << QStringList{"/p;jsessionid=7?q=a;b", "/x?q=%3B"} << 0 << "0;0;" << QList<bool>{false, false} << 0;
    // The unnavigated tab is left out, so the active third tab is saved at position 1, and the
    // marks after it move up with it.
    QTest::newRow("tab without address keeps the later marks and the active tab")
        << QStringList{"/a", "", "/b"} << QList<bool>{false, true, true} << 2
        << QStringList{"/a", "/b"} << 1 << "0;1;" << QList<bool>{false, true} << 1;
    // The information page is dropped like an empty tab; the active second tab is saved at
    // position 0.
    QTest::newRow("information page is not saved and not counted")
        << QStringList{"info", "/a", "/b"} << QList<bool>{false, false, false} << 1
        << QStringList{"/a", "/b"} << 0 << "0;0;" << QList<bool>{false, false} << 0;
    // restoredActive -1 means no active tab is checked, as nothing is restored.
    QTest::newRow("no tab") << QStringList{} << QList<bool>{} << 0 << QStringList{} << 0 << "" << QList<bool>{} << -1;
}

void TestSession::saveAndRestore()
{
    QFETCH(QStringList, paths);
    QFETCH(QList<bool>, marks);
    QFETCH(int, active);
    QFETCH(QStringList, savedPaths);
    QFETCH(int, savedActive);
    QFETCH(QString, savedMarks);
    QFETCH(QList<bool>, restoredMarks);
    QFETCH(int, restoredActive);
    // Turns a data row's path into the tab's address: "info" gives the information page, "" an
    // empty address for a tab that never navigated, anything else the server root plus the path.
    const auto address = [this](const QString& path) {
        if (path == QLatin1String("info"))
            return QString::fromLatin1(kInformationPage);
        return path.isEmpty() ? QString() : m_server.url().toString(QUrl::RemovePath) + path;
    };
    QStringList savedUrls;
    QString savedList;
    // The expected list is each address escaped and followed by ';', the form the frame writes.
    for (const QString& path : savedPaths) {
        savedUrls << address(path);
        savedList += EscapeSessionAddress(address(path)) + QLatin1Char(';');
    }

    // With Startup at 3 the first start opens no tab, as the check on the children below expects;
    // the tabs are then exactly the ones the test opens.
    QVERIFY(profile().WriteProfileInt(kSection, QStringLiteral("Startup"), 3));
    {
        Run run;
        QVERIFY(run.started);
        CMainFrame* frame = run.frame();
        QCOMPARE(frame->MDIGetChildren().size(), 0);
        for (int i = 0; i < paths.size(); ++i) {
            // Each tab opens at the blank page, then gets its row's address and mark set directly,
            // with no navigation, so the saved list depends on the row alone.
            COrvView* view = OpenUrlInTab(FALSE, QStringLiteral("about:blank"), FALSE, FALSE, TRUE);
            QVERIFY(view);
            view->GetOrvDoc()->SetUrl(address(paths[i]));
            view->m_bVideoView = marks[i];
        }
        // With no tab there is nothing to activate; the active index from the row is ignored then.
        if (!paths.isEmpty())
            frame->MDIActivate(frame->MDIGetChildren().at(active));
        frame->SaveSession();

        QCOMPARE(readString(QStringLiteral("LastVisited")), savedList);
        QCOMPARE(readString(QStringLiteral("LastVisitedState")), savedMarks);
        QCOMPARE(readInt(QStringLiteral("LastVisitedActive")), savedActive);
        // LastOpenedActive holds the active tab's mark as 0 or 1, and is not written at all when
        // no tab is open, so the default -99 is read.
        QCOMPARE(readInt(QStringLiteral("LastOpenedActive")), paths.isEmpty() ? -99 : int(marks[active]));
        // The placement is saved with the session, in its 44-byte form.
        QCOMPARE(readBinary(QStringLiteral("WndPlacement")).size(), 44);
    }

    // The next start restores it.
    QVERIFY(profile().WriteProfileInt(kSection, QStringLiteral("Startup"), 2));
    Run run;
    QVERIFY(run.started);
    // Compared with the saved addresses unescaped: semicolons in an address come back as they
    // were.
    const QList<Tab> tabs = tabsOf(run.frame());
    QCOMPARE(urlsOf(tabs), savedUrls);
    QCOMPARE(marksOf(tabs), restoredMarks);
    if (restoredActive >= 0)
        QCOMPARE(activePosition(run.frame()), restoredActive);
    else if (!tabs.isEmpty()) // no tab at the stored position: the last one opened stays active
        QCOMPARE(activePosition(run.frame()), int(tabs.size()) - 1);
}

void TestSession::restoreStoredList_data()
{
    // The rows give the stored list, marks and active index as written, then the tabs, marks and
    // active position expected after the start.
    QTest::addColumn<QString>("addresses"); // "%h" is the test server
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("active");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QList<bool>>("tabMarks");
    QTest::addColumn<int>("activeTab");

    // Marks follow the stored positions, so b takes the third mark, "1"; the stored active value 2
    // ends on c, the third tab opened.
    QTest::newRow("catalogue files are skipped but counted")
        << "%h/a;/home/u/sites.SEQ;%h/b;%h/c;" << "0;0;1;0;" << 2
        << QStringList{"%h/a", "%h/b", "%h/c"} << QList<bool>{false, true, false} << 2;
    QTest::newRow("a name merely containing .seq is a page")
        << "%h/list.seq.html;%h/b;" << "0;0;" << 0
        << QStringList{"%h/list.seq.html", "%h/b"} << QList<bool>{false, false} << 0;
    // The empty token between the two semicolons opens no tab, and c, past the last stored mark,
    // opens unmarked.
    QTest::newRow("double semicolon and a missing mark")
        << "%h/a;;%h/b;%h/c" << "1;0;" << 0
        << QStringList{"%h/a", "%h/b", "%h/c"} << QList<bool>{true, false, false} << 0;
    QTest::newRow("empty list") << "" << "" << 0 << QStringList{} << QList<bool>{} << -1;
    // "<missing>" writes nothing at all, so the start reads the defaults, and no tab opens.
    QTest::newRow("defaults") << "<missing>" << "<missing>" << 0 << QStringList{} << QList<bool>{} << -1;
}

void TestSession::restoreStoredList()
{
    QFETCH(QString, addresses);
    QFETCH(QString, marks);
    QFETCH(int, active);
    QFETCH(QStringList, tabs);
    QFETCH(QList<bool>, tabMarks);
    QFETCH(int, activeTab);
    const QString host = m_server.url().toString(QUrl::RemovePath);
    // Only rows other than "<missing>" write a session; "%h" becomes the server root in both the
    // stored list and the expected tabs.
    if (addresses != QLatin1String("<missing>"))
        writeSession(addresses.replace(QStringLiteral("%h"), host), marks, active);
    tabs.replaceInStrings(QStringLiteral("%h"), host);
    QVERIFY(profile().WriteProfileInt(kSection, QStringLiteral("Startup"), 2));

    Run run;
    QVERIFY(run.started);
    const QList<Tab> opened = tabsOf(run.frame());
    QCOMPARE(urlsOf(opened), tabs);
    QCOMPARE(marksOf(opened), tabMarks);
    if (activeTab >= 0)
        QCOMPARE(activePosition(run.frame()), activeTab);
    // An active tab in Video View puts the Navigate toolbar into Video View (its search box shows).
    QCOMPARE(run.frame()->m_pNavigateBar->controlAt(13)->isVisible(), activeTab >= 0 && tabMarks.value(activeTab));
}

// Opening a catalogue file after a start that opened no tab reopens the stored session after the
// file's own tab.
void TestSession::catalogueFileReopensSession()
{
    const QString host = m_server.url().toString(QUrl::RemovePath);
    // The session's marks are 0 then 1, so b alone comes back in Video View.
    writeSession(host + QStringLiteral("/a;") + host + QStringLiteral("/b;"), QStringLiteral("0;1;"), 0);
    QVERIFY(profile().WriteProfileInt(kSection, QStringLiteral("Startup"), 3));
    // An empty file is enough; only its name's ending makes it a catalogue file.
    const QString catalogue = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/sites.SEQ");
    QFile file(catalogue);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    Run run;
    QVERIFY(run.started);
    // The import dialog comes first; the session opens whatever it answers.
    CDialogResponder dialogs;
    dialogs.queueAnswer(IDCANCEL);
    QVERIFY(run.app.OpenDocumentFile(catalogue));
    QCOMPARE(dialogs.templates(), QList<UINT>({57159}));
    const QList<Tab> tabs = tabsOf(run.frame());
    // The file's tab comes first, then the session's tabs in stored order, though the dialog was
    // cancelled.
    QCOMPARE(urlsOf(tabs), (QStringList{catalogue, host + QStringLiteral("/a"), host + QStringLiteral("/b")}));
    QCOMPARE(marksOf(tabs), (QList<bool>{false, false, true}));
}

void TestSession::startPages_data()
{
    // Rows give the start page setting and a stored session, with the tabs expected after the
    // start pages open and the first tab's mark.
    QTest::addColumn<int>("startup");
    QTest::addColumn<QString>("addresses");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("videoView");

    const QString search = QString::fromLatin1(kSearchStartPage);
    // "<missing>" rows write no session, so only the Startup setting decides the page.
    QTest::newRow("0: blank page") << 0 << "<missing>" << "<missing>" << QStringList{"about:blank"} << false;
    // No home page set: the home button's page is the blank page.
    QTest::newRow("1: home page") << 1 << "<missing>" << "<missing>" << QStringList{"about:blank"} << false;
    QTest::newRow("4: search page") << 4 << "<missing>" << "<missing>" << QStringList{search} << false;
    QTest::newRow("other value: nothing") << 5 << "<missing>" << "<missing>" << QStringList{} << false;
    // A catalogue file as the session's first address stops the start page, whatever Startup says.
    QTest::newRow("first session tab a catalogue file: nothing")
        << 0 << "/home/u/a.seq;http://b.example/;" << "0;0;" << QStringList{} << false;
    // The start page takes the Video View mark of the session's first tab.
    QTest::newRow("first session tab in Video View: so is the start page")
        << 4 << "http://b.example/;http://c.example/;" << "1;0;" << QStringList{search} << true;
    // The second tab's mark is ignored; only the first one is read.
    QTest::newRow("only the first mark counts")
        << 0 << "http://b.example/;http://c.example/;" << "0;1;" << QStringList{"about:blank"} << false;
}

void TestSession::startPages()
{
    QFETCH(int, startup);
    QFETCH(QString, addresses);
    QFETCH(QString, marks);
    QFETCH(QStringList, tabs);
    QFETCH(bool, videoView);
    if (addresses != QLatin1String("<missing>"))
        writeSession(addresses, marks, 0);
    // Video View's start dialogs are not asked for here.
    QVERIFY(profile().WriteProfileInt(kSection, QStringLiteral("PromptVideoView"), 0));
    QVERIFY(profile().WriteProfileInt(kSection, QStringLiteral("StartupVideoView"), 0));
    // Startup stays at 3 in the store, so the start itself opens no tab; the value under test is
    // set in memory before OpenStartPages.
    QVERIFY(profile().WriteProfileInt(kSection, QStringLiteral("Startup"), 3));

    Run run;
    QVERIFY(run.started);
    run.withoutStartupPrompts();
    CMainFrame* frame = run.frame();
    // Set after the start, so only the explicit call below opens pages under this value.
    g_Settings.Startup = startup;
    frame->OpenStartPages();
    // The home page is the engine's navigation: the tab takes its address when the page comes.
    if (!tabs.isEmpty())
        QVERIFY(waitForFirstTabAt(frame, tabs.first()));
    const QList<Tab> opened = tabsOf(frame);
    QCOMPARE(urlsOf(opened), tabs);
    // When a page opens, it is the only tab and the active one, at position 0.
    if (!opened.isEmpty()) {
        QCOMPARE(opened.first().videoView, videoView);
        QCOMPARE(activePosition(frame), 0);
    }
}

void TestSession::videoViewStartDialogs_data()
{
    // Rows give both switches as set before the start pages open, the first mark, whether the
    // check box is cleared, and the templates of the dialogs expected in order.
    QTest::addColumn<int>("prompt");       // PromptVideoView
    QTest::addColumn<int>("welcome");      // StartupVideoView
    QTest::addColumn<QString>("marks");
    QTest::addColumn<bool>("untick");      // the user clears the check box and presses OK
    QTest::addColumn<QList<UINT>>("dialogs");

    QTest::newRow("both, in order, switches kept") << 1 << 1 << "1;" << false << QList<UINT>{57162, 2014};
    QTest::newRow("both, switched off") << 1 << 1 << "1;" << true << QList<UINT>{57162, 2014};
    QTest::newRow("only the welcome") << 0 << 1 << "1;" << false << QList<UINT>{2014};
    QTest::newRow("only the prompt") << 1 << 0 << "1;" << true << QList<UINT>{57162};
    // The first mark is 0, so the start page is not in Video View and neither dialog shows.
    QTest::newRow("start page not in Video View") << 1 << 1 << "0;1;" << false << QList<UINT>{};
}

void TestSession::videoViewStartDialogs()
{
    QFETCH(int, prompt);
    QFETCH(int, welcome);
    QFETCH(QString, marks);
    QFETCH(bool, untick);
    QFETCH(QList<UINT>, dialogs);
    // Two tabs stored; only the first mark decides whether the start page opens in Video View.
    writeSession(QStringLiteral("http://b.example/;http://c.example/;"), marks, 0);
    QVERIFY(profile().WriteProfileInt(kSection, QStringLiteral("Startup"), 3));

    Run run;
    QVERIFY(run.started);
    run.withoutStartupPrompts();
    // The blank start page: one tab, whose Video View mark comes from the stored session.
    g_Settings.Startup = 0;
    g_Settings.PromptVideoView = prompt;
    g_Settings.StartupVideoView = welcome;
    CDialogResponder responder;
    // Every dialog is answered OK, after the check box is cleared when the row asks for it.
    responder.setAnswerFunction([untick](CDialog& dialog) {
        if (untick)
            dialog.CheckDlgButton(41029, BST_UNCHECKED);
        return IDOK;
    });
    run.frame()->OpenStartPages();
    QCOMPARE(responder.templates(), dialogs);
    QCOMPARE(run.frame()->m_pNavigateBar->controlAt(13)->isVisible(), marks.startsWith(QLatin1Char('1')));
    // The dialogs do not open tabs of their own; the start page stays the only tab.
    QCOMPARE(tabsOf(run.frame()).size(), 1);
    // A switch whose dialog was shown takes the check box's state, 1 when left checked, 0 when
    // cleared; a switch whose dialog did not show keeps the value it was given.
    const int after = untick ? 0 : 1;
    QCOMPARE(g_Settings.PromptVideoView, dialogs.contains(57162) ? after : prompt);
    QCOMPARE(g_Settings.StartupVideoView, dialogs.contains(2014) ? after : welcome);
}

void TestSession::placementRecord()
{
    // The normal rectangle lies left of zero, so a negative left edge goes through the byte form.
    WINDOWPLACEMENT record = placement(SW_SHOWMAXIMIZED, QRect(-1700, 20, 300, 200));
    record.flags = WPF_RESTORETOMAXIMIZED;
    const QByteArray bytes = record.toBytes();
    QCOMPARE(bytes.size(), 44);
    // Length, flags, show command, -1 -1 -1 -1, left top right bottom; little-endian.
    QCOMPARE(bytes.left(12), QByteArray::fromHex("2c000000" "02000000" "03000000"));
    QCOMPARE(bytes.mid(28), QByteArray::fromHex("5cf9ffff" "14000000" "88faffff" "dc000000"));
    // Reading the bytes back gives the same rectangle and show command.
    const std::optional<WINDOWPLACEMENT> read = WINDOWPLACEMENT::fromBytes(bytes);
    QVERIFY(read);
    QCOMPARE(read->normalRect(), QRect(-1700, 20, 300, 200));
    QCOMPARE(read->showCmd, UINT(SW_SHOWMAXIMIZED));
    // Any length other than 44 bytes is refused: both 40 bytes and 48 bytes give no record.
    QVERIFY(!WINDOWPLACEMENT::fromBytes(bytes.left(40)));
    QVERIFY(!WINDOWPLACEMENT::fromBytes(bytes + QByteArray(4, '\0')));
}

// A damaged record gives no rectangle rather than one worked out with overflowing int
// arithmetic (which can wrap round to a small rectangle that looks usable).
void TestSession::damagedPlacement_data()
{
    // Rows give the stored bytes, the normal rectangle they read as, and the geometry the window
    // is expected to take when applied.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QRect>("normal");
    QTest::addColumn<QRect>("applied"); // null: the normal rectangle

    // Each row stores its edges through rawPlacement, so the record holds them exactly as given.
    const auto row = [](const char* name, LONG left, LONG top, LONG right, LONG bottom, const QRect& normal,
                        const QRect& applied = QRect()) {
        QTest::newRow(name) << rawPlacement(SW_SHOWNORMAL, left, top, right, bottom).toBytes() << normal << applied;
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Right and bottom are exclusive edges: 530 - 30 gives a width of 500, and 390 - 40 a height
    // of 350.
    row("sound", 30, 40, 530, 390, QRect(30, 40, 500, 350));
    // A record no window can be shown with on this screen is brought down to the screen.
    row("widest a window can be", 0, 0, QWIDGETSIZE_MAX, 10, QRect(0, 0, QWIDGETSIZE_MAX, 10),
        QRect(screen.left(), 0, screen.width(), 10));
    row("over the whole screen and beyond", 0, 0, 40000, 40000, QRect(0, 0, 40000, 40000), screen);
    // Right lies left of left: the width is negative, and no rectangle is given.
    row("right before left", 500, 40, 30, 390, QRect());
    row("no height", 30, 40, 530, 40, QRect());
    // Right lies far below left, so the true width is negative and only wrapping arithmetic makes
    // it small and positive; no rectangle is given.
    row("width wraps round to 59", kLongMax - 10, 0, kLongMin + 48, 100, QRect());
    row("height wraps round", 0, kLongMax, 100, kLongMin + 100, QRect());
    row("whole int range", kLongMin, kLongMin, kLongMax, kLongMax, QRect());
    // Both edges fit in a LONG, but the width of 4000000000 is wider than a window can be.
    row("wider than any window", -2000000000, 0, 2000000000, 100, QRect());
    row("far off to the left", kLongMin, 0, kLongMin + 500, 350, QRect());
    row("far off at the bottom", 0, kLongMax - 400, 500, kLongMax, QRect());
}

void TestSession::damagedPlacement()
{
    QFETCH(QByteArray, stored);
    QFETCH(QRect, normal);
    QFETCH(QRect, applied);
    // Every row reads as a record; it is the rectangle that is refused, not the bytes.
    const std::optional<WINDOWPLACEMENT> record = WINDOWPLACEMENT::fromBytes(stored);
    QVERIFY(record);
    QCOMPARE(record->normalRect(), normal);
    // Only a record that gives a rectangle counts as on the desktop.
    QCOMPARE(IsRectOnDesktop(record->normalRect()), normal.isEmpty() ? FALSE : TRUE);

    // Applied, a refused record leaves the window where it was.
    QWidget window;
    // A known starting geometry, to check that a refused record leaves it unchanged.
    window.setGeometry(60, 70, 320, 240);
    // Returns FALSE exactly when the record gives no rectangle; otherwise the window takes the
    // row's applied rectangle or, when that is null, the normal one.
    QCOMPARE(SetWindowPlacement(&window, *record), normal.isEmpty() ? FALSE : TRUE);
    QCOMPARE(window.geometry(), normal.isEmpty() ? QRect(60, 70, 320, 240) : applied.isNull() ? normal : applied);
}

void TestSession::loadPlacement_data()
{
    // Rows give the stored bytes, the restore switch, and whether the window is expected maximised
    // and at which normal rectangle.
    QTest::addColumn<QByteArray>("stored"); // empty: no value
    QTest::addColumn<int>("restoreWindowPos");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QRect>("normal"); // null: not the stored one

    const QRect onScreen(30, 40, 500, 350);
    // 5000 pixels to the right, assumed off every screen the tests run on.
    const QRect gone(5000, 40, 500, 350);
    QTest::newRow("missing: maximised") << QByteArray() << 1 << true << QRect();
    // A 40-byte value is read as no value, so the window starts maximised as with none.
    QTest::newRow("40 bytes: as missing")
        << placement(SW_SHOWNORMAL, onScreen).toBytes().left(40) << 1 << true << QRect();
    QTest::newRow("stored normal") << placement(SW_SHOWNORMAL, onScreen).toBytes() << 1 << false << onScreen;
    QTest::newRow("stored maximised") << placement(SW_SHOWMAXIMIZED, onScreen).toBytes() << 1 << true << onScreen;
    // A rectangle off the screen makes the whole record ignored: the stored maximised state is not
    // applied either.
    QTest::newRow("off-screen: ignored") << placement(SW_SHOWMAXIMIZED, gone).toBytes() << 1 << false << QRect();
    // Moved inside the screen (placementInsideTheScreen).
    QTest::newRow("partly on screen") << placement(SW_SHOWNORMAL, QRect(-400, -100, 500, 350)).toBytes() << 1
                                      << false << QRect();
    // With RestoreWindowPos at 0 a good record is not applied.
    QTest::newRow("not restored") << placement(SW_SHOWMAXIMIZED, onScreen).toBytes() << 0 << false << QRect();
    QTest::newRow("damaged: ignored") << rawPlacement(SW_SHOWMAXIMIZED, kLongMax - 10, 0, kLongMin + 48, 100).toBytes()
                                      << 1 << false << QRect();
}

void TestSession::loadPlacement()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, restoreWindowPos);
    QFETCH(bool, maximized);
    QFETCH(QRect, normal);
    CAppProfile p = profile();
    // An empty row writes nothing, so the value is missing.
    if (!stored.isEmpty())
        QVERIFY(p.WriteProfileBinary(kSection, QStringLiteral("WndPlacement"), stored));
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("RestoreWindowPos"), restoreWindowPos));
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("Startup"), 3));

    Run run;
    QVERIFY(run.started);
    QWidget* window = run.frame();
    QVERIFY(window->isVisible());
    QCOMPARE(window->isMaximized(), maximized);
    QVERIFY(!window->isMinimized());
    // A null expected rectangle with a full record stored checks that the window is not at the
    // stored rectangle.
    if (!normal.isNull())
        QCOMPARE(window->normalGeometry(), normal);
    else if (!stored.isEmpty() && stored.size() == 44)
        QVERIFY(window->normalGeometry() != WINDOWPLACEMENT::fromBytes(stored)->normalRect());
}

// Stored far larger than the screen while touching it (a damaged record): the start shows a
// window no larger than the screen's free area, on the screen, at every start.
void TestSession::placementLargerThanTheScreen_data()
{
    // Each rectangle touches the screen but is larger than it in at least one direction.
    QTest::addColumn<QRect>("stored");
    QTest::newRow("over the whole screen and beyond") << QRect(0, 0, 40000, 40000);
    QTest::newRow("far wider than the screen") << QRect(-20000, 40, 60000, 350);
    QTest::newRow("far taller than the screen") << QRect(30, -9000, 500, 20000);
}

void TestSession::placementLargerThanTheScreen()
{
    QFETCH(QRect, stored);
    // Stores the rectangle with RestoreWindowPos on and a start that opens no tab.
    QVERIFY(storeNormalPlacement(stored));

    Run run;
    QVERIFY(run.started);
    QWidget* window = run.frame();
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMaximized());
    const QRect screen = window->screen()->availableGeometry();
    const QRect normal = window->normalGeometry();
    // The window may move and shrink, but it must fit the free area's size and overlap it.
    QVERIFY2(normal.width() <= screen.width() && normal.height() <= screen.height() && screen.intersects(normal),
             qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                            .arg(normal.x()).arg(normal.y()).arg(normal.width()).arg(normal.height())
                            .arg(screen.width()).arg(screen.height())));
}

// Stored at a corner or an edge, partly off the screen or from a larger screen: the window
// starts wholly inside the screen's free area, title bar and all, no larger than that area and
// as large as stored where it fits; the close stores it there, and it stays there at the next start.
void TestSession::placementInsideTheScreen_data()
{
    // Each rectangle is derived from the primary screen's free area, to sit at a corner or an edge
    // of it, or to be larger than it.
    QTest::addColumn<QRect>("stored");
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    // Only one pixel of the window lies inside the free area.
    QTest::newRow("bottom-right corner, 1 by 1") << QRect(a.right(), a.bottom(), 1, 1);
    // Starts nine pixels inside the bottom-right corner, at half the screen's size, so it must
    // move up and left to fit.
    QTest::newRow("bottom-right corner, larger than what is left")
        << QRect(a.right() - 9, a.bottom() - 9, a.width() / 2, a.height() / 2);
    QTest::newRow("top-left corner, above and left") << QRect(a.left() - 300, a.top() - 200, 500, 350);
    QTest::newRow("top-right corner") << QRect(a.right() - 50, a.top() - 100, 500, 350);
    QTest::newRow("bottom-left corner") << QRect(a.left() - 450, a.bottom() - 20, 500, 350);
    QTest::newRow("left edge") << QRect(a.left() - 480, a.top() + 100, 500, 350);
    QTest::newRow("right edge") << QRect(a.right() - 5, a.top() + 100, 500, 350);
    QTest::newRow("top edge, title bar above") << QRect(a.left() + 100, a.top() - 10, 500, 350);
    QTest::newRow("bottom edge") << QRect(a.left() + 100, a.bottom() - 3, 500, 350);
    QTest::newRow("inside") << QRect(a.left() + 30, a.top() + 40, 500, 350);
    QTest::newRow("huge, from far up and left") << QRect(-30000, -30000, 31000, 31000);
    QTest::newRow("huge, from the corner") << QRect(a.right() - 1, a.bottom() - 1, 40000, 40000);
    // Half again as large as this screen in both directions, starting at the screen's middle.
    QTest::newRow("from a larger screen")
        << QRect(a.left() + a.width() / 2, a.top() + a.height() / 2, a.width() * 3 / 2, a.height() * 3 / 2);
}

void TestSession::placementInsideTheScreen()
{
    QFETCH(QRect, stored);
    // Stores the rectangle with RestoreWindowPos on and a start that opens no tab.
    QVERIFY(storeNormalPlacement(stored));

    Run run;
    QVERIFY(run.started);
    CMainFrame* frame = run.frame();
    QVERIFY(frame->isVisible());
    QVERIFY(!frame->isMaximized());
    const QRect area = frame->screen()->availableGeometry();
    const auto describe = [&] {
        QString text;
        QDebug(&text) << "stored" << stored << "geometry" << frame->geometry() << "frame" << frame->frameGeometry()
                      << "area" << area << "minimum" << frame->minimumSize() << frame->minimumSizeHint();
        return text;
    };
    // The frame can take its final place after the start returns, so this waits until its frame
    // geometry, title bar and border included, lies within the free area.
    QVERIFY2(QTest::qWaitFor([&] { return area.contains(frame->frameGeometry()); }, orvtest::kSlowWorkMs), qPrintable(describe()));
    const QRect shown = frame->geometry();
    // The smallest size the window takes, the larger of its minimum size and its size hint.
    const QSize least = frame->minimumSize().expandedTo(frame->minimumSizeHint());
    // The free area less the frame's borders on each side: the room for the client geometry once
    // the title bar and borders also fit.
    const QRect room = area.marginsRemoved(QMargins(shown.left() - frame->frameGeometry().left(),
                                                    shown.top() - frame->frameGeometry().top(),
                                                    frame->frameGeometry().right() - shown.right(),
                                                    frame->frameGeometry().bottom() - shown.bottom()));
    // A stored size that fits the room and is no smaller than the least size must be kept exactly.
    if (stored.width() <= room.width() && stored.height() <= room.height() && stored.width() >= least.width()
        && stored.height() >= least.height())
        QVERIFY2(shown.size() == stored.size(), qPrintable(describe()));
    // A stored rectangle already inside the room keeps its position as well.
    if (room.contains(stored) && stored.size() == shown.size())
        QVERIFY2(shown == stored, qPrintable(describe()));

    // Stored as shown, and shown there again.
    frame->SaveWindowPlacement();
    const std::optional<WINDOWPLACEMENT> saved = WINDOWPLACEMENT::fromBytes(readBinary(QStringLiteral("WndPlacement")));
    QVERIFY(saved);
    QCOMPARE(saved->normalRect(), shown);
    frame->LoadWindowPlacement(SW_SHOWNORMAL, TRUE);
    QVERIFY2(frame->geometry() == shown && !frame->isMaximized(),
             qPrintable(describe() + QStringLiteral(" first shown at ") + QDebug::toString(shown)));
}

void TestSession::savePlacement()
{
    QVERIFY(profile().WriteProfileInt(kSection, QStringLiteral("Startup"), 3));
    Run run;
    QVERIFY(run.started);
    CMainFrame* frame = run.frame();
    // The normal geometry is set before maximising, so the record keeps it as the normal
    // rectangle.
    frame->showNormal();
    frame->setGeometry(QRect(60, 70, 640, 420));
    frame->showMaximized();
    frame->SaveWindowPlacement();

    const std::optional<WINDOWPLACEMENT> saved =
        WINDOWPLACEMENT::fromBytes(readBinary(QStringLiteral("WndPlacement")));
    QVERIFY(saved);
    // The length field is written with the 44-byte size of the record.
    QCOMPARE(saved->length, 44u);
    QCOMPARE(saved->showCmd, UINT(SW_SHOWMAXIMIZED));
    QCOMPARE(saved->normalRect(), QRect(60, 70, 640, 420));

    // Applied again, it gives the same window.
    frame->showNormal();
    // A different normal geometry, so that applying the record must change it.
    frame->setGeometry(QRect(0, 0, 200, 200));
    // SW_SHOWNORMAL is passed, yet the window comes back maximised, with the stored normal
    // rectangle as its normal geometry.
    frame->LoadWindowPlacement(SW_SHOWNORMAL, TRUE);
    QVERIFY(frame->isMaximized());
    QCOMPARE(frame->normalGeometry(), QRect(60, 70, 640, 420));
}

ORV_TEST_MAIN(TestSession)
#include "tst_session.moc"
