// The address boxes in the main frame: their host, Enter in them, and the frame commands that
// work on the search box and the address history.

#include "MainFrameAddressBox.h"

#include "commands/CommandIds.h"

#include "MainFrame.h"
#include "view/OrvDoc.h"
#include "tabs/TabOpening.h"

#include "navigation/FavoriteDialogs.h"
#include "navigation/SearchEngines.h"
#include "platform/framework/WinApp.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/webcontrol/WebBrowser.h"
#include "safety/SafetyDialogs.h"
#include "view/OrvView.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// The phishing state the active view gets when the user stops using a phishing site.
constexpr int kPhishingStopped = 1;

} // namespace

// Parented to the frame, so the frame's lifetime ends this object's.
CMainFrameAddressBox::CMainFrameAddressBox(CMainFrame* frame)
    : QObject(frame)
    , m_frame(frame)
{
}

// Null when there is no active tab view or it is not a COrvView.
COrvView* CMainFrameAddressBox::activeView() const
{
    return dynamic_cast<COrvView*>(m_frame->GetActiveTabView());
}

// False only without an active view; a null tab asks just whether there is one.
bool CMainFrameAddressBox::GetActiveTab(AddressBoxTab* tab) const
{
    COrvView* view = activeView();
    if (!view)
        return false;
    if (tab) {
        orv::webcontrol::WebBrowser* browser = view->GetBrowserApp();
        // When the browser is missing or reports an empty location, the document's URL is used.
        tab->url = browser ? browser->LocationURL() : QString();
        if (tab->url.isEmpty()) {
            if (auto* doc = dynamic_cast<COrvDoc*>(view->GetDocument()))
                tab->url = doc->GetUrl();
        }
        tab->siteIcon = view->m_hSiteIcon;
        tab->phishingState = view->m_nPhishingState;
        tab->securityLabel = view->m_strSecurityLabel;
        tab->securityDetail = view->m_strSecurityText;
        // Stored inverted: a view whose navigation failed reports true.
        tab->navigationError = !view->m_bNavigationOk;
    }
    return true;
}

void CMainFrameAddressBox::ClearNavigationError()
{
    if (COrvView* view = activeView())
        view->m_bNavigationOk = TRUE;
}

void CMainFrameAddressBox::OpenInNewTab(const QString& url)
{
    // The frame's New Tab command when it has one, then the address in the tab it made.
    AFX_CMDHANDLERINFO info;
    // Only asks whether a New Tab handler exists; the command itself is sent on the next line.
    if (m_frame->OnCmdMsg(ID_NEW_TAB, CN_COMMAND, nullptr, &info)) {
        m_frame->SendMessage(WM_COMMAND, ID_NEW_TAB);
        if (COrvView* view = activeView()) {
            if (auto* doc = dynamic_cast<COrvDoc*>(view->GetDocument()))
                doc->SetUrl(url);
            view->Navigate2(url);
            view->GiveKeyboardToNextPage();
            ShowChosenAddress(url);
        }
        return;
    }
    // Without a New Tab handler the address opens through OpenChosenPage.
    OpenChosenPage(FALSE, url, TRUE);
}

void CMainFrameAddressBox::RefreshFrame()
{
    m_frame->update();
}

void CMainFrameAddressBox::ShowSecurityInformation()
{
    m_frame->SendMessage(WM_COMMAND, ID_SHOW_SECURITY_INFO);
}

bool CMainFrameAddressBox::AskStopUsingPhishingSite(const QPoint& anchor)
{
    CPT_FishingFoundPopup popup(m_frame);
    popup.m_ptAnchor = anchor;
    // True only when the popup ends with OK.
    return popup.DoModal() == IDOK;
}

void CMainFrameAddressBox::StopUsingPhishingSite()
{
    // With no active view nothing changes; otherwise the view is marked stopped and goes to its
    // home page.
    if (COrvView* view = activeView()) {
        view->m_nPhishingState = kPhishingStopped;
        view->GoHome();
    }
}

void CMainFrameAddressBox::AddToFavorites()
{
    // Routed through the frame, the active view handles it first.
    m_frame->SendMessage(WM_COMMAND, ID_ADD_TO_FAVORITES);
}

void CMainFrameAddressBox::EditBookmark(const QString& urlFile, const QString& folderName, const QString& title,
                                        const QPoint& anchor)
{
    CPT_FavoriteBookmark popup(m_frame);
    popup.m_ptAnchor = anchor;
    popup.m_strPath = urlFile;
    popup.m_strFolder = folderName;
    popup.m_strName = title;
    // Favorites are refreshed only when the popup ends with OK.
    if (popup.DoModal() == IDOK)
        m_frame->RefreshFavorites();
}

void CMainFrameAddressBox::RunCommand(int commandId)
{
    // Only the low 16 bits go on as the command: 0x12345 is sent as 0x2345.
    m_frame->SendMessage(WM_COMMAND, WPARAM(UINT(commandId) & 0xFFFF));
}

// The frame's members

void CMainFrame::MapAddressBoxHandlers()
{
    // Made only once; later calls reuse the helper found among the frame's children.
    if (!findChild<CMainFrameAddressBox*>())
        new CMainFrameAddressBox(this);
    // Both address combo kinds send Enter to OnAddressEnter.
    MapNotify(orv::toolkit::NotifyExecute, UINT(CComboBoxURL::kCommandId),
              [this](NMHDR* header, LRESULT* result) { OnAddressEnter(header, result); });
    MapNotify(orv::toolkit::NotifyExecute, UINT(CComboBoxURLVideo::kCommandId),
              [this](NMHDR* header, LRESULT* result) { OnAddressEnter(header, result); });
    MapCommand(ID_GOTO_SEARCH, [this] {
        if (!m_pCommandBars)
            return;
        // Focus goes to the first search combo found: its edit field when editable, otherwise the
        // combo itself.
        for (orv::toolkit::Control* control : m_pCommandBars->controls(int(ID_SEARCH_COMBO))) {
            if (auto* search = qobject_cast<orv::toolkit::ComboBoxControl*>(control)) {
                QWidget* field = search->isEditable() ? static_cast<QWidget*>(search->lineEdit())
                                                      : static_cast<QWidget*>(search->comboBox());
                field->setFocus(Qt::ShortcutFocusReason);
                return;
            }
        }
    });
    MapCommand(ID_DELETE_BROWSER_HISTORY, [] {
        // Without an address combo there is no history to delete.
        if (CComboBoxURL* box = GetAddressCombo())
            box->Sites().DeleteAll();
    });
}

// Null until MapAddressBoxHandlers has made the helper.
CAddressBoxHost* CMainFrame::GetAddressBoxHost() const
{
    return findChild<CMainFrameAddressBox*>();
}

void CMainFrame::OnAddressEnter(NMHDR* pNMHDR, LRESULT* pResult)
{
    // Notifications that do not come from a combo control are ignored.
    auto* box = pNMHDR ? qobject_cast<orv::toolkit::ComboBoxControl*>(pNMHDR->hwndFrom) : nullptr;
    if (!box)
        return;
    // When the address is not opened, the result and m_bWaitForPage are left unchanged.
    if (!OpenTypedAddress(box->editText(), AddressSearchEngines(), box))
        return;
    m_bWaitForPage = FALSE;
    if (pResult)
        *pResult = 1;
}
