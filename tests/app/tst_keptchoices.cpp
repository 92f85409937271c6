// The user's choices of look, bars and panes, the addresses visited and the notes typed into the
// Notepad, made in a real copy of the program that is then killed with SIGKILL: the next start
// comes back with every one of them.
// A clean close before the killed run leaves the values the close writes, as a user's profile
// holds them.

#include "AppRunFixture.h"
#include "HttpServer.h"
#include "ProgramProcess.h"
#include "ScopedEnv.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "DesktopWindows.h"
#include "X11Stacking.h"

#include "frame/OptionsDialogRun.h"
#include "frame/PT_StatusBar.h"
#include "frame/Themes.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/LastVisitedSites.h"
#include "navigation/NotepadCtrl.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "tabs/TabOpening.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegistryStore.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

using orvtest::pressKeys;
using orvtest::RealDisplay;
using orvtest::waitForWindow;
using orvtest::xdotool;

constexpr int kStoreWaitMs = 60000;
const QString kMainFrame = QStringLiteral("MainFrame");

CAppProfile profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return p;
}

QByteArray storedLayout()
{
    QByteArray layout;
    profile().GetProfileBinary(QStringLiteral("CommandBarsv2"), QStringLiteral("Layout"), &layout);
    return layout;
}

int storedTheme()
{
    return int(profile().GetProfileInt(kMainFrame, QStringLiteral("Theme"), -1));
}

QByteArray historyFile()
{
    QFile file(CLastVisitedSites::DefaultFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keys pressed, then the bar layout written while the program runs.
bool pressAndKeepLayout(const QString& window, const QStringList& keys)
{
    const QByteArray before = storedLayout();
    return pressKeys(window, keys) && QTest::qWaitFor([&] { return storedLayout() != before; }, kStoreWaitMs);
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

QByteArray storedPaneLayout()
{
    QByteArray layout;
    profile().GetProfileBinary(QStringLiteral("DockingPaneLayouts"), QStringLiteral("Standard"), &layout);
    return layout;
}

// Where the window is on the screen, as the X server has it.
QRect placeOf(const QString& window)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    if (!info.waitForFinished(orvtest::kSlowWorkMs) || info.exitCode() != 0)
        return {};
    const QString text = QString::fromLatin1(info.readAllStandardOutput());
    const auto field = [&text](const char* name) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name))).match(text);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

// A floating pane's place as the frame's layout holds it.
QByteArray placeInLayout(const QRect& place)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(place.x()) << qint32(place.y()) << qint32(place.width()) << qint32(place.height());
    return bytes;
}

// True when the window manager stacks upper above lower.
bool stackedAbove(const QString& upper, const QString& lower)
{
    const QList<quint64> order = orvtest::stackingOrder();
    const qsizetype u = order.indexOf(upper.toULongLong());
    const qsizetype l = order.indexOf(lower.toULongLong());
    return u >= 0 && l >= 0 && u > l;
}

QString storedNotes()
{
    QFile file(CNotepadCtrl::FilePath());
    return file.open(QIODevice::ReadOnly) ? CNotepadCtrl::TextFromBytes(file.readAll()) : QString();
}

bool shows(const orv::toolkit::CommandBar* bar)
{
    return bar && bar->isVisible();
}

} // namespace

class TestKeptChoices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuChoicesSurviveAKill();
    void startupDialogChoicesSurviveAKill();
    void statusBarOffSurvivesAClose();
    void notesSurviveAKill();
    void floatingPaneSurvivesAKillAboveItsWindow();

private:
    // A start that closes as soon as it is shown, as a run the user ended: the close writes
    // every value it keeps.
    bool cleanRun();
    // The program on the virtual display, with its arguments; false when it did not start.
    bool startOnDisplay(orvtest::ProgramProcess& program, const QStringList& arguments);
    QString program() const { return orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"); }

    std::optional<RealDisplay> m_real;
    orvtest::HttpServer m_server;
    // Each test's own profile: the registry store's folder and a fresh per-user folder.
    std::unique_ptr<QTemporaryDir> m_store;
    std::optional<orvtest::ScopedEnv> m_storeFolder;
};

void TestKeptChoices::initTestCase()
{
    QVERIFY(m_server.isListening());
    m_server.setFallback([](const orvtest::HttpRequest&) {
        return orvtest::HttpResponse::ok("<html><head><title>Kept Page</title></head><body>kept</body></html>");
    });
}

void TestKeptChoices::init()
{
    g_Settings = FrameSettings();
    QDir(GetAppDataFolder()).removeRecursively();
    QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
    m_store = std::make_unique<QTemporaryDir>(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/store-XXXXXX"));
    QVERIFY(m_store->isValid());
    orv::registry::store::closeStores();
    m_storeFolder.emplace("ORVELLA_REGISTRY_DIR", QFile::encodeName(m_store->path()));
    // A blank start page: nothing goes to the network on its own.
    QVERIFY(profile().WriteProfileInt(kMainFrame, QStringLiteral("Startup"), 0));
}

void TestKeptChoices::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orv::registry::store::closeStores();
    m_storeFolder.reset();
    m_store.reset();
}

bool TestKeptChoices::cleanRun()
{
    orvtest::ProgramProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVELLA_CLOSE_AFTER_SHOW"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    run.setProcessEnvironment(env);
    run.start(program(), {});
    const bool ended = run.waitForStarted() && run.waitForFinished(120000);
    if (!ended || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        qWarning("%s", run.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool TestKeptChoices::startOnDisplay(orvtest::ProgramProcess& run, const QStringList& arguments)
{
    if (!m_real)
        m_real.emplace();
    if (!m_real->screen.missingPrograms().isEmpty() || !m_real->screen.isRunning()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_real->screen.display());
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    run.setProcessEnvironment(env);
    run.start(program(), arguments);
    return run.waitForStarted();
}

// View > Themes, View > Toolbars, View > Status Bar and a page visited, then SIGKILL.
void TestKeptChoices::menuChoicesSurviveAKill()
{
    QVERIFY(cleanRun());
    const QString address = m_server.url(QStringLiteral("/kept.html")).toString();
    {
        orvtest::ProgramProcess run;
        QVERIFY2(startOnDisplay(run, {address}), "no virtual display with xdotool, or no program");
        const QString window = waitForWindow(QStringLiteral("Orvella$"), false);
        QVERIFY(!window.isEmpty());
        // The Startup dialog: "Always show" cleared, Cancel.
        QVERIFY(pressKeys(waitForWindow(QStringLiteral("^Startup$"), true),
                          {QStringLiteral("alt+a"), QStringLiteral("Escape")}));
        // The status bar, then the Appearance toolbar (the second of the list) hidden.
        QVERIFY(pressAndKeepLayout(window, {QStringLiteral("alt+v"), QStringLiteral("s")}));
        QVERIFY(pressAndKeepLayout(window, {QStringLiteral("alt+v"), QStringLiteral("t"), QStringLiteral("Down"),
                                            QStringLiteral("Return")}));
        // Whidbey, the fifth theme of the menu.
        QVERIFY(pressKeys(window, {QStringLiteral("alt+v"), QStringLiteral("h"), QStringLiteral("Down"),
                                   QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                   QStringLiteral("Return")}));
        QVERIFY(QTest::qWaitFor([] { return storedTheme() == ThemeWhidbey; }, kStoreWaitMs));
        QVERIFY2(QTest::qWaitFor([&] { return historyFile().contains(address.toUtf8()); }, kStoreWaitMs),
                 "the address visited was not kept while the program ran");
        run.end();
    }

    NextStart next;
    QVERIFY(next.started);
    CMainFrame* frame = next.frame();
    QVERIFY(frame);
    QCOMPARE(g_Settings.Theme, int(ThemeWhidbey));
    QCOMPARE(frame->palette().color(QPalette::Window),
             LookOfTheme(ThemeWhidbey, g_Settings.RibbonStyle).palette.color(QPalette::Window));
    QVERIFY(!shows(frame->m_pAppearanceBar));
    QVERIFY(shows(frame->m_pStandardBar));
    QVERIFY(shows(frame->m_pNavigateBar));
    QVERIFY(frame->GetStatusBar()->isHidden());
    // The address list and Options > General > Browser History.
    CComboBoxURL* box = GetAddressCombo();
    QVERIFY(box);
    QVERIFY(box->Sites().Find(address) >= 0);
    QVERIFY(CFrameOptionsHost().AddressHistory().contains(address));
}

// The Startup dialog's theme and its "Show the Favorites toolbar" cleared, then SIGKILL.
void TestKeptChoices::startupDialogChoicesSurviveAKill()
{
    QVERIFY(cleanRun());
    {
        orvtest::ProgramProcess run;
        QVERIFY2(startOnDisplay(run, {}), "no virtual display with xdotool, or no program");
        const QString dialog = waitForWindow(QStringLiteral("^Startup$"), true);
        // The theme list has the keyboard: its first entry, then down to NativeXP.
        QVERIFY(pressKeys(dialog, {QStringLiteral("Home"), QStringLiteral("Down"), QStringLiteral("Down"),
                                   QStringLiteral("Down")}));
        QVERIFY(QTest::qWaitFor([] { return storedTheme() == ThemeNativeXP; }, kStoreWaitMs));
        QVERIFY(pressAndKeepLayout(dialog, {QStringLiteral("alt+f")}));
        run.end();
    }

    NextStart next;
    QVERIFY(next.started);
    CMainFrame* frame = next.frame();
    QVERIFY(frame);
    QCOMPARE(g_Settings.Theme, int(ThemeNativeXP));
    QCOMPARE(frame->palette().color(QPalette::Window),
             LookOfTheme(ThemeNativeXP, g_Settings.RibbonStyle).palette.color(QPalette::Window));
    QVERIFY(!shows(frame->m_pFavoritesBar));
    QVERIFY(shows(frame->m_pStandardBar));
    QVERIFY(!frame->GetStatusBar()->isHidden());
}

// View > Status Bar off, then the program closed: the next start has none.
void TestKeptChoices::statusBarOffSurvivesAClose()
{
    {
        NextStart run;
        QVERIFY(run.started);
        CMainFrame* frame = run.frame();
        QVERIFY(frame && !frame->GetStatusBar()->isHidden());
        orv::toolkit::Control* view = frame->m_pMenuBar->controlAt(2);
        QVERIFY(view && view->popupBar());
        orv::toolkit::Control* statusBar = view->popupBar()->findControl(59393);
        QVERIFY(statusBar);
        statusBar->action()->trigger();
        QVERIFY(frame->GetStatusBar()->isHidden());
        run.close();
    }
    NextStart next;
    QVERIFY(next.started);
    QVERIFY(next.frame());
    QVERIFY(next.frame()->GetStatusBar()->isHidden());
}

// View > Explorer Bar > Notepad, a click in it and notes typed, some at a person's pace and some
// at 20 ms a key, then SIGKILL: the next start's Notepad holds them.
void TestKeptChoices::notesSurviveAKill()
{
    QVERIFY(cleanRun());
    {
        orvtest::ProgramProcess run;
        QVERIFY2(startOnDisplay(run, {}), "no virtual display with xdotool, or no program");
        const QString window = waitForWindow(QStringLiteral("Orvella$"), false);
        QVERIFY(!window.isEmpty());
        QVERIFY(pressKeys(waitForWindow(QStringLiteral("^Startup$"), true),
                          {QStringLiteral("alt+a"), QStringLiteral("Escape")}));
        QVERIFY(pressKeys(window, {QStringLiteral("alt+v"), QStringLiteral("e"), QStringLiteral("Up"),
                                   QStringLiteral("Return")}));
        // The pane opens docked at the window's left, below the bars.
        QVERIFY(QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                                   QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("60"),
                                   QStringLiteral("500"), QStringLiteral("click"), QStringLiteral("1")})
                == 0);
        QVERIFY(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                              QStringLiteral("120"), QStringLiteral("Call the bank")})
                == 0);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}).isEmpty());
        QVERIFY(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                              QStringLiteral("20"), QStringLiteral("on Monday at 9")})
                == 0);
        const QString typed = QStringLiteral("Call the bank\r\non Monday at 9");
        QVERIFY2(QTest::qWaitFor([&] { return storedNotes() == typed; }, kStoreWaitMs),
                 qPrintable(QStringLiteral("the notes were not kept while the program ran: \"%1\"").arg(storedNotes())));
        run.end();
    }

    NextStart next;
    QVERIFY(next.started);
    CMainFrame* frame = next.frame();
    QVERIFY(frame);
    frame->SendMessage(WM_COMMAND, 32798);
    auto* notepad = frame->findChild<CNotepadCtrl*>();
    QVERIFY(notepad);
    QCOMPARE(notepad->toPlainText(), QStringLiteral("Call the bank\non Monday at 9"));
}

// The History pane opened and floated with the float button of its caption, then SIGKILL; after
// a restart it floats where it was, above the program's window, and stays above it when the
// window is clicked.
void TestKeptChoices::floatingPaneSurvivesAKillAboveItsWindow()
{
    QVERIFY(cleanRun());
    QRect floated;
    {
        orvtest::ProgramProcess run;
        QVERIFY2(startOnDisplay(run, {}), "no virtual display with xdotool, or no program");
        const QString window = waitForWindow(QStringLiteral("Orvella$"), false);
        QVERIFY(!window.isEmpty());
        QVERIFY(pressKeys(waitForWindow(QStringLiteral("^Startup$"), true),
                          {QStringLiteral("alt+a"), QStringLiteral("Escape")}));
        const QByteArray docked = storedPaneLayout();
        QVERIFY(pressKeys(window, {QStringLiteral("ctrl+h")}));
        QVERIFY2(QTest::qWaitFor([&] { return storedPaneLayout() != docked; }, kStoreWaitMs),
                 "the pane shown was not kept while the program ran");
        // The float button on its caption, docked at the window's left below the bars.
        const QByteArray shown = storedPaneLayout();
        QVERIFY(QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("177"),
                                   QStringLiteral("213"), QStringLiteral("click"), QStringLiteral("1")})
                == 0);
        const QString pane = waitForWindow(QStringLiteral("^History$"), false);
        QVERIFY2(!pane.isEmpty(), "the pane did not float");
        QVERIFY2(QTest::qWaitFor([&] { return storedPaneLayout() != shown; }, kStoreWaitMs),
                 "the floating pane was not kept while the program ran");
        floated = placeOf(pane);
        QVERIFY(floated.isValid());
        // The window manager may still place the pane when its floating is first kept; the
        // crash comes once its place on the screen is kept too.
        QVERIFY2(QTest::qWaitFor([&] { return storedPaneLayout().contains(placeInLayout(floated)); }, kStoreWaitMs),
                 "the floating pane's place was not kept while the program ran");
        run.end();
    }

    // A real start again, on the same display.
    orvtest::ProgramProcess again;
    QVERIFY(startOnDisplay(again, {}));
    const QString window = waitForWindow(QStringLiteral("Orvella$"), false);
    const QString pane = waitForWindow(QStringLiteral("^History$"), false);
    QVERIFY(!window.isEmpty() && !pane.isEmpty());
    QVERIFY2(QTest::qWaitFor([&] { return stackedAbove(pane, window); }, kStoreWaitMs),
             "the floating pane came back below the program's window");
    QCOMPARE(placeOf(pane), floated);

    // The pane clicked, then the window beside it, as a user goes back to the page: the pane
    // stays above its window. The window manager raises what is clicked before it gives it the
    // keyboard.
    const auto clickIn = [](const QString& target, const QPoint& at) {
        return QProcess::execute(QStringLiteral("xdotool"),
                                 {QStringLiteral("mousemove"), QStringLiteral("--window"), target,
                                  QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                  QStringLiteral("1")})
               == 0;
    };
    const auto isActive = [](const QString& target) { return orvtest::activeWindow() == target.toULongLong(); };
    QVERIFY(clickIn(pane, QPoint(floated.width() / 2, floated.height() / 2)));
    QVERIFY2(QTest::qWaitFor([&] { return isActive(pane); }, kStoreWaitMs), "the floating pane took no click");
    const QRect frame = placeOf(window);
    const QPoint beside(frame.width() - 100, frame.height() / 2);
    QVERIFY(frame.isValid() && !floated.contains(frame.topLeft() + beside));
    QVERIFY(clickIn(window, beside));
    QVERIFY2(QTest::qWaitFor([&] { return isActive(window); }, kStoreWaitMs), "the window took no click");
    QVERIFY2(stackedAbove(pane, window), "the floating pane went below its window when the window was clicked");
    again.end();
}

ORV_TEST_MAIN(TestKeptChoices)
#include "tst_keptchoices.moc"
