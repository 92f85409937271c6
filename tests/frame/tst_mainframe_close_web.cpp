// Closing the main frame while a real page keeps opening dialogs: the close ends the page's
// dialog, refuses new ones, and goes on; a cancelled close lets the page ask again.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "TestEnvironment.h"

#include "tabs/ChildFrame.h"
#include "tabs/TabOpening.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/webcontrol/WebBrowser.h"
#include "updates/UpdateFlags.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace mainframe_test;
using orv::webcontrol::WebBrowser;

namespace {

// The page dialog on screen, if any.
QMessageBox* openPageDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

class TestMainFrameCloseWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    QPointer<CMainFrame> m_frame;

    // A frame with one tab that shows the page (the looping one unless given); the frame is not
    // the application's main window, so its end does not end the test's event loops.
    COrvView* openLoopingTab(const QString& page = QStringLiteral("/loop.html"))
    {
        m_frame = new CMainFrame;
        if (!m_frame->LoadFrame(IDR_MAINFRAME))
            return nullptr;
        app().m_pMainWnd = m_frame;
        m_frame->show();
        COrvView* view = OpenUrlInTab(FALSE, m_server.url(page).toString(), FALSE, FALSE, TRUE);
        app().m_pMainWnd = nullptr;
        return view;
    }

private slots:
    void initTestCase()
    {
        app().AddDocTemplate(CMultiDocTemplate::Make<COrvDoc, CChildFrame, COrvView>(IDR_MAINFRAME));
        // After every OK the page asks again, for ever.
        m_server.addPage(QStringLiteral("/loop.html"),
                         "<html><head><title>Loop</title><script>"
                         "onload = function() { setTimeout(function() { for (;;) alert('again'); }, 0); };"
                         "</script></head><body>loop</body></html>");
        m_server.route(QStringLiteral("/login.html"),
                       orvtest::HttpResponse::ok("<html><head><title>In</title></head><body>in</body></html>")
                           .requiringBasicAuth("user", "pass"));
    }

    void init()
    {
        g_Settings = FrameSettings();
        g_bClosing = false;
        RegDeleteTree(HKEY_CURRENT_USER, app().GetAppProfile().GetAppKeyPath());
    }

    void cleanup()
    {
        destroyFrame(m_frame);
        QVERIFY(!m_frame);
    }

    void pageThatReopensItsAlertDoesNotHoldTheClose()
    {
        g_Settings.ConfirmExit = 0;
        COrvView* view = openLoopingTab();
        QVERIFY(view);
        int shown = 0;
        bool blocked = false;
        connect(view->GetBrowserApp(), &WebBrowser::PageDialogOpened, this, [&] {
            ++shown;
            QMessageBox* box = openPageDialog();
            QVERIFY(box);
            // Nothing modal: the window system's close of the window gets through to it.
            blocked = blocked || QGuiApplication::modalWindow() || QApplication::activeModalWidget();
            if (shown < 3) {
                // A person clicks OK, and the page asks again.
                QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
            } else {
                // Then closes the window while the alert waits.
                QTimer::singleShot(0, m_frame, [this] { m_frame->close(); });
            }
        });
        QSignalSpy gone(m_frame.data(), &QObject::destroyed);
        QVERIFY(gone.wait(60000));
        QCOMPARE(shown, 3);
        QVERIFY(!blocked);
        QVERIFY(!openPageDialog());
        // It was the full close: the session holds the page.
        const QString session = app().GetProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"));
        QVERIFY2(session.contains(QStringLiteral("/loop.html")), qPrintable(session));
    }

    // The window closed while a server's login waits: the login ends, the close goes through.
    void closeWhileTheLoginWaits()
    {
        g_Settings.ConfirmExit = 0;
        COrvView* view = openLoopingTab(QStringLiteral("/login.html"));
        QVERIFY(view);
        int shown = 0;
        QPointer<QDialog> login;
        connect(view->GetBrowserApp(), &WebBrowser::PageDialogOpened, this, [&] {
            ++shown;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                    login = dialog;
            }
            QTimer::singleShot(0, m_frame, [this] { m_frame->close(); });
        });
        QSignalSpy gone(m_frame.data(), &QObject::destroyed);
        QVERIFY(gone.wait(60000));
        QCOMPARE(shown, 1);
        QVERIFY(!login);
        const QString session = app().GetProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"));
        QVERIFY2(session.contains(QStringLiteral("/login.html")), qPrintable(session));
    }

    void cancelledCloseLetsThePageAskAgain()
    {
        g_Settings.ConfirmExit = 1;
        COrvView* view = openLoopingTab();
        QVERIFY(view);
        CMessageBoxResponder boxes;
        boxes.queueAnswer(IDCANCEL);
        boxes.queueAnswer(IDOK);
        int shown = 0;
        connect(view->GetBrowserApp(), &WebBrowser::PageDialogOpened, this, [&] {
            ++shown;
            // The first close is cancelled at its question, and the page's next alert shows;
            // the second close is confirmed.
            QTimer::singleShot(0, m_frame, [this] { m_frame->close(); });
        });
        QSignalSpy gone(m_frame.data(), &QObject::destroyed);
        QVERIFY(gone.wait(60000));
        QCOMPARE(shown, 2);
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().text, ResString(32805));
        QVERIFY(!openPageDialog());
    }
};

ORV_TEST_MAIN(TestMainFrameCloseWeb)
#include "tst_mainframe_close_web.moc"
