// A window shown maximised with a normal size below what it becomes: the window manager's
// maximised state holds, also when a resize the window asked for reaches the manager late.

#include "TestEnvironment.h"
#include "VirtualDisplay.h"

#include "platform/os/ScreenArea.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace {

// Asks for a resize from within the first resize event that finds the window filling the screen.
class ResizeOnceFilled : public QObject
{
public:
    ResizeOnceFilled(QWidget* window, QSize size, std::function<bool()> filled)
        : m_size(size), m_filled(std::move(filled))
    {
        if (m_size.isValid())
            window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && !m_done && m_filled()) {
            m_done = true;
            auto* window = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, window, [window, size = m_size] { window->resize(size); });
        }
        return false;
    }

private:
    QSize m_size;
    std::function<bool()> m_filled;
    bool m_done = false;
};

} // namespace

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
        const QRect screen = window.screen()->availableGeometry();
        const auto filled = [&] { return window.isMaximized() && window.width() == screen.width(); };
        // The resize leaves as the window manager's maximised size arrives, however slowly the
        // test itself runs.
        ResizeOnceFilled resizer(&window, lateResize ? QSize(397, 328) : QSize(), filled);
        window.show();
        // The window's minimum grows as it is laid out, right after the show.
        window.setMinimumSize(397, 328);
        QVERIFY(QTest::qWaitFor(filled, orvtest::kSlowWorkMs));
        // Once the window is no longer watched, it fills the screen, maximised.
        QVERIFY(QTest::qWaitFor([&] { return !window.findChild<QObject*>(QStringLiteral("keepMaximised")); },
                                orvtest::kSlowWorkMs));
        QVERIFY(QTest::qWaitFor(filled, orvtest::kSlowWorkMs));
    }
};

ORV_TEST_MAIN_X11(TestMaximisedWatch)
#include "tst_maximisedwatch_x11.moc"
