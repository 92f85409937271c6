// The main frame's side of the views' host: the bars and panes that follow the active tab's
// page, the encoding menu's names, the print flag and the Remove Noise notice.

#include "MainFrame.h"

#include "view/SourceCtrl.h"
#include "platform/toolkit/DockingPaneManager.h"

#include "PT_StatusBar.h"
#include "QuickTabs.h"
#include "StartupDlgs.h"

#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/TabWorkspace.h"
#include "navigation/SearchEngines.h"
#include "tabs/TabOpening.h"
#include "tabs/Tabs.h"
#include "view/OrvView.h"

#include <QWidget>

namespace {

void redraw(orv::toolkit::CommandBar* bar)
{
    if (QWidget* widget = bar ? bar->widget() : nullptr)
        widget->update();
}

} // namespace

void CMainFrame::RedrawNavigateBar()
{
    redraw(m_pNavigateBar);
}

void CMainFrame::RedrawTabBar()
{
    redraw(m_pTabBar);
}

void CMainFrame::RefreshStatusPanes()
{
    if (m_wndStatusBar)
        m_wndStatusBar->RefreshPanes();
    // The zoom pane shows the active tab's zoom: after a tab switch or a load that reset it.
    UpdateZoomIndicator();
}

void CMainFrame::RefreshLayout()
{
    if (!GetActiveTabView())
        return;
    // The address box takes the width its label needs; the bars and the frame lay themselves
    // out again once the event loop runs, as Qt does for every size change.
    RepaintAddressBox();
    for (orv::toolkit::CommandBar* bar : {m_pMenuBar, m_pStandardBar, m_pAppearanceBar, m_pNavigateBar,
                                          m_pFavoritesBar, m_pFindBar, m_pTabBar}) {
        if (QWidget* widget = bar ? bar->widget() : nullptr) {
            widget->updateGeometry();
            widget->update();
        }
    }
}

void CMainFrame::RefreshSourcePane(COrvView* view)
{
    auto* source = qobject_cast<CSourceCtrl*>(m_sidePanes.Existing(IDR_PANE_SOURCE));
    if (!source || !view || m_paneManager->isPaneClosed(IDR_PANE_SOURCE) || view != GetActiveTabView())
        return;
    view->ShowSource(source);
}

int CMainFrame::FindEncoding(const QString& charset) const
{
    return int(g_Encodings.indexOf(charset));
}

QString CMainFrame::EncodingName(int index) const
{
    return g_Encodings.value(index);
}

QList<EncodingMenuEntry> CMainFrame::EncodingMenuEntries() const
{
    QList<EncodingMenuEntry> entries;
    orv::toolkit::Control* encoding = m_pCommandBars ? m_pCommandBars->findControl(int(ID_VIEW_ENCODING)) : nullptr;
    orv::toolkit::CommandBar* popup = encoding ? encoding->popupBar() : nullptr;
    if (!popup)
        return entries;
    for (const orv::toolkit::Control* item : popup->controls()) {
        if (item->id() > 0)
            entries.append({item->id(), item->caption(), item->beginGroup()});
    }
    return entries;
}

void CMainFrame::SetStatusProgress(int percent)
{
    if (m_wndStatusBar)
        m_wndStatusBar->SetProgress(percent);
}

void CMainFrame::RefreshTabThumbnail(COrvView* view)
{
    if (auto* quickTabs = dynamic_cast<CDlgQuickTabs*>(m_pQuickTabs))
        quickTabs->RefreshTabThumbnail(view);
}

QList<ContextSearchEngine> CMainFrame::ContextSearchEngines() const
{
    QList<ContextSearchEngine> engines;
    for (const ENGINE& engine : std::as_const(g_SearchEngines))
        engines << ContextSearchEngine{engine.isChecked != 0, engine.title, engine.url};
    return engines;
}

BOOL CMainFrame::IsPrintingPage() const
{
    return m_bPrintInProgress;
}

BOOL CMainFrame::ShowRemoveNoiseNotice(BOOL bShowAgain)
{
    CStartupDlgRemoveNoisePromptDlg notice;
    notice.m_bAlwaysShow = bShowAgain;
    notice.DoModal();
    return notice.m_bAlwaysShow;
}
