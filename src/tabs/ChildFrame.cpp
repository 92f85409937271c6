/*
 * The child frame of one tab. At creation it drops its caption and client edge. Its window
 * procedure answers tooltip queries, passes the program's own messages to the active view and, in
 * the tabbed workspace, skips non-client painting. After the base class handles focus and
 * activation changes, it refreshes the main caption through UpdateMainCaption.
 */
#include "ChildFrame.h"

#include "MainCaption.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

BOOL g_bTabbedWorkspace = TRUE;

CChildFrame::CChildFrame() = default;

CChildFrame::~CChildFrame() = default;

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIChildWnd::PreCreateWindow(cs))
        return FALSE;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    cs.style &= ~WS_CAPTION;
    return TRUE;
}

BOOL CChildFrame::PreTranslateMessage(MSG* pMsg)
{
    return CMDIChildWnd::PreTranslateMessage(pMsg) ? TRUE : FALSE;
}

LRESULT CChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // This check comes before the forward to the view because its number lies above WM_USER. The
    // returned pointer stays valid until the next query or until the frame is destroyed.
    if (message == WM_TAB_TOOLTIP_QUERY) {
        auto* doc = dynamic_cast<COrvDoc*>(GetActiveDocument());
        if (!doc)
            return 0;
        m_strTooltipUrl = doc->GetUrl();
        return LRESULT(&m_strTooltipUrl);
    }
    if (message > WM_USER) {
        // With no active view the message falls through to the base class.
        if (CView* view = GetActiveView())
            return view->SendMessage(message, wParam, lParam);
    }
    switch (message) {
    case WM_NCPAINT:
        if (g_bTabbedWorkspace)
            return 0;
        break;
    case WM_NCACTIVATE:
        if (g_bTabbedWorkspace)
            return TRUE;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_MDIACTIVATE: {
        // The base class runs first, so MDIGetActive already names the new active child when the
        // caption is set.
        const LRESULT result = CMDIChildWnd::WindowProc(message, wParam, lParam);
        UpdateMainCaption();
        return result;
    }
    default:
        break;
    }
    return CMDIChildWnd::WindowProc(message, wParam, lParam);
}

void CChildFrame::ActivateFrame(int nCmdShow)
{
    if (!g_bTabbedWorkspace) {
        nCmdShow = SW_SHOWNORMAL;
    } else if (!m_bActivateOnFirstShow) {
        nCmdShow = SW_SHOWMINNOACTIVE;
        m_bActivateOnFirstShow = TRUE;
    }
    CMDIChildWnd::ActivateFrame(nCmdShow);
}

void CChildFrame::OnUpdateFrameTitle(BOOL)
{
    // The tabbed workspace names each tab after its child frame's window title, so the frame
    // keeps its document's title in both modes.
    CView* view = GetActiveView();
    CDocument* doc = view ? view->GetDocument() : nullptr;
    SetWindowText(doc ? doc->GetTitle() : QString());
}

void CChildFrame::UpdateMainCaption()
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* active = main ? main->MDIGetActive() : nullptr;
    CView* activeView = active ? active->GetActiveView() : nullptr;
    // Only the frame that shows the active child's view writes the caption, so a focus change in a
    // background tab leaves it alone.
    if (!activeView || activeView != GetActiveView())
        return;
    CDocument* doc = activeView->GetDocument();
    const QString title = doc ? doc->GetTitle() : QString();
    const auto* view = dynamic_cast<const COrvView*>(activeView);
    SetMainCaption(view ? view->CaptionTitle(title) : title);
}
