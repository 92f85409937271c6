// Downloads a page starts, on real tabs: with the download manager on, the page's link reaches
// the open-or-save question and the queue and arrives whole, with the page's cookie; with it off,
// the control saves the file itself and shows its own window.

#include "BrowserTestKit.h"
#include "FtpServer.h"
#include "GeneratedContent.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "ScopedEnv.h"
#include "TestEnvironment.h"

#include "commands/CommandIds.h"
#include "downloads/DlgDM.h"
#include "downloads/DownloadLists.h"
#include "downloads/DownloadManager.h"
#include "downloads/HttpDownloadDlg.h"
#include "downloads/Url.h"
#include "frame/MainFrame.h"
#include "frame/PT_StatusBar.h"
#include "navigation/ComboBoxURL.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "widgets/XListCtrl.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/LoginDlg.h"
#include "platform/framework/MessageBox.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/Launcher.h"
#include "platform/os/WatchedObjects.h"

#include <QApplication>
#include <atomic>
#include <memory>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using orvtest::GeneratedContent;
using orvtest::HttpRequest;
using orvtest::HttpResponse;

namespace {

constexpr qint64 kFileSize = 200000;

// The open top-level dialog with this title, if any.
QDialog* topDialogTitled(const QString& title)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->windowTitle() == title)
            return dialog;
    return nullptr;
}

// Notes the owner of each transfer window when it shows: a quick transfer can end before a
// dialog responder's turn comes.
class TransferOwnerWatch : public QObject
{
public:
    TransferOwnerWatch() { qApp->installEventFilter(this); }
    ~TransferOwnerWatch() override { qApp->removeEventFilter(this); }
    QWidget* owner = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only widgets are asked what they are: the web engine's own objects carry no type information.
        if (QWidget* widget = event->type() == QEvent::Show ? orv::os::WatchedWidget(watched) : nullptr)
            if (auto* transfer = dynamic_cast<CHttpDownloadDlg*>(widget))
                owner = transfer->parentWidget();
        return false;
    }
};

// Download in the manager's window, as the user presses it; true once the run is over and its
// first item complete.
bool downloadFromTheManager(CDlgDM* window)
{
    qobject_cast<QPushButton*>(window->GetDlgItem(57059))->click();
    return QTest::qWaitFor([&] {
        return !theDownloadManager.IsRunning() && theDownloadManager.GetState(0) == DOWNLOAD_COMPLETED;
    }, orvtest::kSlowWorkMs);
}

// With the Download Manager on, a shown frame whose page's link "dl" the user clicks: the
// open-or-save question is answered with Save and the name it showed is kept.
struct SavedLink
{
    mainframe_test::ShownFrame run;
    CDialogResponder responder;
    QString asked;
    CDlgDM* window = nullptr;

    // Opens `page` and clicks its link until the item is queued. The caller checks
    // QTest::currentTestFailed().
    void click(const QUrl& page)
    {
        QVERIFY(run.created);
        COrvView* view = mainframe_test::openTab(page);
        QVERIFY(view);
        responder.setAnswerFunction([this](CDialog& prompt) {
            asked = prompt.GetDlgItemText(1067);
            qobject_cast<QPushButton*>(prompt.GetDlgItem(3))->click();
            return -1;
        });
        window = run.frame->GetDownloadManagerWindow();
        QVERIFY(window);
        browsertest::call(*view->GetBrowserApp(), QStringLiteral("document.getElementById('dl').click();"));
        QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetCount() == 1; }, orvtest::kSlowWorkMs));
    }
};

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
        m_server.addPage(QStringLiteral("/shown.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Shown</title></head><body>shown</body></html>");
        m_server.addPage(QStringLiteral("/element.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Element</title></head><body>element</body></html>");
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
        QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetCount() == 1; }, orvtest::kSlowWorkMs));
        QCOMPARE(asked, (QStringList{QStringLiteral("File Download"), QStringLiteral("data.bin"),
                                     QStringLiteral("195.3 KB")}));
        QVERIFY(window->isVisible());
        QCOMPARE(window->List().GetItemText(0, 0), QStringLiteral("data.bin"));

        QVERIFY(downloadFromTheManager(window));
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

    // A download behind a login, with the manager on: the login the page was given for that
    // server and realm serves the probe and the queue too, so it is asked for once, and the
    // open-or-save question shows the name and size the server gives behind it.
    void pageLoginServesTheDownload()
    {
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsStart = 1;
        // A server of its own: the engine keeps a login it was given for the rest of the run.
        orvtest::HttpServer server;
        server.addPage(QStringLiteral("/files.html"),
                       "<html><head><link rel=\"icon\" href=\"data:,\"><title>Files</title></head>"
                       "<body><a id=dl href=\"/locked/report\">get</a></body></html>");
        server.route(QStringLiteral("/locked/report"),
                     HttpResponse::generated(kFileSize)
                         .withContentDisposition("attachment; filename=\"report.bin\"")
                         .requiringBasicAuth("user", "pass", "Staff room"));
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(server.url(QStringLiteral("/files.html")));
        QVERIFY(view);

        QStringList pageLogins;
        connect(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::PageDialogOpened, this, [&] {
            QDialog* login = topDialogTitled(QStringLiteral("Login"));
            QVERIFY(login);
            const QLabel* text = login->findChild<QLabel*>();
            pageLogins << (text ? text->text() : QString());
            QTimer::singleShot(0, login, [login] {
                login->findChild<QLineEdit*>(QStringLiteral("user"))->setText(QStringLiteral("user"));
                login->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("pass"));
                login->accept();
            });
        });
        CDialogResponder responder;
        QStringList asked;
        int downloadLogins = 0;
        responder.setAnswerFunction([&](CDialog& dialog) {
            if (dynamic_cast<CLoginDlg*>(&dialog)) {
                ++downloadLogins;
                return int(IDCANCEL);
            }
            asked << dialog.windowTitle() << dialog.GetDlgItemText(1067) << dialog.GetDlgItemText(57067);
            qobject_cast<QPushButton*>(dialog.GetDlgItem(3))->click();
            return -1;
        });
        CDlgDM* window = run.frame->GetDownloadManagerWindow();
        QVERIFY(window);
        browsertest::call(*view->GetBrowserApp(), QStringLiteral("document.getElementById('dl').click();"));
        QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetCount() == 1; }, orvtest::kSlowWorkMs));
        QCOMPARE(pageLogins.size(), 1);
        QVERIFY2(pageLogins.at(0).contains(QStringLiteral("\"Staff room\"")), qPrintable(pageLogins.at(0)));
        QCOMPARE(asked, (QStringList{QStringLiteral("File Download"), QStringLiteral("report.bin"),
                                     QStringLiteral("195.3 KB")}));

        QVERIFY(downloadFromTheManager(window));
        QCOMPARE(GeneratedContent::checkFile(m_folder.filePath(QStringLiteral("report.bin")), kFileSize), QString());
        QCOMPARE(downloadLogins, 0);
        QCOMPARE(pageLogins.size(), 1);
    }

    // A link whose address holds an encoded space and letters is queued with its address as it
    // goes on the wire, named as the server names the file, asked about under that name, and
    // arrives whole.
    void encodedLinkIsQueuedEncoded()
    {
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsStart = 1;
        const QString name = QStringLiteral("my \u00e9t\u00e9 file.bin");
        m_server.route(QStringLiteral("/files/") + name, HttpResponse::generated(5000));
        m_server.addPage(QStringLiteral("/encoded.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Encoded</title></head>"
                         "<body><a id=dl href=\"/files/my%20%C3%A9t%C3%A9%20file.bin\">get</a></body></html>");
        SavedLink link;
        link.click(m_server.url(QStringLiteral("/encoded.html")));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(link.asked, name);
        const CUrlPtr item = theDownloadManager.GetItem(0);
        QCOMPARE(item->m_strUrl, m_server.url(QStringLiteral("/files/my%20%C3%A9t%C3%A9%20file.bin")).toString(QUrl::FullyEncoded));
        QCOMPARE(item->m_strName, name);

        m_server.clearRequests();
        QVERIFY(downloadFromTheManager(link.window));
        QCOMPARE(GeneratedContent::checkFile(m_folder.filePath(name), 5000), QString());
        QCOMPARE(m_server.requests().last().target, QByteArray("/files/my%20%C3%A9t%C3%A9%20file.bin"));
    }

    // A link with a query or an encoded "/" is saved under its path's last segment, the name the
    // question showed: never a name taken from the query, never the part after an encoded "/".
    void linkNameComesFromThePath_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("name");
        QTest::newRow("query") << "/f/q.bin?x=1&y=a%20b&z=%2F%C3%A9" << "q.bin";
        QTest::newRow("encoded slash") << "/f/a%2Fb.bin" << "a_b.bin";
    }
    void linkNameComesFromThePath()
    {
        QFETCH(QString, href);
        QFETCH(QString, name);
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsStart = 1;
        m_server.route(QStringLiteral("/f/*"), HttpResponse::generated(4000));
        m_server.addPage(QStringLiteral("/named.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Named</title></head>"
                         "<body><a id=dl href=\"" + href.toLatin1() + "\">get</a></body></html>");
        SavedLink link;
        link.click(m_server.url(QStringLiteral("/named.html")));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(link.asked, name);
        QCOMPARE(theDownloadManager.GetItem(0)->m_strName, name);
        QVERIFY(downloadFromTheManager(link.window));
        QCOMPARE(GeneratedContent::checkFile(m_folder.filePath(name), 4000), QString());
        QFile::remove(m_folder.filePath(name));
    }

    // Open fetches the file into a private folder in the user's cache folder and hands it to the desktop once it is
    // complete; no tab opens (on this engine it would start the same download again) and the
    // question is asked once. With the manager's window shown, the question opens above it.
    void openFetchesThenOpensWithTheDesktop()
    {
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsStart = 1;
        m_server.route(QStringLiteral("/notes.txt"), HttpResponse::ok("plain notes", "application/octet-stream")
                                                          .withContentDisposition("attachment; filename=\"notes.txt\""));
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        CDlgDM* window = run.frame->GetDownloadManagerWindow();
        QVERIFY(window);
        window->Show(true);
        const int tabs = run.frame->GetTabCount();

        orv::os::LaunchRecorder launcher;
        CDialogResponder responder;
        int prompts = 0;
        QWidget* promptOwner = nullptr;
        TransferOwnerWatch transferWatch;
        responder.setAnswerFunction([&](CDialog& dialog) {
            if (dialog.windowTitle() == QLatin1String("File Download") && dialog.GetDlgItem(3)) {
                ++prompts;
                promptOwner = dialog.parentWidget();
                qobject_cast<QPushButton*>(dialog.GetDlgItem(1))->click();
                return -1;
            }
            auto* transfer = dynamic_cast<CHttpDownloadDlg*>(&dialog);
            if (transfer)
                (void)QTest::qWaitFor([&] { return transfer->IsFinished(); }, orvtest::kSlowWorkMs);
            return IDOK;
        });
        browsertest::call(*view->GetBrowserApp(),
                          QStringLiteral("location.href = '%1';").arg(m_server.url(QStringLiteral("/notes.txt")).toString()));
        QVERIFY(QTest::qWaitFor([&] { return !launcher.requests().isEmpty(); }, orvtest::kSlowWorkMs));
        QTest::qWait(300);
        QCOMPARE(prompts, 1);
        QCOMPARE(promptOwner, window);
        QCOMPARE(transferWatch.owner, window);
        QCOMPARE(launcher.requests().size(), 1);
        const QString opened = launcher.requests().first().url.toLocalFile();
        QCOMPARE(QFileInfo(opened).fileName(), QStringLiteral("notes.txt"));
        // Kept in the user's cache folder, which no reboot empties, in private folders.
        const QString cache = QDir(qEnvironmentVariable("XDG_CACHE_HOME")).filePath(QStringLiteral("Orvella"));
        QVERIFY2(QFileInfo(opened).absolutePath().startsWith(cache + u'/'), qPrintable(opened));
        QCOMPARE(QFileInfo(cache).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                                   | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(opened).absolutePath()).permissions() & (QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
        QFile file(opened);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("plain notes"));
        QCOMPARE(run.frame->GetTabCount(), tabs);
        QCOMPARE(theDownloadManager.GetCount(), 0);
        window->Show(false);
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
        QVERIFY(QTest::qWaitFor([&] { return (progress = topDialogTitled(QStringLiteral("Download complete"))); }, orvtest::kSlowWorkMs));
        QVERIFY(suggested.endsWith(QLatin1String("data.bin")));
        // The question starts in the user's downloads folder, not wherever the program was started.
        QCOMPARE(QFileInfo(suggested).absolutePath(), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        QVERIFY(QFileInfo(QFileInfo(suggested).absolutePath()).isDir());
        QCOMPARE(GeneratedContent::checkFile(path, kFileSize), QString());
        QCOMPARE(theDownloadManager.GetCount(), 0);
        progress->close();
    }

    // Without the manager, a link with an encoded "/" is offered and saved under its path's last
    // segment, that "/" made "_": not under the part after it.
    void withoutTheManagerAnEncodedSlashStaysInTheName()
    {
        g_Settings.DownloadsUseDM = 0;
        m_server.route(QStringLiteral("/f/*"), HttpResponse::generated(4000));
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        QTemporaryDir target;
        QString offered;
        orv::webcontrol::WebProfile::instance().setSavePathChooser([&](const QString& path) {
            offered = path;
            return target.filePath(QFileInfo(path).fileName());
        });
        browsertest::call(*view->GetBrowserApp(),
                          QStringLiteral("location.href = '%1';").arg(m_server.url(QStringLiteral("/f/a%2Fb.bin")).toString()));
        QDialog* progress = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (progress = topDialogTitled(QStringLiteral("Download complete"))); }, orvtest::kSlowWorkMs));
        progress->close();
        QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("a_b.bin"));
        QCOMPARE(GeneratedContent::checkFile(target.filePath(QStringLiteral("a_b.bin")), 4000), QString());
    }

    // Without the manager, the control's download window stays above the frame, tells how much
    // of how much came at what rate, keeps a long name within the screen, and says so when no
    // program opens the folder.
    void withoutTheManagerTheWindowStaysInReach()
    {
        g_Settings.DownloadsUseDM = 0;
        const QByteArray name = QByteArray(180, 'n') + ".bin";
        m_server.route(QStringLiteral("/long"), HttpResponse::generated(kFileSize)
                                                     .slowly(kFileSize / 20, 150)
                                                     .withContentDisposition("attachment; filename=\"" + name + "\""));
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        QTemporaryDir target;
        orv::webcontrol::WebProfile::instance().setSavePathChooser(
            [&](const QString& offered) { return target.filePath(QFileInfo(offered).fileName()); });
        browsertest::call(*view->GetBrowserApp(),
                          QStringLiteral("location.href = '%1';").arg(m_server.url(QStringLiteral("/long")).toString()));
        QDialog* window = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(top);
                if (dialog && dialog->isVisible() && dialog->windowTitle().endsWith(QLatin1String(".bin Completed")))
                    window = dialog;
            }
            return window != nullptr;
        }, orvtest::kSlowWorkMs));
        // Closed whatever happens, so that the next test does not find it.
        const auto closeWindow = qScopeGuard([guarded = QPointer<QDialog>(window)] {
            if (guarded)
                guarded->close();
        });
        // Above the frame by the window system, yet not the frame's child: the frame's close waits
        // for it, and its end does not cancel the download.
        QVERIFY(window->windowHandle());
        QCOMPARE(window->windowHandle()->transientParent(), run.frame->windowHandle());
        QVERIFY(!window->parentWidget());
        auto labelsText = [&] {
            QStringList lines;
            for (QLabel* label : window->findChildren<QLabel*>())
                lines << label->text();
            return lines.join(u'\n');
        };
        // The sizes, the rate and the time left read as in the Download Manager window.
        const QRegularExpression figures(QStringLiteral("^[0-9.]+ (Bytes|KB) of 195\\.3 KB$"));
        const QRegularExpression rate(QStringLiteral("^Transfer rate: [0-9.]+ (Bytes|KB)/Sec, Estimated time left: [0-9]+ (sec|min)( [0-9]+ sec)?$"));
        const auto shows = [&](const QRegularExpression& line) {
            for (const QString& text : labelsText().split(u'\n'))
                if (line.match(text).hasMatch())
                    return true;
            return false;
        };
        QVERIFY2(QTest::qWaitFor([&] { return shows(figures) && shows(rate); }, orvtest::kSlowWorkMs), qPrintable(labelsText()));
        QVERIFY(!labelsText().contains(QLatin1String("bytes")));
        QVERIFY(QTest::qWaitFor([&] { return window->windowTitle() == QLatin1String("Download complete"); }, 60000));
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY2(window->sizeHint().width() <= screen.width() && window->width() <= screen.width(),
                 qPrintable(QStringLiteral("%1 on %2").arg(window->width()).arg(screen.width())));
        QPushButton* openFolder = nullptr;
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("Open &Folder"))
                openFolder = button;
        }
        QVERIFY(openFolder);

        QTemporaryDir tools;
        const QString opener = tools.filePath(QStringLiteral("xdg-open"));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
        script.close();
        QVERIFY(QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        orvtest::ScopedEnv path("PATH", tools.path().toUtf8() + ':' + qgetenv("PATH"));
        openFolder->click();
        QVERIFY(QTest::qWaitFor([&] { return labelsText().contains(QLatin1String("No program on this desktop opens folders")); },
                                20000));
    }

    // Without the manager, a server's name never leads out of the downloads folder: the question
    // offers only its last component there, whatever the user answers nothing lands elsewhere,
    // and nothing is made before the answer.
    void withoutTheManagerHostileNamesStayInTheFolder_data()
    {
        QTest::addColumn<QString>("serverName"); // "%1": a folder outside the user's folders
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("accept");
        QTest::newRow("parent folders, saved") << "../../up.txt" << "up.txt" << true;
        QTest::newRow("parent folders, cancelled") << "../../up.txt" << "up.txt" << false;
        QTest::newRow("absolute, saved") << "%1/abs.txt" << "abs.txt" << true;
        QTest::newRow("absolute, cancelled") << "%1/abs.txt" << "abs.txt" << false;
        QTest::newRow("folder from the name, cancelled") << "../../made/x.txt" << "x.txt" << false;
        QTest::newRow("backslashes") << "..\\..\\back.txt" << "back.txt" << true;
        // Cut with room for the engine's suffix while the file comes in.
        QTest::newRow("long quoted name") << "\"" + QString(290, u'q') + ".pdf\"" << QString(236, u'q') + ".pdf" << true;
    }
    void withoutTheManagerHostileNamesStayInTheFolder()
    {
        QFETCH(QString, serverName);
        QFETCH(QString, offered);
        QFETCH(bool, accept);
        g_Settings.DownloadsUseDM = 0;
        QTemporaryDir outside;
        serverName = serverName.arg(outside.path());
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        const QDir home = QDir::home();
        const QString aboveHome = QFileInfo(home.absolutePath() + QStringLiteral("/..")).canonicalFilePath();
        // Where the engine's own joining of the server's name would lead.
        const QStringList strayPlaces{aboveHome + QStringLiteral("/up.txt"), aboveHome + QStringLiteral("/back.txt"),
                                      aboveHome + QStringLiteral("/made"), home.filePath(QStringLiteral("up.txt")),
                                      home.filePath(QStringLiteral("made"))};
        QDir(downloads).removeRecursively();

        m_server.route(QStringLiteral("/hostile"),
                       HttpResponse::ok("hostile", "application/octet-stream")
                           .withContentDisposition("attachment; filename=" + serverName.toUtf8()));
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        QString suggested;
        bool asked = false;
        orv::webcontrol::WebProfile::instance().setSavePathChooser([&](const QString& path) {
            asked = true;
            suggested = path;
            // Nothing is made from the server's name before the answer.
            if (!QDir(outside.path()).isEmpty() || QFileInfo::exists(aboveHome + QStringLiteral("/made")))
                suggested = QStringLiteral("made before the answer");
            return accept ? path : QString();
        });
        browsertest::call(*view->GetBrowserApp(),
                          QStringLiteral("location.href = '%1';").arg(m_server.url(QStringLiteral("/hostile")).toString()));
        QVERIFY(QTest::qWaitFor([&] { return asked; }, orvtest::kSlowWorkMs));
        QCOMPARE(suggested, QDir(downloads).filePath(offered));
        if (accept) {
            QDialog* progress = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (progress = topDialogTitled(QStringLiteral("Download complete"))); }, orvtest::kSlowWorkMs));
            progress->close();
            QFile saved(QDir(downloads).filePath(offered));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), QByteArray("hostile"));
            QCOMPARE(QDir(downloads).entryList(QDir::Files), QStringList{offered});
        } else {
            QTest::qWait(200);
            QVERIFY(!QFileInfo::exists(QDir(downloads).filePath(offered)));
        }
        QVERIFY(QDir(outside.path()).isEmpty());
        for (const QString& stray : strayPlaces)
            QVERIFY2(!QFileInfo::exists(stray), qPrintable(stray));
        QDir(downloads).removeRecursively();
    }

    // Without the manager, a transfer the server cuts off halfway is retried by the engine on its
    // own: the user is asked where to save it once, the window follows the retries and ends
    // saying what happened, and no cut-off file is left looking complete.
    void withoutTheManagerACutOffDownloadIsToldOnce_data()
    {
        QTest::addColumn<bool>("cutEveryTime");
        // Without a validator the engine can only start again from the beginning.
        QTest::newRow("cut every time, no validator: failed") << true;
        // With one it asks for the rest and keeps what came.
        QTest::newRow("cut once, with a validator: the rest completes it") << false;
    }
    void withoutTheManagerACutOffDownloadIsToldOnce()
    {
        QFETCH(bool, cutEveryTime);
        g_Settings.DownloadsUseDM = 0;
        auto served = std::make_shared<std::atomic<int>>(0);
        m_server.route(QStringLiteral("/cut"), [served, cutEveryTime](const HttpRequest&) {
            HttpResponse response = HttpResponse::generated(kFileSize)
                                        .withContentDisposition("attachment; filename=\"cut.bin\"");
            if (cutEveryTime) {
                response.cutShortAfter(kFileSize / 4);
            } else {
                response.withHeader("ETag", "\"v1\"").withHeader("Accept-Ranges", "bytes");
                if (served->fetch_add(1) == 0)
                    response.cutShortAfter(kFileSize / 4);
            }
            return response;
        });
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        QTemporaryDir target;
        const QString path = target.filePath(QStringLiteral("cut.bin"));
        int asked = 0;
        orv::webcontrol::WebProfile::instance().setSavePathChooser([&](const QString&) {
            ++asked;
            return path;
        });
        browsertest::call(*view->GetBrowserApp(),
                          QStringLiteral("location.href = '%1';").arg(m_server.url(QStringLiteral("/cut")).toString()));
        QVERIFY(QTest::qWaitFor([&] { return asked > 0; }, orvtest::kSlowWorkMs));
        QDialog* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog && dialog->isVisible() && dialog->windowTitle().contains(QLatin1String("cut.bin")))
                window = dialog;
        }
        QVERIFY(window);
        QVERIFY(QTest::qWaitFor([&] { return window->windowTitle().startsWith(QLatin1String("Download ")); }, 60000));
        QCOMPARE(asked, 1);
        QVERIFY(m_server.requestsFor(QStringLiteral("/cut")).size() >= 2);
        QStringList lines;
        for (QLabel* label : window->findChildren<QLabel*>())
            lines << label->text();
        if (cutEveryTime) {
            QCOMPARE(window->windowTitle(), QStringLiteral("Download failed"));
            QVERIFY2(lines.join(u'\n').contains(QLatin1String("closed the connection before the whole file came")),
                     qPrintable(lines.join(u'\n')));
            window->close();
            QTRY_VERIFY(!QFileInfo::exists(path));
        } else {
            QCOMPARE(window->windowTitle(), QStringLiteral("Download complete"));
            QCOMPARE(GeneratedContent::checkFile(path, kFileSize), QString());
            QCOMPARE(m_server.requestsFor(QStringLiteral("/cut")).last().header("Range"),
                     QByteArray("bytes=") + QByteArray::number(kFileSize / 4) + '-');
            window->close();
        }
        // One window for the download, whatever the engine's retries.
        int windows = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            windows += top->isVisible() && top->windowTitle().contains(QLatin1String("cut.bin"));
        QCOMPARE(windows, 0);
    }

    // A link that becomes a download leaves the page where it was, and its navigation is over:
    // Refresh comes back, also when the tab is brought up again.
    void refreshAfterALinkBecameADownload_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::newRow("handed to the manager") << true;
        QTest::newRow("kept by the control") << false;
    }
    void refreshAfterALinkBecameADownload()
    {
        QFETCH(bool, manager);
        g_Settings.DownloadsUseDM = manager ? 1 : 0;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        QVERIFY(refreshShown(run));

        bool asked = false;
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog&) {
            asked = true;
            return IDCANCEL;
        });
        orv::webcontrol::WebProfile::instance().setSavePathChooser([&](const QString&) {
            asked = true;
            return QString();
        });
        browsertest::call(*view->GetBrowserApp(), QStringLiteral("document.getElementById('dl').click();"));
        QVERIFY(QTest::qWaitFor([&] { return asked; }, orvtest::kSlowWorkMs));
        QTRY_VERIFY(refreshShown(run));
        QVERIFY(!stopShown(run));
        QCOMPARE(view->m_nLoadStage, 3);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), m_server.url(QStringLiteral("/page.html")).toString());

        COrvView* other = openTab(m_server.url(QStringLiteral("/page.html?2")));
        QVERIFY(other);
        run.frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(view->GetParentFrame()));
        QCOMPARE(run.activeView(), view);
        QVERIFY(refreshShown(run));
        QVERIFY(!stopShown(run));
    }

    // The page menu's link entries act on the link the menu is for, whatever the status bar names
    // for the link under the pointer: Open in New Tab opens it in a new tab, Save Target As hands
    // it to the download queue.
    void pageMenuLinkCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("manager");
        QTest::newRow("open in new tab (2137)") << 2137 << true;
        QTest::newRow("save target (2268)") << 2268 << true;
        // Without the manager the engine's own download takes the link: Save As, then its window.
        QTest::newRow("save target without the manager (2268)") << 2268 << false;
    }
    void pageMenuLinkCommands()
    {
        QFETCH(int, command);
        QFETCH(bool, manager);
        g_Settings.DownloadsUseDM = manager ? 1 : 0;
        QTemporaryDir target;
        QString offered;
        orv::webcontrol::WebProfile::instance().setSavePathChooser([&](const QString& path) {
            offered = path;
            return target.filePath(QStringLiteral("saved.html"));
        });
        g_Settings.DownloadsStart = 0;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        const int tabs = run.frame->MDIGetChildren().size();
        const QString element = m_server.url(QStringLiteral("/element.html")).toString();
        run.frame->GetStatusBar()->setPaneText(0, m_server.url(QStringLiteral("/shown.html")).toString());

        chooseFromLinkMenu(view, QUrl(element), command);
        if (QTest::currentTestFailed())
            return;

        if (command == 2137) {
            QCOMPARE(run.frame->MDIGetChildren().size(), tabs + 1);
            QCOMPARE(theDownloadManager.GetCount(), 0);
            QVERIFY(QTest::qWaitFor([&] { return !m_server.requestsFor(QStringLiteral("/element.html")).isEmpty(); }, orvtest::kSlowWorkMs));
        } else if (!manager) {
            QDialog* done = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (done = topDialogTitled(QStringLiteral("Download complete"))); }, orvtest::kSlowWorkMs));
            QVERIFY2(offered.endsWith(QLatin1String("element.html")), qPrintable(offered));
            QCOMPARE(run.frame->MDIGetChildren().size(), tabs);
            QCOMPARE(theDownloadManager.GetCount(), 0);
            QFile saved(target.filePath(QStringLiteral("saved.html")));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll().contains("element"));
            done->close();
        } else {
            QCOMPARE(run.frame->MDIGetChildren().size(), tabs);
            QCOMPARE(theDownloadManager.GetCount(), 1);
            QCOMPARE(theDownloadManager.GetItem(0)->m_strUrl, element);
        }
        QVERIFY(m_server.requestsFor(QStringLiteral("/shown.html")).isEmpty());
    }

    // Save Target As on an ftp: link: with the Download Manager on, the queue takes it (the queue
    // speaks FTP); with it off, the user is told the link cannot be fetched. The page stays.
    void saveTargetOfAnFtpLink_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::newRow("with the manager") << true;
        QTest::newRow("without the manager") << false;
    }
    void saveTargetOfAnFtpLink()
    {
        QFETCH(bool, manager);
        const QString link = QStringLiteral("ftp://127.0.0.1/pub/data.zip");
        g_Settings.DownloadsUseDM = manager ? 1 : 0;
        g_Settings.DownloadsStart = 0;
        bool engineAsked = false;
        orv::webcontrol::WebProfile::instance().setSavePathChooser([&](const QString&) {
            engineAsked = true;
            return QString();
        });
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        const QUrl page = m_server.url(QStringLiteral("/page.html"));
        COrvView* view = openTab(page);
        QVERIFY(view);
        run.frame->GetStatusBar()->setPaneText(0, link);
        CMessageBoxResponder boxes;

        chooseFromLinkMenu(view, QUrl(link), 2268);
        if (QTest::currentTestFailed())
            return;

        if (manager) {
            // Queued as an FTP item under the path's name; the queue fetches it over FTP.
            QCOMPARE(theDownloadManager.GetCount(), 1);
            QCOMPARE(theDownloadManager.GetItem(0)->m_strUrl, link);
            QCOMPARE(theDownloadManager.GetItem(0)->m_strName, QStringLiteral("data.zip"));
            QCOMPARE(boxes.count(), 0);
        } else {
            QCOMPARE(boxes.count(), 1);
            QVERIFY2(boxes.last().text.contains(link) && boxes.last().text.contains(QLatin1String("cannot be fetched")),
                     qPrintable(boxes.last().text));
            QCOMPARE(theDownloadManager.GetCount(), 0);
        }
        QTest::qWait(500);
        QVERIFY(!engineAsked);
        QCOMPARE(view->GetBrowserApp()->LocationURL(), page.toString());
    }

    // Save Target As from the menu of a right click on an ftp: link that holds a login and a
    // port: the queue logs in with that login at that port and the file lands in the folder. The
    // password is in nothing shown or written: the status bar, the window's list, the list file.
    void saveTargetOfAnFtpLinkWithItsLogin()
    {
        orvtest::FtpServer::Options options;
        options.user = QStringLiteral("ann");
        options.password = QStringLiteral("s3cret");
        orvtest::FtpServer ftp({}, options);
        QVERIFY2(ftp.isRunning(), qPrintable(ftp.errorString()));
        ftp.addGeneratedFile(QStringLiteral("pub/login.bin"), 30000);
        const QByteArray link = "ftp://ann:s3cret@127.0.0.1:" + QByteArray::number(ftp.port()) + "/pub/login.bin";
        m_server.addPage(QStringLiteral("/ftp.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>FTP</title></head><body>"
                         "<a id=link href=\"" + link + "\" style=\"display:block;width:200px;height:60px\">data</a>"
                         "</body></html>");
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsStart = 0;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/ftp.html")));
        QVERIFY(view);
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        const QPoint at = browsertest::centreOf(browser, QStringLiteral("link"));
        QSignalSpy status(&browser, &orv::webcontrol::WebBrowser::StatusTextChange);
        QTest::mouseMove(browsertest::inputWidget(browser), at);
        while (!run.frame->GetStatusBar()->paneText(0).startsWith(QLatin1String("ftp://")))
            QVERIFY(status.wait(20000));
        const QString shown = run.frame->GetStatusBar()->paneText(0);
        QCOMPARE(shown, QStringLiteral("ftp://ann@127.0.0.1:%1/pub/login.bin").arg(ftp.port()));

        QTest::mouseClick(browsertest::inputWidget(browser), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (menu = view->findChild<QMenu*>()) && menu->isVisible(); }, 20000));
        QAction* save = nullptr;
        for (QAction* action : menu->actions())
            save = action->data().toInt() == 2268 ? action : save;
        QVERIFY(save);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
        QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetCount() == 1; }, 20000));

        CDlgDM* window = run.frame->GetDownloadManagerWindow();
        QVERIFY(window);
        QVERIFY(downloadFromTheManager(window));
        QCOMPARE(GeneratedContent::checkFile(m_folder.filePath(QStringLiteral("login.bin")), 30000), QString());
        const QStringList commands = ftp.commands();
        QVERIFY2(commands.contains(QStringLiteral("USER ann")) && commands.contains(QStringLiteral("PASS ******")),
                 qPrintable(commands.join(u',')));
        QCOMPARE(window->List().GetItemText(0, 1), shown);
        theDownloadManager.SaveDownloadList();
        QFile list(m_folder.filePath(QStringLiteral("_orv.txt")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QByteArray written = list.readAll();
        QVERIFY2(written.contains(shown.toUtf8()) && !written.contains("s3cret"), written.constData());
        QFile::remove(m_folder.filePath(QStringLiteral("login.bin")));
        list.remove();
    }

    // The engine has no FTP: an ftp: address the user types into the address box, or a link to
    // one the user clicks, takes the way of Save Target As: queued with the Download Manager on,
    // the user told why not with it off. The page stays; the password is shown nowhere.
    void ftpAddressTypedOrClicked_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("manager");
        QTest::newRow("typed, with the manager") << true << true;
        QTest::newRow("clicked, with the manager") << false << true;
        QTest::newRow("typed, without the manager") << true << false;
    }
    void ftpAddressTypedOrClicked()
    {
        QFETCH(bool, typed);
        QFETCH(bool, manager);
        const QString address = QStringLiteral("ftp://ann:s3cret@127.0.0.1:2121/pub/notes.bin");
        const QString shown = QStringLiteral("ftp://ann@127.0.0.1:2121/pub/notes.bin");
        m_server.addPage(QStringLiteral("/ftplink.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>FTP</title></head><body>"
                         "<a id=link href=\"" + address.toLatin1() + "\" style=\"display:block;width:200px;height:60px\">notes</a>"
                         "</body></html>");
        g_Settings.DownloadsUseDM = manager ? 1 : 0;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        const QUrl page = m_server.url(QStringLiteral("/ftplink.html"));
        COrvView* view = openTab(page);
        QVERIFY(view);
        CMessageBoxResponder boxes;
        if (typed) {
            QLineEdit* edit = GetAddressCombo()->lineEdit();
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, address);
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
            QTest::mouseClick(browsertest::inputWidget(browser), Qt::LeftButton, {},
                              browsertest::centreOf(browser, QStringLiteral("link")));
        }
        if (manager) {
            QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetCount() == 1; }, 20000));
            QCOMPARE(theDownloadManager.GetItem(0)->m_strUrl, shown);
            QCOMPARE(theDownloadManager.GetItem(0)->m_strName, QStringLiteral("notes.bin"));
            QVERIFY(run.frame->GetDownloadManagerWindow()->isVisible());
            QCOMPARE(boxes.count(), 0);
            run.frame->GetDownloadManagerWindow()->Show(false);
        } else {
            QVERIFY(QTest::qWaitFor([&] { return boxes.count() == 1; }, 20000));
            QVERIFY2(boxes.last().text.contains(shown) && boxes.last().text.contains(QLatin1String("cannot be fetched"))
                         && !boxes.last().text.contains(QLatin1String("s3cret")),
                     qPrintable(boxes.last().text));
            QCOMPARE(theDownloadManager.GetCount(), 0);
        }
        // The tab stays on its page, its load over, and the box shows that page again (the tab
        // keeps no password either); the box's list has the address without the password.
        QCOMPARE(view->GetBrowserApp()->LocationURL(), page.toString());
        QCOMPARE(view->m_strNavigatingUrl, page.toString());
        QCOMPARE(view->GetOrvDoc()->GetUrl(), page.toString());
        QCOMPARE(GetAddressCombo()->lineEdit()->text(), page.toString());
        QVERIFY(refreshShown(run));
        if (typed)
            QCOMPARE(GetAddressCombo()->string(0), shown);
    }

    // An ftp: address typed twice, each time into the folder the user picks: it is in the list
    // already only when the address, its whole login (the password too) and the folder are the
    // same. The second item's login is its own.
    void ftpAddressTypedTwice_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("otherFolder");
        QTest::addColumn<bool>("added");
        const QString first = QStringLiteral("ftp://ann:s3cret@127.0.0.1:2121/pub/notes.bin");
        QTest::newRow("same address, other password") << QStringLiteral("ftp://ann:other@127.0.0.1:2121/pub/notes.bin")
                                                       << false << true;
        QTest::newRow("same address, other password, other folder")
            << QStringLiteral("ftp://ann:other@127.0.0.1:2121/pub/notes.bin") << true << true;
        QTest::newRow("other folder") << first << true << true;
        QTest::newRow("same everything") << first << false << false;
    }
    void ftpAddressTypedTwice()
    {
        QFETCH(QString, second);
        QFETCH(bool, otherFolder);
        QFETCH(bool, added);
        const QString first = QStringLiteral("ftp://ann:s3cret@127.0.0.1:2121/pub/notes.bin");
        QTemporaryDir firstFolder;
        QTemporaryDir secondFolder;
        QString picked = firstFolder.path();
        SetDownloadFolderChooser([&picked](QWidget*, const QString&) { return picked; });
        const auto noChooser = qScopeGuard([] { SetDownloadFolderChooser({}); });
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsAskForFolder = 1;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/shown.html"))));
        CMessageBoxResponder boxes;
        const auto type = [](const QString& address) {
            QLineEdit* edit = GetAddressCombo()->lineEdit();
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, address);
            QTest::keyClick(edit, Qt::Key_Return);
        };
        type(first);
        QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetCount() == 1; }, orvtest::kSlowWorkMs));
        run.frame->GetDownloadManagerWindow()->Show(false);
        if (otherFolder)
            picked = secondFolder.path();
        type(second);
        // The manager's window comes up either way: with the new row, or on the item already there.
        CDlgDM* window = run.frame->GetDownloadManagerWindow();
        QVERIFY(QTest::qWaitFor([&] { return window->isVisible(); }, orvtest::kSlowWorkMs));
        QCOMPARE(theDownloadManager.GetCount(), added ? 2 : 1);
        // Refused, the user is told it is in the list already.
        QCOMPARE(boxes.count(), added ? 0 : 1);
        if (!added)
            QVERIFY2(boxes.last().text.contains(QLatin1String("already in the Download Manager's list")),
                     qPrintable(boxes.last().text));
        if (added) {
            const CUrlPtr item = theDownloadManager.GetItem(1);
            QCOMPARE(item->m_strUrl, QStringLiteral("ftp://ann@127.0.0.1:2121/pub/notes.bin"));
            QCOMPARE(item->m_strPassword, QUrl(second).password());
            QCOMPARE(item->m_strFolder, picked);
            QCOMPARE(theDownloadManager.GetItem(0)->m_strPassword, QStringLiteral("s3cret"));
        }
        window->Show(false);
    }

private:
    // The page menu of a link, opened as a right click on it opens it: the command's entry is
    // chosen. The caller checks QTest::currentTestFailed().
    static void chooseFromLinkMenu(COrvView* view, const QUrl& link, int command)
    {
        orv::webcontrol::ContextMenuInfo context;
        context.kind = orv::webcontrol::ContextMenuInfo::Anchor;
        context.linkUrl = link;
        context.clientPos = QPoint(20, 20);
        context.screenPos = view->mapToGlobal(context.clientPos);
        QVERIFY(view->ShowContextMenu(*view->GetBrowserApp(), context));
        QMenu* menu = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (menu = view->findChild<QMenu*>()) && menu->isVisible(); }, orvtest::kSlowWorkMs));
        QAction* entry = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == command)
                entry = action;
        }
        QVERIFY(entry);
        QVERIFY(entry->isEnabled());
        entry->trigger();
        menu->close();
    }

    // Navigate toolbar: Stop at position 2, Refresh at 3.
    static bool navigateControl(const mainframe_test::ShownFrame& run, int index, UINT id)
    {
        const orv::toolkit::Control* button = run.frame->m_pNavigateBar->controlAt(index);
        return button && button->id() == int(id) && button->isVisible();
    }
    static bool stopShown(const mainframe_test::ShownFrame& run) { return navigateControl(run, 2, ID_VIEW_STOP); }
    static bool refreshShown(const mainframe_test::ShownFrame& run) { return navigateControl(run, 3, ID_VIEW_REFRESH); }

    orvtest::HttpServer m_server;
    QTemporaryDir m_folder;
};

ORV_TEST_MAIN(TestMainFrameDownloadsWeb)
#include "tst_mainframe_downloads_web.moc"
