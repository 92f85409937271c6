// A page that starts a download by itself ("your download starts in a moment": a frame of a file
// the server sends as an attachment) while the user types an address into the address box, on a
// real X display with a window manager and real keys at a person's pace: the Save As question
// comes up in the middle of the typing, also while the list of matches is open under the box. The
// whole address and the Enter typed after it go into the address box; the question's file name
// stays as offered and nothing is saved until the user answers it.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "QuestionKeys.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"

#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "settings/FrameSettings.h"
#include "platform/os/UnaskedWindows.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

using orvtest::HttpResponse;

namespace {

using orvtest::clickOnScreen;
using orvtest::pressKey;
using orvtest::typeText;
using orvtest::xdo;

constexpr int kWaitMs = orvtest::kSlowWorkMs;

QFileDialog* shownSaveQuestion()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QString nameIn(const QFileDialog* dialog)
{
    const auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    return name ? name->text() : QStringLiteral("<no name field>");
}

// Sees the Enter that reaches the address box.
struct EnterSeen : QObject
{
    bool entered = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
            entered = true;
        return false;
    }
};

} // namespace

using mainframe_test::openTab;

class TestUnaskedDownloadX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.route(QStringLiteral("/report.bin"), [](const orvtest::HttpRequest&) {
            return HttpResponse::ok("report", "application/octet-stream")
                .withContentDisposition("attachment; filename=\"report.bin\"");
        });
        m_server.setFallback([](const orvtest::HttpRequest&) {
            return HttpResponse::ok("<html><head><link rel=\"icon\" href=\"data:,\"><title>News</title></head>"
                                    "<body>news</body></html>");
        });
    }

    void saveQuestionTakesNoKeyTypedInTheAddressBox_data()
    {
        QTest::addColumn<int>("keyDelayMs");
        // Long enough that the question comes while the keys still come, on a busy machine too.
        QTest::addColumn<QString>("path");
        // The address was typed before, so the list of matches is open under the box.
        QTest::addColumn<bool>("typedBefore");
        const QString news = QStringLiteral("/news-of-today-and-of-tomorrow-and-the-day-after");
        QTest::newRow("a person's pace") << 120 << news + QStringLiteral(".html") << false;
        QTest::newRow("fast typing") << 20 << news.repeated(5) + QStringLiteral(".html") << false;
        QTest::newRow("a person's pace, list open") << 120 << news + QStringLiteral(".html") << true;
        QTest::newRow("fast typing, list open") << 20 << news.repeated(5) + QStringLiteral(".html") << true;
    }

    void saveQuestionTakesNoKeyTypedInTheAddressBox()
    {
        QFETCH(int, keyDelayMs);
        QFETCH(QString, path);
        QFETCH(bool, typedBefore);
        g_Settings = FrameSettings();
        g_Settings.DownloadsUseDM = 0;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        // A blank page holds the page's frame. Unless the address was typed before, no site the
        // user visited matches it, so no list of matches opens under the box while the user types.
        COrvView* view = openTab(QUrl(QStringLiteral("about:blank")));
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QLineEdit* address = box->lineEdit();
        QVERIFY(clickOnScreen(address));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(run.frame) && address->hasFocus(), kWaitMs);
        QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        const QString typed = m_server.url(path).toString();
        if (typedBefore) {
            // Typed and opened once before: the box lists it as soon as the typing matches.
            QVERIFY(typeText(typed, 20));
            QTRY_COMPARE_WITH_TIMEOUT(address->text(), typed, kWaitMs);
            QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            QVERIFY(pressKey(QStringLiteral("Return")));
            QVERIFY(browsertest::waitForTopLevel(done));
            m_server.clearRequests();
            QVERIFY(clickOnScreen(address));
            QTRY_VERIFY_WITH_TIMEOUT(address->hasFocus(), kWaitMs);
            QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        }
        // A person types the address and Enter; the page starts its download once the first few
        // letters are in. However late the program reads the keys, their own times tell that the
        // typing went on.
        questionkeys::Typist typist;
        typist.start(questionkeys::typing(typed + u'\n', keyDelayMs));
        QTRY_VERIFY_WITH_TIMEOUT(address->text().size() >= 4 && typed.startsWith(address->text()), kWaitMs);

        // The Enter goes to the edit field, or to the list of matches while that is open.
        EnterSeen enterInBox;
        QApplication::focusWidget()->installEventFilter(&enterInBox);
        box->comboBox()->view()->installEventFilter(&enterInBox);
        QPointer<QFileDialog> question;
        bool asked = false, whileTyping = false, openAfterEnter = false;
        QString offeredName, offeredFolder, nameAfterTyping, addressBeforeEnter;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!asked) {
                question = shownSaveQuestion();
                if (!question)
                    return;
                asked = true;
                whileTyping = !typist.done();
                offeredName = nameIn(question);
                offeredFolder = question->directory().absolutePath();
            }
            if (!typist.done())
                return;
            watch.stop();
            (void)QTest::qWaitFor([&] { return enterInBox.entered || !question || !question->isVisible(); }, kWaitMs);
            addressBeforeEnter = address->text();
            nameAfterTyping = nameIn(question);
            openAfterEnter = question && question->isVisible();
            // Answered by the user in the end.
            if (question && question->isVisible())
                question->reject();
        });
        watch.start();
        // The page's own frame brings the file.
        view->GetBrowserApp()->ExecScript(QStringLiteral(
            "var frame = document.createElement('iframe'); frame.style.display = 'none';"
            "frame.src = '%1'; document.body.appendChild(frame);").arg(m_server.url(QStringLiteral("/report.bin")).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(!watch.isActive(), kWaitMs);
        QVERIFY(typist.finished());

        QVERIFY2(asked, "no Save As question came");
        QVERIFY2(whileTyping, "the question came only after the typing: nothing was typed into it");
        QCOMPARE(offeredName, QStringLiteral("report.bin"));
        QCOMPARE(nameAfterTyping, offeredName);
        QCOMPARE(addressBeforeEnter, typed);
        QVERIFY2(openAfterEnter, "the Enter typed for the address box answered the question");
        QVERIFY2(enterInBox.entered, "the Enter did not reach the address box");
        // The engine goes on to the typed address once its download question is answered.
        QTRY_VERIFY2_WITH_TIMEOUT(!m_server.requestsFor(QUrl(typed).path()).isEmpty(), "the typed address did not open", kWaitMs);
        QVERIFY(!QFileInfo::exists(QDir(offeredFolder).filePath(offeredName)));
    }

private:
    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN_X11(TestUnaskedDownloadX11)
#include "tst_unaskeddownload_x11.moc"
