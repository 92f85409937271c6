// The update service in the main frame: an alert the background check fetched is shown as a
// toast only when it is new and no wizard page is up; the toast's links; the update command.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "frame/MisXTPPopupControl.h"
#include "frame/OptionsCopy.h"
#include "settings/FrameSettings.h"

#include "platform/framework/Dialog.h"
#include "updates/UpdateCheckThread.h"
#include "updates/UpdateWizard.h"

#include <QtTest>

namespace {

using FrameRun = mainframe_test::ShownFrame;

// Finds the position of the popup item with the given id by scanning all GetItemCount entries;
// returns -1 when no item matches, and callers pass the result straight to OnAlertPopupNotify.
int itemIndex(const CMisXTPPopupControl* popup, int id)
{
    for (int i = 0; i < popup->GetItemCount(); ++i) {
        if (popup->GetItem(i).id == id)
            return i;
    }
    return -1;
}

} // namespace

class TestMainFrameUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Sets up the application with tabs once for every slot; each test then builds its own
        // FrameRun.
        mainframe_test::appWithTabs();
    }

    // Each row gives the stored last-alert date, the fetched date, whether a wizard page is up,
    // and whether the toast should end up visible.
    void alertShownWhenNew_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("wizardBusy");
        QTest::addColumn<bool>("shown");
        QTest::newRow("new alert") << "2011-01-01" << "2012-02-02" << false << true;
        QTest::newRow("same date") << "2012-02-02" << "2012-02-02" << false << false;
        // The stored value has a trailing space, so "2012-02-02 " differs from "2012-02-02" and
        // the toast shows: no trimming happens before the dates are compared.
        QTest::newRow("dates compare exactly") << "2012-02-02 " << "2012-02-02" << false << true;
        // An empty fetched date shows nothing, even though it differs from the stored date.
        QTest::newRow("empty date") << "2011-01-01" << "" << false << false;
        QTest::newRow("wizard page up: dropped") << "2011-01-01" << "2012-02-02" << true << false;
    }
    void alertShownWhenNew()
    {
        QFETCH(QString, last);
        QFETCH(QString, date);
        QFETCH(bool, wizardBusy);
        FrameRun run;
        QVERIFY(run.created);
        g_Settings.LastAlertTime = last;
        if (wizardBusy) {
            // Creating and showing the update-available page on the frame's own wizard puts a
            // wizard page up, the state in which the alert is dropped.
            CUpdateWizard* wizard = run.frame->GetUpdateWizard();
            wizard->m_pUpdateAvailablePage = new CPT_UpdateAvaibleDialog(wizard);
            wizard->m_pUpdateAvailablePage->Create(run.frame);
            wizard->m_pUpdateAvailablePage->show();
        }
        AlertInfo alert;
        alert.date = date;
        alert.imageUrl = QStringLiteral("https://example.com/a.png");
        alert.url = QStringLiteral("https://example.com/offer");
        run.frame->OnAlertFetched(alert);
        // Posted events are sent and then processed, so any work OnAlertFetched posted runs before
        // the checks.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The date is taken whether or not the toast shows.
        QCOMPARE(g_Settings.LastAlertTime, date);
        QFETCH(bool, shown);
        // m_pAlertPopup is null when no toast was ever built, so the pointer is tested before
        // isVisible.
        QCOMPARE(run.frame->m_pAlertPopup && run.frame->m_pAlertPopup->isVisible(), shown);
        if (shown) {
            // A shown toast has the fixed 250 by 176 size and keeps the alert's url for its links.
            QCOMPARE(run.frame->m_pAlertPopup->size(), QSize(250, 176));
            QCOMPARE(run.frame->m_strAlertUrl, QStringLiteral("https://example.com/offer"));
        }
    }

    // "Click here" opens the alert dialog; Continue opens the alert's page only when it is a
    // web address. The close item closes the toast.
    void toastLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("newTabs");
        QTest::newRow("continue, web page") << "SERVER" << int(IDOK) << 1;
        QTest::newRow("continue, file address") << "file:///etc/hostname" << int(IDOK) << 0;
        QTest::newRow("continue, script address") << "javascript:alert(1)" << int(IDOK) << 0;
        QTest::newRow("cancel") << "https://example.invalid/" << int(IDCANCEL) << 0;
    }
    void toastLinks()
    {
        QFETCH(QString, url);
        QFETCH(int, answer);
        orvtest::HttpServer server;
        server.addPage(QStringLiteral("/offer"), "<html><title>Offer</title></html>");
        // Swaps the row's "SERVER" text for the test server's /offer address, which is known only
        // once the server is up; that web page is the one row expected to add a tab.
        if (url == QLatin1String("SERVER"))
            url = server.url(QStringLiteral("/offer")).toString();
        FrameRun run;
        QVERIFY(run.created);
        // Clearing the stored date makes any fetched date new, so the toast shows.
        g_Settings.LastAlertTime.clear();
        AlertInfo alert;
        alert.date = QStringLiteral("d");
        alert.imageUrl = QStringLiteral("https://example.com/a.png");
        alert.url = url;
        run.frame->OnAlertFetched(alert);
        QCoreApplication::sendPostedEvents();
        CMisXTPPopupControl* popup = run.frame->m_pAlertPopup;
        QVERIFY(popup && popup->isVisible());
        // The tab count is read before the click so the row's newTabs can be checked as a
        // difference.
        const int tabs = run.frame->GetTabCount();
        CDialogResponder responder;
        // The queued answer is what the dialog opened by the click returns: IDOK for Continue,
        // IDCANCEL to cancel.
        responder.queueAnswer(answer);
        // Whatever the answer, the notify must report 1, exactly one dialog with template 2013
        // must run, and the toast must hide.
        QCOMPARE(run.frame->OnAlertPopupNotify(1, itemIndex(popup, 59001)), LRESULT(1));
        QCOMPARE(responder.templates(), QList<UINT>{2013});
        QVERIFY(!popup->isVisible());
        QFETCH(int, newTabs);
        QCOMPARE(run.frame->GetTabCount(), tabs + newTabs);

        // The earlier click hid the toast, so OnShowAlert brings it back for the remaining items.
        run.frame->OnShowAlert(0, 0);
        QVERIFY(popup->isVisible());
        // "Options" opens the Options dialog on the Safety Filter page, once the click is over.
        QList<int> optionsPages;
        SetOptionsDialogRunner([&](COptionsValues&, int startPage) {
            optionsPages << startPage;
            return IDCANCEL;
        });
        run.frame->OnAlertPopupNotify(1, itemIndex(popup, 59002));
        // The runner is not called during the notify itself; QTRY_COMPARE then spins the event
        // loop until it is called once with start page 9.
        QVERIFY(optionsPages.isEmpty());
        QTRY_COMPARE(optionsPages, QList<int>{9});
        // The runner is reset because its lambda captures a local list that is about to go out of
        // scope.
        SetOptionsDialogRunner(nullptr);
        // Opening Options leaves the toast up; only item 59000 closes it here.
        QVERIFY(popup->isVisible());
        run.frame->OnAlertPopupNotify(1, itemIndex(popup, 59000));
        QVERIFY(!popup->isVisible());
    }

    void alertWithoutImageShowsNothing()
    {
        FrameRun run;
        QVERIFY(run.created);
        // With no image url, OnShowAlert builds no popup, so m_pAlertPopup stays null.
        run.frame->m_strAlertImageUrl.clear();
        run.frame->OnShowAlert(0, 0);
        QVERIFY(!run.frame->m_pAlertPopup);
    }

    // The update command reaches the wizard: without a connection, only the modal
    // Connection problem page.
    void updateCommandWithoutConnection()
    {
        FrameRun run;
        QVERIFY(run.created);
        CDialogResponder responder;
        // Every dialog is cancelled, so a modal wizard page returns at once.
        responder.setAnswerFunction([](CDialog&) { return int(IDCANCEL); });
        run.frame->OnCheckForUpdates();
        QVERIFY(run.frame->m_pUpdateWizard);
        // Either path passes: if any dialog ran, it must be only template 55155; otherwise the
        // wizard must have made its checking page.
        if (!responder.templates().isEmpty())
            QCOMPARE(responder.templates(), QList<UINT>{55155});
        else
            QVERIFY(run.frame->m_pUpdateWizard->m_pCheckingPage);
    }
};

ORV_TEST_MAIN(TestMainFrameUpdates)
#include "tst_mainframe_updates.moc"
