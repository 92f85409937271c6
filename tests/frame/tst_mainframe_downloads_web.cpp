// Downloads a page starts, on real tabs: with the download manager on, the page's link reaches
// the open-or-save question and the queue and arrives whole, with the page's cookie; with it off,
// the control saves the file itself and shows its own window.

#include "BrowserTestKit.h"
#include "GeneratedContent.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "downloads/DlgDM.h"
#include "downloads/DownloadManager.h"
#include "frame/MainFrame.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "view/OrvView.h"
#include "widgets/XListCtrl.h"
#include "platform/framework/Dialog.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using orvtest::GeneratedContent;
using orvtest::HttpRequest;
using orvtest::HttpResponse;

namespace {

constexpr qint64 kFileSize = 200000;

} // namespace

using mainframe_test::openTab;

class TestMainFrameDownloadsWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.route(QStringLiteral("/page.html"), [](const HttpRequest&) {
            return HttpResponse::ok("<html><head><link rel=\"icon\" href=\"data:,\"><title>Files</title></head>"
                                    "<body><a id=dl href=\"/dl\">get</a></body></html>")
                .withHeader("Set-Cookie", "session=abc123; Path=/");
        });
        // The file is only for a browser that holds the page's cookie.
        m_server.route(QStringLiteral("/dl"), [](const HttpRequest& request) {
            if (!request.header("Cookie").contains("session=abc123"))
                return HttpResponse::withStatus(403, "no cookie");
            return HttpResponse::generated(kFileSize).withContentDisposition("attachment; filename=\"data.bin\"");
        });
    }

    void init()
    {
        g_Settings = FrameSettings();
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = m_folder.path();
        theDownloadManager.ClearQueue();
        m_server.clearRequests();
    }
    void cleanup()
    {
        theDownloadManager.Stop();
        theDownloadManager.WaitForWorker();
        theDownloadManager.ClearQueue();
        orv::webcontrol::WebProfile::instance().setSavePathChooser({});
    }

    void attachmentIsSavedThroughTheManager()
    {
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsStart = 1;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);

        CDialogResponder responder;
        QStringList asked;
        responder.setAnswerFunction([&](CDialog& prompt) {
            asked << prompt.windowTitle() << prompt.GetDlgItemText(1067) << prompt.GetDlgItemText(57067);
            qobject_cast<QPushButton*>(prompt.GetDlgItem(3))->click();
            return -1;
        });
        CDlgDM* window = run.frame->GetDownloadManagerWindow();
        QVERIFY(window);
        browsertest::call(*view->GetBrowserApp(), QStringLiteral("document.getElementById('dl').click();"));
        QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetCount() == 1; }, 30000));
        QCOMPARE(asked, (QStringList{QStringLiteral("File Download"), QStringLiteral("data.bin"),
                                     QStringLiteral("195.3 KB")}));
        QVERIFY(window->isVisible());
        QCOMPARE(window->List().GetItemText(0, 0), QStringLiteral("data.bin"));

        qobject_cast<QPushButton*>(window->GetDlgItem(57059))->click();
        QVERIFY(QTest::qWaitFor([&] {
            return !theDownloadManager.IsRunning() && theDownloadManager.GetState(0) == DOWNLOAD_COMPLETED;
        }, 30000));
        QCOMPARE(GeneratedContent::checkFile(m_folder.filePath(QStringLiteral("data.bin")), kFileSize), QString());
        // Every fetch of the file, the probe's too, carried the page's cookie and the engine's agent.
        const QList<HttpRequest> fetches = m_server.requestsFor(QStringLiteral("/dl"));
        QVERIFY(fetches.size() >= 2);
        const QByteArray agent = orv::webcontrol::WebProfile::instance().userAgent().toUtf8();
        for (const HttpRequest& fetch : fetches) {
            if (fetch.header("User-Agent") != agent)
                continue; // the engine's own first request
            QVERIFY(fetch.header("Cookie").contains("session=abc123"));
        }
    }

    void withoutTheManagerTheControlSavesTheFile()
    {
        g_Settings.DownloadsUseDM = 0;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        QTemporaryDir target;
        const QString path = target.filePath(QStringLiteral("saved.bin"));
        QString suggested;
        orv::webcontrol::WebProfile::instance().setSavePathChooser([&](const QString& offered) {
            suggested = offered;
            return path;
        });
        browsertest::call(*view->GetBrowserApp(), QStringLiteral("document.getElementById('dl').click();"));
        QDialog* progress = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(top);
                if (dialog && dialog->windowTitle() == QLatin1String("Download complete"))
                    progress = dialog;
            }
            return progress != nullptr;
        }, 30000));
        QVERIFY(suggested.endsWith(QLatin1String("data.bin")));
        // The question starts in the user's downloads folder, not wherever the program was started.
        QCOMPARE(QFileInfo(suggested).absolutePath(), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        QVERIFY(QFileInfo(QFileInfo(suggested).absolutePath()).isDir());
        QCOMPARE(GeneratedContent::checkFile(path, kFileSize), QString());
        QCOMPARE(theDownloadManager.GetCount(), 0);
        progress->close();
    }

private:
    orvtest::HttpServer m_server;
    QTemporaryDir m_folder;
};

ORV_TEST_MAIN(TestMainFrameDownloadsWeb)
#include "tst_mainframe_downloads_web.moc"
