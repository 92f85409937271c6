/*
 * Carries out the view host's calls mostly by handing them to the free functions of the
 * tab-opening code, reaching the main window through AfxGetMainWnd. The address boxes are looked
 * up again on the main frame's command bars at each call, and the calls that test the box they
 * found do nothing when it is missing. The video calls work on the video address box, the video
 * site combo on the command bars and the catalogue import dialog. The gesture and mouse calls read
 * the settings and the mouse command table's web browser area.
 */
#include "TabViewHost.h"

#include "ChildFrame.h"
#include "ClosedTabs.h"
#include "MainCaption.h"
#include "TabOpening.h"

#include "options/MouseClicks.h"
#include "settings/FrameSettings.h"
#include "videoview/VideoDialogs.h"
#include "videoview/VideoSearch.h"
#include "view/OrvView.h"

#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/ImageManager.h"

#include <QApplication>

#include <QWidget>

COrvView* CTabViewHost::OpenUrlInTab(BOOL bReuse, const QString& address, BOOL bGoHome, BOOL bBlank,
                                     BOOL bActivate)
{
    // The global scope operator is needed: without it the name resolves to this member and the
    // call recurses.
    return ::OpenUrlInTab(bReuse, address, bGoHome, bBlank, bActivate);
}

void CTabViewHost::SetAddressBarText(const QString& address)
{
    ::SetAddressBarText(address, AfxGetMainWnd());
}

void CTabViewHost::ShowChosenAddress(const QString& address)
{
    ::ShowChosenAddress(address);
}

void CTabViewHost::ShowAddressAgain(const QString& address)
{
    ::ShowAddressAgain(address);
}

bool CTabViewHost::IsTypingInAddressBox() const
{
    const CComboBoxURL* box = GetAddressCombo();
    const CComboBoxURLVideo* video = GetVideoAddressCombo();
    // True while the user edits either box; a box that is not found counts as not being edited.
    return (box && box->IsUserEditing()) || (video && video->IsUserEditing());
}

void CTabViewHost::AddAddressHistory(const QString& address, const QString& title, const QIcon& icon,
                                     const QString& iconFile)
{
    ::AddAddressHistory(address, title, icon, iconFile);
}

void CTabViewHost::SetAddressHistoryIcon(const QString& address, const QIcon& icon, const QString& iconFile)
{
    ::SetAddressHistoryIcon(address, icon, iconFile);
}

void CTabViewHost::RemoveAddressHistory(const QString& address)
{
    // Only the main address box drops the address; AddAddressHistory writes to both boxes, but
    // this does not remove it from the video box.
    if (CComboBoxURL* box = GetAddressCombo())
        box->RemoveHistoryUrl(address);
}

void CTabViewHost::ReloadTypedAddresses()
{
    // Only the main address box reloads its typed addresses.
    if (CComboBoxURL* box = GetAddressCombo())
        box->LoadTypedUrls();
}

void CTabViewHost::RepaintVideoAddressBox()
{
    CComboBoxURL::RepaintComboEdit(GetVideoAddressCombo());
}

void CTabViewHost::SetVideoAddressText(const QString& text)
{
    CComboBoxURLVideo* box = GetVideoAddressCombo();
    if (!box)
        return;
    box->ShowPageAddress(text);
    constexpr int kPageIconImage = 32777;
    auto& images = orv::toolkit::ImageManager::shared();
    images.removeIcons(kPageIconImage);
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    auto* view = child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr;
    // The tab's own icon is used only when the active tab has one and the text is not empty; an
    // empty text, for example, always shows the application's window icon. LoadFavicon runs before
    // the icon is read.
    if (view && !view->m_hPageIcon.isNull() && !text.isEmpty()) {
        COrvView::LoadFavicon(view);
        images.setIcon(kPageIconImage, view->m_hPageIcon, 16);
    } else {
        images.setIcon(kPageIconImage, QApplication::windowIcon(), 16);
    }
    CComboBoxURL::RepaintComboEdit(box);
}

void CTabViewHost::FillVideoSiteCombo(int category)
{
    auto* main = dynamic_cast<QObject*>(AfxGetMainWnd());
    // Takes the first command bars object found under the main window, whereas the address boxes
    // are looked for in all of them.
    auto* bars = main ? main->findChild<orv::toolkit::CommandBars*>() : nullptr;
    if (!bars)
        return;
    // Nothing is filled when the control is missing or is not a ComboBoxControl.
    if (auto* box = qobject_cast<orv::toolkit::ComboBoxControl*>(bars->findControl(57578)))
        ::FillVideoSiteCombo(box, category);
}

bool CTabViewHost::IsVideoResultsPage(const QString& address) const
{
    return IsVideoSiteResultsPage(address);
}

bool CTabViewHost::ImportVideoCatalogue(const QString& path)
{
    CVideoImportCategoryDialog dialog(path, dynamic_cast<QWidget*>(AfxGetMainWnd()));
    // The dialog is modal, so this blocks until it closes; only an OK close gives true.
    return dialog.DoModal() == IDOK;
}

void CTabViewHost::SetMainCaption(const QString& title)
{
    ::SetMainCaption(title);
}

void CTabViewHost::AppendClosedTabUrls(const QStringList& urls)
{
    ::AppendClosedTabUrls(urls);
}

void CTabViewHost::KeepTabInBackground(CMDIChildWnd* child)
{
    // Only a CChildFrame carries the flag. Clearing it keeps the tab from being activated when it
    // is first shown, which is the same flag makeTab sets from bActivate.
    if (auto* childFrame = dynamic_cast<CChildFrame*>(child))
        childFrame->m_bActivateOnFirstShow = FALSE;
}

bool CTabViewHost::PageHasGestures()
{
    // Both the MouseGestures setting and a gesture bound in the web browser area are required.
    return g_Settings.MouseGestures && ::HasGestureIn(kMouseAreaWebBrowser);
}

void CTabViewHost::InvalidateTabWorkspace()
{
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIClient* client = frame ? frame->GetMDIClient() : nullptr;
    // Only schedules a repaint, and nothing happens when the frame, its client or the client's
    // widget is missing.
    if (QWidget* workspace = client ? client->widget() : nullptr)
        workspace->update();
}

void CTabViewHost::RepaintAddressBox()
{
    CComboBoxURL::RepaintComboEdit(GetAddressCombo());
}

void CTabViewHost::RefreshLayout()
{
    // The main address box is the only part of the layout this host has to refresh.
    RepaintAddressBox();
}

int CTabViewHost::FindPageMouseCommand(UINT event, Qt::KeyboardModifiers modifiers)
{
    // The Qt modifiers are converted into the table's own flags before the lookup.
    return ::FindMouseCommand(kMouseAreaWebBrowser, event, MouseModifierFlags(modifiers));
}
