#pragma once

// The document of one tab: the tab's current address.
//
// Stand-in: keeps the address only. Still missing: the ".seq" import of the document path and
// navigating the view when a file arrives through it.

#include "platform/framework/Document.h"

#include <QString>

class COrvDoc : public CDocument
{
public:
    COrvDoc();
    ~COrvDoc() override;

    // The tab's address; empty for a tab that has not navigated.
    QString GetUrl() const { return m_strUrl; }
    void SetUrl(const QString& url) { m_strUrl = url; }

    BOOL OnNewDocument() override;
    // A file given to the document path: its address is "file://" and the path.
    BOOL OnOpenDocument(const QString& path) override;

private:
    QString m_strUrl;
};
