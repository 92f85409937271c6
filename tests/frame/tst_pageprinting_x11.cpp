// Print Preview on a real X display with a window manager: the main window's close button while
// the pages are prepared ends the preparation and closes the window, as File > Exit does.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"

#include "commands/CommandIds.h"
#include "frame/MainFrame.h"
#include "settings/FrameSettings.h"
#include "updates/UpdateFlags.h"
#include "view/OrvView.h"
#include "view/PrintPreviewWindow.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"

#include "platform/framework/WindowMessages.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

constexpr UINT kPrintPreview = 57609;

QByteArray longPage()
{
    QByteArray body = "<html><head><title>Long page</title></head><body>";
    // Its pages take the engine seconds: the "Preparing pages…" window shows meanwhile.
    for (int i = 0; i < 12000; ++i)
        body += "<p>Paragraph " + QByteArray::number(i) + ": a line of text the printer lays out.</p>";
    return body + "</body></html>";
}

QProgressDialog* preparing()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(window);
            progress && progress->isVisible() && progress->labelText() == QStringLiteral("Preparing pages…"))
            return progress;
    return nullptr;
}

bool shownPreview()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<PrintPreviewWindow*>(window) && window->isVisible())
            return true;
    return false;
}

// A click on the close button the window manager draws at the right of the window's title bar.
bool clickCloseButton(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const int titleBar = window->geometry().top() - frame.top();
    if (titleBar <= 0)
        return false;
    const QPoint at(frame.right() - titleBar / 2, frame.top() + titleBar / 2);
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")})
           == 0;
}

} // namespace

class TestPagePrintingX11 : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        m_server.addPage(QStringLiteral("/long.html"), longPage());
        mainframe_test::appWithTabs();
    }

    // Without a question the window goes; when the close path asks first, the preparation has
    // ended already, whatever the answer: no preview opens over the question or after it.
    void closeButtonWhilePreparingEndsIt_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::newRow("closes") << false;
        QTest::newRow("asks first, the user keeps the window") << true;
    }
    void closeButtonWhilePreparingEndsIt()
    {
        QFETCH(bool, ask);
        // A fresh program: no close under way (an earlier row's window closed).
        g_bClosing = false;
        g_Settings = FrameSettings();
        g_Settings.ConfirmExit = ask ? 1 : 0;
        g_Settings.ConfirmCloseAll = ask ? 1 : 0;
        // The question of the close path, a box or the close-tabs dialog, answered Cancel.
        CMessageBoxResponder boxes;
        boxes.setAnswerFunction([](const MessageBoxRequest&) { return IDCANCEL; });
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([](CDialog&) { return IDCANCEL; });
        QPointer<CMainFrame> frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        mainframe_test::appWithTabs().m_pMainWnd = frame;
        frame->show();
        QVERIFY(orvtest::shownOnScreen(frame, 20000));
        QPointer<COrvView> view = mainframe_test::openTab(m_server.url(QStringLiteral("/long.html")));
        mainframe_test::appWithTabs().m_pMainWnd = nullptr;
        QVERIFY(view);
        frame->SendMessage(WM_COMMAND, kPrintPreview, 0);
        QTRY_VERIFY_WITH_TIMEOUT(preparing(), orvtest::kSlowWorkMs);
        QProgressDialog* window = preparing();
        QVERIFY(orvtest::shownOnScreen(window, 20000));
        // Out of the way of the title bar, as a user may move it.
        window->move(frame->geometry().center());
        QSignalSpy gone(frame.data(), &QObject::destroyed);
        QSignalSpy ended(window, &QObject::destroyed);
        QVERIFY(clickCloseButton(frame));
        if (!ask) {
            QVERIFY2(gone.wait(orvtest::kSlowWorkMs), "the window stayed");
        } else {
            QVERIFY2(ended.wait(orvtest::kSlowWorkMs), "the preparation went on");
            QVERIFY(frame && view);
        }
        QVERIFY(!preparing());
        QVERIFY(!shownPreview());
        QVERIFY(!QApplication::overrideCursor());
        if (ask) {
            // Nothing of it is left: the page previews again.
            frame->SendMessage(WM_COMMAND, kPrintPreview, 0);
            QVERIFY(QApplication::overrideCursor());
            QTRY_VERIFY_WITH_TIMEOUT(shownPreview(), 60000);
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<PrintPreviewWindow*>(window); preview && preview->isVisible())
                    preview->reject();
        }
        if (frame) {
            g_Settings.ConfirmExit = 0;
            QTimer::singleShot(0, frame, [frame] { frame->SendMessage(WM_COMMAND, ID_APP_EXIT_ORV, 0); });
            QVERIFY(gone.wait(orvtest::kSlowWorkMs));
        }
    }
};

ORV_TEST_MAIN_X11(TestPagePrintingX11)
#include "tst_pageprinting_x11.moc"
