#include "TabViewHost.h"

#include "ChildFrame.h"
#include "ClosedTabs.h"
#include "MainCaption.h"
#include "TabOpening.h"

#include "options/MouseClicks.h"

#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"

#include <QWidget>

COrvView* CTabViewHost::OpenUrlInTab(BOOL bReuse, const QString& address, BOOL bGoHome, BOOL bBlank,
                                     BOOL bActivate)
{
    return ::OpenUrlInTab(bReuse, address, bGoHome, bBlank, bActivate);
}

void CTabViewHost::SetAddressBarText(const QString& address)
{
    ::SetAddressBarText(address, AfxGetMainWnd());
}

void CTabViewHost::AddAddressHistory(const QString& address, const QString& title, const QIcon& icon,
                                     const QString& iconFile)
{
    ::AddAddressHistory(address, title, icon, iconFile);
}

void CTabViewHost::RemoveAddressHistory(const QString& address)
{
    if (CComboBoxURL* box = GetAddressCombo())
        box->RemoveHistoryUrl(address);
}

void CTabViewHost::ReloadTypedAddresses()
{
    if (CComboBoxURL* box = GetAddressCombo())
        box->LoadTypedUrls();
}

void CTabViewHost::RepaintVideoAddressBox()
{
    CComboBoxURL::RepaintComboEdit(GetVideoAddressCombo());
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
    if (auto* childFrame = dynamic_cast<CChildFrame*>(child))
        childFrame->m_bActivateOnFirstShow = FALSE;
}

void CTabViewHost::InvalidateTabWorkspace()
{
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIClient* client = frame ? frame->GetMDIClient() : nullptr;
    if (QWidget* workspace = client ? client->widget() : nullptr)
        workspace->update();
}

void CTabViewHost::RepaintAddressBox()
{
    CComboBoxURL::RepaintComboEdit(GetAddressCombo());
}

void CTabViewHost::RefreshLayout()
{
    RepaintAddressBox();
}

int CTabViewHost::FindPageMouseCommand(UINT event, Qt::KeyboardModifiers modifiers)
{
    return ::FindMouseCommand(kMouseAreaWebBrowser, event, MouseModifierFlags(modifiers));
}
