// Download questions on a real X display with a window manager: with the Download Manager window
// open (it stays on top of the frame), the open-or-save question a page's link brings and the
// question at closing during a download open above it, and a click on the question's button
// reaches the question, not the manager; so does the Login window a page's server asks for.
// Without the manager, the control's download window stays above the frame.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"

#include "downloads/DlgDM.h"
#include "downloads/DownloadManager.h"
#include "frame/MainFrame.h"
#include "settings/FrameSettings.h"
#include "view/OrvView.h"
#include "platform/framework/Dialog.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QSignalSpy>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

using orvtest::HttpRequest;
using orvtest::HttpResponse;

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;

// A click as a person makes it: the X server gives it to the window shown at that point.
bool clickOnScreen(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("1")})
        == 0;
}

// Watches for a question that runs its own loop (looked at from a timer in that loop): puts the
// covering window right under the question's button, so that only a question above it gets the
// click, reads the stacking and clicks the button as a person does.
struct QuestionWatch
{
    std::function<QWidget*()> find;
    std::function<QWidget*(QWidget*)> buttonOf;
    QWidget* covering = nullptr;

    bool found = false;
    bool shown = false;
    bool covered = false;
    bool above = false;
    bool clicked = false;
    bool answered = false;
    QTimer timer;

    void start()
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
        timer.start();
    }

    void look()
    {
        QWidget* found_ = find();
        if (!found_ || found)
            return;
        found = true;
        timer.stop();
        QPointer<QWidget> question(found_);
        shown = orvtest::shownOnScreen(question, kWaitMs);
        QWidget* button = buttonOf(question);
        const QPoint target = button->mapToGlobal(button->rect().center());
        covering->move(target - QPoint(covering->width() / 2, covering->height() / 2));
        covered = QTest::qWaitFor([&] { return covering->frameGeometry().contains(target); }, kWaitMs);
        QTest::qWait(200);
        above = QTest::qWaitFor([&] { return question && orvtest::isStackedAbove(question, covering); }, kWaitMs);
        clicked = clickOnScreen(button);
        // A click that went elsewhere leaves the question waiting: it is closed, so that the
        // test ends and tells.
        answered = QTest::qWaitFor([&] { return !question || !question->isVisible(); }, kWaitMs);
        if (!answered && question) {
            if (auto* dialog = dynamic_cast<CDialog*>(question.data()))
                dialog->EndDialog(IDCANCEL);
            else if (auto* box = qobject_cast<QDialog*>(question.data()))
                box->reject();
        }
    }

    // What the watch saw once its question was clicked. The caller checks QTest::currentTestFailed().
    void verify(const char* openedUnder, const char* clickMissed) const
    {
        QVERIFY(shown);
        QVERIFY(covered);
        QVERIFY2(above, openedUnder);
        QVERIFY2(answered, clickMissed);
    }
};

// The Download Manager window of the frame `run` shows, opened by the user; it stays above the
// frame. The caller checks QTest::currentTestFailed().
void showManagerAboveTheFrame(const mainframe_test::ShownFrame& run, CDlgDM*& manager)
{
    manager = run.frame->GetDownloadManagerWindow();
    QVERIFY(manager);
    manager->Show(true);
    QVERIFY(orvtest::shownOnScreen(manager, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return orvtest::isStackedAbove(manager, run.frame); }, kWaitMs));
}

// The control's window of a download, once it shows; not one of `known`.
QWidget* shownDownloadWindow(const QList<QPointer<QWidget>>& known = {})
{
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(top) && top->isVisible() && top->windowTitle().contains(QLatin1String("% of"))
            && !known.contains(top))
            window = top;
    }
    return window;
}

// The open-or-save question, once it shows.
QWidget* shownQuestion()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<CDialog*>(top);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == QLatin1String("File Download")
            && dialog->GetDlgItem(3))
            return dialog;
    }
    return nullptr;
}

// The Login window of a page's server, once it shows.
QWidget* shownLogin()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(top) && top->isVisible() && top->windowTitle() == QLatin1String("Login"))
            return top;
    }
    return nullptr;
}

QWidget* shownMessageBox()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

using mainframe_test::openTab;

class TestMainFrameDownloadsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/page.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Files</title></head>"
                         "<body><a id=dl href=\"/dl\">get</a></body></html>");
        m_server.route(QStringLiteral("/secret.html"),
                       HttpResponse::ok("<html><head><title>Secret</title></head><body>secret</body></html>")
                           .requiringBasicAuth("user", "pass", "Staff"));
        m_server.route(QStringLiteral("/stall"), HttpResponse::generated(1 << 20).stallingAfter(4096));
        m_server.route(QStringLiteral("/dl"), HttpResponse::generated(5000).withContentDisposition(
                                                  "attachment; filename=\"data.bin\""));
    }
    void init()
    {
        g_Settings = FrameSettings();
        theDownloadManager.ClearQueue();
    }

    void questionOpensAboveTheManagerAndTakesTheClick()
    {
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsStart = 0;
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = m_folder.path();

        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        CDlgDM* manager = nullptr;
        showManagerAboveTheFrame(run, manager);
        if (QTest::currentTestFailed())
            return;

        QuestionWatch watch;
        watch.find = shownQuestion;
        watch.buttonOf = [](QWidget* question) { return dynamic_cast<CDialog*>(question)->GetDlgItem(3); }; // Save
        watch.covering = manager;
        watch.start();
        browsertest::call(*view->GetBrowserApp(), QStringLiteral("document.getElementById('dl').click();"));
        QVERIFY(QTest::qWaitFor([&] { return watch.found; }, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return watch.clicked; }, kWaitMs));
        watch.verify("the question opened under the Download Manager window",
                     "the click on Save did not reach the question");
        if (QTest::currentTestFailed())
            return;
        // Saving queues the file: the click went to the question.
        QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetCount() == 1; }, kWaitMs));
        QCOMPARE(theDownloadManager.GetItem(0)->m_strName, QStringLiteral("data.bin"));
        QVERIFY(QTest::qWaitFor([&] { return !shownQuestion(); }, kWaitMs));
        manager->Show(false);
        theDownloadManager.ClearQueue();
    }

    // The page waits for the login: its Login window opens above the manager, and a click on
    // Cancel reaches it, so the page shows the server's own answer.
    void pageLoginOpensAboveTheManager()
    {
        g_Settings.DownloadsUseDM = 1;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        CDlgDM* manager = nullptr;
        showManagerAboveTheFrame(run, manager);
        if (QTest::currentTestFailed())
            return;

        QuestionWatch watch;
        watch.find = shownLogin;
        watch.buttonOf = [](QWidget* login) {
            return static_cast<QWidget*>(login->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
        };
        watch.covering = manager;
        watch.start();
        QSignalSpy complete(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        view->GetBrowserApp()->Navigate(m_server.url(QStringLiteral("/secret.html")));
        QVERIFY(QTest::qWaitFor([&] { return watch.found; }, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return watch.clicked; }, kWaitMs));
        watch.verify("the page's Login window opened under the Download Manager window",
                     "the click on Cancel did not reach the Login window");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(browsertest::waitForTopLevel(complete));
        QVERIFY(browsertest::waitForScript(*view->GetBrowserApp(),
                                           QStringLiteral("return document.body.innerText.indexOf('Authorization required') >= 0;")));
        manager->Show(false);
    }

    // Closing the window during a download asks first; the question opens above the manager and
    // No keeps the window and the download.
    void exitQuestionOpensAboveTheManager()
    {
        g_Settings.DownloadsUseDM = 1;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        CDlgDM* manager = run.frame->GetDownloadManagerWindow();
        QVERIFY(manager);
        manager->Show(true);
        QVERIFY(orvtest::shownOnScreen(manager, kWaitMs));
        QVERIFY(theDownloadManager.AddDownload(m_server.url(QStringLiteral("/stall")).toString(), QStringLiteral("big.bin"),
                                               m_folder.path(), DOWNLOAD_READY, false, false));
        QSignalSpy stalled(&m_server, &orvtest::HttpServer::bodyStalled);
        theDownloadManager.StartQueue(0);
        QVERIFY(stalled.wait(kWaitMs));
        QVERIFY(theDownloadManager.IsRunning());

        QuestionWatch watch;
        watch.find = shownMessageBox;
        watch.buttonOf = [](QWidget* box) { return qobject_cast<QMessageBox*>(box)->button(QMessageBox::No); };
        watch.covering = manager;
        watch.start();
        run.frame->close();
        QVERIFY(watch.found);
        watch.verify("the exit question opened under the Download Manager window",
                     "the click on No did not reach the question");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(run.frame && run.frame->isVisible());
        QVERIFY(theDownloadManager.IsRunning());

        theDownloadManager.Stop();
        m_server.releaseStalled();
        theDownloadManager.WaitForWorker();
        manager->Show(false);
        theDownloadManager.ClearQueue();
    }

    // Without the manager, the control's window of a download stays above the frame when the
    // user clicks in the page: it is where the download's progress and failure are told.
    void engineDownloadWindowStaysAboveTheFrame()
    {
        g_Settings.DownloadsUseDM = 0;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        QTemporaryDir target;
        orv::webcontrol::WebProfile::instance().setSavePathChooser(
            [&](const QString&) { return target.filePath(QStringLiteral("held.bin")); });
        const auto reset = qScopeGuard([] { orv::webcontrol::WebProfile::instance().setSavePathChooser({}); });
        QSignalSpy stalled(&m_server, &orvtest::HttpServer::bodyStalled);
        browsertest::call(*view->GetBrowserApp(),
                          QStringLiteral("location.href = '%1';").arg(m_server.url(QStringLiteral("/stall")).toString()));
        // The call waits for the page's answer: the hold may come meanwhile.
        QVERIFY(!stalled.isEmpty() || stalled.wait(kWaitMs));
        QPointer<QWidget> window;
        QVERIFY(QTest::qWaitFor([&] {
            window = shownDownloadWindow();
            return !window.isNull();
        }, kWaitMs));
        QVERIFY(orvtest::shownOnScreen(window, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return orvtest::isStackedAbove(window, run.frame); }, kWaitMs));

        // A click in the page, away from the download's window.
        const QRect shown = window->frameGeometry();
        QWidget* page = view->GetBrowserApp()->widget();
        QPoint at = page->mapToGlobal(QPoint(10, 10));
        if (shown.contains(at))
            at = page->mapToGlobal(QPoint(page->width() - 10, page->height() - 10));
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                               QString::number(at.y()), QStringLiteral("click"),
                                                               QStringLiteral("1")}),
                 0);
        QVERIFY(QTest::qWaitFor([&] { return orvtest::hasKeyboard(run.frame); }, kWaitMs));
        QTest::qWait(300);
        QVERIFY2(orvtest::isStackedAbove(window, run.frame), "the download's window went behind the frame");
        window->close();
        m_server.releaseStalled();
    }

    // Download windows opened one after another do not stack on one spot: each new one is set
    // off from the one before, so that every one can be seen.
    void engineDownloadWindowsDoNotHideEachOther()
    {
        g_Settings.DownloadsUseDM = 0;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        QTemporaryDir target;
        int chosen = 0;
        orv::webcontrol::WebProfile::instance().setSavePathChooser(
            [&](const QString&) { return target.filePath(QStringLiteral("held%1.bin").arg(++chosen)); });
        const auto reset = qScopeGuard([this] {
            orv::webcontrol::WebProfile::instance().setSavePathChooser({});
            m_server.releaseStalled();
        });
        QList<QPointer<QWidget>> windows;
        QSignalSpy stalled(&m_server, &orvtest::HttpServer::bodyStalled);
        for (int i = 0; i < 2; ++i) {
            view->GetBrowserApp()->DownloadLink(m_server.url(QStringLiteral("/stall")).toString());
            QVERIFY(stalled.wait(kWaitMs));
            QPointer<QWidget> window;
            QVERIFY(QTest::qWaitFor([&] {
                window = shownDownloadWindow(windows);
                return !window.isNull();
            }, kWaitMs));
            QVERIFY(orvtest::shownOnScreen(window, kWaitMs));
            windows << window;
        }
        // Where the X server has them: Qt may not yet know a window's frame under load. Set off
        // down and to the right, so that the title and the left edge of the first show.
        QRect first;
        QRect second;
        (void)QTest::qWaitFor([&] {
            first = orvtest::serverGeometry(windows.at(0));
            second = orvtest::serverGeometry(windows.at(1));
            return second.left() - first.left() >= 20 && second.top() - first.top() >= 20;
        }, kWaitMs);
        QVERIFY2(second.left() - first.left() >= 20 && second.top() - first.top() >= 20,
                 qPrintable(QStringLiteral("%1,%2 and %3,%4").arg(first.x()).arg(first.y()).arg(second.x()).arg(second.y())));
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(second));
        for (const QPointer<QWidget>& window : windows)
            if (window)
                window->close();
    }

private:
    orvtest::HttpServer m_server;
    QTemporaryDir m_folder;
};

ORV_TEST_MAIN_X11(TestMainFrameDownloadsX11)
#include "tst_mainframe_downloads_x11.moc"
