#pragma once

// A page as the engine printed it to PDF, put on a printer's pages: as images of a bounded
// resolution (small ones for a preview, at least 300 dots per inch for a printer), or as the PDF
// itself for a PDF file, where text stays text.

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
    // The pages were laid out for that layout (paper, orientation and margins).
    bool Fits(const QPageLayout& layout) const;
    // Every page on the printer, each rendered alone; false when the printer could not start.
    bool DrawAll(QPrinter& printer, int dotsPerInch) const;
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
