// Download questions on a real X display with a window manager: with the Download Manager window
// open (it stays on top of the frame), the open-or-save question a page's link brings opens
// above it, and a click on the question's button reaches the question, not the manager.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "X11Stacking.h"

#include "downloads/DlgDM.h"
#include "downloads/DownloadManager.h"
#include "frame/MainFrame.h"
#include "settings/FrameSettings.h"
#include "view/OrvView.h"
#include "platform/framework/Dialog.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using orvtest::HttpRequest;
using orvtest::HttpResponse;

namespace {

constexpr int kWaitMs = 20000;

bool onScreen(const QWidget* window)
{
    return QTest::qWaitFor([window] { return window->windowHandle() && window->windowHandle()->isExposed(); }, kWaitMs);
}

// A click as a person makes it: the X server gives it to the window shown at that point.
bool clickOnScreen(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("1")})
        == 0;
}

// The open-or-save question, once it shows.
CDialog* shownQuestion()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<CDialog*>(top);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == QLatin1String("File Download")
            && dialog->GetDlgItem(3))
            return dialog;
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
        ORV_REQUIRE_VIRTUAL_DISPLAY();
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("not installed: xdotool");
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/page.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Files</title></head>"
                         "<body><a id=dl href=\"/dl\">get</a></body></html>");
        m_server.route(QStringLiteral("/dl"), HttpResponse::generated(5000).withContentDisposition(
                                                  "attachment; filename=\"data.bin\""));
    }

    void questionOpensAboveTheManagerAndTakesTheClick()
    {
        g_Settings = FrameSettings();
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsStart = 0;
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = m_folder.path();
        theDownloadManager.ClearQueue();

        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        CDlgDM* manager = run.frame->GetDownloadManagerWindow();
        QVERIFY(manager);
        manager->Show(true);
        QVERIFY(onScreen(manager));
        QVERIFY(QTest::qWaitFor([&] { return orvtest::isStackedAbove(manager, run.frame); }, kWaitMs));

        // The question runs its own loop: it is looked at and answered from a timer in it.
        bool shown = false;
        bool found = false;
        bool covered = false;
        bool above = false;
        bool clicked = false;
        bool answered = false;
        QPointer<CDialog> asked;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, this, [&] {
            CDialog* question = shownQuestion();
            if (!question || found)
                return;
            found = true;
            asked = question;
            watch.stop();
            shown = onScreen(question);
            // The manager is put right under the question's Save button: only a question above
            // it gets the click.
            auto* save = qobject_cast<QPushButton*>(question->GetDlgItem(3));
            const QPoint target = save->mapToGlobal(save->rect().center());
            manager->move(target - QPoint(manager->width() / 2, manager->height() / 2));
            covered = QTest::qWaitFor([&] { return manager->frameGeometry().contains(target); }, 5000);
            QTest::qWait(200);
            above = QTest::qWaitFor([&] { return orvtest::isStackedAbove(question, manager); }, 5000);
            clicked = clickOnScreen(save);
            // A click that went elsewhere leaves the question waiting: it is closed, so that the
            // test ends and tells.
            answered = QTest::qWaitFor([&] { return !asked || !asked->isVisible(); }, 5000);
            if (!answered && asked)
                asked->EndDialog(IDCANCEL);
        });
        watch.start();
        browsertest::call(*view->GetBrowserApp(), QStringLiteral("document.getElementById('dl').click();"));
        QVERIFY(QTest::qWaitFor([&] { return found; }, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return clicked; }, kWaitMs));
        QVERIFY(shown);
        QVERIFY(covered);
        QVERIFY2(above, "the question opened under the Download Manager window");
        QVERIFY2(answered, "the click on Save did not reach the question");
        // Saving queues the file: the click went to the question.
        QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetCount() == 1; }, 5000));
        QCOMPARE(theDownloadManager.GetItem(0)->m_strName, QStringLiteral("data.bin"));
        QVERIFY(QTest::qWaitFor([&] { return !shownQuestion(); }, kWaitMs));
        manager->Show(false);
        theDownloadManager.ClearQueue();
    }

private:
    orvtest::HttpServer m_server;
    QTemporaryDir m_folder;
};

ORV_TEST_MAIN_X11(TestMainFrameDownloadsX11)
#include "tst_mainframe_downloads_x11.moc"
