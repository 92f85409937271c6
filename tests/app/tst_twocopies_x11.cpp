// Two real copies of the program on one profile, on a virtual display with a window manager and
// driven with real keys: the second copy comes from File > New Window of the first. An option
// ticked in one copy and a download queued in the other survive the close of either copy, in
// either order, and a SIGKILL of both: the next start has both.

#include "AppRunFixture.h"
#include "DesktopWindows.h"
#include "HttpServer.h"
#include "ProgramProcess.h"
#include "ScopedEnv.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"

#include "downloads/DownloadLists.h"
#include "downloads/DownloadManager.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "system/PreferencesPaths.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

#include <signal.h>

namespace {

using orvtest::pressKeys;
using orvtest::RealDisplay;
using orvtest::waitForWindow;
using orvtest::windowsNamed;

constexpr int kWaitMs = 60000;
// A copy's start, web engine and all, on two busy cores.
constexpr int kStartMs = 120000;
const QString kMainFrame = QStringLiteral("MainFrame");
const QString kMainWindow = QStringLiteral("Orvella$");

CAppProfile profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return p;
}

int storedTypingSearch()
{
    return int(profile().GetProfileInt(kMainFrame, QStringLiteral("TypingSearch"), -1));
}

QStringList listedNames(const QString& folder)
{
    QStringList names;
    for (const DownloadListEntry& entry : ReadDownloadList(DownloadListPath(folder)))
        names << entry.name;
    return names;
}

QByteArray storedAddonConfig()
{
    QFile file(GetUserConfigPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The windows the process shows now.
QStringList shownWindowsOf(const QString& pid)
{
    return orvtest::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid})
        .split(u'\n', Qt::SkipEmptyParts);
}

// A window the window manager leaves alone, as a menu that drops down.
bool isOverrideRedirect(const QString& window)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    return info.waitForFinished(orvtest::kSlowWorkMs)
        && info.readAllStandardOutput().contains("Override Redirect State: yes");
}

// A menu command as a person chooses it: the menu opened (`opening`: xdotool's steps in the
// window), and once it shows, the command's key.
bool chooseFromMenu(const QString& window, const QStringList& opening, const QString& key)
{
    const QString pid = orvtest::xdotool({QStringLiteral("getwindowpid"), window});
    if (pid.isEmpty())
        return false;
    const QStringList before = shownWindowsOf(pid);
    if (QProcess::execute(QStringLiteral("xdotool"),
                          QStringList{QStringLiteral("windowactivate"), QStringLiteral("--sync"), window} + opening)
        != 0)
        return false;
    const bool menuShown = QTest::qWaitFor([&] {
        for (const QString& shown : shownWindowsOf(pid)) {
            if (!before.contains(shown) && isOverrideRedirect(shown))
                return true;
        }
        return false;
    }, kWaitMs);
    return menuShown && QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}) == 0;
}

// A command of the File menu: a click on File (the Download Manager's window stands over the
// first copy's frame, not over its menu), then the command's key.
bool chooseFromFileMenu(const QString& window, const QString& key)
{
    return chooseFromMenu(window,
                          {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("20"),
                           QStringLiteral("8"), QStringLiteral("click"), QStringLiteral("1")},
                          key);
}

// The next start, here, as the program starts; any message box is answered.
struct NextStart : orvtest::AppRun
{
    NextStart()
    {
        orv::registry::store::closeStores();
        g_Settings = FrameSettings();
        start();
    }
};

} // namespace

class TestTwoCopies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void neitherCloseUndoesTheOthersWork_data();
    void neitherCloseUndoesTheOthersWork();

private:
    QString program() const { return orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"); }
    // Every copy this test started, the ones New Window started included.
    QList<qint64> copies() const { return orvtest::runningCopies(program(), m_marker); }
    bool waitForCopies(int count) const
    {
        return QTest::qWaitFor([&] { return copies().size() == count; }, kWaitMs);
    }

    std::optional<RealDisplay> m_real;
    orvtest::HttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_store;
    std::unique_ptr<QTemporaryDir> m_downloads;
    std::optional<orvtest::ScopedEnv> m_storeFolder;
    QByteArray m_marker;
};

void TestTwoCopies::initTestCase()
{
    QVERIFY(m_server.isListening());
    m_server.route(QStringLiteral("/big.zip"),
                   orvtest::HttpResponse::generated(1ll << 30)
                       .withContentDisposition("attachment; filename=\"big.zip\"")
                       .stallingAfter(65536));
}

void TestTwoCopies::init()
{
    g_Settings = FrameSettings();
    QDir(GetAppDataFolder()).removeRecursively();
    QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
    m_store = std::make_unique<QTemporaryDir>(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/store-XXXXXX"));
    m_downloads = std::make_unique<QTemporaryDir>(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/dl-XXXXXX"));
    QVERIFY(m_store->isValid() && m_downloads->isValid());
    orv::registry::store::closeStores();
    m_storeFolder.emplace("ORVELLA_REGISTRY_DIR", QFile::encodeName(m_store->path()));
    m_marker = "ORVELLA_TEST_TWO_COPIES=" + QFile::encodeName(m_store->path());
    // The user's choices: a blank start page, no question at the exit, past the first run, and
    // the internal Download Manager saving into a folder of its own without asking.
    const CAppProfile p = profile();
    QVERIFY(p.WriteProfileInt(kMainFrame, QStringLiteral("Startup"), 0));
    QVERIFY(p.WriteProfileInt(kMainFrame, QStringLiteral("ConfirmExit"), 0));
    QVERIFY(p.WriteProfileString(kMainFrame, QStringLiteral("bFirstRun"), QStringLiteral("3.2")));
    QVERIFY(p.WriteProfileInt(QStringLiteral("General"), QStringLiteral("TestDefaultWebBrowser"), 0));
    QVERIFY(p.WriteProfileInt(kMainFrame, QStringLiteral("DownloadsUseDM"), 1));
    QVERIFY(p.WriteProfileInt(kMainFrame, QStringLiteral("DownloadsAskForFolder"), 0));
    QVERIFY(p.WriteProfileString(kMainFrame, QStringLiteral("DownloadsFolder"), m_downloads->path()));
}

void TestTwoCopies::cleanup()
{
    for (const qint64 pid : copies())
        ::kill(pid_t(pid), SIGKILL);
    waitForCopies(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orv::registry::store::closeStores();
    m_storeFolder.reset();
    m_store.reset();
    m_downloads.reset();
}

void TestTwoCopies::neitherCloseUndoesTheOthersWork_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("the first copy exits first") << QStringLiteral("first");
    QTest::newRow("the second copy exits first") << QStringLiteral("second");
    QTest::newRow("both killed") << QStringLiteral("kill");
}

void TestTwoCopies::neitherCloseUndoesTheOthersWork()
{
    QFETCH(QString, ending);
    if (!m_real)
        m_real.emplace();
    if (!m_real->screen.missingPrograms().isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + m_real->screen.missingPrograms()));
    QVERIFY2(m_real->screen.isRunning(), qPrintable(m_real->screen.errorString()));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("not installed: xdotool");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_real->screen.display());
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    const qsizetype equals = m_marker.indexOf('=');
    env.insert(QString::fromLatin1(m_marker.left(equals)), QString::fromLocal8Bit(m_marker.mid(equals + 1)));
    orvtest::ProgramProcess first;
    first.setProcessEnvironment(env);
    first.start(program());
    QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));

    // The first start's Startup dialog: "Always show" cleared, then Cancel; the choice is kept
    // before the second copy starts.
    const QString firstWindow = waitForWindow(kMainWindow, false);
    QVERIFY(!firstWindow.isEmpty());
    QVERIFY(pressKeys(waitForWindow(QStringLiteral("^Startup$"), true), {QStringLiteral("alt+a"), QStringLiteral("Escape")}));
    QVERIFY(QTest::qWaitFor([] { return storedAddonConfig().startsWith("<CONSTS0"); }, kWaitMs));

    // File > New Window: the second copy.
    QVERIFY(chooseFromFileMenu(firstWindow, QStringLiteral("n")));
    QString secondWindow;
    QVERIFY(QTest::qWaitFor([&] {
        for (const QString& window : windowsNamed(kMainWindow, false)) {
            if (window != firstWindow)
                secondWindow = window;
        }
        return !secondWindow.isEmpty();
    }, kStartMs));
    QCOMPARE(copies().size(), 2);

    // In the second copy: Tools > Options, "Search for text when I start typing" ticked, OK.
    QCOMPARE(storedTypingSearch(), -1);
    QVERIFY(chooseFromMenu(secondWindow, {QStringLiteral("key"), QStringLiteral("alt+t")}, QStringLiteral("o")));
    const QString options = waitForWindow(QStringLiteral("^Options$"), true);
    QVERIFY(!options.isEmpty());
    QVERIFY(pressKeys(options, {QStringLiteral("alt+x"), QStringLiteral("Return")}));
    QVERIFY2(QTest::qWaitFor([] { return storedTypingSearch() == 1; }, kWaitMs), "the option was not stored");

    // In the first copy: a large file opened from the address box, and Save.
    const QString address = m_server.url(QStringLiteral("/big.zip")).toString();
    // A click into the address box (the Navigate bar's row, below the menu and two bars), the
    // address typed over what it holds, Enter.
    QVERIFY(QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowactivate"), QStringLiteral("--sync"), firstWindow,
                               QStringLiteral("mousemove"), QStringLiteral("--window"), firstWindow, QStringLiteral("400"),
                               QStringLiteral("105"), QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"),
                               QStringLiteral("ctrl+a"), QStringLiteral("type"), QStringLiteral("--delay"),
                               QStringLiteral("30"), address})
            == 0);
    QVERIFY(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}) == 0);
    const QString question = waitForWindow(QStringLiteral("^File Download$"), true);
    QVERIFY(!question.isEmpty());
    QVERIFY(pressKeys(question, {QStringLiteral("alt+s")}));
    const QString folder = m_downloads->path();
    QVERIFY2(QTest::qWaitFor([&] { return listedNames(folder) == QStringList{QStringLiteral("big.zip")}; }, kWaitMs),
             "the queued download is not in the list");

    if (ending == QLatin1String("kill")) {
        for (const qint64 pid : copies())
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(waitForCopies(0));
    } else {
        // File > Exit in one copy, then in the other (the Download Manager's window stands over
        // the first copy's frame, not over its menu).
        const bool firstExitsFirst = ending == QLatin1String("first");
        QVERIFY(chooseFromFileMenu(firstExitsFirst ? firstWindow : secondWindow, QStringLiteral("x")));
        QVERIFY(waitForCopies(1));
        QCOMPARE(storedTypingSearch(), 1);
        QCOMPARE(listedNames(folder), QStringList{QStringLiteral("big.zip")});
        QVERIFY(chooseFromFileMenu(firstExitsFirst ? secondWindow : firstWindow, QStringLiteral("x")));
        QVERIFY(waitForCopies(0));
        QVERIFY(first.state() == QProcess::NotRunning || first.waitForFinished(kWaitMs));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }
    QCOMPARE(storedTypingSearch(), 1);
    QCOMPARE(listedNames(folder), QStringList{QStringLiteral("big.zip")});

    // The next start has the option ticked and the download queued.
    NextStart next;
    QVERIFY(next.started);
    QCOMPARE(g_Settings.TypingSearch, 1);
    QCOMPARE(theDownloadManager.GetCount(), 1);
    QCOMPARE(theDownloadManager.GetItem(0)->m_strName, QStringLiteral("big.zip"));
    QCOMPARE(theDownloadManager.GetItem(0)->m_strUrl, address);
}

ORV_TEST_MAIN(TestTwoCopies)
#include "tst_twocopies_x11.moc"
