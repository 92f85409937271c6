#pragma once

// The multiple-document template: makes a document, its child frame and its view together.

#include "CmdTarget.h"

#include <QList>
#include <QString>

#include <functional>

class CDocument;
class CFrameWnd;
class CMDIChildWnd;
class CView;

class CMultiDocTemplate : public CCmdTarget
{
public:
    using DocumentFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CMDIChildWnd*()>;
    using ViewFactory = std::function<CView*()>;

    // Parts of the template's string (string nIDResource, parts separated by "\n").
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CMultiDocTemplate(UINT nIDResource, DocumentFactory newDocument, FrameFactory newFrame, ViewFactory newView);
    ~CMultiDocTemplate() override;

    template <class Document, class Frame, class View>
    static CMultiDocTemplate* Make(UINT nIDResource)
    {
        return new CMultiDocTemplate(
            nIDResource, [] { return new Document; }, [] { return new Frame; }, [] { return new View; });
    }

    UINT GetResourceID() const { return m_nIDResource; }
    BOOL GetDocString(QString& rString, DocStringIndex index) const;

    // A new document (null path) or the document of path, with its frame and view, shown when
    // bMakeVisible. Null when any of the three cannot be made or the document refuses.
    virtual CDocument* OpenDocumentFile(const QString& path, BOOL bAddToMRU = TRUE, BOOL bMakeVisible = TRUE);
    virtual CDocument* CreateNewDocument();
    // A child frame with its view for pDoc in the main window; null on failure.
    virtual CMDIChildWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    virtual void SetDefaultTitle(CDocument* pDocument);

    void AddDocument(CDocument* pDoc);
    void RemoveDocument(CDocument* pDoc);
    const QList<CDocument*>& GetDocuments() const { return m_docList; }
    // The open document of that path (compared as the file system would), or null.
    CDocument* FindOpenDocument(const QString& path) const;
    void CloseAllDocuments(BOOL bEndSession);

private:
    UINT m_nIDResource;
    DocumentFactory m_newDocument;
    FrameFactory m_newFrame;
    ViewFactory m_newView;
    QList<CDocument*> m_docList;
    UINT m_nUntitledCount = 0;
};
