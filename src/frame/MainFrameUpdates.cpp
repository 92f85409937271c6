/*
 * Connects the main frame to the update service and shows alert toasts. A background thread is
 * started with copies of the frame's settings. It can post the Check for Updates command, which
 * creates the wizard on first use, or hand over a fetched alert. A new alert is posted to
 * OnShowAlert, which rebuilds and places the toast. Clicks on the toast come back through
 * OnAlertPopupNotify, matched by the item ids below.
 */
#include "MainFrame.h"

#include "MisXTPPopupControl.h"
#include "PT_StatusBar.h"

#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"

#include "platform/framework/CmdUI.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "updates/DlgAlert.h"
#include "updates/UpdateCheckThread.h"
#include "updates/UpdateFlags.h"
#include "updates/UpdateRelease.h"
#include "updates/UpdateTransfer.h"
#include "updates/UpdateWizard.h"

#include "platform/os/KnownFolders.h"

#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace {

// Clicks on an item with this id leave the toast open; the title item is given no id of its own.
constexpr int kAlertTitleItem = 0;
// OnAlertPopupNotify tells the toast's link items apart by these ids.
constexpr int ID_ALERT_CLOSE = 59000;
constexpr int ID_ALERT_MORE = 59001;
constexpr int ID_ALERT_OPTIONS = 59002;
// The Options command; the Options dialog opens on its Safety Filter page from the toast.
constexpr int kSafetyFilterPage = 9;

} // namespace

// The main frame as the wizard's host.
class CFrameUpdateHost : public CUpdateWizardHost
{
public:
    // The frame is not owned; DestroyUpdateService deletes this host after the wizard that uses
    // it.
    explicit CFrameUpdateHost(CMainFrame* frame) : m_frame(frame) {}

    QWidget* GetMainWindow() const override { return m_frame; }
    bool IsConnectedToInternet() override { return SystemReportsConnection(); }
    bool CheckConnection(const QString& address) override { return CheckConnectionTo(address); }
    bool AttemptConnect() override { return true; }
    void OpenUrlInNewTab(const QString& address) override
    {
        OpenUrlInTab(FALSE, address, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
    }
    // Posted rather than called, so the close runs after the wizard's current call has returned.
    void CloseMainFrame() override { m_frame->PostMessage(WM_CLOSE, 0, 0); }
    void SetUpdateButtonIcon(const QIcon& icon) override
    {
        orv::toolkit::CommandBars* bars = m_frame->GetCommandBars();
        if (!bars)
            return;
        // Every control bound to the command, in any bar, gets the icon.
        for (orv::toolkit::Control* control : bars->controls(int(ID_CHECK_FOR_UPDATES)))
            control->setIcon(icon);
    }

private:
    CMainFrame* m_frame;
};

void CMainFrame::MapUpdateCommands()
{
    MapCommand(ID_CHECK_FOR_UPDATES, [this] { OnCheckForUpdates(); });
    MapUpdateCommandUI(ID_CHECK_FOR_UPDATES, [this](CCmdUI* ui) { OnUpdateCheckForUpdates(ui); });
    MapMessage(UM_SHOW_ALERT, [this](WPARAM wParam, LPARAM lParam) { return OnShowAlert(wParam, lParam); });
}

// Built on first use; the host must exist first because the wizard is constructed with it.
CUpdateWizard* CMainFrame::GetUpdateWizard()
{
    if (!m_pUpdateWizard) {
        m_pUpdateHost = new CFrameUpdateHost(this);
        m_pUpdateWizard = new CUpdateWizard(m_pUpdateHost);
    }
    return m_pUpdateWizard;
}

void CMainFrame::DestroyUpdateService()
{
    // The thread goes first, since its callbacks post to and call into this frame; then the wizard
    // goes before the host it points to.
    StopUpdateThread();
    delete m_pUpdateWizard;
    m_pUpdateWizard = nullptr;
    delete m_pUpdateHost;
    m_pUpdateHost = nullptr;
}

void CMainFrame::OnCheckForUpdates()
{
    GetUpdateWizard()->OnCheckForUpdates();
}

void CMainFrame::OnUpdateCheckForUpdates(CCmdUI* pCmdUI)
{
    // Before the wizard exists, the menu text is left as it is; this never creates the wizard.
    const QString text = m_pUpdateWizard ? m_pUpdateWizard->MenuText() : QString();
    if (!text.isEmpty())
        pCmdUI->SetText(text);
}

void CMainFrame::StartUpdateThread()
{
    // At most one thread; a second call does nothing.
    if (m_pUpdateThread)
        return;
    // The thread gets copies of what it reads; its results come back by queued calls.
    BackgroundCheckSettings settings;
    settings.UpdateCheckOnStart = g_Settings.UpdateCheckOnStart;
    settings.DisplayAlerts = g_Settings.DisplayAlerts;
    settings.programVersion = GetProgramVersion();
    settings.updateAddress = UpdateServiceAddress(UpdateService::ReleaseDescription);
    settings.alertAddress = UpdateServiceAddress(UpdateService::AlertDescription);
    settings.tempFolder = orv::os::privateTempFolder();
    // With no private temp folder, no thread starts and the pointer stays null, so a later call
    // tries again.
    if (settings.tempFolder.isEmpty())
        return;
    m_pUpdateThread = new CUpdateAlertThread(
        this, settings, [this] { PostMessage(WM_COMMAND, ID_CHECK_FOR_UPDATES, 0); },
        [this](const AlertInfo& alert) { OnAlertFetched(alert); });
    m_pUpdateThread->Start();
}

void CMainFrame::StopUpdateThread()
{
    if (!m_pUpdateThread)
        return;
    m_pUpdateThread->Stop();
    delete m_pUpdateThread;
    m_pUpdateThread = nullptr;
}

void CMainFrame::OnAlertFetched(const AlertInfo& alert)
{
    // An empty address keeps the previous one; the image path is always replaced.
    if (!alert.imageUrl.isEmpty())
        m_strAlertImageUrl = alert.imageUrl;
    if (!alert.url.isEmpty())
        m_strAlertUrl = alert.url;
    m_strAlertImagePath = alert.imagePath;
    // Example: a stored date equal to the fetched one is not new. An empty date is never new, but
    // it is still stored, so the next non-empty date counts as new.
    const bool isNew = !alert.date.isEmpty() && alert.date != g_Settings.LastAlertTime;
    g_Settings.LastAlertTime = alert.date;
    if (isNew)
        PostMessage(UM_SHOW_ALERT, 0, 0);
}

LRESULT CMainFrame::OnShowAlert(WPARAM, LPARAM)
{
    // Skipped while the wizard shows its busy page; nothing here posts the alert again.
    if (m_pUpdateWizard && m_pUpdateWizard->IsBusyPageVisible())
        return 0;
    if (m_strAlertImageUrl.isEmpty())
        return 0;
    // Created once and reused; later alerts only replace its items.
    if (!m_pAlertPopup) {
        m_pAlertPopup = new CMisXTPPopupControl(this);
        m_pAlertPopup->m_notify = [this](int code, int item) { OnAlertPopupNotify(WPARAM(code), LPARAM(item)); };
    }

    // Just above the status bar at the window's right edge.
    QPoint corner = mapToGlobal(QPoint(width(), height()));
    if (QWidget* statusBar = GetStatusBar()) {
        const QRect bar(statusBar->mapToGlobal(QPoint(0, 0)), statusBar->size());
        // Example: a status bar right edge of 800 with a tab open gives x 781, so the 250-wide
        // toast starts at 531; its bottom sits at the bar's top.
        corner = QPoint(bar.right() - (GetActiveTabView() ? 19 : 2), bar.top() + 1);
    }
    const QSize size(250, 176);
    m_pAlertPopup->resize(size);
    m_pAlertPopup->move(corner.x() - size.width(), corner.y() - size.height());

    using Item = CMisXTPPopupControl::Item;
    // Cleared first so that repeated alerts do not stack their items.
    m_pAlertPopup->RemoveAllItems();
    Item title;
    title.text = QStringLiteral("Alert Notification");
    title.rect = QRect(QPoint(5, 10), QPoint(250, 25));
    title.bold = true;
    m_pAlertPopup->AddItem(title);
    Item options;
    options.text = QStringLiteral("Options");
    options.rect = QRect(QPoint(184, 27), QPoint(240, 45));
    options.id = ID_ALERT_OPTIONS;
    options.link = true;
    options.alignment = Qt::AlignRight | Qt::AlignTop;
    options.color = QColor(177, 177, 177);
    m_pAlertPopup->AddItem(options);
    Item more;
    more.text = QStringLiteral("Click here to learn more about this alert and how you can receive exclusive customer benefits.");
    more.rect = QRect(QPoint(20, 65), QPoint(230, 130));
    more.id = ID_ALERT_MORE;
    more.link = true;
    more.alignment = Qt::AlignHCenter | Qt::AlignTop;
    more.wordWrap = true;
    m_pAlertPopup->AddItem(more);
    Item close;
    close.text = QStringLiteral("Close");
    close.rect = QRect(QPoint(170, 146), QPoint(242, 166));
    close.id = ID_ALERT_CLOSE;
    close.link = true;
    close.alignment = Qt::AlignCenter;
    m_pAlertPopup->AddItem(close);

    // The toast's paint theme follows the frame's theme.
    const int theme = g_Settings.Theme;
    // Themes 0–2 map to themselves (negatives clamp to 0), 3–4 to 3, 5–7 to 4, and anything higher
    // to 5; e.g. theme 6 gives 4.
    m_pAlertPopup->SetTheme(theme <= 2 ? std::max(theme, 0) : theme <= 4 ? 3 : theme <= 7 ? 4 : 5);
    m_pAlertPopup->show();
    return 0;
}

LRESULT CMainFrame::OnAlertPopupNotify(WPARAM wParam, LPARAM lParam)
{
    // Only notification code 1 with an item index inside the popup is handled; every path returns
    // 1.
    if (wParam != 1 || !m_pAlertPopup || lParam < 0 || lParam >= m_pAlertPopup->GetItemCount())
        return 1;
    const int id = m_pAlertPopup->GetItem(int(lParam)).id;
    if (id == ID_ALERT_MORE) {
        m_pAlertPopup->close();
        // Runs modally; the toast is already closed so it does not sit over the dialog.
        CDlgAlert dialog(m_strAlertImagePath, this);
        // The alert's page opens only when it is a web address.
        if (dialog.DoModal() == IDOK && IsWebAddress(m_strAlertUrl))
            OpenUrlInTab(FALSE, m_strAlertUrl, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
    } else if (id == ID_ALERT_OPTIONS) {
        // The Safety Filter page; the dialog runs after the toast's click has returned.
        QTimer::singleShot(0, this, [this] { ShowOptionsDialog(kSafetyFilterPage); });
    } else if (id != kAlertTitleItem) {
        // Close, and any other item with an id of its own, only closes the toast.
        m_pAlertPopup->close();
    }
    return 1;
}
