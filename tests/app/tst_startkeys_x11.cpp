// The program's own windows take the keys a person types into them, on a real X display with a
// window manager and real keys, the user never clicking them first:
// - the Startup dialog of a first start, which comes by itself: Alt+A is its "Always show"
//   switch, Enter its Continue, never the main window's Favorites menu; when the user clicked into
//   the address box and types there before it comes (a start's prompts come a moment after the
//   window), it takes none of the keys and takes the keyboard once the typing pauses;
// - the first File > Open and File > Save As of a run, typed into at 20 ms a key right after the
//   key that opens them: every key is in the file name.

#include "app/OrvApp.h"
#include "addons/NewAddons.h"
#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "tabs/TabOpening.h"

#include "AppRunFixture.h"
#include "DisplayWatch.h"
#include "HttpServer.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"
#include "QuestionKeys.h"

#include "platform/framework/Dialog.h"
#include "platform/os/UnaskedWindows.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

using questionkeys::Keys;

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;

bool menuShown()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(top) && top->isVisible())
            return true;
    }
    return false;
}

// A window of the program other than the main one and the Startup dialog, on the screen.
QWidget* otherWindowShown(const QWidget* frame)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != frame && top->isVisible() && !qobject_cast<QMenu*>(top) && top->windowTitle() != QLatin1String("Startup")
            && top->isWindow() && top->windowType() != Qt::ToolTip && top->windowType() != Qt::Popup)
            return top;
    }
    return nullptr;
}

} // namespace

class TestStartKeysX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        QVERIFY(m_server.isListening());
        m_server.setFallback([](const orvtest::HttpRequest&) {
            return orvtest::HttpResponse::ok("<html><head><link rel=\"icon\" href=\"data:,\"><title>page</title></head>"
                                             "<body>page</body></html>");
        });
    }

    void init()
    {
        g_bClosing = false;
        g_Settings = FrameSettings{};
        QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
    }

    // Before the case that unticks "Always show".
    void startupDialogWaitsForTheTypingInTheWindow()
    {
        QVERIFY(bShowStartup);
        orvtest::AppRun run(orvtest::AppRun::Boxes::Shown);
        run.start();
        QVERIFY(run.started);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QLineEdit* edit = box->lineEdit();
        QVERIFY(orvtest::shownOnScreen(run.frame(), kWaitMs));
        // The user clicks into the box as soon as the window shows and types on.
        const bool cameBefore = questionkeys::shownWindowTitled(QStringLiteral("Startup"));
        QVERIFY(orvtest::clickOnScreen(edit));
        const QString typed = QStringLiteral("typed-as-the-start-ends-and-on-and-on-while-the-dialog-comes");
        orvtest::DisplayWatch display;
        QVERIFY(display.isReady());
        questionkeys::Typist typist;
        QPointer<QWidget> dialog;
        bool cameWhileTyping = false;
        // The dialog had the keyboard while the user typed, the count of keys pressed by then.
        std::optional<qsizetype> tookAt;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!dialog) {
                dialog = questionkeys::shownWindowTitled(QStringLiteral("Startup"));
                cameWhileTyping = dialog && typist.running();
            }
            if (!tookAt && dialog && typist.running() && orvtest::hasKeyboard(dialog)) {
                display.read();
                tookAt = display.keys.size();
            }
        });
        watch.start();
        typist.start(questionkeys::typing(typed, 120));
        QVERIFY(typist.finished());
        QTRY_VERIFY_WITH_TIMEOUT(dialog, kWaitMs);
        display.read();
        QCOMPARE(display.keys.size(), typed.size());
        if (cameBefore || !cameWhileTyping)
            qInfo("the Startup dialog came %s", cameBefore ? "before the user clicked" : "once the typing was over");
        // The keys up to the first pause of a second, by their own times, are the box's: on a
        // quiet machine all of them. A busy machine may stall the typist: then the dialog may take
        // the keyboard in that pause, and nowhere else.
        const auto pauseMs = quint32(orv::os::unaskedKeyPauseMs());
        qsizetype kept = 1;
        while (kept < display.keys.size() && display.keys.at(kept) - display.keys.at(kept - 1) < pauseMs)
            ++kept;
        QTRY_VERIFY2_WITH_TIMEOUT(edit->text().contains(typed.left(kept)), qPrintable(edit->text()), kWaitMs);
        if (kept == typed.size())
            QVERIFY2(edit->text().endsWith(typed), qPrintable(edit->text()));
        else
            qInfo("the machine stalled the typing after key %lld", qlonglong(kept));
        QVERIFY2(!tookAt || *tookAt >= kept, "the Startup dialog took the keyboard while the user typed");
        // The typing paused: the dialog takes the keyboard; Esc closes it.
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(dialog), kWaitMs);
        watch.stop();
        QVERIFY(orvtest::pressKey(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), kWaitMs);
        QVERIFY(run.close());
    }

    // A first start: the Startup dialog comes by itself once the window is up. The user reads it
    // and answers with the keys.
    void startupDialogTakesTheKeys()
    {
        QVERIFY(bShowStartup);
        orvtest::AppRun run(orvtest::AppRun::Boxes::Shown);
        bool sawOther = false, sawMenu = false;
        questionkeys::AnswerWhenShown answer(QStringLiteral("Startup"),
                                             {{QStringLiteral("key"), QStringLiteral("alt+a")},
                                              {QStringLiteral("sleep"), QStringLiteral("0.3")},
                                              {QStringLiteral("key"), QStringLiteral("Return")}},
                                             500);
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            sawMenu = sawMenu || menuShown();
            sawOther = sawOther || (run.frame() && otherWindowShown(run.frame()));
        });
        watch.start();
        run.start();
        QVERIFY(run.started);
        QVERIFY(answer.typed());
        QTRY_VERIFY_WITH_TIMEOUT(!answer.window || !answer.window->isVisible(), kWaitMs);
        watch.stop();
        QVERIFY2(!bShowStartup, "Alt+A did not reach the Startup dialog's \"Always show\" switch");
        QVERIFY2(!sawMenu, "a menu of the main window opened");
        QVERIFY2(!sawOther, "another window opened");
        QVERIFY(run.close());
    }

    // The key that opens the dialog, and at once a file name at 20 ms a key. Save As is picked in
    // the File menu once it shows.
    void fileDialogTakesKeysTypedRightAfterItsKey_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QString>("title");
        QTest::newRow("File > Open, Ctrl+O") << false << "Open";
        QTest::newRow("File > Save As, from the menu") << true << "Save Webpage";
    }

    void fileDialogTakesKeysTypedRightAfterItsKey()
    {
        QFETCH(bool, fromMenu);
        QFETCH(QString, title);
        // The start-up dialogs are answered at once.
        CDialogResponder dialogs;
        orvtest::AppRun run(orvtest::AppRun::Boxes::Shown);
        run.start();
        QVERIFY(run.started);
        CMainFrame* frame = run.frame();
        QVERIFY(frame);
        QVERIFY(orvtest::shownOnScreen(frame, kWaitMs));
        OpenUrlInTab(FALSE, m_server.url(QStringLiteral("/page.html")).toString(), FALSE, FALSE, TRUE);
        QTRY_VERIFY_WITH_TIMEOUT(frame->windowTitle().startsWith(QStringLiteral("page")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(frame), kWaitMs);

        const QString name = QStringLiteral("typed-at-once.html");
        // The dialog waits in its own loop: what it holds once the keys are typed is read from
        // within it, then the user leaves it.
        questionkeys::Typist typist;
        QString typedName;
        bool seen = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget* dialog = questionkeys::shownWindowTitled(title);
            if (!dialog || !typist.done())
                return;
            watch.stop();
            seen = true;
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The last key may still be on its way.
            (void)QTest::qWaitFor([&] { return field && field->text() == name; }, kWaitMs);
            typedName = field ? field->text() : QStringLiteral("<no name field>");
            dialog->close();
        });
        watch.start();
        const QStringList key = fromMenu ? QStringList{QStringLiteral("a")} : QStringList{QStringLiteral("ctrl+o")};
        const Keys keys{QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")} + key,
                        QStringList{QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), name}};
        if (fromMenu) {
            // The user reads the menu as it shows, then picks Save As.
            QVERIFY(questionkeys::typeWhileRunning(Keys{{QStringLiteral("key"), QStringLiteral("alt+f")}}));
            QTRY_VERIFY_WITH_TIMEOUT(menuShown(), kWaitMs);
        }
        typist.start(keys);
        QTRY_VERIFY_WITH_TIMEOUT(seen, kWaitMs);
        QVERIFY(typist.finished());
        QCOMPARE(typedName, name);
        QVERIFY(run.close());
    }

private:
    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN_X11(TestStartKeysX11)
#include "tst_startkeys_x11.moc"
