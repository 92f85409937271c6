#pragma once

// A page as the engine printed it to PDF: a document for the preview to show, a printer's pages
// as images of at least 300 dots per inch, or the PDF itself for a PDF file, where text stays
// text.

#include <QByteArray>
#include <QPageLayout>

#include <memory>

class QBuffer;
class QPainter;
class QPdfDocument;
class QPrinter;
class QString;

class PrintedPages
{
public:
    // The resolution a printer gets the pages at, at the least.
    static constexpr int kPrinterDotsPerInch = 300;

    PrintedPages();
    ~PrintedPages();
    PrintedPages(const PrintedPages&) = delete;
    PrintedPages& operator=(const PrintedPages&) = delete;

    // The engine's PDF made for that layout; false when it holds no page.
    bool Load(const QByteArray& pdf, const QPageLayout& layout);
    int PageCount() const;
    // The pages for a view to show; null before a load.
    QPdfDocument* Document() const { return m_document.get(); }
    // The pages were laid out for that layout (paper, orientation and margins).
    bool Fits(const QPageLayout& layout) const;
    // One page on the printer's current page.
    void DrawPage(QPainter& painter, const QPrinter& printer, int page, int dotsPerInch) const;
    // The PDF itself, whole or not at all: the old file stays when the write fails.
    bool WriteTo(const QString& path, QString* error) const;

private:
    QByteArray m_pdf;
    QPageLayout m_layout;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QPdfDocument> m_document;
};
