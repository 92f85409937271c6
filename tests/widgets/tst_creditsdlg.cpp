/*
 * Tests the About box's credits roll. CreditLine::Parse turns script lines into space, bitmap or
 * text entries, and CCreditsThread builds a mask and a tall strip from the script. Compose then
 * merges picture, strip and mask into each frame, which the thread emits through frameReady. Roll
 * wraps a thread over a plain 280 by 360 picture so pixel values can be predicted exactly. The
 * dialog tests drive CCreditsDlg either directly or modally through CDialogResponder's answer
 * function. They check that the Credits button starts and stops the roll, that closing stops and
 * deletes the thread, and that only the roll thread drops to nice 19, compared against the window
 * thread's scheduling recorded in initTestCase.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "WidgetTestKit.h"
#include "widgets/CreditsDlg.h"
#include "widgets/GDIThread.h"
#include "widgets/Label.h"
#include "platform/framework/MessageBox.h"

#include <QPushButton>

#include <atomic>

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>

using namespace widgettest;

namespace {

QImage solid(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A roll of the About box's size over a plain picture.
struct Roll
{
    // The four numbers span 280 by 360, the picture's size, which is also the size of the mask and
    // of every frame.
    CCreditsThread thread{nullptr, solid(280, 360, QColor(200, 150, 100)), 10, 10, 290, 370};
};

} // namespace

class TestCreditsDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void scriptLines_data();
    void scriptLines();
    void maskRows_data();
    void maskRows();
    void stripHeight();
    void composition_data();
    void composition();
    void stripReadOnlyInsideItsRows();
    void firstFrameShowsTheTitle();
    void missingBitmapReportedOnce();

    void creditsTogglingTwiceRestores();
    void rollStopsWhenTheDialogCloses_data();
    void rollStopsWhenTheDialogCloses();
    void rollRunsAtTheLowestPriorityThatIsStillScheduled();
    void logoClickCloses();

private:
    // The window's thread's scheduling when the test started, before any roll ran.
    int m_windowNice = -100;
    // -1 until initTestCase reads the real policy.
    int m_windowPolicy = -1;
};

namespace {

// The calling thread's nice value; -100 when it cannot be read.
int niceOfThisThread()
{
    // getpriority can legitimately return -1, so errno is cleared first and then checked to tell a
    // failure from a real value.
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, 0); // on Linux, the calling thread's
    // -100 lies outside the nice range of -20 to 19, so it never equals a real reading.
    return errno == 0 ? value : -100;
}

} // namespace

void TestCreditsDlg::initTestCase()
{
    m_windowNice = niceOfThisThread();
    m_windowPolicy = ::sched_getscheduler(0);
    useFixedPalette();
}

void TestCreditsDlg::scriptLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("font");
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("text");
    // Script grammar as the rows use it: "S:" gives a space in pixels, "B:" gives a bitmap name,
    // and "ff:cc:text" gives a font index, a colour index and the text. A colour of -1 is kept as
    // -1, and indices outside the tables come back as -1.
    QTest::newRow("space") << "S:30" << int(CreditLine::Space) << -1 << -1 << QString();
    QTest::newRow("bitmap") << "B:LOGO" << int(CreditLine::Bitmap) << -1 << -1 << QString();
    QTest::newRow("text") << "01:02:Orvella" << int(CreditLine::Text) << 1 << 2 << "Orvella";
    QTest::newRow("empty text") << "02:06:" << int(CreditLine::Text) << 2 << 6 << QString();
    QTest::newRow("keep colour") << "00:-1:x" << int(CreditLine::Text) << 0 << -1 << "x";
    QTest::newRow("indices outside the tables") << "07:09:x" << int(CreditLine::Text) << -1 << -1 << "x";
}

void TestCreditsDlg::scriptLines()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(int, font);
    QFETCH(int, color);
    QFETCH(QString, text);
    const CreditLine parsed = CreditLine::Parse(line);
    QCOMPARE(int(parsed.kind), kind);
    // Only the fields that belong to the parsed kind are compared.
    if (kind == CreditLine::Space)
        QCOMPARE(parsed.pixels, 30);
    if (kind == CreditLine::Bitmap)
        QCOMPARE(parsed.name, QStringLiteral("LOGO"));
    if (kind == CreditLine::Text) {
        QCOMPARE(parsed.font, font);
        QCOMPARE(parsed.color, color);
        QCOMPARE(parsed.text, text);
    }
}

void TestCreditsDlg::maskRows_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QColor>("expected");
    // The expected values trace the mask's shape. The top left is white up to an edge that moves
    // from column 110 at row 10 to 101 at row 60, with shades to its right that darken as the rows
    // go down. It is black through the middle from row 105, with a grey band from row 340 that
    // brightens from 125 to 205 on the last row.
    QTest::newRow("top left is white") << 0 << 0 << QColor(255, 255, 255);
    QTest::newRow("row 0 right part") << 200 << 0 << QColor(255, 255, 255);
    QTest::newRow("row 10 left part") << 109 << 10 << QColor(255, 255, 255);
    QTest::newRow("row 10 right part") << 110 << 10 << QColor(235, 237, 237);
    QTest::newRow("row 60 narrows to 101") << 100 << 60 << QColor(255, 255, 255);
    QTest::newRow("row 60 past 101") << 101 << 60 << QColor(135, 137, 137);
    QTest::newRow("row 104 red runs out") << 200 << 104 << QColor(47, 49, 49);
    QTest::newRow("below the band: black") << 150 << 105 << QColor(0, 0, 0);
    QTest::newRow("middle: black") << 10 << 200 << QColor(0, 0, 0);
    QTest::newRow("bottom band starts at 125") << 5 << 340 << QColor(125, 125, 125);
    QTest::newRow("band row 12") << 5 << 351 << QColor(125, 125, 125);
    QTest::newRow("band row 13") << 5 << 352 << QColor(145, 145, 145);
    QTest::newRow("band row 16") << 5 << 355 << QColor(165, 165, 165);
    QTest::newRow("last row") << 279 << 359 << QColor(205, 205, 205);
}

void TestCreditsDlg::maskRows()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QColor, expected);
    Roll roll;
    // The mask is made by BuildCreditsStrip, so that call must come before Mask is read.
    roll.thread.BuildCreditsStrip();
    QCOMPARE(roll.thread.Mask().size(), QSize(280, 360));
    QCOMPARE(roll.thread.Mask().pixelColor(x, y), expected);
}

void TestCreditsDlg::stripHeight()
{
    Roll roll;
    roll.thread.BuildCreditsStrip();
    const int h0 = roll.thread.LineHeight(0), h1 = roll.thread.LineHeight(1), h2 = roll.thread.LineHeight(2);
    // Font 1 is taller than font 0; the last two checks show that font 1 is bold and font 2
    // italic.
    QVERIFY(h0 > 0 && h1 > h0 && h2 > 0);
    // Lead-in, title, two slogan lines, a spacer, three thanks, three spacers, 22 names, the tail.
    QCOMPARE(roll.thread.StripHeight(), 360 + h1 + 2 * h2 + h1 + 3 * h0 + 3 * h1 + 22 * h0 + 30);
    QCOMPARE(roll.thread.Strip().size(), QSize(280, roll.thread.StripHeight()));
    QCOMPARE(roll.thread.CreditFont(1).weight(), QFont::Bold);
    QVERIFY(roll.thread.CreditFont(2).italic());
}

void TestCreditsDlg::composition_data()
{
    QTest::addColumn<QColor>("mask");
    QTest::addColumn<QColor>("strip");
    QTest::addColumn<QColor>("expected");
    const QColor picture(200, 150, 100);
    // These rows follow result = picture & ((~mask & strip) ^ mask): a black mask gives picture &
    // strip, and a white mask gives the picture. For grey 125 over strip 30: ~125 & 30 = 2, 2 ^
    // 125 = 127, and 200 & 127 = 72.
    QTest::newRow("black mask shows the strip") << QColor(0, 0, 0) << QColor(50, 50, 50) << QColor(200 & 50, 150 & 50, 100 & 50);
    QTest::newRow("black mask, white strip: the picture") << QColor(0, 0, 0) << QColor(255, 255, 255) << picture;
    QTest::newRow("white mask hides the strip") << QColor(255, 255, 255) << QColor(50, 50, 50) << picture;
    QTest::newRow("grey mask, black strip") << QColor(125, 125, 125) << QColor(0, 0, 0) << QColor(200 & 125, 150 & 125, 100 & 125);
    QTest::newRow("grey mask, coloured strip") << QColor(125, 125, 125) << QColor(30, 30, 255)
        << QColor(200 & ((~125 & 30) ^ 125), 150 & ((~125 & 30) ^ 125), 100 & ((~125 & 255) ^ 125));
}

void TestCreditsDlg::composition()
{
    QFETCH(QColor, mask);
    QFETCH(QColor, strip);
    QFETCH(QColor, expected);
    // Frame row y reads strip row y + 2 here, rows 2 to 5 of the 8, so the same result is expected
    // at both sampled pixels.
    const QImage frame = CCreditsThread::Compose(solid(4, 4, QColor(200, 150, 100)), solid(4, 8, strip), 8, solid(4, 4, mask), 2);
    QCOMPARE(frame.pixelColor(1, 1), expected);
    QCOMPARE(frame.pixelColor(3, 3), expected);
}

void TestCreditsDlg::stripReadOnlyInsideItsRows()
{
    // A strip of 10 black rows (a taller image behind it must not be read past those rows).
    QImage strip = solid(4, 30, Qt::black);
    // At position 5 with a height of 10, frame rows 0 to 4 read strip rows 5 to 9, black over a
    // black mask, which gives 0. From row 5 on, the needed strip row would be 10 or more, so only
    // the picture shows.
    const QImage frame = CCreditsThread::Compose(solid(4, 20, QColor(200, 150, 100)), strip, 10, solid(4, 20, Qt::black), 5);
    for (int y = 0; y < 5; ++y)
        QCOMPARE(frame.pixelColor(0, y), QColor(0, 0, 0));
    for (int y = 5; y < 20; ++y)
        QCOMPARE(frame.pixelColor(0, y), QColor(200, 150, 100));
    // At the last row and beyond: only the picture.
    const QImage end = CCreditsThread::Compose(solid(4, 20, QColor(200, 150, 100)), strip, 10, solid(4, 20, Qt::black), 10);
    QCOMPARE(end.pixelColor(2, 0), QColor(200, 150, 100));
}

void TestCreditsDlg::firstFrameShowsTheTitle()
{
    Roll roll;
    // Each frameReady carries the frame image first and the scroll position second.
    QSignalSpy frames(&roll.thread, &CCreditsThread::frameReady);
    // The roll runs on its own thread and emits frames from there.
    roll.thread.start();
    QVERIFY(frames.wait(orvtest::kSlowWorkMs));
    const QImage first = frames.first().first().value<QImage>();
    QCOMPARE(frames.first().at(1).toInt(), 0);
    QCOMPARE(first.size(), QSize(280, 360));
    // The lead-in is as high as the roll and the position starts at 180: the title's first row
    // is 180 pixels below the top, drawn in colour 2 over the picture.
    const QColor title(200 & 50, 150 & 50, 100 & 50);
    int firstRow = -1;
    // Scans the rows from column 110, right of the white top-left region, for the first title
    // pixel.
    for (int y = 0; y < 360 && firstRow < 0; ++y)
        for (int x = 110; x < 280; ++x)
            if (first.pixelColor(x, y) == title) {
                firstRow = y;
                break;
            }
    QVERIFY(firstRow >= 180);
    QVERIFY(firstRow < 180 + roll.thread.LineHeight(1));
    // Above the title, the lead-in is blank, so the picture shows unchanged.
    for (int y = 0; y < 180; ++y)
        QCOMPARE(first.pixelColor(200, y), QColor(200, 150, 100));
    // The roll holds for a second before it moves; stopping ends the hold at once.
    QTRY_COMPARE(roll.thread.ScrollPosition(), 181);
    // Setting the kill event stops the thread, which must then leave both its own dead event and
    // the global thread-ended event set.
    roll.thread.m_hEventKill.Set();
    QVERIFY(roll.thread.wait(orvtest::kSlowWorkMs));
    QVERIFY(roll.thread.m_hEventDead.IsSet());
    QVERIFY(g_hThreadEndedEvent.IsSet());
}

void TestCreditsDlg::missingBitmapReportedOnce()
{
    Roll roll;
    // The script names the same missing bitmap twice, with text on both sides of the first
    // mention.
    roll.thread.SetScript({QStringLiteral("S:50"), QStringLiteral("00:02:before"), QStringLiteral("B:NOSUCHBITMAP"),
                           QStringLiteral("00:02:after"), QStringLiteral("B:NOSUCHBITMAP")});
    QSignalSpy missing(&roll.thread, &CCreditsThread::bitmapMissing);
    roll.thread.BuildCreditsStrip();
    // Only one message is emitted even though the bitmap is referenced twice.
    QCOMPARE(missing.size(), 1);
    QCOMPARE(missing.first().first().toString(),
             QStringLiteral("Could not find bitmap resource \"NOSUCHBITMAP\". Be sure to assign the bitmap a QUOTED resource name"));
    // The height holds just the 50 px space and one font-0 line: nothing after the first missing
    // bitmap is added.
    QCOMPARE(roll.thread.StripHeight(), 50 + roll.thread.LineHeight(0));
}

void TestCreditsDlg::creditsTogglingTwiceRestores()
{
    CCreditsDlg dialog;
    dialog.Create();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(108));
    QWidget* version = dialog.GetDlgItem(1070);
    QWidget* legal = dialog.GetDlgItem(1064);
    QVERIFY(button && version && legal);
    QVERIFY(qobject_cast<CLabel*>(version));
    const QRect before = button->geometry();
    const QString text = button->text();
    QCOMPARE(text, QStringLiteral("&Credits"));

    // The first click starts the roll, hides the version and legal items, relabels the button and
    // widens it by 50 px.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(dialog.IsRollOn());
    QVERIFY(dialog.CreditsThread());
    QVERIFY(!version->isVisible());
    QVERIFY(!legal->isVisible());
    QCOMPARE(button->text(), QStringLiteral("< &About Orvella"));
    QCOMPARE(button->geometry(), before.adjusted(0, 0, 50, 0));
    QTRY_VERIFY(dialog.FramesShown() > 0);
    // Each shown frame is the size of the roll rectangle.
    QCOMPARE(dialog.LatestFrame().size(), dialog.RollRect().size());

    // The second click stops the roll and undoes every change made by the first.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!dialog.IsRollOn());
    QVERIFY(!dialog.CreditsThread());
    QVERIFY(version->isVisible());
    QVERIFY(legal->isVisible());
    QCOMPARE(button->text(), text);
    QCOMPARE(button->geometry(), before);
    // Frames still queued from the stopped roll are not shown.
    const int shown = dialog.FramesShown();
    // Handling any events still queued must not raise the count: frames from the stopped thread
    // are dropped.
    QCoreApplication::processEvents();
    QCOMPARE(dialog.FramesShown(), shown);
    QVERIFY(dialog.LatestFrame().isNull());
}

void TestCreditsDlg::rollStopsWhenTheDialogCloses_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("OK") << int(IDOK);
    QTest::newRow("Esc") << int(IDCANCEL);
}

void TestCreditsDlg::rollStopsWhenTheDialogCloses()
{
    QFETCH(int, how);
    // The answer function runs inside the modal run, and the value it returns is what DoModal is
    // expected to give back.
    CDialogResponder responder;
    // QPointer becomes null when the thread object is deleted, which is how the test sees the
    // deletion.
    QPointer<CCreditsThread> thread;
    bool running = false;
    bool framed = false;
    responder.setAnswerFunction([&](CDialog& dialog) {
        auto& about = static_cast<CCreditsDlg&>(dialog);
        about.OnCredits();
        thread = about.CreditsThread();
        running = thread && thread->isRunning();
        framed = QTest::qWaitFor([&] { return about.FramesShown() > 0; }, orvtest::kSlowWorkMs);
        return how;
    });
    CCreditsDlg dialog;
    QCOMPARE(int(dialog.DoModal()), how);
    QVERIFY(running);
    QVERIFY(framed);
    QVERIFY(!thread); // ended and deleted before the dialog returned
    QVERIFY(!dialog.CreditsThread());
}

// The roll makes its frames at the lowest priority the scheduler still gives time to: nice 19 in
// the normal class. In the scheduler's idle class it got no time at all while other programs kept
// every core busy, and stood still. Read from the kernel by the roll's own thread as it makes a
// frame, so it holds whatever the machine's load.
void TestCreditsDlg::rollRunsAtTheLowestPriorityThatIsStillScheduled()
{
    // The window's thread keeps the scheduling it started with while rolls run and after: a roll
    // lowers only its own thread.
    int windowNiceWhileRolling = -100;
    int windowPolicyWhileRolling = -1;
    CDialogResponder responder;
    // These are atomic because the frameReady handler writes them on the roll thread while the
    // window thread polls them.
    std::atomic<int> policy = -1;
    std::atomic<int> nice = 0;
    bool framed = false;
    responder.setAnswerFunction([&](CDialog& dialog) {
        auto& about = static_cast<CCreditsDlg&>(dialog);
        about.OnCredits();
        CCreditsThread* roll = about.CreditsThread();
        if (!roll)
            return int(IDCANCEL);
        // DirectConnection runs the handler on the emitting roll thread, so getpriority and
        // sched_getscheduler read that thread's values; the policy guard records only the first
        // frame.
        QObject::connect(roll, &CCreditsThread::frameReady, roll, [&] {
            if (policy.load() >= 0)
                return;
            errno = 0;
            const int value = ::getpriority(PRIO_PROCESS, 0); // this thread's: the roll's
            nice = errno == 0 ? value : -100;
            policy = ::sched_getscheduler(0);
        }, Qt::DirectConnection);
        // Waits for both the roll thread's reading and a frame shown by the dialog.
        framed = QTest::qWaitFor([&] { return policy.load() >= 0 && about.FramesShown() > 0; }, orvtest::kSlowWorkMs);
        // Reads the window thread's scheduling while the roll is still running.
        windowNiceWhileRolling = niceOfThisThread();
        windowPolicyWhileRolling = ::sched_getscheduler(0);
        return int(IDOK);
    });
    CCreditsDlg dialog;
    QCOMPARE(int(dialog.DoModal()), int(IDOK));
    QVERIFY(framed);
    // The roll thread should be in the normal class at nice 19.
    QCOMPARE(policy.load(), int(SCHED_OTHER));
    QCOMPARE(nice.load(), 19);
    QCOMPARE(m_windowPolicy, int(SCHED_OTHER));
    QCOMPARE(windowPolicyWhileRolling, m_windowPolicy);
    QCOMPARE(windowNiceWhileRolling, m_windowNice);
    // After the dialog closes, the window thread still has its starting nice value.
    QCOMPARE(niceOfThisThread(), m_windowNice);
}

void TestCreditsDlg::logoClickCloses()
{
    CDialogResponder responder;
    responder.setAnswerFunction([](CDialog& dialog) {
        // A click away from the logo must leave the dialog open; otherwise 99 is returned and the
        // comparison fails.
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(150, 150)); // not the logo
        if (!dialog.IsRunningModal())
            return 99;
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(50, 60));
        return dialog.IsRunningModal() ? 98 : 97;
    });
    CCreditsDlg dialog;
    // Passes only when DoModal returns IDOK, which comes from the logo click closing the dialog;
    // 99, 98 and 97 all differ from it, so any other path fails.
    QCOMPARE(int(dialog.DoModal()), int(IDOK));
}

ORV_TEST_MAIN(TestCreditsDlg)
#include "tst_creditsdlg.moc"
