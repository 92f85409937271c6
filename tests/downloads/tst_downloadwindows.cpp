/*
 * Qt Test cases that drive the download manager window (CDlgDM) and the single-file download
 * dialog (CHttpDownloadDlg) against a local HttpServer that serves generated bytes, stalls, cuts
 * answers short, redirects or asks for logins and certificates. Window tests add items to the
 * global theDownloadManager, press controls by id, wait with qWaitFor until the engine is idle and
 * the row shows its end state, then check list cells, files on disk and the requests the server
 * logged. Message boxes, dialogs and launches are caught by responder and recorder objects for as
 * long as they are in scope, so every answer is scripted and nothing is really opened. init and
 * cleanup reset the settings and the shared queue and join the worker around each test, so no test
 * inherits another's items or running transfer.
 */
#include "GeneratedContent.h"
#include "HttpServer.h"
#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "TlsIdentity.h"
#include "downloads/DlgDM.h"
#include "downloads/DownloadLists.h"
#include "downloads/DownloadManager.h"
#include "downloads/HttpDownloadDlg.h"
#include "downloads/TransferAnimation.h"
#include "settings/FrameSettings.h"
#include "widgets/XListCtrl.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/Launcher.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <algorithm>
#include <memory>
#include <mutex>

#include <unistd.h>

using orvtest::GeneratedContent;
using orvtest::HttpResponse;
using orvtest::HttpServer;

namespace {

// Returns the dialog's child with this id as a QPushButton, or null if it is missing or of another
// kind. Every caller dereferences the result at once, so each id passed here must name a push
// button in that dialog.
QPushButton* button(CDialog& dialog, int id)
{
    return qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
}

// Runs the File Download dialog for url into path; the messages it shows are answered and kept.
struct FileDownloadRun
{
    // The value DoModal returned; it always replaces the -1 default, and the tests compare it with
    // IDOK or IDCANCEL.
    INT_PTR result = -1;
    // Every box the dialog asked for during the run, in the order asked; the tests read their
    // texts and count them.
    QList<MessageBoxRequest> messages;
    QList<orv::os::LaunchRequest> launches;
    // True when the server logged at least one request during this run; the log is cleared just
    // before, so earlier runs on the same server do not count.
    bool networkTouched = false;
};

// Both interceptors are built before DoModal so they are in place when the dialog asks or
// launches, and their logs are copied out before they go out of scope at return. The default IDYES
// answers the replace question with yes.
FileDownloadRun runFileDownload(HttpServer& server, const QString& path, const QString& local, int answer = IDYES)
{
    FileDownloadRun run;
    CMessageBoxResponder boxes;
    // One answer for every box, whatever it says: with IDNO the replace question refuses, which
    // fileDownloadFailures uses to show that no request is made.
    boxes.setAnswerFunction([answer](const MessageBoxRequest&) { return answer; });
    orv::os::LaunchRecorder launcher;
    // Cleared first so that networkTouched reflects only the requests of this run.
    server.clearRequests();
    CHttpDownloadDlg dialog;
    dialog.m_strUrl = server.url(path).toString();
    dialog.m_strLocalFile = local;
    run.result = dialog.DoModal();
    run.messages = boxes.requests();
    run.launches = launcher.requests();
    run.networkTouched = !server.requests().isEmpty();
    return run;
}

// Keeps every status line the File Download dialog is given, in order.
class StatusRecordingDlg : public CHttpDownloadDlg
{
public:
    // Hands back a copy taken under the same lock SetStatus holds while appending, so a read never
    // sees the list half-changed by a status set during the transfer.
    QStringList Lines() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

protected:
    // Records the line, then forwards to the base class so the dialog still shows it. The inner
    // block releases the lock before the base call, so the mutex is never held across the dialog's
    // own work.
    void SetStatus(const QString& text) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lines << text;
        }
        CHttpDownloadDlg::SetStatus(text);
    }

private:
    // Mutable so that the const Lines can lock it.
    mutable std::mutex m_lock;
    QStringList m_lines;
};

// Queues the server's files at `paths` into `folder` and presses Download in the window. The
// caller checks QTest::currentTestFailed().
void queueAndDownload(CDlgDM& window, const HttpServer& server, std::initializer_list<const char*> paths,
                      const QString& folder)
{
    // Each path becomes one READY item in folder, in the order given. A failing QVERIFY here
    // returns only from this helper, which is why the caller must check currentTestFailed itself.
    for (const char* path : paths)
        QVERIFY(theDownloadManager.AddDownload(server.url(QString::fromLatin1(path)).toString(), QString(), folder,
                                               DOWNLOAD_READY, false, false));
    // managerWindowFollowsTheEngine shows the 57059 button disabled after Create on an empty queue
    // and enabled only after UpdatePauseButton; QAbstractButton::click does nothing on a disabled
    // button, so without this call the click below would start nothing.
    window.UpdatePauseButton();
    // Starts the run and returns at once; the caller does its own waiting.
    button(window, 57059)->click();
}

// The window shown over one item whose server answers 404, after Download ran it to its failure.
// The caller checks QTest::currentTestFailed().
void showAFailedRun(CDlgDM& window, HttpServer& server, const QString& folder)
{
    // The only item gets a 404, so the run ends with that item failed and its row reading "Failed:
    // " followed by the reason.
    server.addStatus(QStringLiteral("/gone.bin"), 404);
    QVERIFY(window.Create());
    QVERIFY(theDownloadManager.AddDownload(server.url(QStringLiteral("/gone.bin")).toString(), QString(), folder,
                                           DOWNLOAD_READY, false, false));
    // Shown and exposed so that widths and heights measured by the callers are those of a real
    // layout.
    window.Show(true);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.UpdatePauseButton();
    button(window, 57059)->click();
    // Both conditions are needed: the engine idle and the row's text already rewritten to the
    // failure, since the report can reach the window after the worker has stopped.
    QVERIFY(QTest::qWaitFor([&] {
        return !theDownloadManager.IsRunning() && window.List().GetItemText(0, 2).startsWith(QLatin1String("Failed: "));
    }, orvtest::kSlowWorkMs));
    // Joins the worker thread so nothing runs while the caller measures the layout.
    theDownloadManager.WaitForWorker();
}

} // namespace

// QtTest calls init before and cleanup after each private slot below; a slot ending in _data
// supplies the rows for the slot of the same name.
class TestDownloadWindows : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Fresh default settings each time, so a folder or SpeedLimit set by one test never
        // reaches the next; DownloadsAskForFolder is then set to 0 for every test.
        g_Settings = FrameSettings();
        g_Settings.DownloadsAskForFolder = 0;
        // theDownloadManager is global, so its items would carry over between tests without this.
        theDownloadManager.ClearQueue();
    }
    void cleanup()
    {
        // Stop and WaitForWorker come before ClearQueue so the queue is never emptied under a
        // running worker; a test that returned early on a failed check still leaves no transfer
        // behind.
        theDownloadManager.Stop();
        theDownloadManager.WaitForWorker();
        theDownloadManager.ClearQueue();
    }

    // The window lists the queue, follows the engine's reports to the end of a run and opens,
    // removes and clears what it lists.
    void managerWindowFollowsTheEngine()
    {
        HttpServer server;
        // Two items of different sizes, added in this order, so the run has more than one item to
        // hand between.
        server.route(QStringLiteral("/a.bin"), HttpResponse::generated(50000));
        server.route(QStringLiteral("/b.bin"), HttpResponse::generated(3000));
        QTemporaryDir dir;
        g_Settings.DownloadsFolder = dir.path();
        CDlgDM window;
        // Create builds the window without showing it; the list and buttons can be read and
        // pressed while it is hidden.
        QVERIFY(window.Create());
        QCOMPARE(window.windowTitle(), QStringLiteral("Download Manager"));
        QVERIFY(!button(window, 57059)->isEnabled());

        QVERIFY(theDownloadManager.AddDownload(server.url(QStringLiteral("/a.bin")).toString(), QString(),
                                               dir.path(), DOWNLOAD_READY, false, false));
        QVERIFY(theDownloadManager.AddDownload(server.url(QStringLiteral("/b.bin")).toString(), QString(),
                                               dir.path(), DOWNLOAD_READY, false, false));
        CXListCtrl& list = window.List();
        // Each AddDownload appears as a row at once, in the order added: column 0 holds the name
        // taken from the URL path and column 2 the state name.
        QCOMPARE(list.GetItemCount(), 2);
        QCOMPARE(list.GetItemText(1, 0), QStringLiteral("b.bin"));
        QCOMPARE(list.GetItemText(1, 2), DownloadStateName(DOWNLOAD_READY));
        window.UpdatePauseButton();
        QVERIFY(button(window, 57059)->isEnabled());
        QCOMPARE(button(window, 57059)->text(), QStringLiteral("Download"));

        // One click runs every READY item in turn. The wait is on row 1, the last item, together
        // with an idle engine, so it ends only after the whole run.
        button(window, 57059)->click();
        QVERIFY(QTest::qWaitFor([&] {
            return !theDownloadManager.IsRunning() && list.GetItemText(1, 2) == DownloadStateName(DOWNLOAD_COMPLETED);
        }, orvtest::kSlowWorkMs));
        // WaitForWorker joins the thread, and processEvents delivers any reports still queued for
        // the window, so row 0 and the cell flags read below are final.
        theDownloadManager.WaitForWorker();
        QCoreApplication::processEvents();
        QCOMPARE(list.GetItemText(0, 2), DownloadStateName(DOWNLOAD_COMPLETED));
        // checkFile returns an empty string when the file holds exactly the generated bytes of
        // that length, and a description of the difference otherwise.
        QCOMPARE(GeneratedContent::checkFile(dir.filePath(QStringLiteral("a.bin")), 50000), QString());
        QCOMPARE(GeneratedContent::checkFile(dir.filePath(QStringLiteral("b.bin")), 3000), QString());
        // The progress bar in column 2 and the bold name in column 0 mark the item in progress
        // (see managerWindowMessages); after the run no row may keep them.
        for (int row = 0; row < 2; ++row) {
            QVERIFY(!list.GetCellData(row, 2)->bProgressBar);
            QVERIFY(!list.GetCellData(row, 0)->bBoldText);
        }
        QVERIFY(!window.m_bProgressShown);
        // With every item completed there is nothing to download, so the button goes back to
        // disabled.
        QVERIFY(!button(window, 57059)->isEnabled());
        // The end of the run clears the figures of the last item.
        QVERIFY(window.GetDlgItemText(1070).isEmpty());

        // Open with both rows selected opens the lower one; a program only shows its folder.
        list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Selection alone enables both buttons; no UpdatePauseButton call is needed for them.
        QVERIFY(button(window, 1030)->isEnabled());
        QVERIFY(button(window, 1029)->isEnabled());
        {
            // The recorder keeps the launch from reaching the desktop and ends with this block,
            // before Remove is tested.
            orv::os::LaunchRecorder launcher;
            button(window, 1030)->click();
            QCOMPARE(launcher.requests().size(), 1);
            // The lower selected row, b.bin, is the one launched, as a local file URL in the
            // item's folder.
            QCOMPARE(launcher.requests().first().url, QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.bin"))));
        }

        // Remove takes the selected rows, the others keep their order; Remove All asks first.
        list.selectionModel()->clearSelection();
        // Only row 0 is selected now, since the selection was cleared first.
        list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // After removing row 0, b.bin moves up to row 0, and the manager's count drops too, so
        // Remove takes the item out of the engine as well as the view.
        button(window, 1029)->click();
        QCOMPARE(list.GetItemCount(), 1);
        QCOMPARE(list.GetItemText(0, 0), QStringLiteral("b.bin"));
        QCOMPARE(theDownloadManager.GetCount(), 1);
        {
            CMessageBoxResponder boxes;
            // queueAnswer supplies the answer for the next box only: No leaves the one row in
            // place.
            boxes.queueAnswer(IDNO);
            button(window, 1031)->click();
            QCOMPARE(list.GetItemCount(), 1);
            boxes.queueAnswer(IDYES);
            button(window, 1031)->click();
            // Two questions were asked, one for each click that found rows to remove.
            QCOMPARE(boxes.requests().size(), 2);
            QCOMPARE(boxes.requests().first().text, QStringLiteral("Are you sure?"));
            QCOMPARE(list.GetItemCount(), 0);
            QCOMPARE(theDownloadManager.GetCount(), 0);
            // An empty list asks nothing.
            button(window, 1031)->click();
            QCOMPARE(boxes.requests().size(), 2);
        }
    }

    // The four columns share the list's width from the start, so their titles can be read.
    void managerWindowColumnsShareTheList()
    {
        CDlgDM window;
        QVERIFY(window.Create());
        CXListCtrl& list = window.List();
        // Shown and exposed so the viewport has its real width before the columns are measured.
        window.Show(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(list.GetColumnCount(), 4);
        // Integer quarter of the viewport: at 801 px it is 200, and the columns can come out at
        // 200 or 201 each; the one-pixel tolerance below covers that rounding.
        const int quarter = list.viewport()->width() / 4;
        // "Url Path" is the sample title the test requires to fit in a quarter.
        QVERIFY(quarter > list.fontMetrics().horizontalAdvance(QStringLiteral("Url Path")));
        for (int column = 0; column < 4; ++column)
            QVERIFY(qAbs(list.GetColumnWidth(column) - quarter) <= 1);
        window.Show(false);
    }

    // Items of one address and name that go to two folders: each row names its item's folder,
    // and the window says which folder its buttons act on, not that every file went there.
    void eachRowNamesItsFolder()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        // The settings name the second folder; the first folder is only the first item's.
        g_Settings.DownloadsFolder = second.path();
        CDlgDM window;
        QVERIFY(window.Create());
        // No run starts in this test, so this address is never contacted.
        const QString address = QStringLiteral("http://127.0.0.1:1/same.bin");
        QVERIFY(theDownloadManager.AddDownload(address, QString(), first.path(), DOWNLOAD_READY, false, false));
        // The same address and name are accepted a second time when the folder differs; both calls
        // return true and give two rows.
        QVERIFY(theDownloadManager.AddDownload(address, QString(), second.path(), DOWNLOAD_READY, false, false));
        window.Show(true);
        CXListCtrl& list = window.List();
        QCOMPARE(list.GetItemCount(), 2);
        QCOMPARE(list.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Folder"));
        // Each row shows its own item's folder, with native separators.
        QCOMPARE(list.GetItemText(0, 3), QDir::toNativeSeparators(first.path()));
        QCOMPARE(list.GetItemText(1, 3), QDir::toNativeSeparators(second.path()));
        // Gathers the text of every QLabel in the window so the captions can be searched as a
        // whole.
        QStringList captions;
        for (const QLabel* label : window.findChildren<QLabel*>())
            captions << label->text();
        QVERIFY(!captions.join(u'|').contains(QLatin1String("All files")));
        QVERIFY(captions.contains(QStringLiteral("Download folder:")));
        window.Show(false);
        // Empties the queue before the next test; cleanup's ClearQueue would do the same.
        theDownloadManager.RemoveAll();
    }

    void managerWindowMessages()
    {
        QTemporaryDir dir;
        CDlgDM window;
        QVERIFY(window.Create());
        // The item is never fetched: the window is driven by sending it the engine's messages
        // directly rather than by a run.
        QVERIFY(theDownloadManager.AddDownload(QStringLiteral("http://127.0.0.1:1/x.bin"), QString(), dir.path(),
                                               DOWNLOAD_READY, false, false));
        CXListCtrl& list = window.List();
        // The checks after it run without processing events, so the window must have handled the
        // message before SendMessage returned.
        window.SendMessage(UM_DOWNLOAD_ITEM_STARTED, 0, 0);
        QVERIFY(window.m_bProgressShown);
        QVERIFY(list.GetCellData(0, 2)->bProgressBar);
        QVERIFY(list.GetCellData(0, 0)->bBoldText);
        QCOMPARE(window.GetDlgItemText(1069), QStringLiteral("x.bin"));
        // The new state is passed as the last argument; the window writes it to the row and to the
        // manager too, as the GetState check shows.
        window.SendMessage(UM_DOWNLOAD_ITEM_STATE, 0, DOWNLOAD_COMPLETED);
        QVERIFY(!window.m_bProgressShown);
        QVERIFY(!list.GetCellData(0, 2)->bProgressBar);
        QCOMPARE(list.GetItemText(0, 2), DownloadStateName(DOWNLOAD_COMPLETED));
        QCOMPARE(theDownloadManager.GetState(0), int(DOWNLOAD_COMPLETED));
        // Esc and OK hide the window, which lives on.
        window.Show(true);
        QVERIFY(window.isVisible());
        // Escape hides the window; the object is still alive, as the isVisible check on the same
        // object shows.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // Pause keeps what came; Download asks for the rest with a range.
    void pauseKeepsTheBytesAndDownloadResumes()
    {
        HttpServer server;
        // The server sends the first 10240 of 60000 bytes and then holds the answer open, emitting
        // bodyStalled.
        server.route(QStringLiteral("/p.bin"), HttpResponse::generated(60000).stallingAfter(10240));
        // The spy exists before the click, so a signal that comes quickly is not missed.
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        QTemporaryDir dir;
        CDlgDM window;
        QVERIFY(window.Create());
        QVERIFY(theDownloadManager.AddDownload(server.url(QStringLiteral("/p.bin")).toString(), QString(), dir.path(),
                                               DOWNLOAD_READY, false, false));
        window.UpdatePauseButton();
        button(window, 57059)->click();
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        // Everything the server sent has come in.
        QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetProgress().bytesDone == 10240; }, orvtest::kSlowWorkMs));
        // During a run the same button reads Pause/Stop, and clicking it now pauses.
        QCOMPARE(button(window, 57059)->text(), QStringLiteral("Pause/Stop"));
        button(window, 57059)->click();
        // The worker is joined before the stalled answer is released, so it ends through the pause
        // and not through the rest of the body.
        theDownloadManager.WaitForWorker();
        server.releaseStalled();
        QCOMPARE(window.List().GetItemText(0, 2), DownloadStateName(DOWNLOAD_PAUSED));
        const QString path = dir.filePath(QStringLiteral("p.bin"));
        // The part file keeps exactly the 10240 bytes that came.
        QCOMPARE(QFileInfo(path).size(), qint64(10240));

        server.clearRequests();
        // Same path, now answered without a stall, for the resumed request.
        server.route(QStringLiteral("/p.bin"), HttpResponse::generated(60000));
        // No answer is set; the count of 0 checked after the run shows the resume asks nothing
        // about the part already on disk.
        CMessageBoxResponder boxes;
        // Lets the pause's reports reach the window, so the button is labelled and enabled for a
        // new run before it is clicked.
        QCoreApplication::processEvents();
        button(window, 57059)->click();
        QVERIFY(QTest::qWaitFor([&] {
            return !theDownloadManager.IsRunning() && window.List().GetItemText(0, 2) == DownloadStateName(DOWNLOAD_COMPLETED);
        }, orvtest::kSlowWorkMs));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(server.requests().size(), 1);
        // One request, asking from byte 10240 on; 10240 kept plus 49760 received must give the
        // full 60000 generated bytes.
        QCOMPARE(server.requests().first().header("Range"), QByteArray("bytes=10240-"));
        QCOMPARE(GeneratedContent::checkFile(path, 60000), QString());
    }

    // Download starts the selected item; a failed item says why in its row and blocks nothing.
    void downloadStartsTheSelectedItem()
    {
        HttpServer server;
        // The answer announces 50000 bytes but ends after 20000, so this item fails.
        server.route(QStringLiteral("/cut.bin"), HttpResponse::generated(50000).cutShortAfter(20000));
        // Two small complete files, 700 bytes each.
        for (const char* name : {"/a.bin", "/b.bin"})
            server.addGenerated(QString::fromLatin1(name), 700);
        QTemporaryDir dir;
        CDlgDM window;
        QVERIFY(window.Create());
        for (const char* name : {"/cut.bin", "/a.bin", "/b.bin"})
            QVERIFY(theDownloadManager.AddDownload(server.url(QString::fromLatin1(name)).toString(), QString(),
                                                   dir.path(), DOWNLOAD_READY, false, false));
        CXListCtrl& list = window.List();
        // Row 2, b.bin, is selected before Download, so the run begins there rather than at row 0.
        list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        window.UpdatePauseButton();
        button(window, 57059)->click();
        // Row 1 completed and the engine idle: the run has gone on to the remaining items after
        // the selected one.
        QVERIFY(QTest::qWaitFor([&] {
            return !theDownloadManager.IsRunning() && list.GetItemText(1, 2) == DownloadStateName(DOWNLOAD_COMPLETED);
        }, orvtest::kSlowWorkMs));
        theDownloadManager.WaitForWorker();
        QCoreApplication::processEvents();
        // The first request the server saw was for b.bin, so the selection chose where the run
        // started.
        QCOMPARE(server.requests().first().path, QStringLiteral("/b.bin"));
        QCOMPARE(list.GetItemText(2, 2), DownloadStateName(DOWNLOAD_COMPLETED));
        // The cut item failed and says why in its row; QVERIFY2 prints that text if the check
        // fails.
        QVERIFY2(list.GetItemText(0, 2).startsWith(QLatin1String("Failed: ")), qPrintable(list.GetItemText(0, 2)));
        // The 20000 bytes that did arrive stay on disk after the failure.
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("cut.bin"))).size(), qint64(20000));
    }

    // Clean Up Folder says what went wrong, and the list shows the deleted files as to be fetched.
    void cleanUpFolderTellsAndUpdatesTheList()
    {
        QTemporaryDir dir;
        g_Settings.DownloadsFolder = dir.path();
        CDlgDM window;
        QVERIFY(window.Create());
        QVERIFY(theDownloadManager.AddDownload(QStringLiteral("http://127.0.0.1:1/d.bin"), QString(), dir.path(),
                                               DOWNLOAD_COMPLETED, false, true));
        // A real file under the item's name, so Clean Up Folder has something to delete.
        QFile file(dir.filePath(QStringLiteral("d.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("done");
        file.close();
        window.Show(true);
        CMessageBoxResponder boxes;
        // Every question gets Yes, including the one Clean Up Folder asks before deleting.
        boxes.setAnswerFunction([](const MessageBoxRequest&) { return IDYES; });

        // No folder in the box: said so, nothing asked or deleted.
        qobject_cast<QLineEdit*>(window.GetDlgItem(57060))->setText(QString());
        // With the folder box emptied, the one box shown is the message about the folder; the " in
        // " check shows no empty folder name was put into the sentence.
        button(window, 57057)->click();
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(!boxes.last().text.contains(QLatin1String(" in  ")), qPrintable(boxes.last().text));
        QVERIFY(boxes.last().text.contains(QLatin1String("folder")));
        QVERIFY(file.exists());

        // Empties the responder's log so the next count starts from zero.
        boxes.clear();
        qobject_cast<QLineEdit*>(window.GetDlgItem(57060))->setText(dir.path());
        button(window, 57057)->click();
        QCOMPARE(boxes.count(), 1); // only the question: everything was deleted
        QVERIFY(!file.exists());
        // The deleted item goes back to READY, both in its row and in the manager.
        QCOMPARE(window.List().GetItemText(0, 2), DownloadStateName(DOWNLOAD_READY));
        QCOMPARE(theDownloadManager.GetState(0), int(DOWNLOAD_READY));
        window.Show(false);
    }

    void cleanUpFolderNamesWhatItCouldNotDelete()
    {
        // The superuser ignores the folder's permission bits, so the deletion would succeed and
        // the test could not fail it.
        if (::geteuid() == 0)
            QSKIP("the superuser deletes from a read-only folder");
        QTemporaryDir dir;
        CDlgDM window;
        QVERIFY(window.Create());
        QVERIFY(theDownloadManager.AddDownload(QStringLiteral("http://127.0.0.1:1/k.bin"), QString(), dir.path(),
                                               DOWNLOAD_COMPLETED, false, true));
        QFile file(dir.filePath(QStringLiteral("k.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Without write permission on the folder, entries in it cannot be removed, so k.bin
        // survives the clean-up.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Gives the owner write permission again when the test leaves, so QTemporaryDir can remove
        // the folder.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        qobject_cast<QLineEdit*>(window.GetDlgItem(57060))->setText(dir.path());
        CMessageBoxResponder boxes;
        boxes.setAnswerFunction([](const MessageBoxRequest&) { return IDYES; });
        button(window, 57057)->click();
        // Two boxes: the question, then the report that names k.bin as not deleted.
        QCOMPARE(boxes.count(), 2);
        QVERIFY(boxes.last().text.contains(QStringLiteral("could not be deleted")));
        QVERIFY(boxes.last().text.contains(QStringLiteral("k.bin")));
        // The file is still there, so the item stays COMPLETED.
        QCOMPARE(window.List().GetItemText(0, 2), DownloadStateName(DOWNLOAD_COMPLETED));
    }

    // The user's own file under a cleaned-up item's name: pressing Download with another item
    // selected asks about it, and No leaves it byte for byte; the list on disk still holds every
    // item after Clean Up deleted it.
    void cleanedUpItemNeverWritesIntoTheUsersFile()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/first.bin"), 30000);
        server.addGenerated(QStringLiteral("/second.bin"), 2000);
        QTemporaryDir dir;
        g_Settings.DownloadsFolder = dir.path();
        CDlgDM window;
        QVERIFY(window.Create());
        CXListCtrl& list = window.List();
        // The first item runs alone to completion before the second is added.
        QVERIFY(theDownloadManager.AddDownload(server.url(QStringLiteral("/first.bin")).toString(), QString(),
                                               dir.path(), DOWNLOAD_READY, false, true));
        window.UpdatePauseButton();
        button(window, 57059)->click();
        QVERIFY(QTest::qWaitFor([&] {
            return !theDownloadManager.IsRunning() && list.GetItemText(0, 2) == DownloadStateName(DOWNLOAD_COMPLETED);
        }, orvtest::kSlowWorkMs));
        theDownloadManager.WaitForWorker();
        // Added after the run, so it stays READY until Download is pressed again.
        QVERIFY(theDownloadManager.AddDownload(server.url(QStringLiteral("/second.bin")).toString(), QString(),
                                               dir.path(), DOWNLOAD_READY, false, true));

        CMessageBoxResponder boxes;
        // Every box gets No, except that the one answer queued below, Yes, goes to the first box
        // asked, the clean-up question.
        boxes.setAnswerFunction([](const MessageBoxRequest&) { return IDNO; });
        boxes.queueAnswer(IDYES); // Clean Up Folder's question
        qobject_cast<QLineEdit*>(window.GetDlgItem(57060))->setText(dir.path());
        button(window, 57057)->click();
        const QString first = dir.filePath(QStringLiteral("first.bin"));
        // Clean-up deleted first.bin and put its row back to READY.
        QVERIFY(!QFile::exists(first));
        QCOMPARE(list.GetItemText(0, 2), DownloadStateName(DOWNLOAD_READY));
        // Lets pending work finish before the download list is read from disk.
        QCoreApplication::processEvents();
        // The list file in the folder still names both items, the cleaned-up one as READY.
        const QList<DownloadListEntry> listed = ReadDownloadList(DownloadListPath(dir.path()));
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.at(0).state, int(DOWNLOAD_READY));

        // The user's own bytes under first.bin's name, which the engine must not write into.
        const QByteArray own("my own notes, typed after the clean-up\n");
        QFile file(first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(own);
        file.close();
        server.clearRequests();
        // Only the second item is selected before the click, so the run starts there.
        list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        button(window, 57059)->click();
        QVERIFY(QTest::qWaitFor([&] {
            return !theDownloadManager.IsRunning() && list.GetItemText(1, 2) == DownloadStateName(DOWNLOAD_COMPLETED);
        }, orvtest::kSlowWorkMs));
        theDownloadManager.WaitForWorker();
        QCoreApplication::processEvents();
        // A second box asked about the existing first.bin, naming its path; the default No
        // answered it.
        QCOMPARE(boxes.count(), 2);
        QVERIFY2(boxes.last().text.startsWith(QDir::toNativeSeparators(first) + QStringLiteral(" already exists.")),
                 qPrintable(boxes.last().text));
        // No request for first.bin was made, so the No kept the engine from fetching into the
        // user's file.
        QVERIFY(server.requestsFor(QStringLiteral("/first.bin")).isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), own);
        QCOMPARE(GeneratedContent::checkFile(dir.filePath(QStringLiteral("second.bin")), 2000), QString());
        // Row 0 is not shown as completed, since its file was never fetched again.
        QVERIFY(list.GetItemText(0, 2) != DownloadStateName(DOWNLOAD_COMPLETED));
    }

    // After a failed item the next one shows as the one in progress, with its bar, its name and
    // its transfer rate; the failed row says why in full, on the pointer and below the list.
    void failedItemHandsOverToTheNext()
    {
        HttpServer server;
        // Cut off once it shows as the item in progress (after its first second).
        server.route(QStringLiteral("/gone.bin"), HttpResponse::generated(60000).slowly(4096, 200).cutShortAfter(49152));
        server.route(QStringLiteral("/slow.bin"), HttpResponse::generated(90000).slowly(4096, 150));
        QTemporaryDir dir;
        CDlgDM window;
        QVERIFY(window.Create());
        CXListCtrl& list = window.List();
        // The helper queues both items and clicks Download; a failed check inside it ends this
        // test here.
        queueAndDownload(window, server, {"/gone.bin", "/slow.bin"}, dir.path());
        if (QTest::currentTestFailed())
            return;
        // First gone.bin is the item in progress, with its bar and its name under the list.
        QVERIFY(QTest::qWaitFor([&] { return list.GetCellData(0, 2)->bProgressBar; }, orvtest::kSlowWorkMs));
        QCOMPARE(window.GetDlgItemText(1069), QStringLiteral("gone.bin"));
        // Then the bar moves to row 1, and row 0 loses both its bar and its bold name.
        QVERIFY(QTest::qWaitFor([&] { return list.GetCellData(1, 2)->bProgressBar; }, orvtest::kSlowWorkMs));
        QVERIFY(!list.GetCellData(0, 2)->bProgressBar);
        QVERIFY(!list.GetCellData(0, 0)->bBoldText);
        QVERIFY(list.GetCellData(1, 0)->bBoldText);
        QCOMPARE(window.GetDlgItemText(1069), QStringLiteral("slow.bin"));
        // The rate line can take longer to appear, so this wait has its own 30000 ms limit.
        QVERIFY(QTest::qWaitFor([&] { return window.GetDlgItemText(1071).startsWith(QLatin1String("Transfer rate: ")); },
                                30000));
        QVERIFY2(window.GetDlgItemText(1071).contains(QLatin1String(", Estimated time left: ")),
                 qPrintable(window.GetDlgItemText(1071)));
        // Idle, joined and with reports delivered before the failed row is read.
        QVERIFY(QTest::qWaitFor([&] { return !theDownloadManager.IsRunning(); }, orvtest::kSlowWorkMs));
        theDownloadManager.WaitForWorker();
        QCoreApplication::processEvents();

        const QString failed = list.GetItemText(0, 2);
        // "Failed: " is 8 characters, so a length over 12 requires at least 5 characters of reason
        // after it.
        QVERIFY2(failed.startsWith(QLatin1String("Failed: ")) && failed.size() > 12, qPrintable(failed));
        // The cell's tip holds the reason alone, without the prefix.
        QCOMPARE(QStringLiteral("Failed: ") + list.GetCellData(0, 2)->strTip, failed);
        // Selecting the failed row after the run brings its name and full text below the list.
        list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(window.GetDlgItemText(1069), QStringLiteral("gone.bin"));
        QCOMPARE(window.GetDlgItemText(1070), failed);
    }

    // Remove takes with a row what this program wrote and will not finish, and nothing else: a
    // completed download and a file the user wrote over a failed one stay.
    void removeDiscardsOnlyWhatWillNotFinish_data()
    {
        // One row presses Remove with every row selected, the other Remove All.
        QTest::addColumn<bool>("all");
        QTest::newRow("Remove") << false;
        QTest::newRow("Remove All") << true;
    }

    void removeDiscardsOnlyWhatWillNotFinish()
    {
        QFETCH(bool, all);
        HttpServer server;
        // cut.bin stops after 20000 and mine.bin after 30000 of 50000, while done.bin comes whole.
        server.route(QStringLiteral("/cut.bin"), HttpResponse::generated(50000).cutShortAfter(20000));
        server.route(QStringLiteral("/mine.bin"), HttpResponse::generated(50000).cutShortAfter(30000));
        server.addGenerated(QStringLiteral("/done.bin"), 3000);
        QTemporaryDir dir;
        g_Settings.DownloadsFolder = dir.path();
        CDlgDM window;
        QVERIFY(window.Create());
        CXListCtrl& list = window.List();
        for (const char* name : {"/cut.bin", "/done.bin", "/mine.bin"})
            QVERIFY(theDownloadManager.AddDownload(server.url(QString::fromLatin1(name)).toString(), QString(),
                                                   dir.path(), DOWNLOAD_READY, false, true));
        window.UpdatePauseButton();
        button(window, 57059)->click();
        // Row 2, mine.bin, is the last item; its failure together with an idle engine marks the
        // end of the run.
        QVERIFY(QTest::qWaitFor([&] {
            return !theDownloadManager.IsRunning() && list.GetItemText(2, 2).startsWith(QLatin1String("Failed: "));
        }, orvtest::kSlowWorkMs));
        theDownloadManager.WaitForWorker();
        QCoreApplication::processEvents();
        const QString cut = dir.filePath(QStringLiteral("cut.bin"));
        const QString done = dir.filePath(QStringLiteral("done.bin"));
        const QString mine = dir.filePath(QStringLiteral("mine.bin"));
        // The sizes confirm what each item got before the window acts on them.
        QCOMPARE(QFileInfo(cut).size(), qint64(20000));
        QCOMPARE(GeneratedContent::checkFile(done, 3000), QString());
        QCOMPARE(QFileInfo(mine).size(), qint64(30000));
        // The user keeps their own text under the failed item's name.
        const QByteArray own("the user's own notes\n");
        {
            // Truncate leaves only the user's bytes in mine.bin, with nothing of the partial
            // download after them.
            QFile file(mine);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(own), qint64(own.size()));
        }

        CMessageBoxResponder boxes;
        boxes.setAnswerFunction([](const MessageBoxRequest&) { return IDYES; });
        // Remove All asks and is answered Yes; Remove on every selected row asks nothing, as the
        // count of boxes below shows.
        if (all) {
            button(window, 1031)->click();
        } else {
            list.selectAll();
            button(window, 1029)->click();
        }
        QCOMPARE(list.GetItemCount(), 0);
        QCOMPARE(theDownloadManager.GetCount(), 0);
        QCOMPARE(boxes.count(), all ? 1 : 0);
        // The partial cut.bin is gone, done.bin is untouched and mine.bin still holds the user's
        // text.
        QVERIFY(!QFile::exists(cut));
        QCOMPARE(GeneratedContent::checkFile(done, 3000), QString());
        QFile file(mine);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), own);
    }

    // Removing the item in progress stops it and takes its part along.
    void removeOfTheRunningItemDiscardsItsPart()
    {
        HttpServer server;
        // The first item stalls after 10240 bytes and the second is small, so the run is held
        // inside the first.
        server.route(QStringLiteral("/run.bin"), HttpResponse::generated(60000).stallingAfter(10240));
        server.addGenerated(QStringLiteral("/next.bin"), 2000);
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        QTemporaryDir dir;
        CDlgDM window;
        QVERIFY(window.Create());
        CXListCtrl& list = window.List();
        queueAndDownload(window, server, {"/run.bin", "/next.bin"}, dir.path());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        // Removal comes only after the engine counted every sent byte, so the part file exists on
        // disk.
        QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetProgress().bytesDone == 10240; }, orvtest::kSlowWorkMs));
        const QString part = dir.filePath(QStringLiteral("run.bin"));
        QVERIFY(QFile::exists(part));
        // The running row is selected and removed while its answer is stalled.
        list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        button(window, 1029)->click();
        // The stall is released only after Remove, so the transfer could not have ended by itself
        // first.
        server.releaseStalled();
        // Checked right after the click, with no wait: the engine is idle and next.bin, the only
        // row left, was not started.
        QVERIFY(!theDownloadManager.IsRunning());
        QCOMPARE(list.GetItemCount(), 1);
        QCOMPARE(list.GetItemText(0, 0), QStringLiteral("next.bin"));
        // The part of the removed item is deleted with its row.
        QVERIFY(!QFile::exists(part));
    }

    // A failed item's reason, longer than the window is wide, is read below the list in full
    // without the window growing wider.
    void failedReasonKeepsTheWindowWidth()
    {
        HttpServer server;
        QTemporaryDir dir;
        CDlgDM window;
        // The helper leaves the window shown over one failed item; a failed check inside it ends
        // the test here.
        showAFailedRun(window, server, dir.path());
        if (QTest::currentTestFailed())
            return;
        CXListCtrl& list = window.List();
        QCoreApplication::processEvents();
        // At its narrowest, the window is narrower than the reason.
        window.resize(window.minimumSizeHint().width(), window.height());
        QCoreApplication::processEvents();
        const int width = window.width();
        auto* status = qobject_cast<QLabel*>(window.GetDlgItem(1070));
        QVERIFY(status);
        // The reason is wider in pixels than the whole window, so it can only be read in full if
        // it wraps.
        QVERIFY2(status->fontMetrics().horizontalAdvance(list.GetItemText(0, 2)) > width,
                 qPrintable(QStringLiteral("%1 <= %2").arg(status->fontMetrics().horizontalAdvance(list.GetItemText(0, 2))).arg(width)));

        // Selecting the failed row puts its full text into the 1070 label.
        list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(status->text(), list.GetItemText(0, 2));
        // qWait(0) and processEvents let any posted layout request run before the window is
        // measured.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        // The width is unchanged and the minimum width was not raised above it, so the long text
        // did not widen the window.
        QCOMPARE(window.width(), width);
        QVERIFY(window.minimumWidth() <= width);
        // Every line of it is there to read.
        QVERIFY(status->width() < width);
        QVERIFY2(status->height() >= status->heightForWidth(status->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(status->height()).arg(status->heightForWidth(status->width()))));
        window.Show(false);
    }

    // A reason that wraps to a second line takes the rate line's room: the list and the buttons
    // stay where they were.
    void twoLineReasonKeepsTheLayoutStill()
    {
        HttpServer server;
        QTemporaryDir dir;
        CDlgDM window;
        showAFailedRun(window, server, dir.path());
        if (QTest::currentTestFailed())
            return;
        CXListCtrl& list = window.List();
        auto* status = qobject_cast<QLabel*>(window.GetDlgItem(1070));
        QVERIFY(status);
        // With nothing selected, the label shows the run's figures, empty after the run, which
        // gives the baseline layout.
        list.selectionModel()->clearSelection();
        QCoreApplication::processEvents();
        // Geometries of the list, the button with id 1 and the 57059 button before the reason is
        // shown.
        const QRect listBefore = list.geometry();
        const QRect okBefore = button(window, 1)->geometry();
        const QRect pauseBefore = button(window, 57059)->geometry();

        const QSize sizeBefore = window.size();
        list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The layout is redone once its request comes round.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(status->text(), list.GetItemText(0, 2));
        QCOMPARE(window.size(), sizeBefore);
        // Lines are the height needed at the label's width divided by the line spacing: 34 px
        // needed at 17 px spacing gives 2.
        const int lines = status->heightForWidth(status->width()) / status->fontMetrics().lineSpacing();
        QVERIFY2(lines == 2, qPrintable(QString::number(lines)));
        QVERIFY(status->height() >= status->heightForWidth(status->width()));
        // The window size, the list and both buttons are where they were, so the second line took
        // room that was already there.
        QCOMPARE(list.geometry(), listBefore);
        QCOMPARE(button(window, 1)->geometry(), okBefore);
        QCOMPARE(button(window, 57059)->geometry(), pauseBefore);
        window.Show(false);
    }

    // While the next item downloads, selecting a failed one tells why it failed; its reason
    // stays while the figures of the run move on, and the run's figures come back without it.
    void failedRowShowsItsReasonDuringARun()
    {
        HttpServer server;
        server.addStatus(QStringLiteral("/gone.bin"), 404);
        // A long, slowly sent file keeps the run going while the failed row is inspected.
        server.route(QStringLiteral("/slow.bin"), HttpResponse::generated(400000).slowly(4096, 50));
        QTemporaryDir dir;
        CDlgDM window;
        QVERIFY(window.Create());
        CXListCtrl& list = window.List();
        queueAndDownload(window, server, {"/gone.bin", "/slow.bin"}, dir.path());
        if (QTest::currentTestFailed())
            return;
        // Row 1 has the bar, so gone.bin has already failed and slow.bin is in progress.
        QVERIFY(QTest::qWaitFor([&] { return list.GetCellData(1, 2)->bProgressBar; }, orvtest::kSlowWorkMs));
        const QString failed = list.GetItemText(0, 2);
        QVERIFY2(failed.startsWith(QLatin1String("Failed: ")), qPrintable(failed));

        list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(window.GetDlgItemText(1069), QStringLiteral("gone.bin"));
        QCOMPARE(window.GetDlgItemText(1070), failed);
        // Waiting for 16384 more bytes lets several progress reports arrive while the failed row
        // is selected.
        const ULONGLONG before = theDownloadManager.GetProgress().bytesDone;
        QVERIFY(QTest::qWaitFor([&] { return theDownloadManager.GetProgress().bytesDone >= before + 16384; }, orvtest::kSlowWorkMs));
        QCoreApplication::processEvents();
        // Still running, so the checks that follow see the run's reports coming in.
        QVERIFY(theDownloadManager.IsRunning());
        QCOMPARE(window.GetDlgItemText(1069), QStringLiteral("gone.bin"));
        QCOMPARE(window.GetDlgItemText(1070), failed);
        // The rate line stays empty while a failed row is selected.
        QCOMPARE(window.GetDlgItemText(1071), QString());

        // With no selection, the window shows the item in progress again, its figures containing "
        // of ".
        list.selectionModel()->clearSelection();
        QCOMPARE(window.GetDlgItemText(1069), QStringLiteral("slow.bin"));
        QVERIFY2(window.GetDlgItemText(1070).contains(QLatin1String(" of ")), qPrintable(window.GetDlgItemText(1070)));
        // The row in progress shows the run, as before.
        list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(window.GetDlgItemText(1069), QStringLiteral("slow.bin"));
        // Ends the run; cleanup then joins the worker.
        theDownloadManager.Stop();
    }

    // A limit set while nothing downloads holds for the next run, and is kept as the setting.
    void setSpeedLimitWhileIdleHoldsForTheNextRun()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/limited.bin"), 100000);
        QTemporaryDir dir;
        CDlgDM window;
        QVERIFY(window.Create());
        window.Show(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // After clicking 57061 the 57062 edit must be enabled for the limit to be typed.
        qobject_cast<QAbstractButton*>(window.GetDlgItem(57061))->click();
        auto* speed = qobject_cast<QLineEdit*>(window.GetDlgItem(57062));
        QVERIFY(speed->isEnabled());
        speed->setText(QStringLiteral("40"));
        // The limit is applied before any item is queued, while nothing runs.
        button(window, 1032)->click();

        QVERIFY(theDownloadManager.AddDownload(server.url(QStringLiteral("/limited.bin")).toString(), QString(),
                                               dir.path(), DOWNLOAD_READY, false, false));
        window.UpdatePauseButton();
        // Started just before the click, so the elapsed time covers the whole run.
        QElapsedTimer timer;
        timer.start();
        button(window, 57059)->click();
        QVERIFY(QTest::qWaitFor([&] {
            return !theDownloadManager.IsRunning() && window.List().GetItemText(0, 2) == DownloadStateName(DOWNLOAD_COMPLETED);
        }, 60000));
        // 100000 bytes at 40 bytes a millisecond take 2500 ms at the least.
        const qint64 elapsed = timer.elapsed();
        // 2400 leaves 100 ms of slack below the 2500 ms bound.
        QVERIFY2(elapsed >= 2400, qPrintable(QString::number(elapsed)));
        QCOMPARE(GeneratedContent::checkFile(dir.filePath(QStringLiteral("limited.bin")), 100000), QString());
        // The limit is kept in the settings as the text typed.
        QCOMPARE(g_Settings.SpeedLimit, QStringLiteral("40"));
        window.Show(false);
    }

    // Files Open fetched go with the program; a cancelled or failed one leaves no folder behind.
    void openLeavesNothingInTheTemporaryFolder()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/doc.pdf"), 500);
        server.addStatus(QStringLiteral("/missing.pdf"), 404);
        // The open-* folders under the private cache folder, hidden ones included, are what
        // DownloadAndOpen leaves while a file is open.
        const QDir temp(orv::os::privateCacheFolder());
        auto opened = [&] { return temp.entryList(QStringList{QStringLiteral("open-*")}, QDir::Dirs | QDir::Hidden); };
        // Folders already there before the test are not counted.
        const QStringList before = opened();
        orv::os::LaunchRecorder launcher;
        CMessageBoxResponder boxes;
        // Every box gets OK, including the one for the 404.
        boxes.setAnswerFunction([](const MessageBoxRequest&) { return IDOK; });
        {
            // Created on the heap so reset() can destroy it in the middle of the test, standing
            // for the program's end.
            auto window = std::make_unique<CDlgDM>();
            QVERIFY(window->Create());
            // The checks run right after the call, so the failed open must have finished and
            // removed its folder by then.
            window->DownloadAndOpen(server.url(QStringLiteral("/missing.pdf")).toString(), QStringLiteral("missing.pdf"));
            QCOMPARE(opened(), before);
            window->DownloadAndOpen(server.url(QStringLiteral("/doc.pdf")).toString(), QStringLiteral("doc.pdf"));
            // Exactly one launch, and the file handed on holds the 500 generated bytes in one new
            // open-* folder.
            QCOMPARE(launcher.requests().size(), 1);
            const QString handed = launcher.requests().first().url.toLocalFile();
            QCOMPARE(GeneratedContent::checkFile(handed, 500), QString());
            QCOMPARE(opened().size(), before.size() + 1);
            // Destroying the window deletes the handed file and, as checked after the block, its
            // folder.
            window.reset(); // the program's end
            QVERIFY(!QFile::exists(handed));
        }
        QCOMPARE(opened(), before);
    }

    // Without a program that opens folders, Open Folder says so.
    void openFolderWithoutAFileManagerTellsTheUser()
    {
        QTemporaryDir dir;
        QTemporaryDir tools;
        const QString opener = tools.filePath(QStringLiteral("xdg-open"));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
        script.close();
        // Executable by its owner, so it can be run from PATH.
        QVERIFY(QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // The tools folder comes first in PATH for this test's scope only, so this script is found
        // before any other xdg-open.
        orvtest::ScopedEnv path("PATH", tools.path().toUtf8() + ':' + qgetenv("PATH"));
        CDlgDM window;
        QVERIFY(window.Create());
        qobject_cast<QLineEdit*>(window.GetDlgItem(57060))->setText(dir.path());
        CMessageBoxResponder boxes;
        // The failure may be reported after the click returns, so the test waits for the box.
        button(window, 57058)->click();
        QVERIFY(QTest::qWaitFor([&] { return boxes.count() > 0; }, orvtest::kSlowWorkMs));
        // The message names the folder, with native separators, and says it could not be opened.
        QVERIFY2(boxes.last().text.contains(QDir::toNativeSeparators(dir.path())), qPrintable(boxes.last().text));
        QVERIFY(boxes.last().text.contains(QLatin1String("could not be opened")));
    }

    void fileDownloadOpensOnlyWhatIsSafe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opened"); // "file", "folder" or ""
        // Each row names the saved file and what, if anything, is launched: the file itself, its
        // folder, or nothing. The upper-case EXE row expects no launch, unlike setup.exe.
        QTest::newRow("archive goes to the desktop") << "a.zip" << "file";
        QTest::newRow("program shows its folder") << "setup.exe" << "folder";
        QTest::newRow("upper-case EXE is not opened") << "SETUP.EXE" << "";
        QTest::newRow("document stays") << "report.pdf" << "";
    }
    void fileDownloadOpensOnlyWhatIsSafe()
    {
        QFETCH(QString, name);
        QFETCH(QString, opened);
        HttpServer server;
        server.route(QStringLiteral("/f"), HttpResponse::generated(100));
        QTemporaryDir dir;
        const QString local = dir.filePath(name);
        // The default answer is Yes, yet no box is expected since the file does not exist yet.
        const FileDownloadRun run = runFileDownload(server, QStringLiteral("/f"), local);
        QCOMPARE(run.result, INT_PTR(IDOK));
        QVERIFY(run.messages.isEmpty());
        QCOMPARE(GeneratedContent::checkFile(local, 100), QString());
        // The saved file has no execute bit for owner, group or others.
        QVERIFY(!(QFile::permissions(local) & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
        if (opened.isEmpty()) {
            QVERIFY(run.launches.isEmpty());
        } else {
            QCOMPARE(run.launches.size(), 1);
            // Compared by canonical path, so a link in the temporary folder's path does not make
            // equal places differ.
            const QString target = opened == QLatin1String("file") ? local : dir.path();
            QCOMPARE(QFileInfo(run.launches.first().url.toLocalFile()).canonicalFilePath(),
                     QFileInfo(target).canonicalFilePath());
        }
    }

    // The File Download dialog takes no part of a file for the whole: an answer that ends before
    // the file does is followed by a request for the rest; one that brings nothing fails.
    void fileDownloadNeverTakesAPartForTheWhole_data()
    {
        QTest::addColumn<int>("sent"); // the body of the first answer, of "bytes 0-999/50000"
        QTest::newRow("range ends before the file") << 1000;
        QTest::newRow("answer brings nothing") << 0;
    }
    void fileDownloadNeverTakesAPartForTheWhole()
    {
        QFETCH(int, sent);
        // fetch_add returns the previous count, so the first request gets the partial answer and
        // every later one the whole body.
        auto answers = std::make_shared<std::atomic<int>>(0);
        HttpServer server;
        server.route(QStringLiteral("/part.bin"), [=](const orvtest::HttpRequest&) {
            if (answers->fetch_add(1) > 0)
                return HttpResponse::generated(50000);
            // A 206 with `sent` body bytes under a Content-Range that claims bytes 0 to 999 of
            // 50000.
            HttpResponse part = HttpResponse::withStatus(206, GeneratedContent::bytes(0, sent), "application/octet-stream");
            part.withHeader("Content-Range", "bytes 0-999/50000");
            return part;
        });
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("part.bin"));
        const FileDownloadRun run = runFileDownload(server, QStringLiteral("/part.bin"), local);
        // With no body the run fails: IDCANCEL, one message quoting the 206, one request only, and
        // no file left behind.
        if (sent == 0) {
            QCOMPARE(run.result, INT_PTR(IDCANCEL));
            QCOMPARE(run.messages.size(), 1);
            QCOMPARE(run.messages.first().text,
                     QStringLiteral("Failed to receive a valid HTTP response from the server, Response Code:206"));
            QCOMPARE(server.requestCount(), 1);
            QVERIFY(!QFile::exists(local));
            return;
        }
        // With 1000 bytes the dialog asks for the rest with a Range from byte 1000, and the
        // assembled file matches all 50000 generated bytes.
        QCOMPARE(run.result, INT_PTR(IDOK));
        QVERIFY(run.messages.isEmpty());
        QCOMPARE(server.requestCount(), 2);
        QVERIFY(!server.requests().at(0).hasHeader("Range"));
        QCOMPARE(server.requests().at(1).header("Range"), QByteArray("bytes=1000-"));
        QCOMPARE(GeneratedContent::checkFile(local, 50000), QString());
    }

    void fileDownloadFailures()
    {
        HttpServer server;
        server.addStatus(QStringLiteral("/missing"), 404);
        server.route(QStringLiteral("/f"), HttpResponse::generated(100));
        QTemporaryDir dir;

        // A 404 ends with IDCANCEL and one message quoting the code, and no file is created.
        FileDownloadRun run = runFileDownload(server, QStringLiteral("/missing"), dir.filePath(QStringLiteral("m.bin")));
        QCOMPARE(run.result, INT_PTR(IDCANCEL));
        QCOMPARE(run.messages.size(), 1);
        QVERIFY2(run.messages.first().text.contains(QLatin1String("404")), qPrintable(run.messages.first().text));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("m.bin"))));

        // An existing file: the replace question comes first, and No touches no network.
        const QString existing = dir.filePath(QStringLiteral("keep.bin"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
        file.close();
        // No to the replace question ends the dialog before any request is made.
        run = runFileDownload(server, QStringLiteral("/f"), existing, IDNO);
        QCOMPARE(run.result, INT_PTR(IDCANCEL));
        QCOMPARE(run.messages.size(), 1);
        QVERIFY(run.messages.first().text.contains(existing));
        QVERIFY(!run.networkTouched);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("mine"));
    }

    // The dialog tells each step: the name looked up, the connection, a redirection and the new
    // connection, then the transfer; its animation plays while the file comes and stops at the end.
    void fileDownloadTellsItsStepsAndAnimates()
    {
        HttpServer server;
        // The answer stalls after 1000 bytes, holding the dialog in its transfer while the
        // responder looks.
        server.route(QStringLiteral("/file.bin"), HttpResponse::generated(100000).stallingAfter(1000));
        // A 302 to the same server, so the steps include a redirection and a second connection.
        server.addRedirect(QStringLiteral("/moved"), 302, "/file.bin");
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("file.bin"));
        StatusRecordingDlg dialog;
        dialog.m_strUrl = server.url(QStringLiteral("/moved")).toString();
        dialog.m_strLocalFile = local;
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        // The answer function is called with the running dialog, and its return value ends it.
        CDialogResponder responder;
        bool animated = false;
        QString statusWhileStalled;
        responder.setAnswerFunction([&](CDialog& running) {
            // The spy may already have caught the stall; otherwise the function waits for it.
            if (stalled.isEmpty())
                stalled.wait(orvtest::kSlowWorkMs);
            // A new pixmap has a new cacheKey, so a change within the limit shows the animation's
            // frames advancing.
            auto* animation = qobject_cast<QLabel*>(running.GetDlgItem(1000));
            const qint64 shown = animation->pixmap().cacheKey();
            animated = QTest::qWaitFor([&] { return animation->pixmap().cacheKey() != shown; }, orvtest::kSlowWorkMs);
            // The status line is read while the transfer is held.
            statusWhileStalled = running.GetDlgItemText(1068);
            server.releaseStalled();
            (void)QTest::qWaitFor([&] { return dialog.IsFinished(); }, orvtest::kSlowWorkMs);
            return IDOK;
        });
        QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
        QCOMPARE(GeneratedContent::checkFile(local, 100000), QString());
        QVERIFY(animated);
        QCOMPARE(statusWhileStalled, QStringLiteral("Retrieving the file"));
        const QString address = QStringLiteral("127.0.0.1");
        QCOMPARE(dialog.Lines(), (QStringList{
                                     QStringLiteral("Resolving name: ") + address,
                                     QStringLiteral("Resolved name to ") + address,
                                     QStringLiteral("Connecting to ") + address,
                                     QStringLiteral("Connected to ") + address,
                                     QStringLiteral("Redirecting to ") + server.url(QStringLiteral("/file.bin")).toString(),
                                     QStringLiteral("Connecting to ") + address,
                                     QStringLiteral("Connected to ") + address,
                                     QStringLiteral("Getting file information"),
                                     QStringLiteral("Retrieving the file"),
                                 }));
        // Stopped at the end.
        auto* animation = qobject_cast<QLabel*>(dialog.GetDlgItem(1000));
        const qint64 last = animation->pixmap().cacheKey();
        // Three frame periods with the same cacheKey show the animation stopped after the
        // transfer.
        QTest::qWait(3 * CTransferAnimation::kFrameMs);
        QCOMPARE(animation->pixmap().cacheKey(), last);
    }

    // A proxy's login goes to the proxy and a server's to the server: the retry is answered, and
    // the login is asked for once.
    void fileDownloadLogin_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::newRow("401 from the server") << false;
        QTest::newRow("407 from the proxy") << true;
    }
    void fileDownloadLogin()
    {
        QFETCH(bool, proxy);
        HttpServer server;
        HttpResponse response = HttpResponse::generated(800);
        // The same server asks either as a proxy or as the server, for its own user name and
        // password.
        if (proxy)
            response.requiringProxyAuth("puser", "ppass");
        else
            response.requiringBasicAuth("user", "pass");
        server.route(QStringLiteral("/l.bin"), response);
        QTemporaryDir dir;
        CHttpDownloadDlg dialog;
        dialog.m_strUrl = server.url(QStringLiteral("/l.bin")).toString();
        dialog.m_strLocalFile = dir.filePath(QStringLiteral("l.bin"));
        if (proxy) {
            // In the proxy row the test server's authority is given as the proxy server, so the
            // same server answers as the proxy.
            dialog.m_nAccessType = 2;
            dialog.m_strProxyServer = server.authority();
        }
        int asked = 0;
        LoginQuestion question;
        // Counts the questions; past 3 it refuses, so a login that keeps being asked for ends the
        // run instead of looping.
        dialog.m_loginPrompt = [&](const LoginQuestion& shown, QString& user, QString& password) {
            question = shown;
            if (++asked > 3)
                return false; // the same question again and again: given up
            user = QString::fromLatin1(proxy ? "puser" : "user");
            password = QString::fromLatin1(proxy ? "ppass" : "pass");
            return true;
        };
        CMessageBoxResponder boxes;
        QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
        // The login was asked for once only: the retry with it was answered.
        QCOMPARE(asked, 1);
        // Who asks and the realm it names.
        QCOMPARE(question.proxy, proxy);
        QCOMPARE(question.who, proxy ? server.authority() : (QStringLiteral("http://") + server.authority()));
        QCOMPARE(question.realm, QStringLiteral("Orvella %1").arg(proxy ? "proxy" : "test"));
        QVERIFY(!question.refused);
        QCOMPARE(GeneratedContent::checkFile(dialog.m_strLocalFile, 800), QString());
        // The last request carries only the header that fits who asked.
        const orvtest::HttpRequest last = server.requests().last();
        QVERIFY(last.hasHeader(proxy ? "Proxy-Authorization" : "Authorization"));
        QVERIFY(!last.hasHeader(proxy ? "Authorization" : "Proxy-Authorization"));
    }

    // Open behind a redirection to another server that asks for a login: the question names that
    // server, the login goes there only, and the file arrives and is handed on. A first server
    // that asks after the redirection, to harvest the login, never gets it.
    void openBehindARedirectedLogin_data()
    {
        QTest::addColumn<bool>("harvesting");
        QTest::newRow("honest redirection") << false;
        QTest::newRow("first server asks too") << true;
    }
    void openBehindARedirectedLogin()
    {
        QFETCH(bool, harvesting);
        HttpServer bank;
        HttpServer first;
        bank.route(QStringLiteral("/statement.pdf"),
                   HttpResponse::generated(3000).requiringBasicAuth("user", "pass", "Trusted Bank Y"));
        // The full URL of the server that asks for the login, used as the redirection target.
        const QByteArray target = bank.url(QStringLiteral("/statement.pdf")).toEncoded();
        auto visits = std::make_shared<std::atomic<int>>(0);
        // Normally every visit is redirected; in the harvesting row every visit after the first
        // answers 401 with the same realm.
        first.route(QStringLiteral("/statement.pdf"), [visits, target, harvesting](const orvtest::HttpRequest&) {
            if (harvesting && visits->fetch_add(1) > 0)
                return HttpResponse::withStatus(401, "login").withHeader("WWW-Authenticate",
                                                                         "Basic realm=\"Trusted Bank Y\"");
            return HttpResponse::redirect(302, target);
        });
        orv::os::LaunchRecorder launcher;
        CMessageBoxResponder boxes;
        boxes.setAnswerFunction([](const MessageBoxRequest&) { return IDOK; });
        QStringList logins;
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog& dialog) {
            // The download dialog runs by itself; any other dialog is taken as the login window.
            if (dynamic_cast<CHttpDownloadDlg*>(&dialog))
                return CDialogResponder::kEndsByItself;
            // The login window: typed as a person would; asked again, given up.
            const QLabel* text = dialog.findChild<QLabel*>();
            // Records the question text of each login window shown.
            logins << (text ? text->text() : QString());
            auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("user"));
            auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("password"));
            // A second question, or a window without both fields, is cancelled.
            if (logins.size() > 1 || !user || !password)
                return int(IDCANCEL);
            user->setText(QStringLiteral("user"));
            password->setText(QStringLiteral("pass"));
            return int(IDOK);
        });
        auto window = std::make_unique<CDlgDM>();
        QVERIFY(window->Create());
        window->DownloadAndOpen(first.url(QStringLiteral("/statement.pdf")).toString(), QStringLiteral("statement.pdf"));

        // The first server never received an Authorization header, in either row.
        for (const orvtest::HttpRequest& request : first.requests())
            QVERIFY2(!request.hasHeader("Authorization"), request.header("Authorization").constData());
        QCOMPARE(logins.size(), 1);
        // The one question named the bank server's address and the quoted realm.
        QVERIFY2(logins.at(0).contains(QStringLiteral("http://") + bank.authority())
                     && logins.at(0).contains(QStringLiteral("\"Trusted Bank Y\"")),
                 qPrintable(logins.at(0)));
        QCOMPARE(launcher.requests().size(), 1);
        QCOMPARE(GeneratedContent::checkFile(launcher.requests().first().url.toLocalFile(), 3000), QString());
        // Basic authorization is the base64 of "user:pass" after the word Basic; the bank server's
        // last request must carry exactly that.
        const QByteArray given = "Basic " + QByteArray("user:pass").toBase64();
        QCOMPARE(bank.requestsFor(QStringLiteral("/statement.pdf")).last().header("Authorization"), given);
    }

    // A server that asks for a client certificate: the question asks for a certificate file and
    // its pass phrase, and the transfer is tried again with it; Cancel ends it with a reason that
    // says a certificate was asked for. The pass phrase goes nowhere on disk.
    void fileDownloadClientCertificate_data()
    {
        QTest::addColumn<QString>("given"); // "p12", "pem", "cancel" or "wrong"
        QTest::addColumn<bool>("redirected"); // reached through another server's redirection
        QTest::newRow("PKCS#12 file") << "p12" << false;
        QTest::newRow("PEM file with its key") << "pem" << false;
        QTest::newRow("cancelled") << "cancel" << false;
        QTest::newRow("wrong pass phrase") << "wrong" << false;
        QTest::newRow("PKCS#12 file, behind a redirection") << "p12" << true;
    }
    void fileDownloadClientCertificate()
    {
        QFETCH(QString, given);
        QFETCH(bool, redirected);
        QTemporaryDir keys;
        const QString passphrase = QStringLiteral("s3cret-phrase-71");
        // A self-signed server identity and a client identity whose key is protected by the pass
        // phrase, both in the temporary keys folder.
        const orvtest::TlsIdentity server = orvtest::makeSelfSignedIdentity(keys.path());
        QVERIFY2(server.ok(), qPrintable(server.error));
        const orvtest::ClientIdentity client = orvtest::makeClientIdentity(keys.path(), passphrase);
        QVERIFY2(client.ok(), qPrintable(client.error));
        // An HTTPS server built from the server identity and given the client identity's authority
        // file.
        HttpServer tls(server.certificateFile, server.keyFile, client.authorityFile);
        QVERIFY(tls.isListening());
        tls.addGenerated(QStringLiteral("/report.zip"), 3000);
        // The question names the server that asked, not the one the address named.
        HttpServer first;
        // A plain server that redirects to the HTTPS one, used only in the redirected row.
        first.route(QStringLiteral("/report.zip"),
                    HttpResponse::redirect(302, tls.url(QStringLiteral("/report.zip")).toEncoded()));
        QTemporaryDir dir;
        CHttpDownloadDlg dialog;
        // The dialog starts either at the redirecting server or directly at the HTTPS one.
        dialog.m_strUrl = (redirected ? first : tls).url(QStringLiteral("/report.zip")).toString();
        dialog.m_strLocalFile = dir.filePath(QStringLiteral("report.zip"));
        // The self-signed certificate is given as the CA file so the dialog accepts the server.
        dialog.m_strCaFile = server.certificateFile;
        // Nothing is opened after the transfer, so no launch needs catching.
        dialog.m_bOpenWhenDone = false;
        QString question;
        int asked = 0;
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog& shown) {
            if (dynamic_cast<CHttpDownloadDlg*>(&shown))
                return CDialogResponder::kEndsByItself;
            ++asked;
            // The question text comes from the child QLabel named "text".
            question = shown.findChild<QLabel*>(QStringLiteral("text"))->text();
            // Cancel is pressed on the question itself; the function returns -1 after clicking a
            // button, in both branches.
            if (given == QLatin1String("cancel")) {
                qobject_cast<QPushButton*>(shown.GetDlgItem(IDCANCEL))->click();
                return -1;
            }
            // The pem row gives the certificate and its key file, the other rows the PKCS#12 file;
            // the wrong row types a different pass phrase.
            shown.findChild<QLineEdit*>(QStringLiteral("certificate"))
                ->setText(given == QLatin1String("pem") ? client.certificateFile : client.pkcs12File);
            if (given == QLatin1String("pem"))
                shown.findChild<QLineEdit*>(QStringLiteral("key"))->setText(client.keyFile);
            shown.findChild<QLineEdit*>(QStringLiteral("passphrase"))
                ->setText(given == QLatin1String("wrong") ? QStringLiteral("not it") : passphrase);
            qobject_cast<QPushButton*>(shown.GetDlgItem(IDOK))->click();
            return -1;
        });
        CMessageBoxResponder boxes;
        const INT_PTR result = dialog.DoModal();
        QCOMPARE(asked, 1);
        QVERIFY2(question.startsWith(QStringLiteral("https://") + tls.authority() + QStringLiteral(" asks for a certificate")),
                 qPrintable(question));
        // A cancelled or unusable certificate ends the transfer after one question, with one
        // message giving the reason, no request logged by the HTTPS server and no file.
        if (given == QLatin1String("cancel") || given == QLatin1String("wrong")) {
            // Asked once: a certificate that cannot be used ends the transfer with its reason.
            QCOMPARE(result, INT_PTR(IDCANCEL));
            QCOMPARE(boxes.count(), 1);
            const char* reason = given == QLatin1String("cancel") ? "A certificate is required" : "pass phrase is wrong";
            QVERIFY2(boxes.last().text.contains(QLatin1String(reason)), qPrintable(boxes.last().text));
            QCOMPARE(tls.requestCount(), 0);
            QVERIFY(!QFile::exists(dialog.m_strLocalFile));
        } else {
            QCOMPARE(result, INT_PTR(IDOK));
            QCOMPARE(boxes.count(), 0);
            QCOMPARE(GeneratedContent::checkFile(dialog.m_strLocalFile, 3000), QString());
            QCOMPARE(tls.requestCount(), 1);
        }
        // The pass phrase is in no file the program writes.
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            // Every file under these folders, hidden ones and subfolders included, is searched for
            // the pass phrase.
            QDirIterator files(qEnvironmentVariable(variable), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                // Files of 8 << 20 bytes, that is 8388608, or more are skipped, as are files that
                // cannot be opened.
                if (file.size() < (8 << 20) && file.open(QIODevice::ReadOnly))
                    QVERIFY2(!file.readAll().contains(passphrase.toUtf8()), qPrintable(file.fileName()));
            }
        }
    }

    void fileDownloadCancel()
    {
        HttpServer server;
        // The answer stalls after 1000 bytes, so Cancel comes while the transfer is held.
        server.route(QStringLiteral("/stall"), HttpResponse::generated(100000).stallingAfter(1000));
        QTemporaryDir dir;
        CHttpDownloadDlg dialog;
        dialog.m_strUrl = server.url(QStringLiteral("/stall")).toString();
        dialog.m_strLocalFile = dir.filePath(QStringLiteral("s.bin"));
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        CDialogResponder responder;
        QString status;
        bool cancelEnabled = true;
        responder.setAnswerFunction([&](CDialog& running) {
            if (stalled.isEmpty())
                stalled.wait(orvtest::kSlowWorkMs);
            // Cancel is pressed on the running dialog, and its status and Cancel button are read
            // right after.
            qobject_cast<QPushButton*>(running.GetDlgItem(IDCANCEL))->click();
            status = running.GetDlgItemText(1068);
            cancelEnabled = running.GetDlgItem(IDCANCEL)->isEnabled();
            // Cancel again while the worker ends: the dialog still waits for it.
            return IDCANCEL;
        });
        // The dialog ends with IDCANCEL, shows "Aborting transfer" with Cancel disabled, and
        // reports itself finished.
        QCOMPARE(dialog.DoModal(), INT_PTR(IDCANCEL));
        QCOMPARE(status, QStringLiteral("Aborting transfer"));
        QVERIFY(!cancelEnabled);
        QVERIFY(dialog.IsFinished());
        // The stalled answer is released only after the checks.
        server.releaseStalled();
    }
};

ORV_TEST_MAIN(TestDownloadWindows)
#include "tst_downloadwindows.moc"
