// The frame between a page's downloads and the download manager: the download hook, the
// open-or-save question, the queue, the end of the queue; and the add-on toolbars hidden at
// creation and restored later.

#include "MainFrame.h"

#include "DownloadPrompt.h"

#include "downloads/DlgDM.h"
#include "downloads/DownloadLists.h"
#include "downloads/DownloadManager.h"
#include "downloads/DownloadMessages.h"
#include "downloads/TransferFigures.h"
#include "settings/FrameSettings.h"
#include "view/BrowserViewHost.h"
#include "view/OrvView.h"
#include "platform/framework/MessageBox.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"
#include "platform/os/UnaskedWindows.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

constexpr UINT ID_DOWNLOAD_MANAGER = 57040;
constexpr int kAddonBarFirst = 43826;
constexpr int kAddonBarLast = 44825;
constexpr int kMaxAddonBars = 200;

bool isAddonBar(const orv::toolkit::CommandBar* bar)
{
    return bar && bar->barId() >= kAddonBarFirst && bar->barId() <= kAddonBarLast;
}

bool isHookedScheme(const QString& address)
{
    return address.startsWith(QLatin1String("http:")) || address.startsWith(QLatin1String("https:"))
        || address.startsWith(QLatin1String("ftp:"));
}

} // namespace

void CMainFrame::CreateDownloadManager()
{
    if (g_Settings.DownloadsFolder.isEmpty())
        g_Settings.DownloadsFolder = GetDesktopFolder();
    theDownloadManager.SetNotifyWindow(this);
    auto* window = new CDlgDM;
    if (window->Create())
        m_pDlgDM = window;
    else
        delete window;
    InstallDownloadHook();
}

void CMainFrame::MapDownloadCommands()
{
    MapCommand(ID_DOWNLOAD_MANAGER, [this] {
        if (m_pDlgDM)
            m_pDlgDM->Show(true);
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

bool CMainFrame::OffersDownloadHook() const
{
    if (const auto* view = dynamic_cast<const COrvView*>(GetActiveTabView())) {
        if (!isHookedScheme(view->m_strNavigatingUrl))
            return false;
    }
    return g_Settings.DownloadsUseDM != 0;
}

void CMainFrame::InstallDownloadHook()
{
    // Downloads get the page's cookies and agent, so they fetch what the page would.
    auto* profile = &orv::webcontrol::WebProfile::instance();
    theDownloadManager.CHttpDownloader::m_cookieSource = [profile] { return profile->cookieLines(); };
    theDownloadManager.CHttpDownloader::m_strUserAgent = profile->userAgent();
    // A login the user gave a page serves that server's downloads for the rest of the run.
    const CHttpDownloader::KnownLogins logins = [profile](const QUrl& server, const QString& realm, QString& user,
                                                          QString& password) {
        return profile->pageLogins().find(server, realm, user, password);
    };
    theDownloadManager.CHttpDownloader::m_knownLogins = logins;
    // The control's own download windows give their figures as the Download Manager window does.
    profile->setDownloadFigureTexts({[](qint64 done, qint64 total) { return FormatDoneOfTotal(ULONGLONG(done), ULONGLONG(total)); },
                                     [](qint64 bytes) { return FormatSize(ULONGLONG(bytes)); },
                                     [](double rate, qint64 seconds) { return FormatRateAndTimeLeft(rate, seconds); }});

    QPointer<CMainFrame> self(this);
    profile->setDownloadHook([self, profile, logins](const orv::webcontrol::DownloadInfo& info,
                                                     orv::webcontrol::WebBrowser* origin) {
        if (!self || !self->OffersDownloadHook())
            return false;
        g_bDownloadHandedOff = 1;
        if (auto* view = dynamic_cast<COrvView*>(self->GetActiveTabView()))
            COrvView::ShowLoadingIcon(view, false);
        // Encoded as it goes on the wire: a decoded space or letter is no address the transfer takes.
        const QString url = info.url.toString(QUrl::FullyEncoded);
        const QString referrer = origin ? origin->LocationURL() : QString();
        const QString agent = profile->userAgent();
        // The engine's own download is dropped when this returns; the probe and the question
        // come after its signal.
        QTimer::singleShot(0, self.data(), [self, url, referrer, agent, profile, logins] {
            if (!self)
                return;
            // A page's download: its questions come whatever the user is doing by then.
            const orv::os::UnaskedWork unasked;
            CCustomDM hook(self.data());
            hook.Download(url, referrer, agent, [profile] { return profile->cookieLines(); }, logins);
        });
        return true;
    });
}

void CMainFrame::ShowActiveLoadingIcon(bool start)
{
    QPointer<CMainFrame> self(this);
    QMetaObject::invokeMethod(this, [self, start] {
        if (!self)
            return;
        if (auto* view = dynamic_cast<COrvView*>(self->GetActiveTabView()))
            COrvView::ShowLoadingIcon(view, start);
    }, Qt::QueuedConnection);
}

BOOL CMainFrame::PromptDownload(const QString& url, const QString& name, const QString& size)
{
    if (!g_Settings.DownloadsUseDM)
        return FALSE;
    bool program = false;
    const DownloadChoice choice = RunDownloadPrompt(url, name, size, &program, DownloadQuestionOwner());
    if (choice == DownloadChoice::Cancel)
        return FALSE;
    if (choice == DownloadChoice::Save) {
        QueueDownload(url, name);
        return TRUE;
    }
    // Every Open goes through the File Download dialog into a private folder of its own: a tab
    // would only start the same download again on this engine. Programs and archives are
    // handled as the dialog does; other files open with the desktop once complete, and a
    // program is never run.
    if (m_pDlgDM)
        m_pDlgDM->DownloadAndOpen(url, name, DownloadQuestionOwner());
    return TRUE;
}

QWidget* CMainFrame::DownloadQuestionOwner()
{
    // The Download Manager window stays on top of the frame: a question owned by the frame
    // would open underneath it.
    if (m_pDlgDM && m_pDlgDM->isVisible() && !m_pDlgDM->isMinimized())
        return m_pDlgDM;
    return this;
}

void CMainFrame::QueueDownload(const QString& url, const QString& name)
{
    if (!g_Settings.DownloadsUseDM)
        return;
    const QString fileName = SafeDownloadName(name.isEmpty() ? NameFromUrl(url) : name);
    bool queuedBefore = false;
    if (!theDownloadManager.AddDownload(url, name, QString(), DOWNLOAD_READY, true, true, &queuedBefore)) {
        // The engine refuses an item it already has; the user is told instead of nothing.
        if (queuedBefore)
            ::MessageBox(DownloadQuestionOwner(),
                         QStringLiteral("\"%1\" is already in the Download Manager's list; it was not added again.")
                             .arg(fileName),
                         QStringLiteral("Orvella"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (theDownloadManager.IsRunning() || !m_pDlgDM)
        return;
    m_pDlgDM->UpdatePauseButton();
    if (g_Settings.DownloadsStart == 1)
        m_pDlgDM->Show(true);
}

void CMainFrame::OnDownloadQueueEnded()
{
    theDownloadManager.WaitForWorker();
    if (g_Settings.DownloadsClose == 1 && theDownloadManager.AllCompleted() && m_pDlgDM)
        m_pDlgDM->Show(false);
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
