// The Download Manager window and the Options: the window, made once with the frame, shows the
// speed limit the Options set, open or when it opens, and its OK stores only what was changed in
// it; the limit the Options set holds for the transfer going on.

#include "GeneratedContent.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "downloads/DlgDM.h"
#include "downloads/DownloadManager.h"
#include "frame/OptionsCopy.h"
#include "frame/OptionsDialogRun.h"
#include "options/OptionsDialog.h"
#include "options/PageCloaking.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "settings/FrameSettings.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace mainframe_test;

namespace {

constexpr UINT ID_DOWNLOAD_MANAGER = 57040;
constexpr int kWindowCheckId = 57061;
constexpr int kWindowSpeedId = 57062;
constexpr int kWindowPauseStopId = 57059;

// Tools > Options, the Download Manager page: "Speed limit" as given, its number typed, OK;
// false when a page had something to say.
bool setLimitInOptions(CMainFrame& frame, bool on, const QString& speed)
{
    // Any page's message would be answered, never waited for.
    CMessageBoxResponder boxes;
    CDialogResponder responder;
    responder.setAnswerFunction([&](CDialog& shown) {
        auto* dialog = dynamic_cast<COptionsDialog*>(&shown);
        if (!dialog)
            return int(IDCANCEL);
        for (int i = 0; i < dialog->Pages().size(); ++i) {
            auto* page = dynamic_cast<CPageDownloads*>(dialog->Pages().at(i));
            if (!page)
                continue;
            dialog->SelectPage(i);
            QAbstractButton* check = optionsui::Button(page, CPageDownloads::kSpeedLimitId);
            if (check->isChecked() != on)
                check->click();
            page->SetDlgItemText(CPageDownloads::kSpeedEditId, speed);
        }
        return int(IDOK);
    });
    frame.SendMessage(WM_COMMAND, 32803);
    for (const MessageBoxRequest& box : boxes.requests())
        qWarning() << "message box:" << box.text;
    return boxes.count() == 0;
}

QAbstractButton* windowCheck(CDlgDM& window)
{
    return qobject_cast<QAbstractButton*>(window.GetDlgItem(kWindowCheckId));
}

QLineEdit* windowSpeed(CDlgDM& window)
{
    return qobject_cast<QLineEdit*>(window.GetDlgItem(kWindowSpeedId));
}

void pressOk(CDlgDM& window)
{
    qobject_cast<QAbstractButton*>(window.GetDlgItem(IDOK))->click();
}

} // namespace

class TestDownloadWindowSpeedLimit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        app();
        SetOptionsDialogRunner(&RunFrameOptionsDialog);
    }
    void init()
    {
        QVERIFY(orvtest::PlaceSupportFiles());
        g_Settings = FrameSettings();
        // The built-in Download Manager takes the downloads, so its page's limit can be set.
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = m_folder.path();
        m_frame = new CMainFrame;
        QVERIFY(m_frame->LoadFrame(IDR_MAINFRAME));
        app().m_pMainWnd = m_frame;
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));
        QVERIFY(m_frame->m_pDlgDM);
    }
    void cleanup()
    {
        theDownloadManager.Stop();
        theDownloadManager.WaitForWorker();
        theDownloadManager.RemoveAll();
        app().m_pMainWnd = nullptr;
        destroyFrame(m_frame);
    }

    void windowShowsTheLimitTheOptionsSet();
    void openWindowShowsTheLimitTheOptionsSet();
    void okStoresOnlyWhatWasChangedInTheWindow_data();
    void okStoresOnlyWhatWasChangedInTheWindow();
    void limitTheOptionsLiftHoldsForTheTransferGoingOn();

private:
    QTemporaryDir m_folder;
    QPointer<CMainFrame> m_frame;
};

// Set in the Options after the window was made: Tools > Download Manager shows it, and OK with
// nothing touched keeps it.
void TestDownloadWindowSpeedLimit::windowShowsTheLimitTheOptionsSet()
{
    CDlgDM& window = *m_frame->m_pDlgDM;
    QVERIFY(!windowCheck(window)->isChecked());

    QVERIFY(setLimitInOptions(*m_frame, true, QStringLiteral("77")));
    QCOMPARE(g_Settings.UseSpeedLimit, 1);
    QCOMPARE(g_Settings.SpeedLimit, QStringLiteral("77"));

    m_frame->SendMessage(WM_COMMAND, ID_DOWNLOAD_MANAGER);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(windowCheck(window)->isChecked());
    QCOMPARE(windowSpeed(window)->text(), QStringLiteral("77"));
    QVERIFY(windowSpeed(window)->isEnabled());

    pressOk(window);
    QVERIFY(!window.isVisible());
    QCOMPARE(g_Settings.UseSpeedLimit, 1);
    QCOMPARE(g_Settings.SpeedLimit, QStringLiteral("77"));

    // Switched off in the Options: the next opening shows it off.
    QVERIFY(setLimitInOptions(*m_frame, false, QStringLiteral("77")));
    m_frame->SendMessage(WM_COMMAND, ID_DOWNLOAD_MANAGER);
    QVERIFY(!windowCheck(window)->isChecked());
    QVERIFY(!windowSpeed(window)->isEnabled());
    pressOk(window);
    QCOMPARE(g_Settings.UseSpeedLimit, 0);
    QCOMPARE(g_Settings.SpeedLimit, QStringLiteral("77"));
}

// The window stays open while the Options change the limit: it shows the new one at once, and
// a number typed in it but not set gives way to the one the Options set.
void TestDownloadWindowSpeedLimit::openWindowShowsTheLimitTheOptionsSet()
{
    CDlgDM& window = *m_frame->m_pDlgDM;
    QVERIFY(setLimitInOptions(*m_frame, true, QStringLiteral("77")));
    m_frame->SendMessage(WM_COMMAND, ID_DOWNLOAD_MANAGER);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(windowSpeed(window)->text(), QStringLiteral("77"));
    windowSpeed(window)->setText(QStringLiteral("5"));

    QVERIFY(setLimitInOptions(*m_frame, true, QStringLiteral("88")));
    QVERIFY(window.isVisible());
    QVERIFY(windowCheck(window)->isChecked());
    QCOMPARE(windowSpeed(window)->text(), QStringLiteral("88"));
    QVERIFY(windowSpeed(window)->isEnabled());

    QVERIFY(setLimitInOptions(*m_frame, false, QStringLiteral("88")));
    QVERIFY(window.isVisible());
    QVERIFY(!windowCheck(window)->isChecked());
    QVERIFY(!windowSpeed(window)->isEnabled());
    pressOk(window);
    QCOMPARE(g_Settings.UseSpeedLimit, 0);
    QCOMPARE(g_Settings.SpeedLimit, QStringLiteral("88"));
}

// The window stays open while the Options change the limit; its OK puts back none of what it
// showed before, only what the user changed in it.
void TestDownloadWindowSpeedLimit::okStoresOnlyWhatWasChangedInTheWindow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("use");
    QTest::addColumn<QString>("speed");
    QTest::newRow("nothing changed") << QString() << 1 << QStringLiteral("88");
    QTest::newRow("the number changed") << QStringLiteral("20") << 1 << QStringLiteral("20");
}

void TestDownloadWindowSpeedLimit::okStoresOnlyWhatWasChangedInTheWindow()
{
    QFETCH(QString, typed);
    QFETCH(int, use);
    QFETCH(QString, speed);
    CDlgDM& window = *m_frame->m_pDlgDM;
    QVERIFY(setLimitInOptions(*m_frame, true, QStringLiteral("77")));
    m_frame->SendMessage(WM_COMMAND, ID_DOWNLOAD_MANAGER);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(windowSpeed(window)->text(), QStringLiteral("77"));

    QVERIFY(setLimitInOptions(*m_frame, true, QStringLiteral("88")));
    QVERIFY(window.isVisible());
    if (!typed.isEmpty())
        windowSpeed(window)->setText(typed);
    pressOk(window);
    QCOMPARE(g_Settings.UseSpeedLimit, use);
    QCOMPARE(g_Settings.SpeedLimit, speed);
}

// A download runs at 1 KB/s in the open window; the Options lift the limit and it completes at
// once instead of in minutes.
void TestDownloadWindowSpeedLimit::limitTheOptionsLiftHoldsForTheTransferGoingOn()
{
    constexpr qint64 kSize = 300000;
    orvtest::HttpServer server;
    server.addGenerated(QStringLiteral("/big.bin"), kSize);
    // A transfer still held back ends before the server does.
    const auto stopFirst = qScopeGuard([] {
        theDownloadManager.Stop();
        theDownloadManager.WaitForWorker();
    });
    CDlgDM& window = *m_frame->m_pDlgDM;
    QVERIFY(setLimitInOptions(*m_frame, true, QStringLiteral("1")));
    // As a link's Save Target As queues it.
    m_frame->QueueDownload(server.url(QStringLiteral("/big.bin")).toString(), QString());
    QCOMPARE(theDownloadManager.GetCount(), 1);
    m_frame->SendMessage(WM_COMMAND, ID_DOWNLOAD_MANAGER);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* download = qobject_cast<QAbstractButton*>(window.GetDlgItem(kWindowPauseStopId));
    QVERIFY(download->isEnabled());
    download->click();
    const QString path = m_folder.filePath(QStringLiteral("big.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, orvtest::kSlowWorkMs);
    QVERIFY(theDownloadManager.GetState(0) != int(DOWNLOAD_COMPLETED));

    QVERIFY(setLimitInOptions(*m_frame, false, QStringLiteral("1")));
    QTRY_COMPARE_WITH_TIMEOUT(theDownloadManager.GetState(0), int(DOWNLOAD_COMPLETED), 60000);
    QCOMPARE(orvtest::GeneratedContent::checkFile(path, kSize), QString());
}

ORV_TEST_MAIN(TestDownloadWindowSpeedLimit)
#include "tst_downloadwindow_speedlimit.moc"
