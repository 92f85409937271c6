#pragma once

// The document role: a title, a path, the views that show it and the template that made it.
// A document with auto-delete ends when its last view goes.

#include "CmdTarget.h"

#include <QList>
#include <QString>

class CView;
class CFrameWnd;
class CMultiDocTemplate;

class CDocument : public CCmdTarget
{
public:
    CDocument();
    ~CDocument() override;

    const QString& GetTitle() const { return m_strTitle; }
    // Sets the title and brings the captions of the frames that show it up to date.
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_strPathName; }
    // Sets the path, the title (the file name) and, with bAddToMRU, the recent-file list.
    virtual void SetPathName(const QString& path, BOOL bAddToMRU = TRUE);

    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const QList<CView*>& GetViews() const { return m_viewList; }
    CView* GetFirstView() const { return m_viewList.isEmpty() ? nullptr : m_viewList.first(); }
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0);
    // Refreshes the titles of every frame showing this document.
    void UpdateFrameCounts();

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const QString& path);
    // Destroys every frame that shows the document, then the document (when auto-delete).
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    virtual void OnChangedViewList();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    BOOL m_bAutoDelete = TRUE;

private:
    friend class CMultiDocTemplate;
    QString m_strTitle;
    QString m_strPathName;
    BOOL m_bModified = FALSE;
    CMultiDocTemplate* m_pDocTemplate = nullptr;
    QList<CView*> m_viewList;
};
