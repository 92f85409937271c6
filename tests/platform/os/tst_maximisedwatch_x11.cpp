// A window maximised, full screen or minimised keeps that state while it is laid out, also when
// the window manager answers late: a minimum that grows would resize the window while it still
// has its normal size, Qt's X11 layer then asks the window manager to take the window out of its
// state, and a window manager starved on a busy machine handles that after it made the state.

#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "X11Stacking.h"

#include "platform/os/ScreenArea.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

namespace {

constexpr QSize kNormal(300, 200);
constexpr QSize kGrown(397, 328);

// A window whose content asks for more room once it is laid out, as the main window's bars and
// first tab do after its show.
struct LaidOutWindow
{
    QWidget window;
    QWidget* content = new QWidget;

    LaidOutWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window.setGeometry(QRect(QPoint(120, 100), kNormal));
    }

    void growContent()
    {
        content->setMinimumSize(kGrown);
        window.layout()->activate();
    }
};

bool hasStateOnScreen(const QWidget& window, Qt::WindowState state)
{
    const QRect screen = window.screen()->geometry();
    const QRect available = window.screen()->availableGeometry();
    const QRect shown = orvtest::serverGeometry(&window);
    switch (state) {
    case Qt::WindowMaximized:
        return orvtest::maximisedOnScreen(&window) && shown.left() == available.left()
               && shown.width() == available.width() && shown.bottom() == available.bottom();
    case Qt::WindowFullScreen:
        return orvtest::netWmStateOf(&window).contains(QLatin1String("_NET_WM_STATE_FULLSCREEN")) && shown == screen;
    case Qt::WindowMinimized:
        return orvtest::minimisedOnScreen(&window);
    default:
        return false;
    }
}

QString describe(const QWidget& window)
{
    QString text;
    QDebug(&text) << "state" << window.windowState() << "geometry" << window.geometry() << "on the server"
                  << orvtest::serverGeometry(&window) << orvtest::netWmStateOf(&window).trimmed();
    return text;
}

} // namespace

class TestMaximisedWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_VIRTUAL_DISPLAY();
        orv::os::keepWindowStatesThroughResizes();
    }

    void windowKeepsItsState_data()
    {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::addColumn<bool>("lateWindowManager");
        QTest::newRow("maximised") << Qt::WindowMaximized << false;
        QTest::newRow("maximised, window manager late") << Qt::WindowMaximized << true;
        QTest::newRow("full screen") << Qt::WindowFullScreen << false;
        QTest::newRow("full screen, window manager late") << Qt::WindowFullScreen << true;
        QTest::newRow("minimised") << Qt::WindowMinimized << false;
    }
    void windowKeepsItsState()
    {
        QFETCH(Qt::WindowState, state);
        QFETCH(bool, lateWindowManager);
        LaidOutWindow laidOut;
        QWidget& window = laidOut.window;
        // Minimised from its normal state on screen, as a user does; the others as a start does.
        if (state == Qt::WindowMinimized) {
            window.show();
            QVERIFY(orvtest::shownOnScreen(&window, orvtest::kSlowWorkMs));
        } else {
            window.setWindowState(state);
        }
        std::optional<orvtest::WindowManagerPause> pause;
        if (lateWindowManager) {
            pause.emplace();
            QVERIFY(pause->paused());
        }
        if (state == Qt::WindowMinimized) {
            // Laid out once it is minimised: Qt still has its normal size.
            window.showMinimized();
            QVERIFY2(QTest::qWaitFor([&] { return hasStateOnScreen(window, state); }, orvtest::kSlowWorkMs),
                     qPrintable(describe(window)));
        } else {
            // Laid out right after the show, while the window still has its normal size.
            window.show();
        }
        laidOut.growContent();
        if (pause)
            QVERIFY(pause->resume());

        // Once the window manager has handled all the program asked, the window has the state,
        // in its own eyes and on screen.
        QVERIFY(orvtest::windowManagerCaughtUp());
        QVERIFY2(QTest::qWaitFor([&] { return window.windowState() & state; }, orvtest::kSlowWorkMs),
                 qPrintable(describe(window)));
        QVERIFY2(hasStateOnScreen(window, state), qPrintable(describe(window)));
    }

    // The way out: a window taken out of the state (the program's Restore) gets the room its
    // content asked for meanwhile, and keeps its normal state.
    void restoredWindowGetsItsMinimum()
    {
        LaidOutWindow laidOut;
        QWidget& window = laidOut.window;
        window.setWindowState(Qt::WindowMaximized);
        window.show();
        QVERIFY2(QTest::qWaitFor([&] { return hasStateOnScreen(window, Qt::WindowMaximized); }, orvtest::kSlowWorkMs),
                 qPrintable(describe(window)));
        laidOut.growContent();
        window.showNormal();
        QVERIFY(orvtest::windowManagerCaughtUp());
        const auto restored = [&] {
            const QSize shown = orvtest::serverGeometry(&window).size();
            return window.windowState() == Qt::WindowNoState && !orvtest::maximisedOnScreen(&window)
                && shown.width() >= kGrown.width() && shown.height() >= kGrown.height()
                && shown.width() < window.screen()->availableGeometry().width();
        };
        QVERIFY2(QTest::qWaitFor(restored, orvtest::kSlowWorkMs), qPrintable(describe(window)));
    }
};

ORV_TEST_MAIN_X11(TestMaximisedWatch)
#include "tst_maximisedwatch_x11.moc"
