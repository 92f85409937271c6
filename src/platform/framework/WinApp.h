#pragma once

// The application object: start-up (InitInstance), the message loop on QApplication::exec with
// pre-translation of input and idle processing, exit (ExitInstance), the document templates,
// the standard command line and the recent-file list.

#include "CmdTarget.h"
#include "Wnd.h"

#include "platform/registry/AppProfile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class CMultiDocTemplate;
class CDocument;
class CRecentFileList;
namespace orv::framework { class AppEventHooks; }

// The framework's standard command line. Switches start with "-" only, so an absolute path
// is always an argument.
class CCommandLineInfo
{
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

    virtual ~CCommandLineInfo();
    // One argument: param without its "-" when bFlag; bLast for the last one.
    virtual void ParseParam(const QString& param, BOOL bFlag, BOOL bLast);

    ShellCommand m_nShellCommand = FileNew;
    QString m_strFileName;
    QString m_strPrinterName;
    QString m_strDriverName;
    QString m_strPortName;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;

private:
    void ParseParamFlag(const QString& param);
    void ParseParamNotFlag(const QString& param);
    void ParseLast(BOOL bLast);
};

class CWinApp : public CCmdTarget
{
public:
    // The one application object of the process; made before or after QApplication.
    explicit CWinApp(const QString& appName = QString());
    ~CWinApp() override;

    // Start-up; FALSE ends the program (the main window, if any, is destroyed and
    // ExitInstance runs).
    virtual BOOL InitInstance();
    // Exit work after the loop; the answer is the process's exit code.
    virtual int ExitInstance();
    // Called when the queue has emptied, with a count that restarts at 0 after each message;
    // TRUE asks for another call. The base updates the frames' command states and titles at 0.
    virtual BOOL OnIdle(LONG lCount);
    // Every input message passes here before it is dispatched; TRUE swallows it. The base
    // offers it to the target window and its parents up to the main window.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // The message loop; ExitInstance's answer when it ends.
    virtual int Run();

    // InitInstance, then Run (or ExitInstance when start-up failed). What main() calls.
    int Execute();
    // Installs pre-translation and idle processing on the running QApplication (Execute
    // does it; tests that drive the loop themselves call it).
    void AttachToEventLoop();

    // Document templates; the application owns them.
    void AddDocTemplate(CMultiDocTemplate* pTemplate);
    const QList<CMultiDocTemplate*>& GetDocTemplates() const { return m_templates; }
    virtual CDocument* OpenDocumentFile(const QString& path);
    void OnFileNew();
    // Asks for a file (DoPromptFileName) and opens it through OpenDocumentFile.
    void OnFileOpen();
    // The file chooser: TRUE with fileName set when the user picked one. Tests override it.
    virtual BOOL DoPromptFileName(QString& fileName, BOOL bOpenFileDialog);
    void CloseAllDocuments(BOOL bEndSession);

    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    void ParseCommandLine(CCommandLineInfo& rCmdInfo, const QStringList& arguments);
    virtual BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // The recent-file list (nMaxMRU entries, section "Recent File List", "File1".."FileN").
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void SaveStdProfileSettings();
    virtual void AddToRecentFileList(const QString& path);
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }
    // The recent-file commands (ID_FILE_MRU_FILE1 + index): open that file; an entry whose file
    // is gone or does not open is told and leaves the list. Enabled for used entries only.
    void OnOpenRecentFile(UINT nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);

    const QString& GetAppName() const { return m_pszAppName; }

    // The profile functions, stored under HKEY_CURRENT_USER\Software\<registry key>\<app name>.
    // Before SetRegistryKey reads give the default and writes fail.
    void SetRegistryKey(const QString& registryKey);
    const CAppProfile& GetAppProfile() const { return m_profile; }
    UINT GetProfileInt(const QString& section, const QString& entry, int nDefault) const;
    QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue = QString()) const;
    // TRUE and the bytes when the value is there; *data is left alone otherwise.
    BOOL GetProfileBinary(const QString& section, const QString& entry, QByteArray* data) const;
    BOOL WriteProfileInt(const QString& section, const QString& entry, int nValue);
    // A null entry removes the whole section, a null value removes the entry.
    BOOL WriteProfileString(const QString& section, const QString& entry, const QString& value);
    BOOL WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data);

    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    QString m_pszAppName;

private:
    friend void AfxPostQuitMessage(int nExitCode);
    QList<CMultiDocTemplate*> m_templates;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    std::unique_ptr<orv::framework::AppEventHooks> m_hooks;
    CAppProfile m_profile;
    int m_nExitCode = 0;
};

// OLE and the control container need no set-up here; kept so start-up reads as it should.
inline BOOL AfxOleInit() { return TRUE; }
inline void AfxEnableControlContainer() {}

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Ends the message loop with that exit code once control returns to it.
void AfxPostQuitMessage(int nExitCode);
