/*
 * Binds the filter, offline and user-style-sheet commands to frame handlers and keeps their menu
 * checks in step with the state they switch. Work Offline keeps no state of its own: its check and
 * its toggle both read the internet connection state each time they run. The style-sheet check
 * mirrors m_bUserStyleSheet, which only the toggle changes. The compatibility-view dialog is
 * seeded with the active tab's address, and a reported change restarts the program in reload mode.
 */
#include "MainFrame.h"

#include "PT_StatusBar.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/View.h"
#include "platform/inet/InetState.h"
#include "view/FilterDialog.h"
#include "view/FilterSites.h"
#include "view/InetTools.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "view/PopupFilter.h"

namespace {
constexpr UINT ID_WORK_OFFLINE = 131;
constexpr UINT ID_CONTENT_FILTER = 164;
constexpr UINT ID_USER_STYLE_SHEET = 166;
constexpr UINT ID_POPUP_FILTER = 32800;
constexpr UINT ID_COMPAT_VIEW_SETTINGS = 57803;

// True only when the query succeeds and the disconnected-by-user bit is set, so a failed query
// counts as online and the toggle then asks to go offline.
bool IsWorkingOffline()
{
    orv::inet::INTERNET_CONNECTED_INFO info;
    return orv::inet::InternetQueryConnectedState(&info)
        && (info.dwConnectedState & orv::inet::INTERNET_STATE_DISCONNECTED_BY_USER) != 0;
}
} // namespace

void CMainFrame::MapFilterCommands()
{
    MapCommand(ID_CONTENT_FILTER, [this] { OnContentFilter(); });
    MapCommand(ID_POPUP_FILTER, [this] { OnPopupFilter(); });
    MapCommand(ID_COMPAT_VIEW_SETTINGS, [this] { OnCompatViewSettings(); });
    MapCommand(ID_WORK_OFFLINE, [this] { OnWorkOffline(); });
    MapUpdateCommandUI(ID_WORK_OFFLINE, [](CCmdUI* ui) { ui->SetCheck(IsWorkingOffline() ? 1 : 0); });
    MapCommand(ID_USER_STYLE_SHEET, [this] { OnUserStyleSheet(); });
    MapUpdateCommandUI(ID_USER_STYLE_SHEET, [this](CCmdUI* ui) { ui->SetCheck(m_bUserStyleSheet ? 1 : 0); });
}

void CMainFrame::OnContentFilter()
{
    CFilterDialog dialog;
    dialog.DoModal();
}

void CMainFrame::OnPopupFilter()
{
    CPopupFilter dialog;
    dialog.DoModal();
    if (m_wndStatusBar)
        m_wndStatusBar->RefreshPanes();
}

void CMainFrame::OnCompatViewSettings()
{
    CView* view = GetActiveTabView();
    // A missing view, or a document that is not a COrvDoc, gives an empty address for the dialog.
    auto* doc = view ? dynamic_cast<COrvDoc*>(view->GetDocument()) : nullptr;
    CFilterSites dialog(doc ? doc->GetUrl() : QString());
    ReloadCompatViewSites();
    dialog.DoModal();
    if (dialog.m_bChanged)
        RestartInReloadMode();
}

void CMainFrame::OnWorkOffline()
{
    CInetTools::SetWorkOffline(IsWorkingOffline() ? FALSE : TRUE);
}

void CMainFrame::OnUserStyleSheet()
{
    m_bUserStyleSheet = m_bUserStyleSheet ? FALSE : TRUE;
    CInetTools::SetUserStyleSheet(m_bUserStyleSheet, TRUE);
    if (auto* view = dynamic_cast<COrvView*>(GetActiveTabView()))
        view->ReloadPage();
}
