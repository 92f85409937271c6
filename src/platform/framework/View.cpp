/*
 * Gives the view its widget side. It is created as a visible child, an update repaints it,
 * becoming active gives it the keyboard, and commands the window does not handle fall through to
 * its document. Both the destructor and OnDestroy take the view out of its frame's active-view
 * slot and out of its document, so whichever runs first leaves neither pointing at it.
 */
#include "View.h"

#include "Document.h"
#include "FrameWnd.h"

#include "platform/os/UnaskedWindows.h"

#include <QApplication>

CView::CView(QWidget* parent) : QWidget(parent), CWnd(this)
{
    SetStyleValue(WS_CHILD | WS_VISIBLE);
}

CView::~CView()
{
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, void*)
{
    update();
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*)
{
    // Nothing to do unless this view is the one being activated, is visible, and neither it nor
    // any of its children already has the keyboard.
    if (!bActivate || pActivateView != this || !isVisible() || hasFocus() || isAncestorOf(focusWidget()))
        return;
    // A view brought up by work the user did not ask for leaves the keyboard where the user has it.
    if (orv::os::isUnaskedNow() && QApplication::focusWidget())
        return;
    setFocus(Qt::OtherFocusReason);
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // The document is asked only after the window's own handlers decline. With no document the
    // command stays unhandled.
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::OnDestroy()
{
    CWnd::OnDestroy();
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::PostNcDestroy()
{
    // deleteLater defers deletion to the event loop, so the object still exists for the rest of
    // the current call.
    deleteLater();
}
