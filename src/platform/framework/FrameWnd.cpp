/*
 * Implements the frame windows. Each document gets a child frame that holds its view, and the main
 * frame keeps the list of child frames, the active one and a most-recently-active order. Commands
 * pass from the active child's view and document, to the child frame, to the main frame, and then
 * to the application. Titles are rebuilt from the active document, directly or at the next idle
 * pass through the pending flag. Close requests coming from Qt are turned into WM_CLOSE, so the
 * OnClose handlers decide, and files dropped on the main frame open through the application.
 */
#include "FrameWnd.h"

#include "CmdUI.h"
#include "Document.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "View.h"
#include "WinApp.h"

#include "platform/os/DroppedData.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Walks up the parent chain to the first widget that maps to a frame, so a toolbar nested inside a
// child frame is credited to that child and not to the main frame.
CFrameWnd* NearestFrame(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(w)))
            return frame;
    }
    return nullptr;
}

} // namespace

// ---- CFrameWnd ----

CFrameWnd::CFrameWnd(QWidget* self) : CWnd(self)
{
}

CFrameWnd::~CFrameWnd() = default;

CView* CFrameWnd::GetActiveView() const
{
    return m_pViewActive;
}

void CFrameWnd::SetActiveView(CView* pView, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (old == pView)
        return;
    m_pViewActive = pView;
    // Creation passes FALSE so no view hears of activation before its frame is shown.
    if (bNotify) {
        if (old)
            old->OnActivateView(FALSE, pView, old);
        if (pView)
            pView->OnActivateView(TRUE, pView, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetActiveFrame()
{
    return this;
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == -1)
        nCmdShow = IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL;
    ShowWindow(nCmdShow);
    if (nCmdShow != SW_HIDE)
        GetSafeHwnd()->raise();
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    CView* view = GetActiveView();
    if (!view && pDoc)
        SetActiveView(pDoc->GetFirstView(), FALSE);
    view = GetActiveView();
    if (pDoc) {
        // Only views placed in this frame get OnInitialUpdate, so views of the same document in
        // other frames are not started again.
        for (CView* v : pDoc->GetViews()) {
            if (v->GetParentFrame() == this)
                v->OnInitialUpdate();
        }
    }
    if (bMakeVisible) {
        ActivateFrame();
        if (view)
            view->OnActivateView(TRUE, view, view);
    } else if (view && IsActiveChild()) {
        // Activated as it was added, before it had a view: its view is the active one all the same.
        view->OnActivateView(TRUE, view, view);
    }
    if (pDoc)
        pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    UpdateFrameTitleForDocument(bAddToTitle && doc ? doc->GetTitle() : QString());
}

void CFrameWnd::UpdateFrameTitleForDocument(const QString& documentName)
{
    QString text = m_strTitle;
    // With m_strTitle "App" and document "a.txt" the text is "App - a.txt", or "a.txt - App" with
    // FWS_PREFIXTITLE; an empty document name leaves just "App".
    if ((GetStyle() & FWS_ADDTOTITLE) && !documentName.isEmpty()) {
        if (GetStyle() & FWS_PREFIXTITLE)
            text = m_strTitle.isEmpty() ? documentName : documentName + QStringLiteral(" - ") + m_strTitle;
        else
            text = m_strTitle.isEmpty() ? documentName : m_strTitle + QStringLiteral(" - ") + documentName;
    }
    // Set only on change, so the idle pass does not rewrite an unchanged caption.
    if (GetWindowText() != text)
        SetWindowText(text);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    if (m_bTitlePending) {
        // Cleared first, so a title change raised while updating waits for the next idle pass.
        m_bTitlePending = false;
        OnUpdateFrameTitle(TRUE);
    }
    // Controls of the frame's visible bars; hidden bars wait until they show.
    const QList<QToolBar*> bars = GetSafeHwnd()->findChildren<QToolBar*>();
    for (QToolBar* bar : bars) {
        // The NearestFrame check keeps a child frame's bars out of the main frame's pass; each
        // child updates its own bars with itself as the target.
        if (bar->isVisible() && NearestFrame(bar) == this)
            UpdateActionsCmdUI(bar->actions(), this, TRUE);
    }
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT)
{
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // A frame with no view factory, such as the main frame, succeeds without a view.
    if (!pContext || !pContext->m_newView)
        return TRUE;
    CView* view = pContext->m_newView();
    if (!view)
        return FALSE;
    // The view is parented before AddView, so the title refresh that AddView triggers can find
    // this frame through the view.
    PlaceView(view);
    if (pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(view);
    if (!GetActiveView())
        SetActiveView(view, FALSE);
    return TRUE;
}

void CFrameWnd::PlaceView(CView* view)
{
    view->setParent(GetSafeHwnd());
}

BOOL CFrameWnd::RouteWithinFrame(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (RouteWithinFrame(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::OnClose()
{
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    // Closing the main frame closes every document; the frame is destroyed afterwards only while
    // it is still the application's main window.
    if (app && app->m_pMainWnd == this) {
        app->CloseAllDocuments(FALSE);
        if (app->m_pMainWnd != this)
            return;
    } else if (doc && doc->m_bAutoDelete) {
        bool otherFrame = false;
        // True as soon as any view of the document sits in another frame.
        for (CView* view : doc->GetViews())
            otherFrame = otherFrame || view->GetParentFrame() != this;
        if (!otherFrame) {
            // The last frame of the document: closing the document destroys the frame.
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CFrameWnd::PostNcDestroy()
{
    // deleteLater frees the widget only once control returns to the event loop, not while it is
    // still handling its own events.
    GetSafeHwnd()->deleteLater();
}

// ---- CMDIChildWnd ----

CMDIChildWnd::CMDIChildWnd() : QWidget(nullptr), CFrameWnd(this)
{
    // Zero margins and spacing let the single view fill the child frame.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

CMDIChildWnd::~CMDIChildWnd()
{
    // A child deleted without DestroyWindow still unregisters, so the main frame keeps no dangling
    // pointer.
    if (m_pMDIFrame && !IsDestroyed())
        m_pMDIFrame->RemoveMDIChild(this);
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CMDIFrameWnd* pParent, CCreateContext* pContext)
{
    if (!pParent)
        pParent = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!pParent)
        return FALSE;
    m_nIDResource = nIDResource;
    CREATESTRUCT cs;
    cs.hwndParent = pParent;
    cs.style = dwDefaultStyle | WS_CHILD;
    if (!PreCreateWindow(cs))
        return FALSE;
    SetStyleValue(cs.style);
    SetExStyleValue(cs.dwExStyle);
    // From here on, a failure keeps m_pMDIFrame set while DestroyWindow unregisters the child,
    // which is why CreateNewFrame does not delete such a frame itself.
    m_pMDIFrame = pParent;
    // Registered before OnCreate so the client area parents the frame before its view is made.
    pParent->AddMDIChild(this);
    if (OnCreate(&cs) == -1 || !OnCreateClient(&cs, pContext)) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CMDIChildWnd::PlaceView(CView* view)
{
    view->setParent(this);
    layout()->addWidget(view);
}

void CMDIChildWnd::MDIActivate()
{
    if (m_pMDIFrame)
        m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == -1)
        nCmdShow = SW_SHOW;
    if (nCmdShow == SW_HIDE) {
        hide();
        return;
    }
    show();
    // These show commands leave the active child as it is.
    if (nCmdShow != SW_SHOWMINNOACTIVE && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWNA)
        MDIActivate();
}

bool CMDIChildWnd::IsActiveChild() const
{
    return m_pMDIFrame && m_pMDIFrame->MDIGetActive() == this;
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && doc)
        SetWindowText(doc->GetTitle());
    if (m_pMDIFrame)
        m_pMDIFrame->OnUpdateFrameTitle(bAddToTitle);
}

BOOL CMDIChildWnd::DestroyWindow()
{
    if (!CFrameWnd::DestroyWindow())
        return FALSE;
    // Unregistering makes the main frame activate the previously active child.
    if (m_pMDIFrame)
        m_pMDIFrame->RemoveMDIChild(this);
    return TRUE;
}

void CMDIChildWnd::closeEvent(QCloseEvent* event)
{
    // Qt's own close is refused; WM_CLOSE lets OnClose choose between closing the document and
    // destroying the frame.
    event->ignore();
    SendMessage(WM_CLOSE);
}

// ---- MDI client ----

CMDIClient::~CMDIClient() = default;

CStackedMDIClient::CStackedMDIClient() : m_stack(new QStackedWidget)
{
}

QWidget* CStackedMDIClient::widget()
{
    return m_stack;
}

void CStackedMDIClient::addChild(CMDIChildWnd* child)
{
    m_stack->addWidget(child);
}

void CStackedMDIClient::removeChild(CMDIChildWnd* child)
{
    // m_stack is a QPointer and becomes null once the stack widget is deleted with its window,
    // hence the checks.
    if (m_stack)
        m_stack->removeWidget(child);
}

void CStackedMDIClient::activateChild(CMDIChildWnd* child)
{
    if (m_stack && child)
        m_stack->setCurrentWidget(child);
}

// ---- CMDIFrameWnd ----

CMDIFrameWnd::CMDIFrameWnd() : QMainWindow(nullptr), CFrameWnd(this)
{
    // A default stacked client is installed before any child exists, which SetMDIClient requires.
    SetMDIClient(std::make_unique<CStackedMDIClient>());
}

CMDIFrameWnd::~CMDIFrameWnd()
{
    // Children outliving the main frame must not call RemoveMDIChild on it from their destructors.
    for (CMDIChildWnd* child : m_children)
        child->m_pMDIFrame = nullptr;
}

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, QWidget* pParentWnd, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    // The first "\n" part of the string is the title, e.g. "Editor\nDoc" gives "Editor"; with
    // none, the application name is used.
    QString title = ResString(nIDResource).section(u'\n', 0, 0);
    if (title.isEmpty())
        title = AfxGetApp() ? AfxGetApp()->GetAppName() : AfxGetAppName();
    m_strTitle = title;
    CREATESTRUCT cs;
    cs.hwndParent = pParentWnd;
    cs.style = dwDefaultStyle;
    cs.lpszName = title;
    if (!PreCreateWindow(cs))
        return FALSE;
    m_strClassName = cs.lpszClass;
    SetStyleValue(cs.style);
    SetExStyleValue(cs.dwExStyle);
    if (OnCreate(&cs) == -1 || !OnCreateClient(&cs, pContext))
        return FALSE;
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

void CMDIFrameWnd::SetMDIClient(std::unique_ptr<CMDIClient> client)
{
    Q_ASSERT(m_children.isEmpty());
    m_client = std::move(client);
    setCentralWidget(m_client->widget());
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    if (pbMaximized)
        *pbMaximized = m_pActiveChild && (m_pActiveChild->GetStyle() & WS_MAXIMIZE) ? TRUE : FALSE;
    return m_pActiveChild;
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child)
{
    // Frames that are not children of this main frame are ignored.
    if (child && !m_children.contains(child))
        return;
    CMDIChildWnd* old = m_pActiveChild;
    if (child) {
        // Re-activating the current child still moves it to the front of the order and brings it
        // forward in the client; notifications go out only on a change.
        m_activationOrder.removeAll(child);
        m_activationOrder.prepend(child);
        m_client->activateChild(child);
    }
    if (old == child)
        return;
    m_pActiveChild = child;
    // WM_MDIACTIVATE to the child losing and the child gaining activation:
    // wParam the one deactivated, lParam the one activated.
    const WPARAM deactivated = WPARAM(old ? static_cast<QWidget*>(old) : nullptr);
    const LPARAM activated = LPARAM(child ? static_cast<QWidget*>(child) : nullptr);
    // The old child's view hears of the loss before any WM_MDIACTIVATE; a child already destroyed
    // gets nothing.
    if (old && !old->IsDestroyed()) {
        if (CView* view = old->GetActiveView())
            view->OnActivateView(FALSE, child ? child->GetActiveView() : nullptr, view);
        old->SendMessage(WM_MDIACTIVATE, deactivated, activated);
    }
    if (child) {
        child->SendMessage(WM_MDIACTIVATE, deactivated, activated);
        if (CView* view = child->GetActiveView())
            view->OnActivateView(TRUE, view, old ? old->GetActiveView() : nullptr);
    }
    DelayUpdateFrameTitle();
}

void CMDIFrameWnd::MDINext()
{
    if (m_children.isEmpty())
        return;
    const qsizetype at = m_children.indexOf(m_pActiveChild);
    // With no active child indexOf gives -1, so the first child is chosen; with three children and
    // the third active, (2+1)%3 activates the first.
    MDIActivate(m_children[(at + 1) % m_children.size()]);
}

void CMDIFrameWnd::MDIPrev()
{
    if (m_children.isEmpty())
        return;
    const qsizetype at = m_children.indexOf(m_pActiveChild);
    // At the first child, or with none active, the last is chosen; with three children and the
    // first active, index 2.
    MDIActivate(m_children[(at <= 0 ? m_children.size() : at) - 1]);
}

void CMDIFrameWnd::DragAcceptFiles(BOOL bAccept)
{
    setAcceptDrops(bAccept != FALSE);
}

void CMDIFrameWnd::OnDropFiles(const QStringList& paths)
{
    // The main window is brought forward before the files open, one by one, through the
    // application.
    activateWindow();
    CWinApp* app = AfxGetApp();
    for (const QString& path : paths) {
        if (app)
            app->OpenDocumentFile(path);
    }
}

namespace {

// What a drop on the frame opens: the files of the disk and, where the frame opens them, the web
// addresses of links and pictures (never the web engine's temporary copy of a picture).
orv::os::DroppedData openedByDrop(const QMimeData* data, bool addresses)
{
    orv::os::DroppedData dropped = orv::os::ReadDrop(data);
    // Addresses the frame does not open are dropped here, so they alone cannot make a drop
    // acceptable.
    if (!addresses)
        dropped.addresses.clear();
    return dropped;
}

bool opensSomething(const orv::os::DroppedData& dropped)
{
    return !dropped.files.isEmpty() || !dropped.addresses.isEmpty();
}

} // namespace

void CMDIFrameWnd::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering decides like moving, so the cursor shows a copy from the first moment.
    dragMoveEvent(event);
}

void CMDIFrameWnd::dragMoveEvent(QDragMoveEvent* event)
{
    if (!opensSomething(openedByDrop(event->mimeData(), CanOpenDroppedAddresses()))) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CMDIFrameWnd::dropEvent(QDropEvent* event)
{
    const orv::os::DroppedData dropped = openedByDrop(event->mimeData(), CanOpenDroppedAddresses());
    if (!opensSomething(dropped)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Addresses are handled before files when a drop carries both.
    if (!dropped.addresses.isEmpty())
        OnDropAddresses(dropped.addresses);
    if (!dropped.files.isEmpty())
        OnDropFiles(dropped.files);
}

QList<CMDIChildWnd*> CMDIFrameWnd::MDIGetChildren() const
{
    return m_children;
}

void CMDIFrameWnd::AddMDIChild(CMDIChildWnd* child)
{
    // A child is registered at most once, and only then handed to the client.
    if (m_children.contains(child))
        return;
    m_children.append(child);
    m_client->addChild(child);
}

void CMDIFrameWnd::RemoveMDIChild(CMDIChildWnd* child)
{
    if (!m_children.removeAll(child))
        return;
    m_activationOrder.removeAll(child);
    m_client->removeChild(child);
    if (m_pActiveChild == child) {
        // Clearing first means MDIActivate sees no old child, so the child being removed gets no
        // deactivation message; with order [C, B, A] and C removed, B becomes active.
        m_pActiveChild = nullptr;
        // The child that was active before it takes over, as the client window does.
        MDIActivate(m_activationOrder.isEmpty() ? nullptr : m_activationOrder.first());
    }
    DelayUpdateFrameTitle();
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    return m_pActiveChild ? static_cast<CFrameWnd*>(m_pActiveChild) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    // The main frame's own active view comes first; otherwise the document of the active child.
    if (CDocument* doc = CFrameWnd::GetActiveDocument())
        return doc;
    return m_pActiveChild ? m_pActiveChild->GetActiveDocument() : nullptr;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active child frame with its view and document first, then this frame, then the
    // application.
    if (m_pActiveChild && !m_pActiveChild->IsDestroyed()
        && m_pActiveChild->RouteWithinFrame(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // Uses the active child's document rather than a view of the main frame's own.
    CDocument* doc = m_pActiveChild ? m_pActiveChild->GetActiveDocument() : nullptr;
    UpdateFrameTitleForDocument(bAddToTitle && doc ? doc->GetTitle() : QString());
}

void CMDIFrameWnd::OnIdleUpdateCmdUI()
{
    // The base pass updates the main frame's own bars; each live child then updates its own.
    CFrameWnd::OnIdleUpdateCmdUI();
    for (CMDIChildWnd* child : m_children) {
        if (!child->IsDestroyed())
            child->OnIdleUpdateCmdUI();
    }
}

void CMDIFrameWnd::closeEvent(QCloseEvent* event)
{
    // The close goes through WM_CLOSE so the frame's handlers decide; the window itself is
    // ended by DestroyWindow.
    event->ignore();
    SendMessage(WM_CLOSE);
}
