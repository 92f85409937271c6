#pragma once

// The application object: start-up in its fixed order, the activity stamp and the cloaking rule
// while the program runs, and the saves at exit.
//
// No process-wide handler resumes the program after a crash: a fault ends the process.

#include "ActivityClock.h"
#include "CloakingRule.h"
#include "StoreTrouble.h"
#include "process/SelfRestart.h"
#include "updates/UpdateFlags.h"

#include "platform/framework/WinApp.h"

#include <QStringList>

#include <optional>

class CMainFrame;

class COrvApp : public CWinApp
{
public:
    // clock gives the seconds since system start; tests pass their own.
    explicit COrvApp(ActivityClock clock = SecondsSinceSystemStart);
    ~COrvApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Start-up's own processing of the shell command: ".url" files and addresses open in a tab,
    // everything else goes to the framework.
    BOOL HandleShellCommand(CCommandLineInfo& rCmdInfo);
    void OnAppAbout();

    // The arguments start-up parses instead of the process's own (tests).
    void SetCommandLine(const QStringList& arguments) { m_arguments = arguments; }
    const CCommandLineInfo& GetCommandLineInfo() const { return m_cmdInfo; }
    CCloakingRule& GetCloakingRule() { return m_cloaking; }
    // TRUE once start-up has made the main frame: only then does the exit save anything.
    bool IsFrameCreated() const { return m_bFrameCreated; }
    // TRUE once start-up has run to its end.
    bool IsStarted() const { return m_bStarted; }

    // The registry key below the user's Software key that holds the profile.
    static constexpr const char* kRegistryKey = "Fennick\\Orvella\\3.2";

protected:
    // Start-up's single-instance check; FALSE when a running copy took over.
    virtual BOOL CheckSingleInstance();
    // The main frame, not yet created.
    virtual CMainFrame* CreateMainFrame();

private:
    void RunOnceAfterCreation(CMainFrame* frame);
    void OpenShellCommandAddress(const QString& address);

    CCloakingRule m_cloaking;
    CStoreTrouble m_storeTrouble;
    CCommandLineInfo m_cmdInfo;
    std::optional<QStringList> m_arguments;
    bool m_bFrameCreated = false;
    bool m_bStarted = false;
    // Set while this copy read a restart's "reload_mode_" and has not cleared it yet.
    bool m_bReloadModeToClear = false;
    // The start ended for missing support files: the exit tells the caller with a failure status.
    bool m_bSupportFilesMissing = false;
};

