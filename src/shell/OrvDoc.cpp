#include "OrvDoc.h"

COrvDoc::COrvDoc() = default;

COrvDoc::~COrvDoc() = default;

BOOL COrvDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_strUrl.clear();
    return TRUE;
}

// Always succeeds; the path is neither checked nor read.
BOOL COrvDoc::OnOpenDocument(const QString& path)
{
    m_strUrl = QStringLiteral("file://") + path;
    return TRUE;
}
