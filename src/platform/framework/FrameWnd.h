#pragma once

// Frames: the main multiple-document frame (CMDIFrameWnd on QMainWindow) and the child
// frame of each document (CMDIChildWnd), which holds one view. Commands reach the active
// view, its document, its child frame, then the main frame and the application.

#include "Wnd.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QUrl;
class QDropEvent;
class QStackedWidget;
class CDocument;
class CView;
class CMultiDocTemplate;
class CMDIChildWnd;
class CMDIFrameWnd;

// What a frame needs to make its view when it is created.
struct CCreateContext
{
    CDocument* m_pCurrentDoc = nullptr;
    std::function<CView*()> m_newView;
    CMultiDocTemplate* m_pNewDocTemplate = nullptr;
};

class CFrameWnd : public CWnd
{
public:
    explicit CFrameWnd(QWidget* self);
    ~CFrameWnd() override;

    CView* GetActiveView() const;
    // Makes pView the frame's active view; with bNotify the views hear of it (OnActivateView).
    void SetActiveView(CView* pView, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    // The frame that is active inside this one (the active child of a main frame), else this.
    virtual CFrameWnd* GetActiveFrame();

    // Shows the frame; -1 means the frame's usual show command.
    virtual void ActivateFrame(int nCmdShow = -1);
    // Views get their initial update, then the frame is shown and its title set. A frame made
    // the active one already (the first child of an empty main frame) tells its view so.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // True for the child frame its main frame holds as the active one.
    virtual bool IsActiveChild() const { return false; }

    QString GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title) { m_strTitle = title; }
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    // Sets the window text from the document title and the frame title, as the styles ask.
    void UpdateFrameTitleForDocument(const QString& documentName);
    // The title is brought up to date at the next idle moment.
    void DelayUpdateFrameTitle() { m_bTitlePending = true; }

    // Idle work: pending title and the update handlers of the visible bar controls.
    virtual void OnIdleUpdateCmdUI();

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    UINT GetResourceID() const { return m_nIDResource; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnClose() override;
    // Offers the command to the view, its document and this frame, but not the application:
    // the main frame uses it for its active child so the application comes last.
    BOOL RouteWithinFrame(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    void PostNcDestroy() override;
    // The view made for this frame by OnCreateClient is placed here.
    virtual void PlaceView(CView* view);

    QString m_strTitle;
    UINT m_nIDResource = 0;

private:
    friend class CView;
    CView* m_pViewActive = nullptr;
    bool m_bTitlePending = false;
};

// The child frame of one document in the main frame's client area.
class CMDIChildWnd : public QWidget, public CFrameWnd
{
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // Creates the frame inside pParent (the main window when null) and its view from pContext.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CMDIFrameWnd* pParent = nullptr, CCreateContext* pContext = nullptr);
    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    void MDIActivate();

    void ActivateFrame(int nCmdShow = -1) override;
    bool IsActiveChild() const override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    BOOL DestroyWindow() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void PlaceView(CView* view) override;

private:
    friend class CMDIFrameWnd;
    CMDIFrameWnd* m_pMDIFrame = nullptr;
};

// How the main frame shows its child frames: a stack showing the active one by default; the
// command-bar toolkit puts its tabbed workspace in its place.
class CMDIClient
{
public:
    virtual ~CMDIClient();
    virtual QWidget* widget() = 0;
    virtual void addChild(CMDIChildWnd* child) = 0;    // parents the child in the client
    virtual void removeChild(CMDIChildWnd* child) = 0;
    virtual void activateChild(CMDIChildWnd* child) = 0;
};

class CStackedMDIClient : public CMDIClient
{
public:
    CStackedMDIClient();
    QWidget* widget() override;
    void addChild(CMDIChildWnd* child) override;
    void removeChild(CMDIChildWnd* child) override;
    void activateChild(CMDIChildWnd* child) override;

private:
    QPointer<QStackedWidget> m_stack;
};

class CMDIFrameWnd : public QMainWindow, public CFrameWnd
{
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    // Creates the frame: title from string nIDResource (its first "\n" part, else the
    // application name), PreCreateWindow, the client area, OnCreate. FALSE when any fails.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           QWidget* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    // The window class named by PreCreateWindow.
    QString GetWindowClassName() const { return m_strClassName; }

    // Replaces the client area; only before child frames exist.
    void SetMDIClient(std::unique_ptr<CMDIClient> client);
    CMDIClient* GetMDIClient() const { return m_client.get(); }

    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CMDIChildWnd* child);
    // The child frame after (before) the active one in creation order, wrapping around.
    void MDINext();
    void MDIPrev();
    // Child frames in creation order.
    QList<CMDIChildWnd*> MDIGetChildren() const;

    // Files dropped on the frame open through the application's document path. Where no part
    // of the window takes a drop itself, the frame takes it: the cursor shows a copy only for a
    // drop that opens something.
    void DragAcceptFiles(BOOL bAccept = TRUE);
    virtual void OnDropFiles(const QStringList& paths);
    // Web addresses dropped on the frame (links and pictures dragged out of a page): a frame
    // that opens them says so; the base frame takes none.
    virtual bool CanOpenDroppedAddresses() const { return false; }
    virtual void OnDropAddresses(const QList<QUrl>& addresses) { (void)addresses; }

    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    void OnIdleUpdateCmdUI() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class CMDIChildWnd;
    void AddMDIChild(CMDIChildWnd* child);
    void RemoveMDIChild(CMDIChildWnd* child);

    std::unique_ptr<CMDIClient> m_client;
    QList<CMDIChildWnd*> m_children;
    QList<CMDIChildWnd*> m_activationOrder; // most recently active first
    CMDIChildWnd* m_pActiveChild = nullptr;
    QString m_strClassName;
};
