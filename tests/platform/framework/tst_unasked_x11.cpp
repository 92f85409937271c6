// Windows that open while the user types, on a real X display with a window manager and real
// keys: the user types in a window's edit while a timer, a message a timer posted, a worker
// thread or a timer's window that is not modal comes up. What the user goes on typing (letters,
// Space, Enter) stays in the edit and answers nothing; a window that is not modal does not take
// the keyboard; once the user stops typing, the window takes the keys by itself. A window that
// comes while the user is not typing, and a box the user's own key opens, directly or through a
// message that key posted, take the keys at once.

#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"
#include "platform/framework/Wnd.h"
#include "platform/os/UnaskedWindows.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <thread>

namespace {

using orvtest::clickOnScreen;
using orvtest::pressKey;
using orvtest::typeText;
using orvtest::xdo;

constexpr int kWaitMs = orvtest::kSlowWorkMs;
constexpr UINT_PTR kTimerId = 1;
constexpr UINT UM_OPEN_BOX = 0x0400 + 77;

// A window with the edit the user types in; its timer and its messages open what a row asks.
class TypingWindow : public QWidget, public CWnd
{
public:
    TypingWindow() : CWnd(this), edit(new QLineEdit(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        resize(500, 200);
        MapMessage(UM_OPEN_BOX, [this](WPARAM, LPARAM) {
            if (onMessage)
                onMessage();
            return LRESULT(0);
        });
    }

    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        if (onTimer)
            onTimer();
    }

    QLineEdit* edit;
    std::function<void()> onTimer;
    std::function<void()> onMessage;
};

QMessageBox* shownBox()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            return box;
    }
    return nullptr;
}

enum class Opener { Timer, TimerPost, Worker, UserKey, UserKeyPost };

} // namespace

Q_DECLARE_METATYPE(Opener)

class TestUnaskedX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
    }

    void init()
    {
        m_window = std::make_unique<TypingWindow>();
        m_window->show();
        QVERIFY(orvtest::shownOnScreen(m_window.get(), kWaitMs));
        QVERIFY(clickOnScreen(m_window->edit));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(m_window.get()) && m_window->edit->hasFocus(), kWaitMs);
        // The keys typed into an unasked box are passed on for as long as the test types, however
        // slow the machine.
        orv::os::setUnaskedKeyPauseMsForTests(kWaitMs);
    }

    void cleanup()
    {
        orv::os::setUnaskedKeyPauseMsForTests(0);
        m_window.reset();
    }

    void boxThatOpensByItselfTakesNoKeyTypedForTheEdit_data()
    {
        QTest::addColumn<Opener>("opener");
        QTest::newRow("a timer's box") << Opener::Timer;
        QTest::newRow("a box of a message a timer posted") << Opener::TimerPost;
        QTest::newRow("a worker thread's box") << Opener::Worker;
    }

    // The user has typed the start of an address when the box comes up; the rest, a space and
    // Enter go on into the edit, and the box stays open. Once the user stops typing, Enter
    // answers the box.
    void boxThatOpensByItselfTakesNoKeyTypedForTheEdit()
    {
        QFETCH(Opener, opener);
        QVERIFY(typeText(QStringLiteral("http://exa")));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->edit->text(), QStringLiteral("http://exa"), kWaitMs);
        bool entered = false;
        connect(m_window->edit, &QLineEdit::returnPressed, this, [&] { entered = true; });

        int answer = 0;
        const auto ask = [&] {
            answer = MessageBox(m_window.get(), QStringLiteral("The settings store could not be written."), QString(),
                                MB_OK | MB_ICONWARNING);
        };
        std::thread worker;
        if (opener == Opener::Timer) {
            m_window->onTimer = ask;
        } else if (opener == Opener::TimerPost) {
            m_window->onTimer = [&] { m_window->PostMessage(UM_OPEN_BOX); };
            m_window->onMessage = ask;
        }

        bool typedOn = false, keptOpen = false, answered = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            QMessageBox* box = shownBox();
            if (!box || typedOn)
                return;
            typedOn = true;
            const QPointer<QMessageBox> guard(box);
            const auto typeOn = [&] {
                if (!orvtest::shownOnScreen(box, kWaitMs) || !typeText(QStringLiteral("mple.org/news page"))
                    || !pressKey(QStringLiteral("Return")) || !QTest::qWaitFor([&] { return entered; }, kWaitMs))
                    return;
                keptOpen = guard && guard->isVisible();
                if (!keptOpen)
                    return;
                // The user stops typing: the next key is the box's.
                orv::os::setUnaskedKeyPauseMsForTests(1);
                if (!QTest::qWaitFor([&] { return !orv::os::holdsKeysFrom(box); }, kWaitMs)
                    || !pressKey(QStringLiteral("Return")))
                    return;
                answered = QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, kWaitMs);
            };
            typeOn();
            // Whatever went wrong, the test goes on to say what.
            if (guard && guard->isVisible())
                guard->done(QMessageBox::Cancel);
        });
        watch.start();
        if (opener == Opener::Worker)
            worker = std::thread(ask);
        else
            m_window->SetTimer(kTimerId, 10);
        QTRY_VERIFY_WITH_TIMEOUT(answer != 0, kWaitMs);
        if (worker.joinable())
            worker.join();
        watch.stop();

        QVERIFY2(typedOn, "no box came up");
        QCOMPARE(m_window->edit->text(), QStringLiteral("http://example.org/news page"));
        QVERIFY2(entered, "Enter did not reach the edit");
        QVERIFY2(keptOpen, "the Enter typed for the edit answered the box");
        QVERIFY(answered);
        QCOMPARE(answer, IDOK);
    }

    void boxTheUserOpensTakesTheKeysAtOnce_data()
    {
        QTest::addColumn<Opener>("opener");
        QTest::newRow("the user's key") << Opener::UserKey;
        QTest::newRow("a message the user's key posted") << Opener::UserKeyPost;
    }

    // Ctrl+B opens a box: the Enter that follows at once answers it.
    void boxTheUserOpensTakesTheKeysAtOnce()
    {
        QFETCH(Opener, opener);
        int answer = 0;
        const auto ask = [&] { answer = MessageBox(m_window.get(), QStringLiteral("Close all tabs?"), QString(), MB_YESNO); };
        QShortcut shortcut(QKeySequence(QStringLiteral("Ctrl+B")), m_window.get());
        connect(&shortcut, &QShortcut::activated, this, [&] {
            if (opener == Opener::UserKey) {
                ask();
                return;
            }
            m_window->onMessage = ask;
            m_window->PostMessage(UM_OPEN_BOX);
        });
        bool pressed = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            QMessageBox* box = shownBox();
            if (!box || pressed)
                return;
            pressed = true;
            if (orvtest::shownOnScreen(box, kWaitMs) && QTest::qWaitFor([&] { return orvtest::hasKeyboard(box); }, kWaitMs))
                pressKey(QStringLiteral("Return"));
        });
        watch.start();
        QVERIFY(pressKey(QStringLiteral("ctrl+b")));
        QTRY_VERIFY_WITH_TIMEOUT(answer != 0, kWaitMs);
        QVERIFY(pressed);
        QCOMPARE(answer, IDYES);
    }

    // A timer shows a window that is not modal: the keyboard stays with the edit.
    void windowThatOpensByItselfLeavesTheKeyboard()
    {
        QVERIFY(typeText(QStringLiteral("http://exa")));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->edit->text(), QStringLiteral("http://exa"), kWaitMs);
        QDialog window(m_window.get());
        auto* field = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        m_window->onTimer = [&] { window.show(); };
        m_window->SetTimer(kTimerId, 10);
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), kWaitMs);
        QVERIFY(orvtest::shownOnScreen(&window, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return orvtest::isStackedAbove(&window, m_window.get()); }, kWaitMs));
        QVERIFY(typeText(QStringLiteral("mple.org")));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->edit->text(), QStringLiteral("http://example.org"), kWaitMs);
        QVERIFY(field->text().isEmpty());
        QVERIFY(orvtest::hasKeyboard(m_window.get()));
        // The user turns to it with a click: it takes the keys at once.
        QVERIFY(clickOnScreen(field));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(&window), kWaitMs);
        QVERIFY(typeText(QStringLiteral("ok")));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("ok"), kWaitMs);
    }

    // A window that opens by itself while the user is not typing takes the keyboard at once,
    // modal or not: the keys the user types next are its own. No pause is needed for this.
    void windowWhileNotTypingTakesTheKeysAtOnce_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("a timer's box") << true;
        QTest::newRow("a timer's window") << false;
    }

    void windowWhileNotTypingTakesTheKeysAtOnce()
    {
        QFETCH(bool, modal);
        orv::os::setUnaskedKeyPauseMsForTests(0);
        QVERIFY(typeText(QStringLiteral("http://example.org")));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->edit->text(), QStringLiteral("http://example.org"), kWaitMs);
        // Enter ends the typing.
        QVERIFY(pressKey(QStringLiteral("Return")));
        QDialog window(m_window.get());
        window.setModal(modal);
        auto* field = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        QString typed;
        m_window->onTimer = [&] {
            if (!modal) {
                window.show();
                return;
            }
            // The box waits in its own loop: the keys are typed and read from within it.
            QTimer::singleShot(0, &window, [&] {
                if (orvtest::shownOnScreen(&window, kWaitMs) && typeText(QStringLiteral("answer")))
                    (void)QTest::qWaitFor([&] { return field->text() == QLatin1String("answer"); }, kWaitMs);
                typed = field->text();
                window.accept();
            });
            window.exec();
        };
        m_window->SetTimer(kTimerId, 10);
        if (!modal) {
            QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), kWaitMs);
            QVERIFY(orvtest::shownOnScreen(&window, kWaitMs));
            QVERIFY(typeText(QStringLiteral("answer")));
            QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("answer"), kWaitMs);
            typed = field->text();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(window.result() == QDialog::Accepted, kWaitMs);
        }
        QCOMPARE(typed, QStringLiteral("answer"));
        QCOMPARE(m_window->edit->text(), QStringLiteral("http://example.org"));
    }

    // A window shown while the user types stays held while the typing goes on; once the user
    // pauses, it takes the keyboard by itself, so the next key is its own and never the edit's.
    void heldWindowTakesTheKeyboardOnceTheTypingPauses_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("a timer's box") << true;
        QTest::newRow("a timer's window") << false;
    }

    void heldWindowTakesTheKeyboardOnceTheTypingPauses()
    {
        QFETCH(bool, modal);
        QVERIFY(typeText(QStringLiteral("http://exa")));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->edit->text(), QStringLiteral("http://exa"), kWaitMs);
        QDialog window(m_window.get());
        window.setModal(modal);
        auto* field = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        bool held = false;
        QString typed;
        const auto typeOn = [&] {
            held = orv::os::holdsKeysFrom(&window);
            if (!orvtest::shownOnScreen(&window, kWaitMs) || !typeText(QStringLiteral("mple.org")))
                return;
            (void)QTest::qWaitFor([&] { return m_window->edit->text() == QLatin1String("http://example.org"); }, kWaitMs);
            // The user stops typing: the window takes the keyboard by itself.
            orv::os::setUnaskedKeyPauseMsForTests(1);
            if (!QTest::qWaitFor([&] { return !orv::os::holdsKeysFrom(&window) && orvtest::hasKeyboard(&window); }, kWaitMs)
                || !typeText(QStringLiteral("answer")))
                return;
            (void)QTest::qWaitFor([&] { return field->text() == QLatin1String("answer"); }, kWaitMs);
            typed = field->text();
        };
        m_window->onTimer = [&] {
            if (!modal) {
                window.show();
                return;
            }
            QTimer::singleShot(0, &window, [&] {
                typeOn();
                window.accept();
            });
            window.exec();
        };
        m_window->SetTimer(kTimerId, 10);
        if (!modal) {
            QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), kWaitMs);
            typeOn();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(window.result() == QDialog::Accepted, kWaitMs);
        }
        QVERIFY2(held, "the window did not wait while the user typed");
        QCOMPARE(m_window->edit->text(), QStringLiteral("http://example.org"));
        QCOMPARE(typed, QStringLiteral("answer"));
    }

private:
    std::unique_ptr<TypingWindow> m_window;
};

ORV_TEST_MAIN_X11(TestUnaskedX11)
#include "tst_unasked_x11.moc"
