// Windows that open while the user types, on a real X display with a window manager and real
// keys typed through the X server while the program goes on answering its events, against the
// real pause of a second:
// - the user types in a window's edit while a timer, a message a timer posted, a worker thread or
//   a timer's window that is not modal comes up: what the user goes on typing (letters, Space,
//   Enter) stays in the edit and answers nothing; a window that is not modal does not take the
//   keyboard; once the user stops typing, the window takes the keys by itself;
// - a window that comes by itself takes no key pressed before the user could have seen it: the
//   keys typed straight after the Enter that brought it about go to the edit, a shortcut's key
//   among them holding it as any key does;
// - a window that comes while the user is not typing takes the keys typed once the user has
//   seen it; a box the user's own key or click opens, directly or through a message that key
//   posted, takes the keys at once; a click ends the typing as Enter does.

#include "QuestionKeys.h"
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
#include <QPushButton>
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
using questionkeys::Keys;
using questionkeys::Typist;
using questionkeys::typing;

constexpr int kWaitMs = orvtest::kSlowWorkMs;
constexpr UINT_PTR kTimerId = 1;
constexpr UINT UM_OPEN_BOX = 0x0400 + 77;
// A person's pace, and the look a person takes at a window before typing into it.
constexpr int kPersonMs = 120;
constexpr int kReadingMs = 500;
// A stop in the typing, longer than the pause after which a held window takes the keyboard.
constexpr int kStopMs = 1500;

// A window with the edit the user types in and a button; its timer and its messages open what a
// row asks.
class TypingWindow : public QWidget, public CWnd
{
public:
    TypingWindow() : CWnd(this), edit(new QLineEdit(this)), button(new QPushButton(QStringLiteral("Go"), this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        layout->addWidget(button);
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
    QPushButton* button;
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

// A question window with a field, titled so that a person's keys can find it.
struct Question
{
    explicit Question(QWidget* owner, bool modal) : window(owner), field(new QLineEdit(&window))
    {
        window.setWindowTitle(QStringLiteral("Question"));
        window.setModal(modal);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
    }
    QDialog window;
    QLineEdit* field;
};

// Keys xdotool types, at a delay.
Keys keys(const QString& text, int delayMs = kPersonMs)
{
    return typing(text, delayMs);
}

Keys sleeping(int ms)
{
    return Keys{{QStringLiteral("sleep"), QString::number(ms / 1000.0)}};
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
    }

    void cleanup() { m_window.reset(); }

    void boxThatOpensByItselfTakesNoKeyTypedForTheEdit_data()
    {
        QTest::addColumn<Opener>("opener");
        QTest::newRow("a timer's box") << Opener::Timer;
        QTest::newRow("a box of a message a timer posted") << Opener::TimerPost;
        QTest::newRow("a worker thread's box") << Opener::Worker;
    }

    // The user has typed the start of an address when the box comes up; the rest, a space and
    // Enter go on into the edit, and the box stays open. Enter ended the typing: the box has the
    // keyboard, and the next Enter answers it.
    void boxThatOpensByItselfTakesNoKeyTypedForTheEdit()
    {
        QFETCH(Opener, opener);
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
        // The box comes up while the user is in the middle of the address.
        QMetaObject::Connection opening = connect(m_window->edit, &QLineEdit::textChanged, this, [&](const QString& text) {
            if (text != QLatin1String("http://exa"))
                return;
            if (opener == Opener::Worker)
                worker = std::thread(ask);
            else
                m_window->SetTimer(kTimerId, 10);
        });
        Typist typist;
        bool shown = false, typedOn = false, keptOpen = false, tookKeyboard = false, answered = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            const QPointer<QMessageBox> box = shownBox();
            if (!box)
                return;
            // The box waits in its own loop: the user goes on from within it.
            watch.stop();
            shown = true;
            typedOn = typist.running();
            keptOpen = typist.finished() && QTest::qWaitFor([&] { return entered; }, kWaitMs) && box && box->isVisible();
            tookKeyboard = keptOpen && QTest::qWaitFor([&] { return !box || orvtest::hasKeyboard(box); }, kWaitMs) && box;
            if (tookKeyboard && pressKey(QStringLiteral("Return")))
                answered = QTest::qWaitFor([&] { return !box || !box->isVisible(); }, kWaitMs);
            // Whatever went wrong, the test goes on to say what.
            if (box && box->isVisible())
                box->done(QMessageBox::Cancel);
        });
        watch.start();
        typist.start(keys(QStringLiteral("http://example.org/news page\n")));
        QTRY_VERIFY_WITH_TIMEOUT(answer != 0 || (typist.done() && !shown && !watch.isActive()), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(answer != 0, kWaitMs);
        if (worker.joinable())
            worker.join();
        disconnect(opening);

        QVERIFY2(shown, "no box came up");
        QVERIFY2(typedOn, "the box came after the typing");
        QCOMPARE(m_window->edit->text(), QStringLiteral("http://example.org/news page"));
        QVERIFY2(entered, "Enter did not reach the edit");
        QVERIFY2(keptOpen, "the keys typed for the edit answered the box");
        QVERIFY2(tookKeyboard, "the box did not take the keyboard after the Enter");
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
        QVERIFY(questionkeys::typeWhileRunning(Keys{{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"),
                                                      QStringLiteral("ctrl+b"), QStringLiteral("Return")}}));
        QTRY_VERIFY_WITH_TIMEOUT(answer != 0, kWaitMs);
        QCOMPARE(answer, IDYES);
    }

    // A timer shows a window that is not modal while the user types: the keyboard stays with the
    // edit all along, and the window gets none of the keys. A click turns to it at once.
    void windowThatOpensByItselfLeavesTheKeyboard()
    {
        Question question(m_window.get(), false);
        m_window->onTimer = [&] { question.window.show(); };
        QMetaObject::Connection opening = connect(m_window->edit, &QLineEdit::textChanged, this, [&](const QString& text) {
            if (text == QLatin1String("http://exa"))
                m_window->SetTimer(kTimerId, 10);
        });
        Typist typist;
        bool tookKeyboard = false, shownWhileTyping = false;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!question.window.isVisible() || !typist.running())
                return;
            shownWhileTyping = true;
            tookKeyboard = tookKeyboard || orvtest::hasKeyboard(&question.window);
        });
        watch.start();
        typist.start(keys(QStringLiteral("http://example.org/and/the/rest of the words")));
        QVERIFY(typist.finished());
        watch.stop();
        disconnect(opening);
        QVERIFY2(shownWhileTyping, "the window came after the typing");
        QVERIFY2(!tookKeyboard, "the window took the keyboard while the user typed");
        QTRY_COMPARE_WITH_TIMEOUT(m_window->edit->text(), QStringLiteral("http://example.org/and/the/rest of the words"), kWaitMs);
        QCOMPARE(question.field->text(), QString());
        QVERIFY(orvtest::isStackedAbove(&question.window, m_window.get()));
        // The user turns to it with a click: it takes the keys at once.
        QVERIFY(clickOnScreen(question.field));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(&question.window), kWaitMs);
        QVERIFY(questionkeys::typeWhileRunning(keys(QStringLiteral("ok"), 20)));
        QTRY_COMPARE_WITH_TIMEOUT(question.field->text(), QStringLiteral("ok"), kWaitMs);
    }

    // A window that comes by itself while the user is not typing takes the keys the user types
    // once they have seen it, modal or not.
    void windowWhileNotTypingTakesTheKeysOnceSeen_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("a timer's box") << true;
        QTest::newRow("a timer's window") << false;
    }

    void windowWhileNotTypingTakesTheKeysOnceSeen()
    {
        QFETCH(bool, modal);
        // Enter ends the typing.
        QVERIFY(questionkeys::typeWhileRunning(keys(QStringLiteral("http://example.org\n"), 20)));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->edit->text(), QStringLiteral("http://example.org"), kWaitMs);
        Question question(m_window.get(), modal);
        questionkeys::AnswerWhenShown answer(QStringLiteral("Question"), keys(QStringLiteral("answer"), 20), kReadingMs);
        QString typed;
        m_window->onTimer = [&] {
            if (!modal) {
                question.window.show();
                return;
            }
            // The box waits in its own loop: the keys are typed and read from within it.
            QTimer::singleShot(0, &question.window, [&] {
                if (answer.typed())
                    (void)QTest::qWaitFor([&] { return question.field->text() == QLatin1String("answer"); }, kWaitMs);
                typed = question.field->text();
                question.window.accept();
            });
            question.window.exec();
        };
        m_window->SetTimer(kTimerId, 10);
        if (!modal) {
            QVERIFY(answer.typed());
            QTRY_COMPARE_WITH_TIMEOUT(question.field->text(), QStringLiteral("answer"), kWaitMs);
            typed = question.field->text();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(question.window.result() == QDialog::Accepted, kWaitMs);
        }
        QCOMPARE(typed, QStringLiteral("answer"));
        QCOMPARE(m_window->edit->text(), QStringLiteral("http://example.org"));
    }

    // The user's Enter brings about a window by itself (a server's question, a page's): the keys
    // the user typed on straight after it, before they could have seen the window, go to the edit,
    // and keep the window waiting while the typing goes on; once it stops, the window has the
    // keyboard.
    void keysPressedBeforeTheWindowCouldBeSeenGoWhereTheyWereGoing_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("a box") << true;
        QTest::newRow("a window") << false;
    }

    void keysPressedBeforeTheWindowCouldBeSeenGoWhereTheyWereGoing()
    {
        QFETCH(bool, modal);
        Question question(m_window.get(), modal);
        QString typed;
        connect(m_window->edit, &QLineEdit::returnPressed, this, [&] {
            QTimer::singleShot(0, this, [&] {
                const orv::os::UnaskedWork unasked;
                if (!modal) {
                    question.window.show();
                    return;
                }
                QTimer::singleShot(0, &question.window, [&] {
                    // A modal window has the keyboard from the start and passes the keys on while
                    // the user types: the user stops for a while, then answers it.
                    if (questionkeys::typeWhileRunning(sleeping(kStopMs) + keys(QStringLiteral("ok"), 20)))
                        (void)QTest::qWaitFor([&] { return question.field->text() == QLatin1String("ok"); }, kWaitMs);
                    typed = question.field->text();
                    question.window.accept();
                });
                question.window.exec();
            });
        });
        QVERIFY(questionkeys::typeWhileRunning(keys(QStringLiteral("abc\ndef"), 20)));
        if (!modal) {
            QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(&question.window), kWaitMs);
            QVERIFY(questionkeys::typeWhileRunning(keys(QStringLiteral("ok"), 20)));
            QTRY_COMPARE_WITH_TIMEOUT(question.field->text(), QStringLiteral("ok"), kWaitMs);
            typed = question.field->text();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(question.window.result() == QDialog::Accepted, kWaitMs);
        }
        QCOMPARE(m_window->edit->text(), QStringLiteral("abcdef"));
        QCOMPARE(typed, QStringLiteral("ok"));
    }

    // A key that a shortcut answers (a button's underlined letter, a command's key) is the user's
    // key too: pressed before the user could have seen the window, it holds the window as any key
    // does, so the Enter typed straight after it still goes where the keys were going, and the
    // window takes the keyboard after it.
    void shortcutKeyPressedBeforeTheWindowCouldBeSeenHoldsIt()
    {
        Question question(m_window.get(), false);
        int shortcuts = 0;
        int enters = 0;
        QShortcut shortcut(QKeySequence(Qt::ALT | Qt::Key_A), m_window.get());
        connect(&shortcut, &QShortcut::activated, this, [&] { ++shortcuts; });
        connect(m_window->edit, &QLineEdit::returnPressed, this, [&] {
            if (++enters > 1)
                return;
            QTimer::singleShot(0, this, [&] {
                const orv::os::UnaskedWork unasked;
                question.window.show();
            });
        });
        // One run of keys, so that their own times keep their distances: Alt+A in the moment
        // after the window comes, Enter once that moment is over.
        QVERIFY(questionkeys::typeWhileRunning(Keys{{QStringLiteral("key"), QStringLiteral("Return"),
                                                     QStringLiteral("sleep"), QStringLiteral("0.3"),
                                                     QStringLiteral("key"), QStringLiteral("alt+a"),
                                                     QStringLiteral("sleep"), QStringLiteral("0.4"),
                                                     QStringLiteral("key"), QStringLiteral("Return")}}));
        QTRY_COMPARE_WITH_TIMEOUT(enters, 2, kWaitMs);
        QCOMPARE(shortcuts, 1);
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(&question.window), kWaitMs);
        QVERIFY(questionkeys::typeWhileRunning(keys(QStringLiteral("ok"), 20)));
        QTRY_COMPARE_WITH_TIMEOUT(question.field->text(), QStringLiteral("ok"), kWaitMs);
        QCOMPARE(enters, 2);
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
        Question question(m_window.get(), modal);
        Typist typist;
        bool held = false;
        QString typed;
        const auto typeOn = [&] {
            held = orv::os::holdsKeysFrom(&question.window);
            if (!typist.finished())
                return;
            (void)QTest::qWaitFor([&] { return m_window->edit->text() == QLatin1String("http://example.org"); }, kWaitMs);
            // The user stops typing: the window takes the keyboard by itself (a modal one has it
            // from the start and passed the keys on meanwhile).
            if (!QTest::qWaitFor([&] { return orvtest::hasKeyboard(&question.window); }, kWaitMs)
                || !questionkeys::typeWhileRunning(sleeping(kStopMs) + keys(QStringLiteral("answer"), 20)))
                return;
            (void)QTest::qWaitFor([&] { return question.field->text() == QLatin1String("answer"); }, kWaitMs);
            typed = question.field->text();
        };
        m_window->onTimer = [&] {
            if (!modal) {
                question.window.show();
                return;
            }
            QTimer::singleShot(0, &question.window, [&] {
                typeOn();
                question.window.accept();
            });
            question.window.exec();
        };
        QMetaObject::Connection opening = connect(m_window->edit, &QLineEdit::textChanged, this, [&](const QString& text) {
            if (text == QLatin1String("http://exa"))
                m_window->SetTimer(kTimerId, 10);
        });
        typist.start(keys(QStringLiteral("http://example.org")));
        if (!modal) {
            QTRY_VERIFY_WITH_TIMEOUT(question.window.isVisible(), kWaitMs);
            typeOn();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(question.window.result() == QDialog::Accepted, kWaitMs);
        }
        disconnect(opening);
        QVERIFY2(held, "the window did not wait while the user typed");
        QCOMPARE(m_window->edit->text(), QStringLiteral("http://example.org"));
        QCOMPARE(typed, QStringLiteral("answer"));
    }

    // A click ends the typing as Enter does: a window the click brings about by itself (a page's,
    // through a message) takes the keys typed once the user has seen it, however recent the
    // typing before the click; one the click opens itself takes them at once.
    void aClickEndsTheTyping_data()
    {
        QTest::addColumn<bool>("byItself");
        QTest::newRow("a window the click brings about") << true;
        QTest::newRow("a box the click opens") << false;
    }

    void aClickEndsTheTyping()
    {
        QFETCH(bool, byItself);
        Question question(m_window.get(), !byItself);
        QString typed;
        connect(m_window->button, &QPushButton::clicked, this, [&] {
            if (!byItself) {
                QTimer::singleShot(0, &question.window, [&] {
                    (void)QTest::qWaitFor([&] { return question.field->text() == QLatin1String("answer"); }, kWaitMs);
                    typed = question.field->text();
                    question.window.accept();
                });
                question.window.exec();
                return;
            }
            QTimer::singleShot(0, this, [&] {
                const orv::os::UnaskedWork unasked;
                question.window.show();
            });
        });
        const QPoint at = m_window->button->mapToGlobal(m_window->button->rect().center());
        Keys clickThenType = keys(QStringLiteral("http://exa"), 20)
            + Keys{{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                    QStringLiteral("1")}};
        if (byItself)
            clickThenType += sleeping(kReadingMs);
        clickThenType += keys(QStringLiteral("answer"), 20);
        QVERIFY(questionkeys::typeWhileRunning(clickThenType));
        if (byItself) {
            QTRY_COMPARE_WITH_TIMEOUT(question.field->text(), QStringLiteral("answer"), kWaitMs);
            typed = question.field->text();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(question.window.result() == QDialog::Accepted, kWaitMs);
        }
        QCOMPARE(typed, QStringLiteral("answer"));
        QCOMPARE(m_window->edit->text(), QStringLiteral("http://exa"));
    }

private:
    std::unique_ptr<TypingWindow> m_window;
};

ORV_TEST_MAIN_X11(TestUnaskedX11)
#include "tst_unasked_x11.moc"
