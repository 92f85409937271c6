// Closing the main frame: the questions, the saves in their order, the wait for a download
// window and its retry, the end of the close, and forgetting the typed addresses.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "TestEnvironment.h"

#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"

#include "downloads/DownloadLists.h"
#include "downloads/DownloadManager.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/LastVisitedSites.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/View.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/DockingPaneManager.h"
#include "addons/NewAddons.h"
#include "safety/PhishingCache.h"
#include "updates/UpdateFlags.h"
#include "updates/UpdateWizard.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace mainframe_test;
using orvtest::HttpResponse;
using orvtest::HttpServer;

namespace {

// init deletes this key before each test; the tests fill and read it through fillTypedUrls and
// typedUrl.
const QString kTypedUrls = QStringLiteral("Software\\Microsoft\\Internet Explorer\\TypedUrls");

// closingHook runs before the base close of each document, so a test can act while the frame
// closes its tabs; init resets it to null.
class Doc : public CDocument
{
public:
    void OnCloseDocument() override
    {
        if (closingHook)
            closingHook();
        CDocument::OnCloseDocument();
    }
    static inline std::function<void()> closingHook;
};

class View : public CView
{
};

class Child : public CMDIChildWnd
{
};

CMultiDocTemplate* g_template = nullptr;

const CAppProfile& profile()
{
    return app().GetAppProfile();
}

// True only when the read succeeds and returns some bytes.
bool hasBinary(const QString& section, const QString& entry)
{
    QByteArray data;
    return profile().GetProfileBinary(section, entry, &data) && !data.isEmpty();
}

bool hasInt(const QString& section, const QString& entry)
{
    // -12345 is the default for a missing entry; the comparison is made as UINT because that is
    // what GetProfileInt returns. A stored -12345 would read as missing.
    return profile().GetProfileInt(section, entry, -12345) != UINT(-12345);
}

bool barLayoutSaved()
{
    return hasBinary(QStringLiteral("CommandBarsv2"), QStringLiteral("Layout"));
}

bool paneStateSaved()
{
    // The pane state counts as saved only when both entries exist.
    return hasInt(QStringLiteral("MainFrame"), QStringLiteral("iSelectedPane"))
        && hasInt(QStringLiteral("MainFrame"), QStringLiteral("iTheme"));
}

// SaveFrameSettings writes "ConfirmExit" first.
bool frameSettingsSaved()
{
    return hasInt(QStringLiteral("MainFrame"), QStringLiteral("ConfirmExit"));
}

QString readFile(const QString& path)
{
    QFile file(path);
    // Returns an empty string when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString& path, const QByteArray& data)
{
    // Parent folders are made first; the file is truncated, and a failed open fails the test from
    // inside this helper.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

void fillTypedUrls(int count)
{
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, kTypedUrls, 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
             ERROR_SUCCESS);
    for (int i = 1; i <= count; ++i)
        orv::registry::values::writeString(key, QStringLiteral("url%1").arg(i), QStringLiteral("http://site%1.example/").arg(i));
    RegCloseKey(key);
}

// Type and byte size of a typed address value; type 0 when it is missing.
QPair<DWORD, int> typedUrl(int i)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kTypedUrls, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {0, 0};
    DWORD type = 0;
    QByteArray data;
    // data.size() is the stored size in bytes, compared by tests with the encoded length of the
    // original address.
    const LONG result = orv::registry::values::readValue(key, QStringLiteral("url%1").arg(i), &type, &data);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? QPair<DWORD, int>(type, int(data.size())) : QPair<DWORD, int>(0, 0);
}

// The bar (the menu bar or one of its popups) that holds the control itself.
orv::toolkit::CommandBar* barHolding(orv::toolkit::CommandBar* bar, int id)
{
    if (!bar)
        return nullptr;
    for (orv::toolkit::Control* control : bar->controls()) {
        if (control->id() == id)
            return bar;
        if (orv::toolkit::CommandBar* found = barHolding(control->popupBar(), id))
            return found;
    }
    return nullptr;
}

} // namespace

class TestMainFrameClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        app();
        g_template = CMultiDocTemplate::Make<Doc, Child, View>(IDR_MAINFRAME);
        app().AddDocTemplate(g_template);
    }

    void init()
    {
        // Each test starts with default settings, the close and update flags off, add-ons off and
        // no hook; the profile, typed addresses, phishing cache and last-visited file are removed,
        // so each check of what the close wrote sees only this test's writes.
        g_Settings = FrameSettings();
        g_bClosing = false;
        g_bUpdateDownloadStarted = false;
        bAddonsEnabled = false;
        Doc::closingHook = nullptr;
        RegDeleteTree(HKEY_CURRENT_USER, profile().GetAppKeyPath());
        RegDeleteTree(HKEY_CURRENT_USER, kTypedUrls);
        QFile::remove(PhishingCachePath());
        QFile::remove(CLastVisitedSites::DefaultFilePath());
    }

    void cleanup()
    {
        // The QPointer must read null afterwards; clearing the main window pointer keeps later
        // code from reaching the deleted frame.
        destroyFrame(m_frame);
        QVERIFY(!m_frame);
        app().m_pMainWnd = nullptr;
    }

    void questions_data()
    {
        QTest::addColumn<int>("confirmExit");
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("confirmCloseAll");
        QTest::addColumn<bool>("closingFlag");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("asked"); // "" nothing, "32805" the message, "205" the dialog
        QTest::addColumn<bool>("closed");

        // With several tabs and close-all on the dialog is asked; with it off nothing is asked. A
        // single tab always gets the message, and an update-service close asks nothing.
        QTest::newRow("no confirmation, several tabs") << 0 << 3 << 1 << false << IDCANCEL << "" << true;
        QTest::newRow("no confirmation, one tab") << 0 << 1 << 1 << false << IDCANCEL << "" << true;
        QTest::newRow("no tab open") << 1 << 0 << 1 << false << IDCANCEL << "" << true;
        QTest::newRow("one tab, OK") << 1 << 1 << 1 << false << IDOK << "32805" << true;
        QTest::newRow("one tab, Cancel") << 1 << 1 << 1 << false << IDCANCEL << "32805" << false;
        QTest::newRow("one tab, close-all off") << 1 << 1 << 0 << false << IDCANCEL << "32805" << false;
        QTest::newRow("three tabs, Close Tabs") << 1 << 3 << 1 << false << IDOK << "205" << true;
        QTest::newRow("three tabs, Cancel") << 1 << 3 << 1 << false << IDCANCEL << "205" << false;
        QTest::newRow("three tabs, close-all off") << 1 << 3 << 0 << false << IDCANCEL << "" << true;
        QTest::newRow("update service closing") << 1 << 1 << 1 << true << IDCANCEL << "" << true;
        QTest::newRow("update service closing, three tabs") << 1 << 3 << 1 << true << IDCANCEL << "" << true;
    }

    void questions()
    {
        QFETCH(int, confirmExit);
        QFETCH(int, tabs);
        QFETCH(int, confirmCloseAll);
        QFETCH(bool, closingFlag);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(bool, closed);
        g_Settings.ConfirmExit = confirmExit;
        g_Settings.ConfirmCloseAll = confirmCloseAll;
        g_bClosing = closingFlag;
        makeFrame(tabs);

        // Every message box and dialog gets the row's answer; both responders record what was
        // asked.
        CMessageBoxResponder boxes;
        boxes.setAnswerFunction([&](const MessageBoxRequest&) { return answer; });
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([&](CDialog&) { return answer; });
        m_frame->OnClose();

        QString question;
        // question becomes "32805" when exactly one box showed that string, which must be
        // OK/Cancel, and the first dialog template id is appended.
        if (boxes.count() == 1 && boxes.last().text == ResString(32805)) {
            question = QStringLiteral("32805");
            QCOMPARE(boxes.last().type & MB_TYPEMASK, MB_OKCANCEL);
        }
        if (!dialogs.templates().isEmpty())
            question += QString::number(dialogs.templates().first());
        // At most one question is asked in each row.
        QCOMPARE(boxes.count() + dialogs.templates().size(), asked.isEmpty() ? 0 : 1);
        QCOMPARE(question, asked);
        QCOMPARE(m_frame->IsDestroyed(), closed);
        // A cancelled close leaves g_bClosing off; a finished one sets it and has closed every
        // document.
        if (!closed) {
            // A cancelled close leaves the tabs and saves nothing.
            QCOMPARE(m_frame->GetTabCount(), tabs);
            QVERIFY(!barLayoutSaved());
            QVERIFY(!frameSettingsSaved());
            QVERIFY(!g_bClosing);
        } else {
            QVERIFY(g_bClosing);
            QCOMPARE(g_template->GetDocuments().size(), 0);
        }
    }

    void windowCloseAndExitCommandClose_data()
    {
        QTest::addColumn<bool>("exitCommand");
        QTest::newRow("WM_CLOSE") << false;
        QTest::newRow("Exit") << true;
    }

    void windowCloseAndExitCommandClose()
    {
        QFETCH(bool, exitCommand);
        makeFrame(1);
        CMessageBoxResponder boxes;
        boxes.queueAnswer(IDOK);
        // 57905 is the Exit command; both routes reach the same single question, answered OK.
        if (exitCommand)
            m_frame->SendMessage(WM_COMMAND, 57905, 0);
        else
            m_frame->close();
        QCOMPARE(boxes.count(), 1);
        QVERIFY(m_frame->IsDestroyed());
    }

    void fullScreenLeftBeforeTheQuestion()
    {
        makeFrame(1);
        // Full screen entered through its command.
        m_frame->SendMessage(WM_COMMAND, 145, 0);
        QVERIFY(m_frame->m_bFullScreen);
        QStringList order;
        CMessageBoxResponder boxes;
        boxes.setAnswerFunction([&](const MessageBoxRequest&) {
            // The answer records whether full screen was already off when the question came;
            // Cancel then keeps the frame.
            if (!m_frame->m_bFullScreen && !(m_frame->windowState() & Qt::WindowFullScreen))
                order << QStringLiteral("full screen off");
            order << QStringLiteral("asked");
            return IDCANCEL;
        });
        m_frame->OnClose();
        QCOMPARE(order, (QStringList{QStringLiteral("full screen off"), QStringLiteral("asked")}));
        QVERIFY(!m_frame->IsDestroyed());
    }

    void runningDownloadsAskFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes stops the queue and closes") << IDYES;
        QTest::newRow("No keeps everything") << IDNO;
    }

    void runningDownloadsAskFirst()
    {
        QFETCH(int, answer);
        HttpServer server;
        // The body stalls after 1024 of its 50000 bytes, keeping the download running while the
        // frame closes.
        server.route(QStringLiteral("/held.bin"), HttpResponse::generated(50000).stallingAfter(1024));
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        QTemporaryDir folder;
        // ConfirmExit 0 leaves the downloads question as the only one.
        g_Settings.ConfirmExit = 0;
        makeFrame(1);
        QVERIFY(theDownloadManager.AddDownload(server.url(QStringLiteral("/held.bin")).toString(),
                                               QStringLiteral("held.bin"), folder.path(), 0, false, false));
        theDownloadManager.StartQueue(-1);
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        QVERIFY(theDownloadManager.IsRunning());

        CMessageBoxResponder boxes;
        boxes.queueAnswer(answer);
        m_frame->OnClose();
        QCOMPARE(boxes.count(), 1);
        // String 32806 asked as Yes/No; Yes stops the queue and closes, No keeps the download
        // running and saves no bar layout.
        QCOMPARE(boxes.last().text, ResString(32806));
        QCOMPARE(boxes.last().type & MB_TYPEMASK, MB_YESNO);
        QCOMPARE(m_frame->IsDestroyed(), answer == IDYES);
        QCOMPARE(theDownloadManager.IsRunning(), answer != IDYES);
        if (answer != IDYES)
            QVERIFY(!barLayoutSaved());

        // Stopped, the stalled body released so the worker can end, then waited for and cleared,
        // so no download reaches the next test.
        theDownloadManager.Stop();
        server.releaseStalled();
        theDownloadManager.WaitForWorker();
        theDownloadManager.RemoveAll();
    }

    void fullCloseSavesEverything()
    {
        g_Settings.ConfirmExit = 0;
        // Theme 3 must come back as iTheme 3 in the saved pane state.
        g_Settings.Theme = 3;
        makeFrame(2);
        m_frame->m_strPhishingCache = QStringLiteral("<cache>kept</cache>");
        // Cleared by the close before its last pump: a flag left from earlier does not keep it.
        g_bUpdateDownloadStarted = true;
        CUpdateWizard* wizard = m_frame->GetUpdateWizard();
        // QPointer tracks each page, so the checks below see which ones the close deleted.
        const QPointer<QWidget> checking = (wizard->m_pCheckingPage = new CPT_CheckingForUpdatesDialog(wizard)).data();
        const QPointer<QWidget> passive = (wizard->m_pPassivePage = new CPT_PassiveUpdateAvaibleDialog(wizard)).data();
        const QList<QPointer<QWidget>> pages = {
            (wizard->m_pDownloadPage = new CPT_DownloadUpdate(wizard)).data(),
            (wizard->m_pNoUpdatesPage = new CPT_NoUpdatesFound(wizard)).data(),
            (wizard->m_pUpdateAvailablePage = new CPT_UpdateAvaibleDialog(wizard)).data(),
            (wizard->m_pUpdateDownloadedPage = new CPT_UpdateDownloaded(wizard)).data(),
            (wizard->m_pUpdateProblemPage = new CPT_WelcomeToSoftwareUpdate(wizard)).data(),
        };
        m_frame->OnClose();
        // The Download, No updates, Update available, Update downloaded and Connection problem
        // pages go with the close, the Checking and passive pages with the frame.
        QVERIFY(checking);
        QVERIFY(passive);
        for (const QPointer<QWidget>& page : pages)
            QVERIFY(!page);
        // The close also leaves no download manager dialog.
        QVERIFY(!m_frame->m_pDlgDM);

        QVERIFY(m_frame->IsDestroyed());
        QVERIFY(barLayoutSaved());
        QVERIFY(paneStateSaved());
        QCOMPARE(int(profile().GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("iTheme"), -1)), 3);
        QVERIFY(frameSettingsSaved());
        // The pane set as it was: every pane closed.
        QCOMPARE(int(profile().GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("ExplorerBars"), -1)), 0);
        // The phishing cache file holds m_strPhishingCache as it was.
        QCOMPARE(readFile(PhishingCachePath()), QStringLiteral("<cache>kept</cache>"));
        QCOMPARE(g_template->GetDocuments().size(), 0);
    }

    // Another copy of the program (a program file of the same name) keeps running: the close
    // ends this process only, through the framework's close.
    void otherCopiesKeepRunning()
    {
        g_Settings.ConfirmExit = 0;
        QTemporaryDir dir;
        // /bin/sleep copied under this program's file name and made executable, then run for 300
        // seconds.
        const QString copy = dir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner));
        QProcess other;
        other.start(copy, {QStringLiteral("300")});
        QVERIFY(other.waitForStarted());
        makeFrame(1);
        m_frame->OnClose();
        QVERIFY(m_frame->IsDestroyed());
        // waitForFinished(300) waits 300 ms and returns false while the copy still runs; it is
        // killed and waited for at the end.
        QVERIFY(!other.waitForFinished(300));
        QCOMPARE(other.state(), QProcess::Running);
        other.kill();
        other.waitForFinished();
    }

    void paneStateOfOpenPanes_data()
    {
        // The pane ids are shown in this order, the last in front; selected is the id expected as
        // iSelectedPane and explorerBars the value g_Settings.ExplorerBars must hold.
        QTest::addColumn<QList<int>>("shown"); // in this order; the last is in front
        QTest::addColumn<bool>("autoHide");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("explorerBars");
        QTest::newRow("none") << QList<int>{} << false << 0 << 0;
        QTest::newRow("History and RSS, RSS in front")
            << QList<int>{20000, 20018} << false << 20018 << 65;
        QTest::newRow("Favorites auto-hidden") << QList<int>{20017} << true << 20017 << 32;
        QTest::newRow("every pane") << QList<int>{20000, 20013, 20014, 20015, 20012, 20017, 20018} << false << 20018
                                    << 127;
    }

    void paneStateOfOpenPanes()
    {
        QFETCH(QList<int>, shown);
        QFETCH(bool, autoHide);
        QFETCH(int, selected);
        QFETCH(int, explorerBars);
        makeFrame(0);
        m_frame->show();
        orv::toolkit::DockingPaneManager* panes = m_frame->GetDockingPaneManager();
        for (int id : shown)
            panes->showPane(id);
        if (autoHide)
            panes->setAutoHide(shown.last(), true);

        // Only the pane state is saved, not a whole close. Missing entries read as -1;
        // bFloatingPane is 0 in every row and bIsPaneHidden follows autoHide.
        m_frame->SavePaneState();
        const auto value = [](const char* name) {
            return int(profile().GetProfileInt(QStringLiteral("MainFrame"), QString::fromLatin1(name), -1));
        };
        QCOMPARE(value("iSelectedPane"), selected);
        QCOMPARE(value("bSelectedPane"), selected ? 1 : 0);
        QCOMPARE(value("bFloatingPane"), 0);
        QCOMPARE(value("bIsPaneHidden"), autoHide ? 1 : 0);
        QCOMPARE(g_Settings.ExplorerBars, explorerBars);
    }

    void downloadWindowDefersTheClose()
    {
        g_Settings.ConfirmExit = 0;
        g_Settings.DeleteURLsOnExit = 1;
        fillTypedUrls(3);
        writeFile(CLastVisitedSites::DefaultFilePath(), "<sites/>");
        makeFrame(1);
        m_frame->show();
        m_frame->m_strPhishingCache = QStringLiteral("<cache/>");
        // An unowned, visible dialog whose title holds a percent sign, with the frame's own
        // download manager not in use, defers the close; windowsThatDoNotDeferTheClose changes
        // each of these one at a time.
        QDialog progress;
        progress.setWindowTitle(QStringLiteral("42% of big.zip Completed"));
        progress.show();

        // The first close saves the bar layout and pane state, then hides the frame, minimizes the
        // progress window and starts timer 10; frame settings, the phishing cache and the tab
        // wait.
        m_frame->OnClose();
        // Steps up to the pane state ran; the frame hides and waits.
        QVERIFY(!m_frame->IsDestroyed());
        QVERIFY(!m_frame->isVisible());
        QVERIFY(progress.isMinimized());
        QVERIFY(m_frame->HasTimer(10));
        QVERIFY(barLayoutSaved());
        QVERIFY(paneStateSaved());
        QVERIFY(!frameSettingsSaved());
        QVERIFY(!QFile::exists(PhishingCachePath()));
        QCOMPARE(m_frame->GetTabCount(), 1);

        // Timer 10's retry goes straight to the framework's close: nothing is saved again.
        RegDeleteTree(HKEY_CURRENT_USER, profile().GetAppKeyPath());
        m_frame->m_bCloseRetry = true;
        m_frame->OnClose();
        QVERIFY(m_frame->IsDestroyed());
        QVERIFY(!barLayoutSaved());
        QVERIFY(!paneStateSaved());
        QVERIFY(!frameSettingsSaved());
        QVERIFY(!QFile::exists(PhishingCachePath()));
        QCOMPARE(g_template->GetDocuments().size(), 0);
        // Nor is anything forgotten on that path.
        QVERIFY(QFile::exists(CLastVisitedSites::DefaultFilePath()));
        // The first typed address keeps its encoded size, so it was not overwritten.
        QCOMPARE(typedUrl(1).second, int(orv::registry::text::encode(QStringLiteral("http://site1.example/")).size()));
    }

    void deferredCloseSavesTheDownloadListBeforeItWaits()
    {
        QTemporaryDir downloads;
        g_Settings.ConfirmExit = 0;
        // The downloads folder is a temporary one, so the list file starts missing and only the
        // close can write it.
        g_Settings.DownloadsFolder = downloads.path();
        makeFrame(1);
        m_frame->show();
        // Queued without touching any list: only a save of the queue writes it.
        QVERIFY(theDownloadManager.AddDownload(QStringLiteral("http://127.0.0.1:1/kept.zip"), QStringLiteral("kept.zip"),
                                               downloads.path(), DOWNLOAD_STOPPED, false, false));
        const QString list = DownloadListPath(downloads.path());
        QVERIFY(!QFile::exists(list));
        QDialog progress;
        progress.setWindowTitle(QStringLiteral("42% of big.zip Completed"));
        progress.show();

        m_frame->OnClose();
        QVERIFY(m_frame->HasTimer(10));
        // The first close writes the list before it waits, with the one queued entry; its bytes
        // are kept for the comparison after the retry.
        QCOMPARE(ReadDownloadList(list).size(), 1);
        const QByteArray saved = readFile(list).toUtf8();

        // The retry ends the frame, whose destruction empties the queue: the list stays as saved.
        m_frame->m_bCloseRetry = true;
        m_frame->OnClose();
        QVERIFY(m_frame->IsDestroyed());
        // The queue is emptied by the frame's destruction, yet the file matches the bytes saved
        // before the wait.
        QCOMPARE(theDownloadManager.GetCount(), 0);
        QCOMPARE(readFile(list).toUtf8(), saved);
    }

    void windowsThatDoNotDeferTheClose_data()
    {
        QTest::addColumn<bool>("useDM");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("dialog");
        // Each row changes one condition of the deferring window in downloadWindowDefersTheClose;
        // with any one of them the close ends at once.
        QTest::newRow("own download manager in use") << true << "42% of big.zip" << false << true << true;
        QTest::newRow("no percent sign") << false << "Downloading big.zip" << false << true << true;
        QTest::newRow("owned by the frame") << false << "42% of big.zip" << true << true << true;
        QTest::newRow("hidden") << false << "42% of big.zip" << false << false << true;
        QTest::newRow("not a dialog") << false << "42% of big.zip" << false << true << false;
    }

    void windowsThatDoNotDeferTheClose()
    {
        QFETCH(bool, useDM);
        QFETCH(QString, caption);
        QFETCH(bool, owned);
        QFETCH(bool, visible);
        QFETCH(bool, dialog);
        g_Settings.ConfirmExit = 0;
        g_Settings.DownloadsUseDM = useDM ? 1 : 0;
        makeFrame(1);
        // A QDialog owned by the frame or unowned, or a plain QWidget; QPointer because an owned
        // dialog is deleted with the frame.
        QPointer<QWidget> window = dialog ? new QDialog(owned ? m_frame.data() : nullptr) : new QWidget;
        window->setWindowTitle(caption);
        window->setVisible(visible);

        m_frame->OnClose();
        QVERIFY(m_frame->IsDestroyed());
        QVERIFY(!m_frame->HasTimer(10));
        QVERIFY(frameSettingsSaved());
        // Only an unowned window is deleted here; an owned one went with the frame.
        if (window && !owned)
            delete window;
    }

    void updateDownloadDuringTheCloseKeepsTheFrame()
    {
        g_Settings.ConfirmExit = 0;
        g_Settings.DeleteURLsOnExit = 1;
        fillTypedUrls(2);
        writeFile(CLastVisitedSites::DefaultFilePath(), "<sites/>");
        makeFrame(2);
        m_frame->m_strPhishingCache = QStringLiteral("<cache/>");
        // The update wizard starts its download while the tabs close.
        Doc::closingHook = [] {
            // Queued, so the flag is set while the close pumps events after the tabs close, as
            // when the update wizard starts its download then.
            QMetaObject::invokeMethod(qApp, [] { g_bUpdateDownloadStarted = true; }, Qt::QueuedConnection);
        };
        CUpdateWizard* wizard = m_frame->GetUpdateWizard();
        QPointer<QWidget> lastPage = (wizard->m_pUpdateProblemPage = new CPT_WelcomeToSoftwareUpdate(wizard)).data();
        m_frame->OnClose();

        // The frame stays although g_bClosing is set and the tabs are gone; unlike a full close,
        // the problem page is kept.
        QVERIFY(!m_frame->IsDestroyed());
        QVERIFY(g_bClosing);
        QVERIFY(!m_frame->m_pDlgDM);
        QVERIFY(lastPage);
        QCOMPARE(m_frame->GetTabCount(), 0);
        // Frame settings and the phishing cache are written on this path.
        QVERIFY(frameSettingsSaved());
        QCOMPARE(readFile(PhishingCachePath()), QStringLiteral("<cache/>"));
        // The typed addresses are forgotten only by a close that ends.
        QVERIFY(QFile::exists(CLastVisitedSites::DefaultFilePath()));
        QCOMPARE(typedUrl(1).second, int(orv::registry::text::encode(QStringLiteral("http://site1.example/")).size()));
    }

    void typedAddressesForgotten_data()
    {
        QTest::addColumn<bool>("deleteUrls");
        QTest::newRow("DeleteURLsOnExit") << true;
        QTest::newRow("kept") << false;
    }

    void typedAddressesForgotten()
    {
        QFETCH(bool, deleteUrls);
        g_Settings.ConfirmExit = 0;
        g_Settings.DeleteURLsOnExit = deleteUrls ? 1 : 0;
        // 55 values, so the forgetting is seen to stop after url50.
        fillTypedUrls(55);
        const QString lastVisited = CLastVisitedSites::DefaultFilePath();
        QVERIFY(!lastVisited.isEmpty());
        writeFile(lastVisited, "<sites/>");
        makeFrame(1);
        m_frame->OnClose();
        QVERIFY(m_frame->IsDestroyed());

        // The last-visited file is removed only when DeleteURLsOnExit is on.
        QCOMPARE(QFile::exists(lastVisited), !deleteUrls);
        for (int i = 1; i <= 55; ++i) {
            const auto [type, size] = typedUrl(i);
            QCOMPARE(type, REG_SZ);
            const int original = int(orv::registry::text::encode(QStringLiteral("http://site%1.example/").arg(i)).size());
            // With forgetting on, url1 to url50 stay REG_SZ but shrink to two bytes and url51 to
            // url55 keep their size. Example: i = 50 gives 2, i = 51 its encoded address length.
            QCOMPARE(size, deleteUrls && i <= 50 ? 2 : original);
        }
    }

    void typedAddressesKeyMissingIsLeftAlone()
    {
        g_Settings.ConfirmExit = 0;
        g_Settings.DeleteURLsOnExit = 1;
        makeFrame(1);
        m_frame->OnClose();
        QVERIFY(m_frame->IsDestroyed());
        HKEY key = nullptr;
        // The close with forgetting on must not create the key when it was missing.
        QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, kTypedUrls, 0, KEY_READ, &key), LONG(ERROR_FILE_NOT_FOUND));
    }

    void addressBoxWrittenBeforeTheWait()
    {
        g_Settings.ConfirmExit = 0;
        g_Settings.DeleteURLsOnExit = 1;
        makeFrame(1);
        auto* box = dynamic_cast<CComboBoxURL*>(GetAddressCombo());
        // Skipped when the address box is not a CComboBoxURL.
        if (!box)
            QSKIP("The frame has no address box of its own here.");
        box->Sites().Append(QStringLiteral("http://kept.example/"), QStringLiteral("Kept"), QIcon(), QString());
        box->addString(QStringLiteral("http://kept.example/"));
        // The progress window defers the close, so the checks below show what is written before
        // the wait.
        QDialog progress;
        progress.setWindowTitle(QStringLiteral("10% of file.zip"));
        progress.show();

        m_frame->OnClose();
        QVERIFY(!m_frame->IsDestroyed());
        // The list is emptied, the store written in full; its file stays until a close ends.
        QCOMPARE(box->count(), 0);
        QVERIFY(readFile(CLastVisitedSites::DefaultFilePath()).contains(QStringLiteral("http://kept.example/")));
    }

    void addonControlsRemoved_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("add-ons enabled") << true;
        QTest::newRow("add-ons off") << false;
    }

    void addonControlsRemoved()
    {
        QFETCH(bool, enabled);
        makeFrame(0);
        // Set after the frame's creation, which reads the switches from the file the last close wrote.
        bAddonsEnabled = enabled;
        // The menus holding controls 146 and 57049 are found through the menu bar's popups; the
        // counts are taken before any add-on control is added.
        orv::toolkit::CommandBar* tools = barHolding(m_frame->m_pMenuBar, 146);
        orv::toolkit::CommandBar* help = barHolding(m_frame->m_pMenuBar, 57049);
        QVERIFY(tools && help);
        const int toolsCount = tools->controlCount();
        const int helpCount = help->controlCount();
        const int navigateCount = m_frame->m_pNavigateBar->controlCount();
        for (int id : {42826, 43826, 42829, 44825})
            tools->addControl(orv::toolkit::ControlType::Button, id);
        for (int id : {43900, 42828})
            help->addControl(orv::toolkit::ControlType::Button, id);
        m_frame->m_pNavigateBar->addControl(orv::toolkit::ControlType::Button, 44000);

        // With add-ons on, all four controls added to tools and the navigate bar's one are taken
        // off, and of help's two only 43900; with add-ons off every added control stays. 42828
        // stays in both rows.
        m_frame->RemoveAddonButtons();
        QCOMPARE(tools->controlCount(), toolsCount + (enabled ? 0 : 4));
        // The Help menu loses only the add-on buttons.
        QCOMPARE(help->controlCount(), helpCount + (enabled ? 1 : 2));
        QCOMPARE(help->findControl(42828) != nullptr, true);
        QCOMPARE(m_frame->m_pNavigateBar->controlCount(), navigateCount + (enabled ? 0 : 1));
    }

private:
    // Unlike the bars tests, the frame is not shown here; tests that need it visible show it
    // themselves.
    void makeFrame(int tabs)
    {
        m_frame = new CMainFrame;
        QVERIFY(m_frame->LoadFrame(IDR_MAINFRAME));
        app().m_pMainWnd = m_frame;
        for (int i = 0; i < tabs; ++i)
            QVERIFY(g_template->OpenDocumentFile(QString()));
        QCOMPARE(m_frame->GetTabCount(), tabs);
    }

    // Reads null once the frame is deleted, which cleanup checks.
    QPointer<CMainFrame> m_frame;
};

ORV_TEST_MAIN(TestMainFrameClose)
#include "tst_mainframe_close.moc"
