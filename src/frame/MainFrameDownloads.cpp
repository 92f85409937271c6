// The frame between a page's downloads and the download manager: the open-or-save prompt, the
// queue, the end of the queue; and the add-on toolbars hidden at creation and restored later.

#include "MainFrame.h"

#include "DownloadHandOff.h"

#include "downloads/DlgDMStub.h"
#include "downloads/DownloadManager.h"
#include "downloads/DownloadMessages.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"

namespace {
constexpr UINT ID_DOWNLOAD_MANAGER = 57040;
constexpr int kAddonBarFirst = 43826;
constexpr int kAddonBarLast = 44825;
constexpr int kMaxAddonBars = 200;

bool isAddonBar(const orv::toolkit::CommandBar* bar)
{
    return bar && bar->barId() >= kAddonBarFirst && bar->barId() <= kAddonBarLast;
}
} // namespace

void CMainFrame::MapDownloadCommands()
{
    MapCommand(ID_DOWNLOAD_MANAGER, [this] {
        if (auto* window = dynamic_cast<CDlgDM*>(m_pDlgDM))
            window->Show(TRUE);
    });
    MapMessage(UM_DOWNLOAD_QUEUE_ENDED, [this](WPARAM, LPARAM) {
        OnDownloadQueueEnded();
        return LRESULT(0);
    });
    MapMessage(UM_START_DOWNLOAD_QUEUE, [](WPARAM, LPARAM) {
        theDownloadManager.StartQueue(-1);
        return LRESULT(0);
    });
}

BOOL CMainFrame::PromptDownload(const QString& url, const QString& fileName, const QString& sizeText)
{
    if (!g_Settings.DownloadsUseDM)
        return FALSE;
    bool program = false;
    const DownloadChoice choice = RunDownloadPrompt(url, fileName, sizeText, &program);
    if (choice == DownloadChoice::Cancel)
        return FALSE;
    if (choice == DownloadChoice::Save) {
        QueueDownload(url, fileName);
        return TRUE;
    }
    if (OpenActionFor(url, program) == OpenAction::DownloadFirst) {
        // Programs and archives go through the Download Manager window's File Download dialog,
        // which keeps them and shows their folder; nothing is run. Without the window nothing
        // happens.
        if (m_pDlgDM)
            m_strDownloadAndOpen = url;
    } else {
        ::OpenUrlInTab(FALSE, url, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
    }
    return TRUE;
}

void CMainFrame::QueueDownload(const QString& address, const QString& fileName)
{
    if (!g_Settings.DownloadsUseDM)
        return;
    const bool added = theDownloadManager.AddDownload(address, fileName, QString(), 0, true, true);
    if (!added || theDownloadManager.IsRunning())
        return;
    if (g_Settings.DownloadsStart == 1) {
        if (auto* window = dynamic_cast<CDlgDM*>(m_pDlgDM))
            window->Show(TRUE);
    }
}

void CMainFrame::OnDownloadQueueEnded()
{
    theDownloadManager.WaitForWorker();
    if (g_Settings.DownloadsClose == 1 && theDownloadManager.AllCompleted()) {
        if (auto* window = dynamic_cast<CDlgDM*>(m_pDlgDM))
            window->Show(FALSE);
    }
}

void CMainFrame::HideAddonToolbars()
{
    m_arrAddonBarVisible.clear();
    if (!m_pCommandBars)
        return;
    for (int i = m_pCommandBars->count() - 1; i >= 0; --i) {
        orv::toolkit::CommandBar* bar = m_pCommandBars->bar(i);
        if (!isAddonBar(bar))
            continue;
        if (m_arrAddonBarVisible.size() < kMaxAddonBars)
            m_arrAddonBarVisible << bar->isVisible();
        bar->setVisible(false);
    }
}

void CMainFrame::RestoreAddonToolbars()
{
    if (m_arrAddonBarVisible.isEmpty() || !m_pCommandBars)
        return;
    int next = 0;
    for (int i = m_pCommandBars->count() - 1; i >= 0; --i) {
        orv::toolkit::CommandBar* bar = m_pCommandBars->bar(i);
        if (!isAddonBar(bar))
            continue;
        // A toolbar beyond those stored keeps its visibility.
        if (next < m_arrAddonBarVisible.size())
            bar->setVisible(m_arrAddonBarVisible.at(next));
        ++next;
    }
}
