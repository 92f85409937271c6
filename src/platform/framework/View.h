#pragma once

// The view role: the child window of a frame that shows a document. Commands offered to a
// view go to the view, then to its document.

#include "Wnd.h"

#include <QWidget>

class CDocument;

class CView : public QWidget, public CWnd
{
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // Once, after the frame and document are ready and before the frame shows.
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, void* pHint);
    // The frame's active view changes: bActivate for the view that becomes active.
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The view leaves its frame and its document as soon as it is destroyed, so a document
    // whose last view goes ends with it. Overrides call the base.
    void OnDestroy() override;

protected:
    void PostNcDestroy() override;

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
