#pragma once

// The update wizard: modeless pages owned by the main frame that check for an update, offer it,
// download and verify its files and hand them to the updater. One state number records how far
// the wizard got; the "Check for updates" command brings back the page of that state.
//
// States: 0 no wizard or start over, 1 checking, 2 update offered, 3 downloading, 4 downloaded,
// 5 finished (no update, a problem, or an update hosted elsewhere).

#include "UpdateRelease.h"

#include "platform/framework/Dialog.h"

#include <QFile>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <array>

class CUpdateWizard;

// What the wizard asks of the main frame.
class CUpdateWizardHost
{
public:
    virtual ~CUpdateWizardHost() = default;
    // The parent of the pages and the window whose visibility drives the animation.
    virtual QWidget* GetMainWindow() const = 0;
    // Whether the computer is connected at all.
    virtual bool IsConnectedToInternet() = 0;
    // Whether a connection to the address can be made now.
    virtual bool CheckConnection(const QString& address) = 0;
    // Whether a connection attempt is allowed.
    virtual bool AttemptConnect() = 0;
    // A new tab showing the address.
    virtual void OpenUrlInNewTab(const QString& address) = 0;
    // The main frame's whole close path (WM_CLOSE).
    virtual void CloseMainFrame() = 0;
    // The "Check for updates" button's icon during a download; a null icon gives the button
    // back its own.
    virtual void SetUpdateButtonIcon(const QIcon& icon) = 0;
};

// A page of the wizard: a modeless dialog that knows its wizard.
class CUpdatePage : public CDialog
{
public:
    CUpdatePage(CUpdateWizard* wizard, UINT nIDTemplate, DialogTemplateSetup setup);
    BOOL OnInitDialog() override;

protected:
    // Points a link control at an address and opens it (http and https only) when clicked.
    void SetLink(UINT nID, const QString& address, const QString& text = {});
    void SetBold(UINT nID, int pixels, const QString& family);
    CUpdateWizard* m_pWizard;
};

class CPT_CheckingForUpdatesDialog : public CUpdatePage
{
public:
    explicit CPT_CheckingForUpdatesDialog(CUpdateWizard* wizard);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    int m_nTick = 0;

private:
    void SetProgress(int value);
    // Fetches the description and its signature; false when the check ended.
    bool FetchReleaseList(const QString& path);
};

class CPT_UpdateAvaibleDialog : public CUpdatePage
{
public:
    explicit CPT_UpdateAvaibleDialog(CUpdateWizard* wizard, UINT nIDTemplate = 55135);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void SetNameText(const QString& name);
    QString m_strName;

protected:
    void showEvent(QShowEvent* event) override;
    virtual void OnNotNow();
    void OnDownloadNow();
};

class CPT_PassiveUpdateAvaibleDialog : public CPT_UpdateAvaibleDialog
{
public:
    explicit CPT_PassiveUpdateAvaibleDialog(CUpdateWizard* wizard);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
};

class CPT_NoUpdatesFound : public CUpdatePage
{
public:
    explicit CPT_NoUpdatesFound(CUpdateWizard* wizard);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// The "Connection problem" page, also shown modally by the command when there is no connection.
class CPT_WelcomeToSoftwareUpdate : public CUpdatePage
{
public:
    explicit CPT_WelcomeToSoftwareUpdate(CUpdateWizard* wizard);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    // The reason shown in control 55010.
    void SetReason(const QString& reason);
};

class CPT_DownloadUpdate : public CUpdatePage
{
public:
    explicit CPT_DownloadUpdate(CUpdateWizard* wizard);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnCancel() override;

    // Downloads and checks every file of the chosen release; true when it ended normally.
    bool DownloadUpdateFiles();
    bool DownloadUpdateFile(const QString& address, const QString& localPath, int number, quint64 size);
    void FinishUpdateDownload();

    std::array<QIcon, 8> m_arrIcons;
    int m_nFrame = 1;
    int m_nFiles = 0;
    quint64 m_nTotal = 0;
    quint64 m_nWritten = 0;
    QString m_strStatus;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetStatus(const QString& text);
    // Ends a download that failed (with the message) or was cancelled (without).
    void EndDownload(const QString& message);
    bool WriteListLine(const QString& path, const QString& name);
    QFile m_list;
    QFile m_listCopy;
};

class CPT_UpdateDownloaded : public CUpdatePage
{
public:
    explicit CPT_UpdateDownloaded(CUpdateWizard* wizard);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void OnRestartNow();
};

// The modal "Critical Update" question: IDOK Continue, IDCANCEL Exit Orvella.
class CUpdateWarning : public CDialog
{
public:
    CUpdateWarning(QWidget* parent = nullptr);
};

class CUpdateWizard
{
public:
    explicit CUpdateWizard(CUpdateWizardHost* host);
    ~CUpdateWizard();
    CUpdateWizard(const CUpdateWizard&) = delete;
    CUpdateWizard& operator=(const CUpdateWizard&) = delete;

    // The "Check for updates" command.
    void OnCheckForUpdates();
    // The command's menu text for the state, or empty when the item keeps its text.
    QString MenuText() const;
    // Whether one of the Checking, Update available, Download, Update downloaded or Connection
    // problem pages is showing (alerts wait then).
    bool IsBusyPageVisible() const;
    // The pages the close deletes (all but the Checking and passive pages).
    void DeleteClosingPages();
    void DeleteAllPages();

    CUpdateWizardHost* Host() const { return m_pHost; }

    int m_nUpdateState = 0;
    UpdateFileList m_files;
    // Where the description, the files and the lists go, and where the updater is put and
    // started from. Both end in "/".
    QString m_strTempFolder;
    QString m_strProgramFolder;
    QString m_strDescriptionAddress;

    QPointer<CPT_CheckingForUpdatesDialog> m_pCheckingPage;
    QPointer<CPT_DownloadUpdate> m_pDownloadPage;
    QPointer<CPT_NoUpdatesFound> m_pNoUpdatesPage;
    QPointer<CPT_UpdateAvaibleDialog> m_pUpdateAvailablePage;
    QPointer<CPT_UpdateDownloaded> m_pUpdateDownloadedPage;
    QPointer<CPT_WelcomeToSoftwareUpdate> m_pUpdateProblemPage;
    QPointer<CPT_PassiveUpdateAvaibleDialog> m_pPassivePage;

    // Shows the Connection problem page with a reason, ending the check (state 5).
    void ShowProblem(const QString& reason);
    // The name the updater has in the program folder.
    static QString UpdaterName();

private:
    CUpdateWizardHost* m_pHost;
};
