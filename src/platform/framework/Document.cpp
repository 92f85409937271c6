/*
 * Holds a document's title, path, modified flag and the views that show it, plus a back-pointer to
 * the template that made it. Adding or removing a view goes through OnChangedViewList, which
 * closes the document once no views remain and m_bAutoDelete is set, so any view change can delete
 * the document. Title changes reach the frames through UpdateFrameCounts. OnCloseDocument tears
 * down the frames first and deletes the document last.
 */
#include "Document.h"

#include "CmdUI.h"
#include "CommandIds.h"
#include "DocTemplate.h"
#include "FrameWnd.h"
#include "View.h"
#include "WinApp.h"

#include <QFileInfo>

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Clears each view's document pointer so no view keeps pointing at this deleted object.
    for (CView* view : std::as_const(m_viewList))
        view->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const QString& title)
{
    m_strTitle = title;
    UpdateFrameCounts();
}

void CDocument::SetPathName(const QString& path, BOOL bAddToMRU)
{
    m_strPathName = path;
    // The title becomes the bare file name, e.g. "/tmp/a/report.txt" gives "report.txt".
    SetTitle(QFileInfo(path).fileName());
    if (bAddToMRU) {
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(path);
    }
}

void CDocument::AddView(CView* pView)
{
    if (!pView || m_viewList.contains(pView))
        return;
    // A view belongs to one document, so it is first taken from its previous owner.
    if (pView->m_pDocument && pView->m_pDocument != this)
        pView->m_pDocument->RemoveView(pView);
    m_viewList.append(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    // removeAll returns the count removed; zero means the view was not ours and nothing is
    // notified.
    if (!m_viewList.removeAll(pView))
        return;
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    // This can delete the document, so callers of AddView and RemoveView must not touch it
    // afterwards.
    if (m_viewList.isEmpty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint)
{
    for (CView* view : std::as_const(m_viewList)) {
        if (view != pSender)
            view->OnUpdate(pSender, lHint, nullptr);
    }
}

void CDocument::UpdateFrameCounts()
{
    for (CView* view : std::as_const(m_viewList)) {
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const QString& path)
{
    DeleteContents();
    SetModifiedFlag(FALSE);
    // The contents are cleared even when the file turns out unreadable and FALSE is returned.
    return QFileInfo(path).isReadable() ? TRUE : FALSE;
}

void CDocument::OnCloseDocument()
{
    // The document stays alive while its frames go, whatever they do to its view list.
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    const QList<CView*> views = m_viewList;
    for (CView* view : views) {
        // Views are unlinked directly rather than through RemoveView, so OnChangedViewList cannot
        // start a second close while the loop runs.
        view->m_pDocument = nullptr;
        m_viewList.removeAll(view);
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->DestroyWindow();
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    // The object is gone after this; callers must not use the document once OnCloseDocument
    // returns.
    if (m_bAutoDelete)
        delete this;
}

void CDocument::DeleteContents()
{
}

BOOL CDocument::CanCloseFrame(CFrameWnd*)
{
    return TRUE;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Close is the document's own: handled here rather than from the command table, because
    // closing deletes the document while the command is being handled.
    if (nID == ID_FILE_CLOSE && (nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI)) {
        // With pHandlerInfo the caller only learns which object handles the command; nothing runs.
        if (pHandlerInfo)
            pHandlerInfo->pTarget = this;
        else if (nCode == CN_UPDATE_COMMAND_UI)
            static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
        else
            OnCloseDocument();
        return TRUE;
    }
    // Commands no one here handles are offered to the owning template, if there still is one.
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
