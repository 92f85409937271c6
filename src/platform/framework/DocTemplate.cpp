/*
 * Makes each document together with its child frame and view from three factories, and keeps a
 * list of the documents it made. OpenDocumentFile runs the sequence: CreateNewDocument registers
 * the document, CreateNewFrame loads a child frame whose creation context carries the view factory
 * and the document, then the document is started as new or opened from its path, and
 * InitialUpdateFrame shows it. The template and its documents point at each other, and the add,
 * remove and destructor code keeps both sides in step.
 */
#include "DocTemplate.h"

#include "Document.h"
#include "FrameWnd.h"
#include "StringTable.h"
#include "View.h"
#include "WinApp.h"

#include <QFileInfo>

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, DocumentFactory newDocument, FrameFactory newFrame,
                                     ViewFactory newView)
    : m_nIDResource(nIDResource), m_newDocument(std::move(newDocument)), m_newFrame(std::move(newFrame)),
      m_newView(std::move(newView))
{
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    // Clears each document's back-pointer so a document destroyed later does not call
    // RemoveDocument on this deleted template.
    for (CDocument* doc : std::as_const(m_docList))
        doc->m_pDocTemplate = nullptr;
}

BOOL CMultiDocTemplate::GetDocString(QString& rString, DocStringIndex index) const
{
    QString full;
    if (!LoadResString(full, m_nIDResource)) {
        rString.clear();
        return FALSE;
    }
    // Picks one "\n"-separated part by index, e.g. "A\nB\nC" with index 1 gives "B"; a missing
    // part yields an empty string while TRUE is still returned.
    rString = full.section(u'\n', int(index), int(index));
    return TRUE;
}

CDocument* CMultiDocTemplate::CreateNewDocument()
{
    CDocument* doc = m_newDocument ? m_newDocument() : nullptr;
    if (doc)
        AddDocument(doc);
    return doc;
}

CMDIChildWnd* CMultiDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd*)
{
    CMDIChildWnd* frame = m_newFrame ? m_newFrame() : nullptr;
    if (!frame)
        return nullptr;
    // The context hands the view factory and the document to the frame's OnCreateClient, which
    // makes the view and attaches it to pDoc; the second parameter is ignored.
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    context.m_newView = m_newView;
    context.m_pNewDocTemplate = this;
    if (!frame->LoadFrame(m_nIDResource, WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        // A frame that never got a parent was not taken by anyone.
        if (!frame->GetMDIFrame())
            delete frame;
        return nullptr;
    }
    return frame;
}

void CMultiDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    QString name;
    if (!GetDocString(name, docName) || name.isEmpty())
        name = QStringLiteral("Untitled");
    // Numbers from the count plus one, e.g. docName "Sheet" with two untitled documents made gives
    // "Sheet3".
    pDocument->SetTitle(name + QString::number(m_nUntitledCount + 1));
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const QString& path, BOOL bAddToMRU, BOOL bMakeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    // The document must outlive a frame that fails half-way.
    const BOOL autoDelete = doc->m_bAutoDelete;
    // If tearing down the failed frame empties the view list, OnChangedViewList would otherwise
    // close and delete the document, and the delete below would free it a second time.
    doc->m_bAutoDelete = FALSE;
    CMDIChildWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        delete doc;
        return nullptr;
    }
    if (path.isNull()) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            frame->DestroyWindow();
            return nullptr;
        }
        // Counted only after OnNewDocument succeeds, so a refused document does not use up a
        // number.
        ++m_nUntitledCount;
    } else {
        if (!doc->OnOpenDocument(path)) {
            frame->DestroyWindow();
            return nullptr;
        }
        doc->SetPathName(path, bAddToMRU);
    }
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc)
{
    if (!m_docList.contains(pDoc))
        m_docList.append(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc)
{
    m_docList.removeAll(pDoc);
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

CDocument* CMultiDocTemplate::FindOpenDocument(const QString& path) const
{
    if (path.isEmpty())
        return nullptr;
    const QFileInfo wanted(path);
    for (CDocument* doc : m_docList) {
        if (doc->GetPathName().isEmpty())
            continue;
        const QFileInfo open(doc->GetPathName());
        // Absolute paths match even for files that do not exist; canonical paths are compared only
        // when both exist, because canonicalFilePath is empty for a missing file and two missing
        // files would otherwise match.
        if (open.absoluteFilePath() == wanted.absoluteFilePath()
            || (open.exists() && wanted.exists() && open.canonicalFilePath() == wanted.canonicalFilePath()))
            return doc;
    }
    return nullptr;
}

void CMultiDocTemplate::CloseAllDocuments(BOOL)
{
    // Iterates a copy because each OnCloseDocument can delete the document, whose destructor
    // removes it from m_docList; the contains check skips documents already gone.
    const QList<CDocument*> docs = m_docList;
    for (CDocument* doc : docs) {
        if (m_docList.contains(doc))
            doc->OnCloseDocument();
    }
}
