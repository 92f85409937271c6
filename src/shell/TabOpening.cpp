/*
 * Opens an address in a tab. When asked, it reuses the active view; otherwise it makes a new
 * document from the first document template. It then stores the address in the tab's document and
 * either navigates or goes home. g_bOpeningTab is 1 for the length of each call.
 */
#include "TabOpening.h"

#include "ChildFrame.h"
#include "OrvDoc.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/WinApp.h"
#include "view/OrvView.h"

BYTE g_bOpeningTab = 0;

namespace {

COrvView* activeView()
{
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    return child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr;
}

COrvView* newTab(BOOL bActivate)
{
    CWinApp* app = AfxGetApp();
    if (!app || app->GetDocTemplates().isEmpty())
        return nullptr;
    // An empty path asks the template for a new untitled document, whose frame and view the
    // framework creates.
    CDocument* doc = app->GetDocTemplates().first()->OpenDocumentFile(QString());
    if (!doc)
        return nullptr;
    auto* view = dynamic_cast<COrvView*>(doc->GetFirstView());
    if (view) {
        // The activation choice is kept on the new tab's child frame.
        if (auto* child = dynamic_cast<CChildFrame*>(view->GetParentFrame()))
            child->m_bActivateOnFirstShow = bActivate;
    }
    return view;
}

} // namespace

COrvView* OpenUrlInTab(BOOL bReuse, const QString& address, BOOL bGoHome, BOOL /*bBlank*/, BOOL bActivate)
{
    g_bOpeningTab = 1;
    // Without an active view, a new tab is made even when reuse was asked for.
    COrvView* view = bReuse ? activeView() : nullptr;
    if (!view)
        view = newTab(bActivate);
    if (view) {
        if (auto* doc = dynamic_cast<COrvDoc*>(view->GetDocument()))
            doc->SetUrl(address);
        // bGoHome wins over the address; an empty address with no go-home leaves the view where it
        // is. bBlank is not used.
        if (bGoHome)
            view->GoHome();
        else if (!address.isEmpty())
            view->Navigate2(address);
    }
    g_bOpeningTab = 0;
    return view;
}
