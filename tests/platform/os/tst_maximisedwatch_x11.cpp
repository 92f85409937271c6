// A window shown maximised with a normal size below what it becomes: the window manager's
// maximised state holds, also when a resize the window asked for reaches the manager late.

#include "TestEnvironment.h"
#include "VirtualDisplay.h"

#include "platform/os/ScreenArea.h"

#include <QScreen>
#include <QWidget>
#include <QtTest>

class TestMaximisedWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ORV_REQUIRE_VIRTUAL_DISPLAY(); }

    void windowStaysMaximised_data()
    {
        QTest::addColumn<bool>("lateResize");
        QTest::newRow("minimum grows at the show") << false;
        QTest::newRow("a resize reaches the manager after it maximised") << true;
    }
    void windowStaysMaximised()
    {
        QFETCH(bool, lateResize);
        QWidget window;
        window.setGeometry(120, 100, 300, 200);
        window.setWindowState(Qt::WindowMaximized);
        orv::os::keepMaximisedUntilShown(&window);
        window.show();
        // The window's minimum grows as it is laid out, right after the show.
        window.setMinimumSize(397, 328);
        const QRect screen = window.screen()->availableGeometry();
        const auto filled = [&] { return window.isMaximized() && window.width() == screen.width(); };
        QVERIFY(QTest::qWaitFor(filled, orvtest::kSlowWorkMs));
        if (lateResize)
            window.resize(397, 328);
        // Past the time the window is watched, it fills the screen, maximised.
        QTest::qWait(2000);
        QVERIFY(QTest::qWaitFor(filled, orvtest::kSlowWorkMs));
    }
};

ORV_TEST_MAIN_X11(TestMaximisedWatch)
#include "tst_maximisedwatch_x11.moc"
