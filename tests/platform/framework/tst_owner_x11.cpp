// Questions on a real X display with a window manager: a box or dialog whose caller names no
// owner opens above the main window and keeps the keyboard, even when the main window is
// maximised or raised after the question came up; a window kept centred on its owner follows
// the owner's late maximise; a window shown for long work is drawn at once.

#include "FrameworkFixture.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "X11Stacking.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/SafeOwner.h"

#include "ui_9000.h"

#include <QApplication>
#include <QMessageBox>
#include <QWindow>
#include <QtTest>

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;

// What the user sees while the question is open, after the main window was maximised and
// raised the way a late start-up step does it.
struct Seen
{
    bool shown = false;
    bool above = false;
    bool keyboard = false;
};

Seen lookAt(QWidget* question, QWidget* main)
{
    Seen seen;
    seen.shown = orvtest::shownOnScreen(question, kWaitMs);
    main->showMaximized();
    main->raise();
    // The window manager takes the requests in turn: the maximising, then the raise.
    if (orvtest::offersMaximising(main))
        (void)QTest::qWaitFor([&] { return orvtest::maximisedOnScreen(main); }, kWaitMs);
    seen.above = QTest::qWaitFor([&] { return orvtest::isStackedAbove(question, main); }, kWaitMs);
    seen.keyboard = QTest::qWaitFor([&] { return orvtest::hasKeyboard(question); }, kWaitMs);
    return seen;
}

class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

class TestOwnerX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_VIRTUAL_DISPLAY();
        QVERIFY2(!orvtest::xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")}).isEmpty(),
                 "xprop (x11-utils) reads nothing from the display");
    }

    void dialogWithoutOwnerStaysAboveTheMainWindow()
    {
        fixture::Program program;
        program.frame->ShowWindow(SW_SHOWNORMAL);
        QVERIFY(orvtest::shownOnScreen(program.frame, kWaitMs));

        CDialog dialog(9000, &SetupDialogTemplate<Ui::Dialog9000>);
        CDialogResponder responder;
        Seen seen;
        responder.setAnswerFunction([&](CDialog& running) {
            seen = lookAt(&running, program.frame);
            return IDCANCEL;
        });
        QCOMPARE(dialog.DoModal(), INT_PTR(IDCANCEL));
        QVERIFY(seen.shown);
        QVERIFY(seen.above);
        QVERIFY(seen.keyboard);
        // The dialog is the caller's again: the main window does not own it after the answer.
        QVERIFY(!dialog.parentWidget());
    }

    void boxWithoutOwnerStaysAboveTheMainWindow()
    {
        fixture::Program program;
        program.frame->ShowWindow(SW_SHOWNORMAL);
        QVERIFY(orvtest::shownOnScreen(program.frame, kWaitMs));

        Seen seen;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = lookAt(box, program.frame);
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(AfxMessageBox(QStringLiteral("Make it so?"), MB_YESNO | MB_ICONQUESTION), IDNO);
        QVERIFY(seen.shown);
        QVERIFY(seen.above);
        QVERIFY(seen.keyboard);
    }

    // A box asked while a dialog is open belongs to that dialog, not behind it.
    void boxAskedFromADialogStaysAboveTheDialog()
    {
        fixture::Program program;
        program.frame->ShowWindow(SW_SHOWNORMAL);
        QVERIFY(orvtest::shownOnScreen(program.frame, kWaitMs));

        CDialog dialog(9000, &SetupDialogTemplate<Ui::Dialog9000>);
        CDialogResponder responder;
        Seen seen;
        responder.setAnswerFunction([&](CDialog& running) {
            if (!orvtest::shownOnScreen(&running, kWaitMs))
                return IDCANCEL;
            QTimer::singleShot(0, this, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                seen = lookAt(box, &running);
                box->button(QMessageBox::Ok)->click();
            });
            AfxMessageBox(QStringLiteral("Saved."));
            return IDOK;
        });
        dialog.DoModal();
        QVERIFY(seen.shown);
        QVERIFY(seen.above);
        QVERIFY(seen.keyboard);
    }

    // A window kept centred on its owner stays so when the window manager maximises the owner
    // after the window came up (the Startup dialog at a start).
    void keptCentredWhenTheOwnerIsMaximisedLate()
    {
        fixture::Program program;
        program.frame->resize(500, 400);
        program.frame->move(20, 20);
        program.frame->ShowWindow(SW_SHOWNORMAL);
        QVERIFY(orvtest::shownOnScreen(program.frame, kWaitMs));
        QDialog dialog(program.frame);
        dialog.resize(200, 120);
        KeepCentredOnOwner(&dialog);
        dialog.show();
        QVERIFY(orvtest::shownOnScreen(&dialog, kWaitMs));
        program.frame->showMaximized();
        const auto centred = [&] {
            const QPoint offset = dialog.frameGeometry().center() - program.frame->frameGeometry().center();
            // Within the shift a window frame's title bar makes.
            return program.frame->isMaximized() && offset.manhattanLength() <= 24;
        };
        QVERIFY2(QTest::qWaitFor(centred, kWaitMs),
                 qPrintable(QStringLiteral("dialog at %1,%2 frame centre %3,%4")
                                .arg(dialog.frameGeometry().center().x())
                                .arg(dialog.frameGeometry().center().y())
                                .arg(program.frame->frameGeometry().center().x())
                                .arg(program.frame->frameGeometry().center().y())));
    }

    // Shown and drawn before the caller's long work, with no event loop turning meanwhile.
    void shownWindowIsDrawnAtOnce()
    {
        PaintCounter window;
        window.resize(300, 200);
        window.show();
        DrawShownWindowNow(&window);
        QVERIFY(window.windowHandle()->isExposed());
        QVERIFY(window.paints > 0);
    }
};

ORV_TEST_MAIN_X11(TestOwnerX11)
#include "tst_owner_x11.moc"
