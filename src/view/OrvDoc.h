#pragma once

// The document of one tab: the tab's current address. Files given to the document path (the
// Open command, the command line, files dropped on the frame) are shown as "file://" pages.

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
    BOOL OnOpenDocument(const QString& path) override;

private:
    QString m_strUrl;
};
