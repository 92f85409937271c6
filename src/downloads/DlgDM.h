#pragma once

#include "DownloadWindow.h"
#include "OpenedDownloads.h"
#include "Url.h"

#include "platform/framework/Dialog.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class CHttpDownloadDlg;
class CXListCtrl;

// The "Download Manager" window: modeless, made once hidden by the main frame. It lists the
// queue with each item's state, starts, pauses, removes and opens downloads, shows the figures
// of the download in progress, keeps the download folder and the speed limit, and is the window
// the download engine reports to.
class CDlgDM : public CDialog, public IDownloadWindow
{
public:
    enum { IDD = 49148 };

    CDlgDM();
    ~CDlgDM() override;

    // Create() makes it modeless: initialised and registered with the engine, not shown.
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // IDownloadWindow
    QWidget* DownloadWindow() override { return this; }
    void Show(bool show) override;
    void AddItem(const CUrl& record) override;
    void ClearFigures() override;

    // The Options changed the settings: the speed limit they hold is the one in force, also for
    // the transfer going on, and an open window shows it and the download folder.
    void SettingsChanged();
    void UpdatePauseButton();
    // Downloads the address in the File Download dialog, above owner (this window when none),
    // into a private temporary file named after name, and opens it there with the desktop (a
    // program's folder is shown; nothing is run).
    void DownloadAndOpen(const QString& url, const QString& name, QWidget* owner = nullptr);

    CXListCtrl& List() const { return *m_list; }

    QString m_strFolder;
    QString m_strSpeed;
    bool m_bProgressShown = false;

private:
    void InitList();
    void Refresh();
    void KeepStatusLinesStill();
    void ClearLines();
    void SetItemState(int index, int state);
    QString StatusText(int index, int state) const;
    void ShowSelectedItem();
    void ShowSelectedItem(bool runGoing);
    void ShowRunFigures();
    int FirstSelectedToDo() const;
    void UpdateData(bool save);
    void ShowSettings();

    void OnPauseStop();
    void OnRemove();
    void OnRemoveAll();
    void DiscardUnfinishedFiles(const QList<CUrlPtr>& removed);
    void OnOpen();
    void OnItemChanged();
    void OnCleanUpFolder();
    void OnOpenFolder();
    void ShowDeletedFilesAsReady(const QString& folder);
    void OnSpeedLimitCheck();
    void OnSetSpeedLimit();
    void OnItemStarted(int index);
    void OnDownloadProgress();

    CXListCtrl* m_list = nullptr;
    bool m_bUseSpeedLimit = false;
    // The speed limit as the window last showed or stored it: OK stores only what differs.
    bool m_bShownUseSpeedLimit = false;
    QString m_strShownSpeed;
    // During a run the lines below the list show the selected failed item, not the run.
    bool m_bSelectedShown = false;
    CHttpDownloadDlg* m_pHttpDlg = nullptr;
    // Files Open fetched; those handed to a program go with this window, at the program's end.
    COpenedDownloads m_openedDownloads;
};
