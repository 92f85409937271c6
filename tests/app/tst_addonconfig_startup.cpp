// The start-up dialog's "Always show" switch lasts from one start to the next through the add-on
// configuration file.

#include "MainFrameFixture.h"

#include "TestEnvironment.h"

#include "settings/FrameSettings.h"
#include "frame/MainFrame.h"
#include "frame/StartupDlgs.h"

#include "platform/framework/MessageBox.h"
#include "addons/AddonConfig.h"
#include "addons/NewAddons.h"
#include "system/PreferencesPaths.h"

#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace mainframe_test;

class TestAddonConfigStartup : public QObject
{
    Q_OBJECT
private slots:
    // The user configuration file is removed so that the first start finds none and keeps the
    // default for bShowStartup.
    void initTestCase()
    {
        app();
        QFile::remove(GetUserConfigPath());
    }

    // Destroys a frame still alive, then delivers pending deferred deletes so the QPointer becomes
    // null before the next start.
    void cleanup()
    {
        if (m_frame && !m_frame->IsDestroyed())
            m_frame->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app().m_pMainWnd = nullptr;
    }

    void uncheckedAlwaysShowStaysOffAtTheNextStart()
    {
        // Fresh settings with the current first-run version, so the start is not treated as a
        // first run.
        g_Settings = FrameSettings();
        g_Settings.bFirstRun = GetFirstRunVersion();
        g_Settings.ConfirmExit = 0;
        startFrame();
        QVERIFY(bShowStartup); // no file yet: the default
        m_frame->ShowStartupDialog();
        CStartupDlg* dialog = openStartupDialog(*m_frame);
        QVERIFY(dialog);
        // Unchecking "Always show" (41029) and pressing OK must turn bShowStartup off at once.
        qobject_cast<QCheckBox*>(dialog->GetDlgItem(41029))->setChecked(false);
        qobject_cast<QPushButton*>(dialog->GetDlgItem(IDOK))->click();
        QVERIFY(!bShowStartup);

        // Answers any message box the close shows, so that closing cannot block the test.
        CMessageBoxResponder boxes;
        m_frame->OnClose();
        QVERIFY(m_frame->IsDestroyed());
        // Closing the frame must write the add-on configuration file.
        QVERIFY(!IsAddonConfigMissing());

        // The next start reads the switch back and shows no dialog.
        bShowStartup = true;
        cleanup();
        startFrame();
        QVERIFY(!bShowStartup);
        m_frame->ShowStartupDialog();
        QVERIFY(!openStartupDialog(*m_frame));
    }

private:
    void startFrame()
    {
        m_frame = new CMainFrame;
        QVERIFY(m_frame->LoadFrame(IDR_MAINFRAME));
        app().m_pMainWnd = m_frame;
    }

    // QPointer becomes null once the frame is deleted, which cleanup relies on.
    QPointer<CMainFrame> m_frame;
};

ORV_TEST_MAIN(TestAddonConfigStartup)
#include "tst_addonconfig_startup.moc"
