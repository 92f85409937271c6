// The main window's placement on a real X display with a window manager: only there does a
// window become maximised or keep a position, so only there shows whether the program asked the
// window manager for the right thing and kept it once the first page drew into the window.

#include "SupportFileFixture.h"
#include "AppRunFixture.h"
#include "FakeDesktopSettings.h"
#include "TestEnvironment.h"
#include "ViewTestKit.h"
#include "VirtualDisplay.h"
#include "X11Stacking.h"
#include "MainFrameFixture.h"

#include "app/OrvApp.h"
#include "frame/MainFrame.h"
#include "frame/StartupDlgs.h"
#include "frame/DefaultBrowser.h"
#include "session/WindowPlacement.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QScreen>
#include <QStatusBar>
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

// The desktop says another program is the default browser, so the start asks.
class NotDefaultBrowser : public FakeDesktopSettings
{
public:
    NotDefaultBrowser() : FakeDesktopSettings(QStringLiteral("echo no; exit 0"), QStringLiteral("exit 1")) {}
};

constexpr int kShownMs = orvtest::kSlowWorkMs;

// The start-up prompts come on a timer after the start, and a first start opens the first-run
// page in a tab of its own then. The view in front once they have come, or null.
COrvView* viewAfterStartupPrompts(const orvtest::AppRun& run)
{
    CMainFrame* frame = run.frame();
    if (!frame
        || !QTest::qWaitFor([&] { return mainframe_test::openStartupDialog(*frame) != nullptr; }, kShownMs))
        return nullptr;
    return run.view();
}

// The started window once the start-up prompts have come and its page is drawn, or null.
CMainFrame* frameWithItsPageDrawn(const orvtest::AppRun& run)
{
    if (!run.started || !run.frame())
        return nullptr;
    COrvView* view = viewAfterStartupPrompts(run);
    return view && browsertest::waitForFrames(viewtest::browserOf(view)) ? run.frame() : nullptr;
}

// With the window manager held back from before the start, as on a busy machine: lets it go once
// the start is over (the start-up prompts come once the window is laid out).
bool releasedAfterTheStart(const orvtest::AppRun& run, orvtest::WindowManagerPause& pause)
{
    return run.started && run.frame()
           && QTest::qWaitFor([&] { return mainframe_test::openStartupDialog(*run.frame()) != nullptr; }, kShownMs)
           && pause.resume();
}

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
        ORV_REQUIRE_VIRTUAL_DISPLAY();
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
        CMainFrame* frame = frameWithItsPageDrawn(run);
        QVERIFY(frame);

        const QRect screen = frame->screen()->availableGeometry();
        const bool filled = QTest::qWaitFor([&] { return frame->frameGeometry() == screen; }, kShownMs);
        QVERIFY2(filled, qPrintable(describe(frame)));
        QVERIFY2(frame->isMaximized(), qPrintable(describe(frame)));

        frame->SaveWindowPlacement();
        const std::optional<WINDOWPLACEMENT> saved = storedPlacement();
        QVERIFY(saved);
        QCOMPARE(saved->showCmd, UINT(SW_SHOWMAXIMIZED));
    }

    // A new user's first start on a desktop with another default browser: the question opens
    // above the main window and has the keyboard, also after the frame's own late show and
    // raise; the Startup dialog that follows is above the window too.
    void firstStartQuestionsOpenAboveTheWindow()
    {
        QVERIFY(profile().WriteProfileInt(QStringLiteral("General"), QStringLiteral("TestDefaultWebBrowser"), 1));
        NotDefaultBrowser desktop;
        struct QuestionRun : orvtest::AppRun
        {
            CDialogResponder dialogs;
        } run;
        bool asked = false, shown = false, above = false, keyboard = false;
        run.dialogs.setAnswerFunction([&](CDialog& dialog) {
            if (dialog.GetTemplateId() != CDefaultBrowser::IDD)
                return IDCANCEL;
            asked = true;
            shown = orvtest::shownOnScreen(&dialog, kShownMs);
            CWnd* main = AfxGetMainWnd();
            QWidget* frame = main ? main->GetSafeHwnd() : nullptr;
            if (!frame)
                return IDCANCEL;
            // Past the frame's delayed show, which raises the window the user sees first.
            QTest::qWait(2000);
            above = QTest::qWaitFor([&] { return orvtest::isStackedAbove(&dialog, frame); }, kShownMs);
            keyboard = QTest::qWaitFor([&] { return orvtest::hasKeyboard(&dialog); }, kShownMs);
            return IDCANCEL;
        });
        run.start();
        QVERIFY(run.started);
        // Asked once start-up is over.
        QVERIFY(QTest::qWaitFor([&] { return asked; }, kShownMs));
        QVERIFY(shown);
        QVERIFY2(above, "the default-browser question is behind the main window");
        QVERIFY2(keyboard, "the keyboard is not in the default-browser question");

        CMainFrame* frame = run.frame();
        QVERIFY(frame);
        CStartupDlg* startup = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (startup = mainframe_test::openStartupDialog(*frame)) != nullptr; }, kShownMs));
        QVERIFY(orvtest::shownOnScreen(startup, kShownMs));
        QVERIFY(QTest::qWaitFor([&] { return orvtest::isStackedAbove(startup, frame); }, kShownMs));
        run.end();
    }

    // The restart that keeps the tabs applies the stored placement again to a window already
    // shown maximised: the window stays maximised and its contents fill it.
    void placementAppliedAgainKeepsTheMaximisedLayout()
    {
        WINDOWPLACEMENT placement;
        placement.showCmd = SW_SHOWMAXIMIZED;
        placement.setNormalRect(QRect(120, 100, 640, 420));
        QVERIFY(profile().WriteProfileBinary(kSection, kPlacement, placement.toBytes()));

        Run run;
        QVERIFY(run.started);
        CMainFrame* frame = run.frame();
        QVERIFY(frame && run.view());
        const QRect screen = frame->screen()->availableGeometry();
        QVERIFY2(QTest::qWaitFor([&] { return frame->isMaximized() && frame->frameGeometry() == screen; }, kShownMs),
                 qPrintable(describe(frame)));

        // What the restarted copy's timer does a second after its start.
        frame->LoadWindowPlacement(SW_SHOWNORMAL, TRUE);
        frame->repaint();
        // Whatever that asked of the window manager is answered.
        QVERIFY(orvtest::windowManagerCaughtUp());
        QVERIFY2(frame->isMaximized() && frame->frameGeometry() == screen, qPrintable(describe(frame)));
        // The status bar runs along the window's bottom edge, the width of the window.
        const QStatusBar* status = frame->statusBar();
        QVERIFY(status && status->isVisible());
        const QRect bar(status->mapTo(frame, QPoint(0, 0)), status->size());
        QVERIFY2(bar.bottom() == frame->height() - 1 && bar.width() == frame->width(),
                 qPrintable(describe(frame) + QStringLiteral(" status bar ") + QString::number(bar.y()) + u'+'
                            + QString::number(bar.height()) + QStringLiteral(" wide ") + QString::number(bar.width())));
    }

    // Stored maximised with a normal rectangle smaller than the window can be: the window starts
    // maximised, filling the screen, and is stored maximised again. Also when the window manager
    // answers only once the start is over, as on a busy machine: the window has grown to its
    // minimum meanwhile, and the window manager handles that resize after it maximised it.
    void maximisedPlacementSmallerThanTheWindowStaysMaximised_data()
    {
        QTest::addColumn<bool>("lateWindowManager");
        QTest::newRow("window manager at once") << false;
        QTest::newRow("window manager late") << true;
    }
    void maximisedPlacementSmallerThanTheWindowStaysMaximised()
    {
        QFETCH(bool, lateWindowManager);
        WINDOWPLACEMENT placement;
        placement.showCmd = SW_SHOWMAXIMIZED;
        placement.setNormalRect(QRect(120, 100, 60, 40));
        QVERIFY(profile().WriteProfileBinary(kSection, kPlacement, placement.toBytes()));

        std::optional<orvtest::WindowManagerPause> pause;
        if (lateWindowManager) {
            pause.emplace();
            QVERIFY(pause->paused());
        }
        Run run;
        if (pause)
            QVERIFY(releasedAfterTheStart(run, *pause));
        CMainFrame* frame = frameWithItsPageDrawn(run);
        QVERIFY(frame);
        // Whatever the window asked of the window manager is answered.
        QVERIFY(orvtest::windowManagerCaughtUp());
        // Qt's geometry may lag behind the window manager's change from the normal to the
        // maximised frame: where the X server has the window, it fills the screen's width and
        // reaches its bottom.
        const QRect screen = frame->screen()->availableGeometry();
        const auto filled = [&] {
            const QRect shown = orvtest::serverGeometry(frame);
            return frame->isMaximized() && orvtest::maximisedOnScreen(frame) && shown.left() == screen.left()
                && shown.width() == screen.width() && shown.bottom() == screen.bottom();
        };
        QVERIFY2(QTest::qWaitFor(filled, kShownMs),
                 qPrintable(describe(frame) + QStringLiteral(" on the server ")
                            + QDebug::toString(orvtest::serverGeometry(frame))));

        frame->SaveWindowPlacement();
        const std::optional<WINDOWPLACEMENT> saved = storedPlacement();
        QVERIFY(saved);
        QCOMPARE(saved->showCmd, UINT(SW_SHOWMAXIMIZED));
    }

    // Stored near the screen's corner or edge (the screen is 1280x1024): the window starts
    // wholly inside the screen's free area, title bar and all, and is stored there.
    void placementNearTheEdgeStartsOnScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::newRow("1279,1023,1280,1024") << QRect(1279, 1023, 1, 1);
        QTest::newRow("1270,1014,1700,1400") << QRect(1270, 1014, 430, 386);
        QTest::newRow("above and left of the screen") << QRect(-200, -100, 640, 420);
        QTest::newRow("title bar above the screen") << QRect(100, 0, 640, 420);
    }

    void placementNearTheEdgeStartsOnScreen()
    {
        QFETCH(QRect, stored);
        WINDOWPLACEMENT placement;
        placement.showCmd = SW_SHOWNORMAL;
        placement.setNormalRect(stored);
        QVERIFY(profile().WriteProfileBinary(kSection, kPlacement, placement.toBytes()));

        Run run;
        QVERIFY(run.started);
        CMainFrame* frame = run.frame();
        QVERIFY(frame);
        const QRect screen = frame->screen()->availableGeometry();
        const bool placed = QTest::qWaitFor(
            [&] { return frame->frameGeometry() != frame->geometry() && screen.contains(frame->frameGeometry()); }, kShownMs);
        QVERIFY2(placed, qPrintable(describe(frame)));
        QVERIFY2(!frame->isMaximized(), qPrintable(describe(frame)));

        frame->SaveWindowPlacement();
        const std::optional<WINDOWPLACEMENT> saved = storedPlacement();
        QVERIFY(saved);
        QCOMPARE(saved->showCmd, UINT(SW_SHOWNORMAL));
        QCOMPARE(saved->normalRect(), frame->geometry());
        QVERIFY2(screen.contains(saved->normalRect()), qPrintable(describe(frame)));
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
        CMainFrame* frame = frameWithItsPageDrawn(run);
        QVERIFY(frame);

        // Placed once the window manager has put its frame around it.
        const bool placed = QTest::qWaitFor(
            [&] { return frame->frameGeometry() != frame->geometry() && frame->geometry() == stored; }, kShownMs);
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
