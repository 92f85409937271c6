// The frame's page commands on the real engine under a real X display: Print as Web Page prints
// the captured page from a temporary tab to a PDF printer and closes that tab; a page still
// loading is refused; Save as Image writes the chosen format; zoom commands reach the page.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"

#include "frame/MainFrame.h"
#include "frame/PageCommands.h"
#include "frame/PT_StatusBar.h"
#include "navigation/ComboBoxURL.h"
#include "system/FolderHelpers.h"
#include "tabs/TabOpening.h"
#include "view/OrvView.h"
#include "view/InetTools.h"
#include "view/PageCapture.h"
#include "view/PrintPreviewWindow.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WindowMessages.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/Launcher.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"

#include <QComboBox>
#include <QDrag>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

namespace {

QByteArray page(const QByteArray& title, int height)
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head>"
           "<body style=\"margin:0\"><div style=\"width:600px;height:" + QByteArray::number(height)
           + "px;background:#2050c0\"></div><p>end</p></body></html>";
}

void command(CMainFrame* frame, UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }

// The checked entries of View > Zoom as the menu shows them: it is about to show, so its update
// handlers run.
QList<int> viewZoomChecks(CMainFrame* frame)
{
    orv::toolkit::CommandBar* bar = frame->GetCommandBars()->menuBar();
    orv::toolkit::Control* first = bar ? bar->findControl(49036, true) : nullptr;
    QMenu* menu = nullptr;
    for (QObject* holder : first && first->action() ? first->action()->associatedObjects() : QObjectList())
        menu = menu ? menu : qobject_cast<QMenu*>(holder);
    if (!menu)
        return {-1};
    emit menu->aboutToShow();
    QList<int> checked;
    for (QAction* action : menu->actions()) {
        if (action->isCheckable() && action->isChecked())
            checked << action->property("commandId").toInt();
    }
    return checked;
}

// A mail hand-over program first on the path that writes its arguments, one a line, beside
// itself (whole, by a rename); the path is put back when it goes.
class MailProgram
{
public:
    // then: lines the program runs once it has written its arguments.
    explicit MailProgram(const QByteArray& then = {}) : m_path(qgetenv("PATH"))
    {
        QFile file(m_bin.filePath(QStringLiteral("xdg-email")));
        m_ok = m_bin.isValid() && file.open(QIODevice::WriteOnly)
               && file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n"
                             + then + "\n") > 0;
        file.close();
        m_ok = m_ok && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
    }
    ~MailProgram() { qputenv("PATH", m_path); }
    bool isValid() const { return m_ok; }
    QString argumentsFile() const { return m_bin.filePath(QStringLiteral("xdg-email.args")); }
    // The arguments of the last run; empty when it did not run.
    QStringList arguments() const
    {
        QFile file(argumentsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        return lines;
    }

private:
    QTemporaryDir m_bin;
    QByteArray m_path;
    bool m_ok = false;
};

} // namespace

using mainframe_test::openTab;

class TestPageCommandsWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_VIRTUAL_DISPLAY();
        m_server.addPage(QStringLiteral("/long.html"), page("Long page", 1500));
        m_server.addPage(QStringLiteral("/odd.html"), page("Tom &amp; \"Jerry\"; $(touch x) `id`", 100));
        m_server.route(QStringLiteral("/slow.html"),
                       orvtest::HttpResponse::ok(page("Slow", 100), "text/html").stallingAfter(10));
        mainframe_test::appWithTabs();
    }

    void cleanup()
    {
        pagecommands::SetPrintDialogFunction({});
        pagecommands::SetSaveImageDialogFunction({});
        m_server.releaseStalled();
    }

    // Printed from the first of two tabs: the job and the file proposed are named after that
    // page, and that tab is active again afterwards.
    void printAsWebPagePrintsTheCapturedPageAndClosesItsTab()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* first = openTab(m_server.url(QStringLiteral("/long.html")));
        QVERIFY(first);
        QVERIFY(openTab(m_server.url(QStringLiteral("/odd.html"))));
        run.frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(first->GetParentFrame()));
        QCOMPARE(run.activeView(), first);
        const int tabs = run.frame->GetTabCount();

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        int printDialogs = 0;
        bool printingWhileAsked = false;
        QString jobName, proposedFile;
        pagecommands::SetPrintDialogFunction([&](QPrinter& printer) {
            ++printDialogs;
            printingWhileAsked = run.frame->m_bPrintInProgress;
            jobName = printer.docName();
            proposedFile = printer.outputFileName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        CDialogResponder responder;
        responder.queueAnswer(IDOK); // the wait dialog
        responder.queueAnswer(IDOK); // Continue in the capture dialog
        command(run.frame, 50043);

        QCOMPARE(responder.templates(), (QList<UINT>{57912, 50015}));
        QCOMPARE(printDialogs, 1);
        QVERIFY(printingWhileAsked);
        QCOMPARE(jobName, QStringLiteral("Long page"));
        // Without a printer the dialog proposes the page's PDF file.
        if (QPrinterInfo::availablePrinters().isEmpty())
            QVERIFY2(proposedFile.endsWith(QLatin1String("/Long page.pdf")), qPrintable(proposedFile));
        QFile printed(pdf);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QVERIFY(printed.readAll().startsWith("%PDF"));
        // The temporary tab is gone; the page's own tab stays and is active again.
        QTRY_COMPARE(run.frame->GetTabCount(), tabs);
        QCOMPARE(run.activeView(), first);
        QVERIFY(!run.frame->m_bPrintInProgress);
        QVERIFY(run.frame->updatesEnabled());
        QCOMPARE(g_bCapturing, FALSE);
    }

    // Print Preview opens at a size that shows a whole page, not a strip.
    void printPreviewShowsAWholePage()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        QSize size;
        QRect available;
        QString zoomShown;
        bool seen = false;
        QTimer look;
        look.setInterval(50);
        connect(&look, &QTimer::timeout, this, [&] {
            auto* preview = qobject_cast<PrintPreviewWindow*>(QApplication::activeModalWidget());
            QPdfView* widget = preview ? preview->Pages() : nullptr;
            if (!widget || !preview->isVisible() || !widget->document() || widget->document()->pageCount() == 0)
                return;
            look.stop();
            seen = true;
            size = preview->size();
            available = preview->screen()->availableGeometry();
            if (auto* zoom = preview->findChild<QComboBox*>(QStringLiteral("zoom")))
                zoomShown = zoom->currentText();
            preview->reject();
        });
        look.start();
        command(run.frame, 57609);
        // The pages are prepared after the command returns.
        QTRY_VERIFY_WITH_TIMEOUT(seen, 60000);
        QCOMPARE(zoomShown, QStringLiteral("Fit page"));
        // Most of the screen's height, and a portrait page's width at that height.
        QVERIFY2(size.height() >= available.height() * 3 / 4, qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        QVERIFY(size.width() >= size.height() / 2);
    }

    // The strips of the printable page cannot be written: nothing is printed, and the user is told.
    void printAsWebPageWithoutItsStripsSaysSo()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        const int tabs = run.frame->GetTabCount();
        // A link another program left holds the name of the strips' folder: the capture clears
        // the files there, never links, and takes no link for its folder.
        const QString temp = GetAppDataFolder() + QStringLiteral("Temp/");
        QVERIFY(QDir().mkpath(temp));
        const QString stripFolder = temp + QStringLiteral("Temp");
        QDir(stripFolder).removeRecursively();
        QVERIFY(QFile::link(temp + QStringLiteral("elsewhere"), stripFolder));
        const auto removeBlocker = qScopeGuard([&] { QFile::remove(stripFolder); });
        int printDialogs = 0;
        pagecommands::SetPrintDialogFunction([&](QPrinter&) { return ++printDialogs, true; });
        CMessageBoxResponder boxes;
        CDialogResponder responder;
        responder.queueAnswer(IDOK);
        responder.queueAnswer(IDOK);
        command(run.frame, 50043);
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.startsWith(QLatin1String("The page could not be prepared for printing")),
                 qPrintable(boxes.last().text));
        QCOMPARE(printDialogs, 0);
        QCOMPARE(run.frame->GetTabCount(), tabs);
    }

    void cancelledPrintStillClosesTheTemporaryTab()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        const int tabs = run.frame->GetTabCount();
        pagecommands::SetPrintDialogFunction([](QPrinter&) { return false; });
        CDialogResponder responder;
        responder.queueAnswer(IDOK);
        responder.queueAnswer(IDOK);
        command(run.frame, 50043);
        QTRY_COMPARE(run.frame->GetTabCount(), tabs);
        QVERIFY(run.frame->updatesEnabled());
    }

    void pageStillLoadingIsRefused()
    {
        mainframe_test::ShownFrame run;
        COrvView* view = OpenUrlInTab(FALSE, m_server.url(QStringLiteral("/slow.html")).toString(), FALSE, FALSE, TRUE);
        QVERIFY(view);
        const int tabs = run.frame->GetTabCount();
        CMessageBoxResponder boxes;
        CDialogResponder responder;
        responder.queueAnswer(IDOK);
        command(run.frame, 50043);
        QCOMPARE(responder.templates(), QList<UINT>{57912});
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, ResString(57085));
        QCOMPARE(boxes.last().caption, QStringLiteral("Print as Web Page"));
        QCOMPARE(run.frame->GetTabCount(), tabs);
    }

    void saveAsImageWritesTheChosenFormat()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("a.b"))));
        QString offeredName;
        int offeredFilter = 0;
        pagecommands::SetSaveImageDialogFunction([&](const QString&, const QString& name, int& filter) {
            offeredName = name;
            offeredFilter = filter;
            filter = 1;
            return dir.filePath(QStringLiteral("a.b/shot.png"));
        });
        CDialogResponder responder;
        responder.queueAnswer(IDOK);
        responder.queueAnswer(IDOK);
        command(run.frame, 50046);
        QCOMPARE(offeredFilter, 2); // PNG, the first run's format
        QVERIFY(offeredName.endsWith(QLatin1String(".png")));
        const QString saved = dir.filePath(QStringLiteral("a.b/shot.jpg"));
        QImageReader reader(saved);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage image = reader.read();
        QVERIFY(image.height() > 1000);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.b/shot.png"))));
    }

    void zoomCommandsReachThePage()
    {
        mainframe_test::ShownFrame run;
        COrvView* view = openTab(m_server.url(QStringLiteral("/long.html")));
        QVERIFY(view);
        // No browser version recorded on the machine: Zoom In still zooms the page.
        command(run.frame, 49034);
        QCOMPARE(run.frame->GetZoom(), 110);
        // Put back however the test ends: a failed check returns early.
        const auto restoreVersion = qScopeGuard([browser7 = g_bBrowserVersion7] { g_bBrowserVersion7 = browser7; });
        g_bBrowserVersion7 = 1;
        command(run.frame, 49036); // 400%
        command(run.frame, 49034); // Zoom In
        QCOMPARE(view->GetBrowserApp()->OpticalZoom(), 410);
        QCOMPARE(run.frame->GetZoom(), 410);
        run.frame->SetZoom(1000);
        QCOMPARE(run.frame->GetZoom(), 500);
        command(run.frame, 49040); // 100%
        command(run.frame, 54117); // the pane: next step
        QCOMPARE(run.frame->GetZoom(), 125);
        orv::toolkit::StatusBarPane* pane = run.frame->GetStatusBar()->paneAt(10);
        QCOMPARE(pane->id(), 54117);
        QCOMPARE(pane->text(), QStringLiteral("125%"));

        CDialogResponder responder;
        responder.setAnswerFunction([](CDialog& running) {
            running.SetDlgItemText(56048, QStringLiteral("333"));
            return IDOK;
        });
        command(run.frame, 49044);
        QCOMPARE(run.frame->GetZoom(), 333);

        // The text-size steps of an older browser.
        g_bBrowserVersion7 = 0;
        command(run.frame, 49043); // 25% clamps to step 0
        QCOMPARE(run.frame->GetZoom(), 50);
        command(run.frame, 54117);
        QCOMPARE(run.frame->GetZoom(), 100);
        command(run.frame, 54117);
        QCOMPARE(run.frame->GetZoom(), 150);
    }

    // A zoom the page took without a command shows in the zoom pane once a key goes up in the
    // page; a key going down does not write it.
    void keyReleaseInThePageShowsItsZoom()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/long.html")));
        QVERIFY(view);
        // Put back however the test ends: a failed check returns early.
        const auto restoreVersion = qScopeGuard([browser7 = g_bBrowserVersion7] { g_bBrowserVersion7 = browser7; });
        g_bBrowserVersion7 = 1;
        orv::toolkit::StatusBarPane* pane = run.frame->GetStatusBar()->paneAt(10);
        QCOMPARE(pane->id(), 54117);
        command(run.frame, 49040); // 100%
        QCOMPARE(pane->text(), QStringLiteral("100%"));
        QWidget* input = view->GetBrowserApp()->widget()->focusProxy();
        QVERIFY(input);

        view->GetBrowserApp()->SetOpticalZoom(150);
        QTest::keyPress(input, Qt::Key_Control);
        QCOMPARE(pane->text(), QStringLiteral("100%"));
        QTest::keyRelease(input, Qt::Key_Control);
        QCOMPARE(pane->text(), QStringLiteral("150%"));

        view->GetBrowserApp()->SetOpticalZoom(75);
        QTest::keyClick(input, Qt::Key_Shift);
        QCOMPARE(pane->text(), QStringLiteral("75%"));

        // With an older browser the page's own zoom between two text sizes shows the lower one.
        g_bBrowserVersion7 = 0;
        view->GetBrowserApp()->SetOpticalZoom(175);
        QTest::keyClick(input, Qt::Key_Shift);
        QCOMPARE(pane->text(), QStringLiteral("150%"));
    }

    // After a tab switch the zoom pane and View > Zoom show the zoom of the tab now active.
    void zoomShownIsTheActiveTabs()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        // Put back however the test ends: a failed check returns early.
        const auto restoreVersion = qScopeGuard([browser7 = g_bBrowserVersion7] { g_bBrowserVersion7 = browser7; });
        g_bBrowserVersion7 = 1;
        COrvView* first = openTab(m_server.url(QStringLiteral("/long.html")));
        QVERIFY(first);
        command(run.frame, 49041); // 75%
        COrvView* second = openTab(m_server.url(QStringLiteral("/odd.html")));
        QVERIFY(second);
        QCOMPARE(second->GetBrowserApp()->OpticalZoom(), 100);
        orv::toolkit::StatusBarPane* pane = run.frame->GetStatusBar()->paneAt(10);
        QCOMPARE(pane->id(), 54117);
        QCOMPARE(pane->text(), QStringLiteral("100%"));
        QCOMPARE(viewZoomChecks(run.frame), QList<int>{49040});

        run.frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(first->GetParentFrame()));
        QCOMPARE(run.frame->GetZoom(), 75);
        QCOMPARE(pane->text(), QStringLiteral("75%"));
        QCOMPARE(viewZoomChecks(run.frame), QList<int>{49041});

        run.frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(second->GetParentFrame()));
        QCOMPARE(pane->text(), QStringLiteral("100%"));
        QCOMPARE(viewZoomChecks(run.frame), QList<int>{49040});
    }

    void pageByEmailAttachesTheSavedPage()
    {
        MailProgram mail;
        QVERIFY(mail.isValid());
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        // Without a tab nothing is saved and no mail program runs.
        QCOMPARE(run.frame->GetTabCount(), 0);
        command(run.frame, 57051);
        QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(mail.argumentsFile()));

        const QString attachment = orv::os::privateTempFolder() + QStringLiteral("htmlpage.html");
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        command(run.frame, 57051);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mail.argumentsFile()), orvtest::kSlowWorkMs);
        QCOMPARE(mail.arguments(),
                 (QStringList{"--utf8", "--subject", "Long page", "--attach", attachment}));
        QFile saved(attachment);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray first = saved.readAll();
        saved.close();
        QVERIFY2(first.contains("<title>Long page</title>") && first.contains("end"), first.left(300).constData());
        QCOMPARE(saved.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());

        // The next page replaces the file; a title with shell characters is one argument.
        QFile::remove(mail.argumentsFile());
        QVERIFY(openTab(m_server.url(QStringLiteral("/odd.html"))));
        command(run.frame, 57051);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mail.argumentsFile()), orvtest::kSlowWorkMs);
        QCOMPARE(mail.arguments(), (QStringList{"--utf8", "--subject", "Tom & \"Jerry\"; $(touch x) `id`",
                                                "--attach", attachment}));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray second = saved.readAll();
        QVERIFY(second.contains("Jerry"));
        QVERIFY(!second.contains("Long page"));
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("x"))));
    }

    // A saved archive shown from disk is mailed as that file: no Save As of a download.
    void pageByEmailOfASavedArchiveAttachesTheFile()
    {
        MailProgram mail;
        QVERIFY(mail.isValid());
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("saved page.mht"));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("From: <Saved>\r\nSubject: Saved archive\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/related; type=\"text/html\"; boundary=\"BOUND\"\r\n\r\n"
                   "--BOUND\r\nContent-Type: text/html\r\nContent-Location: http://saved.example/\r\n\r\n"
                   "<html><head><title>Saved archive</title></head><body>kept</body></html>\r\n--BOUND--\r\n");
        file.close();
        int saveAsAsked = 0;
        orv::webcontrol::WebProfile::instance().setSavePathChooser([&](const QString&) {
            ++saveAsAsked;
            return QString();
        });
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(openTab(QUrl::fromLocalFile(archive)));
        command(run.frame, 57051);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mail.argumentsFile()), orvtest::kSlowWorkMs);
        QCOMPARE(mail.arguments().mid(3), (QStringList{"--attach", archive}));
        QCOMPARE(saveAsAsked, 0);
        orv::webcontrol::WebProfile::instance().setSavePathChooser({});
    }

    // The mail program's answer is waited for while the window goes on: one that keeps running
    // once it has the message holds nothing up, one that fails is told to the user.
    void pageByEmailWaitsForTheMailProgramWhileTheWindowGoesOn_data()
    {
        QTest::addColumn<QByteArray>("then");
        QTest::addColumn<int>("messages");
        QTest::newRow("keeps running") << QByteArray("exec sleep 30") << 0;
        QTest::newRow("fails") << QByteArray("exit 4") << 1;
    }

    void pageByEmailWaitsForTheMailProgramWhileTheWindowGoesOn()
    {
        QFETCH(QByteArray, then);
        QFETCH(int, messages);
        MailProgram mail(then);
        QVERIFY(mail.isValid());
        QTemporaryDir dir;
        const QString shown = dir.filePath(QStringLiteral("mailed.html"));
        QFile file(shown);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page("Mailed page", 100));
        file.close();
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        // A page shown from a file is mailed as that file, from the command itself.
        QVERIFY(openTab(QUrl::fromLocalFile(shown)));
        CMessageBoxResponder boxes;
        QElapsedTimer clock;
        clock.start();
        qint64 tickedAfter = -1;
        QTimer::singleShot(0, run.frame, [&] { tickedAfter = clock.elapsed(); });
        command(run.frame, 57051);
        QVERIFY(QTest::qWaitFor([&] { return tickedAfter >= 0; }, orvtest::kSlowWorkMs));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mail.argumentsFile()), orvtest::kSlowWorkMs);
        QCOMPARE(mail.arguments().mid(3), (QStringList{"--attach", shown}));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), messages, orvtest::kSlowWorkMs);
        if (messages)
            QVERIFY(boxes.last().text.contains(QLatin1String("e-mail")));
        // Before the time the mail program is given to answer, which a wait for it would take.
        QVERIFY2(tickedAfter < CInetTools::kMailAnswerMs, qPrintable(QString::number(tickedAfter)));
        if (messages == 0) {
            // A mail program that keeps running is taken as having the message only once its
            // time to answer is over: wait past it. The program's clock started before the mail
            // program ran, this one after, so the program's runs out first; its answer is told
            // from the event loop's next pass.
            QTimer pastAnswer;
            pastAnswer.setSingleShot(true);
            QSignalSpy over(&pastAnswer, &QTimer::timeout);
            pastAnswer.start(CInetTools::kMailAnswerMs);
            QVERIFY(over.wait(CInetTools::kMailAnswerMs + 30000));
            QTimer nextPass;
            nextPass.setSingleShot(true);
            QSignalSpy passed(&nextPass, &QTimer::timeout);
            nextPass.start(0);
            QVERIFY(passed.wait(orvtest::kSlowWorkMs));
        }
        QCOMPARE(boxes.count(), messages);
    }

    // Without a mail program for the link the user is told.
    void linkByEmailWithoutAMailProgramSaysSo()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        orv::os::LaunchRecorder launches;
        launches.setResult(false);
        CMessageBoxResponder boxes;
        command(run.frame, 57052);
        QCOMPARE(launches.requests().size(), 1);
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().text.contains(QLatin1String("e-mail")));
    }

    // Opening the address box's list offers nothing for dragging; the box's drag notification
    // drags the page's shortcut, while the left button is held and only then.
    void addressBoxDragsThePageShortcut()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/long.html")));
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box && box->comboBox()->isVisible());
        QVERIFY(box->Sites().GetCount() > 0);
        const QString shortcut = orv::os::privateTempFolder() + QStringLiteral("Long page.url");
        QFile::remove(shortcut);
        QList<int> codes;
        QObject::connect(run.frame->GetCommandBars(), &orv::toolkit::CommandBars::notified, view,
                         [&](int id, int code, orv::toolkit::Control*) {
                             if (id == CComboBoxURL::kCommandId)
                                 codes << code;
                         });

        QComboBox* combo = box->comboBox();
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = true;
        const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
        // The list opens on the press (the release would pick the entry under the pointer).
        QTest::mousePress(combo, Qt::LeftButton, {}, arrow.center());
        QTRY_VERIFY(box->isDroppedDown());
        QCOMPARE(codes, QList<int>{orv::toolkit::NotifyDropButton});
        QVERIFY(!QFile::exists(shortcut));
        QVERIFY(!view->findChild<QDrag*>());
        box->showDropDown(false);
        QTRY_VERIFY(!box->isDroppedDown());
        QTest::mouseRelease(combo, Qt::LeftButton, {}, arrow.center());

        // No button held: nothing is written or dragged.
        QVERIFY(box->notify(orv::toolkit::NotifyDrag));
        QVERIFY(!QFile::exists(shortcut));
        QVERIFY(!view->findChild<QDrag*>());

        // With the left button held the shortcut goes into a drag, ended here by a cancel.
        QWidget* statusBar = run.frame->GetStatusBar();
        const QPoint at = statusBar->mapTo(run.frame, statusBar->rect().center());
        QTest::mousePress(run.frame->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(QGuiApplication::mouseButtons() & Qt::LeftButton);
        QList<QUrl> dragged;
        bool seenDuringNotification = false;
        bool notifying = true;
        QTimer::singleShot(0, view, [&] {
            if (QDrag* drag = view->findChild<QDrag*>(); drag && drag->mimeData())
                dragged = drag->mimeData()->urls();
            seenDuringNotification = notifying;
            QDrag::cancel();
        });
        QVERIFY(box->notify(orv::toolkit::NotifyDrag));
        notifying = false;
        QTest::mouseRelease(run.frame->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!dragged.isEmpty());
        QVERIFY(seenDuringNotification);
        QCOMPARE(dragged, QList<QUrl>{QUrl::fromLocalFile(shortcut)});
        QFile file(shortcut);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("URL=" + m_server.url(QStringLiteral("/long.html")).toEncoded()));
        QFile::remove(shortcut);
    }

    void mailLinkAndDesktopShortcut()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        orv::os::LaunchRecorder launches;
        command(run.frame, 57052);
        QCOMPARE(launches.requests().size(), 1);
        const QString mail = launches.requests().first().url.toString(QUrl::FullyEncoded);
        QVERIFY2(mail.startsWith(QLatin1String("mailto:?subject=Long%20page&BODY=http%3A%2F%2F127.0.0.1")), qPrintable(mail));

        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QVERIFY(QDir().mkpath(desktop));
        command(run.frame, 57053);
        QFile shortcut(desktop + QStringLiteral("/Long page.desktop"));
        QVERIFY(shortcut.open(QIODevice::ReadOnly));
        QVERIFY(shortcut.readAll().contains("URL=" + m_server.url(QStringLiteral("/long.html")).toEncoded()));
    }
};

ORV_TEST_MAIN_X11(TestPageCommandsWeb)
#include "tst_pagecommands_web.moc"
