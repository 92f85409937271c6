#include "DialogCloseTabs.h"

#include "commands/CommandIds.h"
#include "settings/FrameSettings.h"
#include "MainFrame.h"
#include "system/ProcessEnum.h"
#include "tabs/TabOpening.h"

#include "downloads/DlgDM.h"
#include "downloads/DownloadManager.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/SearchEngines.h"
#include "options/MouseClicks.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/MessagePump.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "platform/os/PathNames.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/toolkit/AppProfileStore.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "addons/AddonConfig.h"
#include "addons/NewAddons.h"
#include "safety/PhishingCache.h"
#include "system/PreferencesPaths.h"
#include "updates/UpdateFlags.h"
#include "updates/UpdateWizard.h"
#include "view/OrvView.h"
#include "view/ViewSettings.h"

#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

constexpr UINT IDS_EXIT_WHILE_DOWNLOADING = 32806;
constexpr UINT IDS_CONFIRM_EXIT = 32805;

constexpr UINT kCloseRetryDelay = 3000;
// A close that came inside a dialog's wait tries again this much later.
constexpr int kNestedCloseRetryMs = 100;
const char* const kNestedCloseRetryTimer = "orv-nested-close-retry";

const QString kCommandBarsLayout = QStringLiteral("CommandBarsv2");
const QString kDialogClass = QStringLiteral("#32770");
const QString kTypedUrlsKey = QStringLiteral("Software\\Microsoft\\Internet Explorer\\TypedUrls");
constexpr int kTypedUrlsBlanked = 50;

// Add-on controls of the command bars.
constexpr int kAddonFirst = 43826;
constexpr int kAddonLast = 44825;
constexpr int kAddonMenuIds[] = {42826, 42828, 42829};

bool isAddonControl(int id)
{
    return id >= kAddonFirst && id <= kAddonLast;
}

// The bar among `bar` and its popups, depth first, that holds a control with the id itself.
orv::toolkit::CommandBar* barHolding(orv::toolkit::CommandBar* bar, int id)
{
    if (!bar)
        return nullptr;
    for (orv::toolkit::Control* control : bar->controls()) {
        if (control->id() == id)
            return bar;
    }
    for (orv::toolkit::Control* control : bar->controls()) {
        if (orv::toolkit::CommandBar* found = barHolding(control->popupBar(), id))
            return found;
    }
    return nullptr;
}

orv::toolkit::CommandBar* barHolding(const orv::toolkit::CommandBars* bars, int id)
{
    for (int i = 0; i < bars->count(); ++i) {
        if (orv::toolkit::CommandBar* found = barHolding(bars->bar(i), id))
            return found;
    }
    return nullptr;
}

// Removes, from the last control to the first, every control the test picks.
template <class Test>
void removeControls(orv::toolkit::CommandBar* bar, Test test)
{
    if (!bar)
        return;
    for (int index = bar->controlCount() - 1; index >= 0; --index) {
        if (test(bar->controlAt(index)->id()))
            bar->removeAt(index);
    }
}

// The first visible parentless dialog of this process with "%" in its caption that does not
// belong to the frame: a download progress window of the web browser control.
QWidget* findDownloadProgressWindow(const QWidget* frame)
{
    CEnumWinModules windows;
    if (!windows.Enumerate())
        return nullptr;
    for (int i = 0; i < windows.GetCount(); ++i) {
        QWidget* window = windows.GetWindow(i);
        if (!window || windows.GetClassName(i) != kDialogClass)
            continue;
        if (windows.GetWindowTitle(i).contains(u'%') && window->parentWidget() != frame)
            return window;
    }
    return nullptr;
}

// The system browser's typed addresses "url1".."url50" become empty strings; stops at the first
// write that fails. A key that cannot be opened is left alone.
void BlankTypedUrls()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kTypedUrlsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    for (int i = 1; i <= kTypedUrlsBlanked; ++i) {
        if (orv::registry::values::writeString(key, QStringLiteral("url%1").arg(i), QString()) != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
}

// Every tab's page: its open dialog ends, and no new one opens while closing is set.
void setTabsClosing(CMainFrame& frame, bool closing)
{
    for (CMDIChildWnd* child : frame.MDIGetChildren()) {
        if (auto* view = child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr)
            view->SetClosing(closing);
    }
}

QTimer* nestedCloseRetry(CMainFrame& frame)
{
    return frame.findChild<QTimer*>(QLatin1String(kNestedCloseRetryTimer), Qt::FindDirectChildrenOnly);
}

// One retry at a time: a close asked for twice is still one close.
void retryCloseLater(CMainFrame& frame)
{
    QTimer* timer = nestedCloseRetry(frame);
    if (!timer) {
        timer = new QTimer(&frame);
        timer->setObjectName(QLatin1String(kNestedCloseRetryTimer));
        timer->setSingleShot(true);
        timer->setInterval(kNestedCloseRetryMs);
        QObject::connect(timer, &QTimer::timeout, &frame, [&frame] {
            if (!frame.IsDestroyed())
                frame.SendMessage(WM_CLOSE);
        });
    }
    timer->start();
}

} // namespace

void CMainFrame::OnClose()
{
    // The window's close always gets through: the tabs' page dialogs end and none opens while
    // it runs. A close that comes while a dialog's wait (a page's, or a modal one) or work that
    // holds the close (start-up) is on the call stack goes on once that has returned, never
    // from under it.
    setTabsClosing(*this, true);
    if (QThread::currentThread()->loopLevel() > 1 || m_nCloseHolds > 0) {
        retryCloseLater(*this);
        return;
    }
    if (QTimer* retry = nestedCloseRetry(*this))
        retry->stop();

    // Running downloads: leaving stops the queue.
    if (theDownloadManager.IsRunning()) {
        // Above the Download Manager window while it shows: it stays on top of the frame.
        if (::MessageBox(DownloadQuestionOwner(), ResString(IDS_EXIT_WHILE_DOWNLOADING), QString(),
                         MB_YESNO | MB_ICONQUESTION) != IDYES) {
            setTabsClosing(*this, false);
            return;
        }
        theDownloadManager.Stop();
    }

    // Timers of the start-up and of the update wizard's Download page.
    KillTimer(TIMER_SHOW_FRAME);
    KillTimer(TIMER_STARTUP_PROMPTS);
    if (m_pUpdateWizard && m_pUpdateWizard->m_pDownloadPage)
        m_pUpdateWizard->m_pDownloadPage->KillTimer(TIMER_UPDATE_DOWNLOAD);

    // The retry of a close that waited for a download window: everything is saved already.
    if (m_bCloseRetry) {
        CMDIFrameWnd::OnClose();
        return;
    }

    // Out of full screen, so the window placement is the normal one.
    if (m_bFullScreen)
        SendMessage(WM_COMMAND, ID_VIEW_FULLSCREEN, 0);

    // Confirmation.
    if (g_Settings.ConfirmExit && MDIGetActive() && !g_bClosing) {
        if (GetTabCount() <= 1) {
            // Both questions open above the Download Manager window, as the one above does.
            if (::MessageBox(DownloadQuestionOwner(), ResString(IDS_CONFIRM_EXIT), QString(),
                             MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
                setTabsClosing(*this, false);
                return;
            }
        } else if (g_Settings.ConfirmCloseAll) {
            CDialogCloseTabs dialog(DownloadQuestionOwner());
            if (dialog.DoModal() != IDOK) {
                setTabsClosing(*this, false);
                return;
            }
        }
    }

    // The address box's list and its last-visited store.
    if (auto* addressBox = dynamic_cast<CComboBoxURL*>(GetAddressCombo())) {
        if (g_Settings.DeleteURLsOnExit)
            addressBox->resetContent();
        addressBox->SaveHistory();
    }

    // Session and window placement; the tabs that close now are not the session's change.
    SaveSession();
    StopSessionKeeping();

    // Command-bar layout.
    if (m_pCommandBars) {
        orv::toolkit::AppProfileStore store(AppProfile());
        m_pCommandBars->saveState(store, kCommandBarsLayout);
    }

    // Add-on configuration and side panes.
    SaveAddonConfig();
    SavePaneState();
    m_sidePanes.SaveContents();

    // A download window of the web browser control still open: wait for it with the frame
    // hidden; timer 10 closes again once it is gone.
    if (!g_Settings.DownloadsUseDM) {
        if (QWidget* progress = findDownloadProgressWindow(this)) {
            // The download list is saved now, while the queue still holds it: the frame's
            // destruction empties the queue before the application's exit writes the frame
            // settings.
            theDownloadManager.SaveDownloadList();
            progress->showMinimized();
            hide();
            SetTimer(TIMER_DEFERRED_CLOSE, kCloseRetryDelay);
            return;
        }
    }

    // Add-on controls out, then the caches and settings.
    RemoveAddonButtons();
    SavePhishingCache(m_strPhishingCache);
    WriteViewSettings();
    SaveFrameSettings();
    SaveMouseClicks();
    SaveQuickSearch();

    // Download Manager window.
    if (m_pDlgDM) {
        delete m_pDlgDM;
        m_pDlgDM = nullptr;
    }

    // Every tab closes.
    if (CWinApp* app = AfxGetApp())
        app->CloseAllDocuments(TRUE);

    {
        // A second close that comes in these pumps waits for this one.
        const CloseHold closing(*this);
        // The update wizard may have started a download while messages were pumped: then the
        // frame stays.
        g_bUpdateDownloadStarted = false;
        PumpPendingMessages();
        if (!CanFinishClose())
            return;

        // The background check ends here; the update wizard's pages but the first and the
        // passive one go now, those with the frame.
        StopUpdateThread();
        if (m_pUpdateWizard)
            m_pUpdateWizard->DeleteClosingPages();
        PumpPendingMessages();
    }

    // Forget the typed addresses.
    if (g_Settings.DeleteURLsOnExit) {
        const QString configPath = GetUserConfigPath();
        if (!configPath.isEmpty())
            QFile::remove(orv::os::resolvePath(configPath + QStringLiteral(".xml")));
        BlankTypedUrls();
    }

    // Only this process ends, through the framework's close: other copies are windows
    // of their own with their own session and downloads.
    CMDIFrameWnd::OnClose();
}

BOOL CMainFrame::CanFinishClose()
{
    g_bClosing = true;
    g_bUpdateCancelled = 1;
    return g_bUpdateDownloadStarted ? FALSE : TRUE;
}

void CMainFrame::RemoveAddonButtons()
{
    if (!bAddonsEnabled || !m_pCommandBars)
        return;
    removeControls(barHolding(m_pCommandBars, ID_TOOLS_MENU_ANCHOR), [](int id) {
        return isAddonControl(id) || std::find(std::begin(kAddonMenuIds), std::end(kAddonMenuIds), id) != std::end(kAddonMenuIds);
    });
    removeControls(barHolding(m_pCommandBars, ID_HELP_MENU_ANCHOR), isAddonControl);
    removeControls(m_pNavigateBar, isAddonControl);
}
