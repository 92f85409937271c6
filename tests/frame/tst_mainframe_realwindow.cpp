// The main window's placement on a real X display with a window manager: only there does a
// window become maximised or keep a position, so only there shows whether the program asked the
// window manager for the right thing and kept it once the first page drew into the window.

#include "SupportFileFixture.h"
#include "AppRunFixture.h"
#include "TestEnvironment.h"
#include "ViewTestKit.h"
#include "VirtualDisplay.h"

#include "app/OrvApp.h"
#include "frame/MainFrame.h"
#include "session/WindowPlacement.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QtTest>

namespace {

const QString kSection = QStringLiteral("MainFrame");
const QString kPlacement = QStringLiteral("WndPlacement");

CAppProfile profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QString::fromLatin1(COrvApp::kRegistryKey));
    return p;
}

std::optional<WINDOWPLACEMENT> storedPlacement()
{
    QByteArray bytes;
    if (!profile().GetProfileBinary(kSection, kPlacement, &bytes))
        return std::nullopt;
    return WINDOWPLACEMENT::fromBytes(bytes);
}

// The program started as a user starts it, with no argument and an about:blank start page.
struct Run : orvtest::AppRun
{
    CDialogResponder dialogs;

    Run()
    {
        dialogs.setAnswerFunction([](CDialog&) { return IDCANCEL; });
        start();
    }
    // The window goes while the dialog responder is still there.
    ~Run() { end(); }
};

QString describe(const QWidget* window)
{
    QString text;
    QDebug(&text) << "state" << window->windowState() << "geometry" << window->geometry() << "frame"
                  << window->frameGeometry() << "screen" << window->screen()->availableGeometry();
    return text;
}

} // namespace

class TestMainFrameRealWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const orvtest::VirtualDisplay* display = orvtest::VirtualDisplay::instance();
        QVERIFY(display);
        if (!display->missingPrograms().isEmpty())
            QSKIP(qPrintable(QStringLiteral("not installed: ") + display->missingPrograms()));
        QVERIFY2(display->isRunning(), qPrintable(display->errorString()));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void init()
    {
        g_Settings = FrameSettings{};
        RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software"));
        QDir(GetAppDataFolder()).removeRecursively();
        QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
        QVERIFY(profile().WriteProfileInt(QStringLiteral("General"), QStringLiteral("TestDefaultWebBrowser"), 0));
        QVERIFY(profile().WriteProfileInt(kSection, QStringLiteral("Startup"), 0));
    }

    // A new user's first start: no stored placement, the window fills the screen and stays so
    // once the start page draws into it; the close then stores it maximised.
    void firstStartIsMaximised()
    {
        QVERIFY(!storedPlacement());
        Run run;
        QVERIFY(run.started);
        CMainFrame* frame = run.frame();
        QVERIFY(frame && run.view());
        QVERIFY(browsertest::waitForFrames(viewtest::browserOf(run.view())));

        const QRect screen = frame->screen()->availableGeometry();
        const bool filled = QTest::qWaitFor([&] { return frame->frameGeometry() == screen; }, 20000);
        QVERIFY2(filled, qPrintable(describe(frame)));
        QVERIFY2(frame->isMaximized(), qPrintable(describe(frame)));

        frame->SaveWindowPlacement();
        const std::optional<WINDOWPLACEMENT> saved = storedPlacement();
        QVERIFY(saved);
        QCOMPARE(saved->showCmd, UINT(SW_SHOWMAXIMIZED));
    }

    // A stored normal placement comes back where and as large as it was, not maximised, and is
    // stored again unchanged.
    void storedNormalPlacementIsRestored()
    {
        const QRect stored(140, 110, 760, 540);
        WINDOWPLACEMENT placement;
        placement.showCmd = SW_SHOWNORMAL;
        placement.setNormalRect(stored);
        QVERIFY(profile().WriteProfileBinary(kSection, kPlacement, placement.toBytes()));

        Run run;
        QVERIFY(run.started);
        CMainFrame* frame = run.frame();
        QVERIFY(frame && run.view());
        QVERIFY(browsertest::waitForFrames(viewtest::browserOf(run.view())));

        // Placed once the window manager has put its frame around it.
        const bool placed = QTest::qWaitFor(
            [&] { return frame->frameGeometry() != frame->geometry() && frame->geometry() == stored; }, 20000);
        QVERIFY2(placed, qPrintable(describe(frame)));
        QVERIFY2(!frame->isMaximized(), qPrintable(describe(frame)));

        frame->SaveWindowPlacement();
        const std::optional<WINDOWPLACEMENT> saved = storedPlacement();
        QVERIFY(saved);
        QCOMPARE(saved->showCmd, UINT(SW_SHOWNORMAL));
        QCOMPARE(saved->normalRect(), stored);
    }
};

ORV_TEST_MAIN_X11(TestMainFrameRealWindow)
#include "tst_mainframe_realwindow.moc"
