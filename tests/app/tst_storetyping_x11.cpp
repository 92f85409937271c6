// The registry store's trouble while the user types, on a real X display with a window manager
// and real keys:
// - the disk fills while the program runs (the user has answered the Startup dialog): the store's
//   warning comes up from its timer in the middle of an address the user types into the address
//   box; the rest of the address and the Enter go on into the address box and the warning stays
//   open, unread until the user turns to it;
// - another program holds the store as a start resumes its session: while the start waits for
//   it, the window answers (the address box takes the typing, Alt+F after a pause opens the File
//   menu: the note never takes the keyboard), and the note that explains the wait shows its
//   whole text.

#include "app/OrvApp.h"
#include "frame/MainFrame.h"
#include "frame/StartupDlgs.h"
#include "navigation/ComboBoxURL.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "tabs/TabOpening.h"

#include "AppRunFixture.h"
#include "FullDisk.h"
#include "HttpServer.h"
#include "QuestionKeys.h"
#include "ScopedEnv.h"
#include "StoreStates.h"
#include "StoreHold.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WindowMessages.h"
#include "platform/os/UnaskedWindows.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegistryStore.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

using orvtest::clickOnScreen;
using orvtest::pressKey;
using orvtest::typeText;
using orvtest::xdo;

constexpr int kWaitMs = orvtest::kSlowWorkMs;
QMessageBox* shownBox()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            return box;
    }
    return nullptr;
}

QWidget* shownStoreWait()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("StoreWait") && top->isVisible())
            return top;
    }
    return nullptr;
}

bool menuShown()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(top) && top->isVisible())
            return true;
    }
    return false;
}

// The program's start with its boxes shown as to a person; its start-up dialogs are cancelled.
// It ends with the user's close of the window.
struct Run : orvtest::AppRun
{
    CDialogResponder dialogs;

    Run() : AppRun(Boxes::Shown) {}
    // The window goes while the dialog responder is still there.
    ~Run() { close(); }
};

} // namespace

class TestStoreTypingX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        QVERIFY(m_server.isListening());
        // Each page is titled by its path, so the window's title tells which page is in.
        m_server.setFallback([](const orvtest::HttpRequest& request) {
            const QByteArray title = request.path.toHtmlEscaped().toUtf8();
            return orvtest::HttpResponse::ok("<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title
                                             + "</title></head><body>page</body></html>");
        });
    }

    void init()
    {
        g_bClosing = false;
        g_Settings = FrameSettings{};
        QDir(GetAppDataFolder()).removeRecursively();
        QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
        m_dir = std::make_unique<QTemporaryDir>(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/store-XXXXXX"));
        QVERIFY(m_dir->isValid());
        orv::registry::store::closeStores();
    }

    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        orv::registry::store::closeStores();
        m_folder.reset();
        orv::registry::store::takeNotices();
        m_dir.reset();
    }

    void fullDiskWarningTakesNoKeyTypedInTheAddressBox_data()
    {
        // The address was typed and opened before: its list of matches is open while the user
        // types it again.
        QTest::addColumn<bool>("typedBefore");
        QTest::newRow("new address") << false;
        QTest::newRow("address typed before") << true;
    }

    // The disk fills; a tab opened then cannot be written, and the store's timer tells it while
    // the user types an address.
    void fullDiskWarningTakesNoKeyTypedInTheAddressBox()
    {
        QFETCH(bool, typedBefore);
        orvtest::FullDisk disk(orvtest::FullDisk::Kind::Tmpfs, m_dir->path() + QStringLiteral("/disk"));
        if (!disk.isReady())
            QSKIP(qPrintable(disk.errorString()));
        const QString registry = disk.folder() + QStringLiteral("/registry");
        m_folder.emplace("ORVELLA_REGISTRY_DIR", QFile::encodeName(registry));
        QVERIFY(apptest::storeSession({address(QStringLiteral("/a"))}));
        orv::registry::store::closeStores();
        Run run;
        run.start();
        QVERIFY(run.started);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QLineEdit* edit = box->lineEdit();
        QVERIFY(orvtest::shownOnScreen(run.frame(), kWaitMs));
        // The Startup dialog comes by itself a moment after the window and takes the keyboard
        // while the user does not type: they answer it first.
        QWidget* startup = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((startup = questionkeys::shownWindowTitled(QStringLiteral("Startup")))
                                     && orvtest::hasKeyboard(startup),
                                 kWaitMs);
        QVERIFY(pressKey(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!questionkeys::shownWindowTitled(QStringLiteral("Startup")), kWaitMs);
        QVERIFY(clickOnScreen(edit));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(run.frame()) && edit->hasFocus(), kWaitMs);
        edit->selectAll();

        // Long enough that the warning comes while the user types, however slow the machine: the
        // keys' own times tell that the typing goes on.
        const QString path = QStringLiteral("/news-of-today-and-of-tomorrow-and-of-the-day-after.html");
        const QString typed = address(path);
        const int firstPart = int(typed.indexOf(QLatin1String("/news")));
        if (typedBefore) {
            QVERIFY(typeText(typed) && pressKey(QStringLiteral("Return")));
            // The page is in (its title is the window's) before the user types again.
            QTRY_VERIFY_WITH_TIMEOUT(run.frame()->windowTitle().startsWith(path), kWaitMs);
            m_server.clearRequests();
            QVERIFY(clickOnScreen(edit) && pressKey(QStringLiteral("ctrl+a")));
        }

        // Once the user is past the host, the disk fills and a tab opened then cannot be written.
        bool filled = false;
        QString fillState;
        QMetaObject::Connection filling = connect(edit, &QLineEdit::textChanged, this, [&](const QString& text) {
            if (filled || !text.startsWith(typed.left(firstPart + 1)))
                return;
            filled = true;
            const bool emptied = apptest::emptyTheLog(registry + QStringLiteral("/HKCU.db"));
            const bool full = emptied && disk.fill();
            fillState = QStringLiteral("log emptied %1, disk filled %2").arg(emptied).arg(full);
            if (full)
                OpenUrlInTab(FALSE, address(QStringLiteral("/b")), FALSE, FALSE, FALSE);
        });
        questionkeys::Typist typist;
        bool found = false, typedOn = false, keptOpen = false, listOverTheWarning = false;
        QString warning;
        QString inTheBox;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            QMessageBox* shown = shownBox();
            if (!shown || found)
                return;
            // The warning waits in its own loop: the user goes on from within it.
            found = true;
            warning = shown->text();
            const QPointer<QMessageBox> guard(shown);
            typedOn = typist.running() && typist.finished()
                      && QTest::qWaitFor([&] { return !m_server.requestsFor(path).isEmpty(); }, kWaitMs);
            inTheBox = edit->text();
            // The list would take the keys from the warning, which passes them on to the box.
            listOverTheWarning = box->comboBox()->view()->isVisible();
            keptOpen = guard && guard->isVisible();
            if (guard && guard->isVisible())
                guard->done(QMessageBox::Ok);
        });
        watch.start();
        typist.start(questionkeys::typing(typed + u'\n', 120));
        QTRY_VERIFY2_WITH_TIMEOUT(found && !shownBox(),
                                  qPrintable(QStringLiteral("no warning; the address box holds \"%1\"; %2")
                                                 .arg(edit->text(), filled ? fillState : QStringLiteral("the disk was not filled"))),
                                  kWaitMs);
        watch.stop();
        disconnect(filling);

        QVERIFY2(warning.contains(QStringLiteral("could not be written")), qPrintable(warning));
        QVERIFY2(typedOn, qPrintable(QStringLiteral("the address box holds \"%1\"").arg(inTheBox)));
        QCOMPARE(inTheBox, typed);
        QVERIFY2(!listOverTheWarning, "the list of matches opened over the warning");
        QVERIFY2(keptOpen, "the Enter typed for the address box closed the warning");
        QVERIFY(!m_server.requestsFor(path).isEmpty());
        disk.free();
        run.close();
    }

    void heldStoreAtTheStartLetsTheWindowAnswer()
    {
        m_folder.emplace("ORVELLA_REGISTRY_DIR", QFile::encodeName(m_dir->path() + QStringLiteral("/registry")));
        const QStringList session{address(QStringLiteral("/a")), address(QStringLiteral("/b"))};
        QVERIFY(apptest::storeSession(session));
        orv::registry::store::closeStores();
        std::optional<orvtest::StoreHold> hold(std::in_place, m_dir->path() + QStringLiteral("/registry/HKCU.db"));
        QVERIFY(hold->isHeld());

        // Looked at between the start's tries; the test types with real keys and does not run
        // the window's events itself, so what the window answers it answered in the wait.
        enum class Step { Note, Typed, Menu, Done } step = Step::Note;
        bool noteWhole = false, noteSaysWhy = false;
        QString noteText;
        const QString typed = QStringLiteral("typed while waiting");
        QElapsedTimer pausedAt;
        Run run;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, this, [&] {
            CMainFrame* frame = run.frame();
            CComboBoxURL* box = GetAddressCombo();
            switch (step) {
            case Step::Note: {
                QWidget* note = shownStoreWait();
                if (!note || !frame || !box || !frame->isVisible())
                    return;
                if (!orvtest::shownOnScreen(note, kWaitMs) || !orvtest::shownOnScreen(frame, kWaitMs))
                    return;
                const auto* label = note->findChild<QLabel*>();
                noteText = label ? label->text() : QString();
                noteSaysWhy = noteText.contains(QStringLiteral("another program"));
                noteWhole = label && label->height() >= label->heightForWidth(label->width())
                            && note->rect().contains(label->geometry());
                if (clickOnScreen(box->lineEdit()) && pressKey(QStringLiteral("ctrl+a")) && typeText(typed))
                    step = Step::Typed;
                break;
            }
            case Step::Typed:
                // The user pauses longer than a typist does before the next key, then opens the
                // File menu.
                if (!pausedAt.isValid()) {
                    pausedAt.start();
                    break;
                }
                if (box && box->lineEdit()->text() == typed && pausedAt.hasExpired(2 * orv::os::unaskedKeyPauseMs())
                    && pressKey(QStringLiteral("alt+f")))
                    step = Step::Menu;
                break;
            case Step::Menu:
                if (menuShown() && pressKey(QStringLiteral("Escape"))) {
                    step = Step::Done;
                    hold->release();
                }
                break;
            case Step::Done:
                break;
            }
        });
        watch.start();
        run.start();
        watch.stop();
        QVERIFY(run.started);
        QVERIFY2(noteSaysWhy, qPrintable(noteText));
        QVERIFY2(noteWhole, "the note's text is cut off");
        QVERIFY2(step != Step::Note, "the note did not come up");
        QVERIFY2(step != Step::Typed, "the address box took no key while the start waited");
        QVERIFY2(step == Step::Done, "Alt+F opened no menu while the start waited");
        hold.reset();
        run.close();
    }

private:
    QString address(const QString& path) const { return m_server.url(path).toString(); }

    orvtest::HttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::optional<orvtest::ScopedEnv> m_folder;
};

ORV_TEST_MAIN_X11(TestStoreTypingX11)
#include "tst_storetyping_x11.moc"
