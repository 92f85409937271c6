// A desktop's session end (SIGTERM) while Print Preview prepares the pages of a long page: the
// preparation ends, the window closes and its session is saved, as without a preview, and the
// process ends without a crash.

#include "HttpServer.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "app/OrvApp.h"
#include "app/SessionEnd.h"
#include "frame/MainFrame.h"
#include "view/OrvView.h"

#include "platform/framework/WindowMessages.h"
#include "system/FolderHelpers.h"
#include "platform/registry/AppProfile.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {

class TestApp : public COrvApp
{
public:
    explicit TestApp(qint64* now) : COrvApp([now] { return *now; }) { m_nCmdShow = SW_SHOWNORMAL; }
};

QProgressDialog* preparing()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Pages left without a window: the one the engine still prints outlives its window, hidden.
int pagesWithoutWindow()
{
    int pages = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QWebEngineView")) {
            ++pages;
            if (window->isVisible())
                return -1;
        }
    return pages;
}

} // namespace

class TestPrintSignalWeb : public QObject
{
    Q_OBJECT

private slots:
    // Long enough that the engine's answer comes after the window went: the page then lives on,
    // hidden, to that answer or to the exit's wait for it (deleting it earlier ends the process).
    void signalWhilePreparingClosesTheWindow()
    {
        QByteArray body = "<html><head><title>Long page</title></head><body>";
        for (int i = 0; i < 4000; ++i)
            body += "<p>Paragraph " + QByteArray::number(i) + ": a line of text the printer lays out.</p>";
        orvtest::HttpServer server;
        server.addPage(QStringLiteral("/long.html"), body + "</body></html>");
        QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
        CAppProfile profile;
        profile.SetProfileName(QStringLiteral("Orvella"));
        profile.SetRegistryKey(QString::fromLatin1(COrvApp::kRegistryKey));
        QVERIFY(profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("OneInstance"), 0));

        qint64 now = 5000;
        TestApp app(&now);
        app.SetCommandLine({server.url(QStringLiteral("/long.html")).toString()});
        QVERIFY(app.InitInstance());
        QVERIFY(InstallSessionEndSignals(app));
        QPointer<CMainFrame> frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        QVERIFY(frame);
        auto* view = dynamic_cast<COrvView*>(frame->GetActiveTabView());
        QVERIFY(view);
        if (view->GetBrowserApp()->ReadyState() != READYSTATE_COMPLETE) {
            QSignalSpy complete(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            QVERIFY(complete.wait(60000));
        }
        QTRY_VERIFY_WITH_TIMEOUT(app.IsStarted(), orvtest::kSlowWorkMs);

        frame->SendMessage(WM_COMMAND, 57609, 0);
        // The pages are prepared: the busy cursor shows.
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QSignalSpy gone(frame.data(), &QObject::destroyed);
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(gone.wait(60000));
        QVERIFY(!preparing());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(pagesWithoutWindow(), 1);
        const QString session = profile.GetProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"), QString());
        QVERIFY2(session.contains(QStringLiteral("/long.html")), qPrintable(session));
        // The exit waits for the engine's answer, then the page goes.
        app.ExitInstance();
        QCOMPARE(pagesWithoutWindow(), 0);
    }
};

ORV_TEST_MAIN(TestPrintSignalWeb)
#include "tst_printsignal_web.moc"
