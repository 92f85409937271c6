/*
 * Keeps the engine's PDF bytes, a buffer over them and a PDF document reading that buffer, with
 * the layout they were made for. Load replaces all of these. DrawPage renders one page to an image
 * at the given resolution and scales it onto the printer's paper, and WriteTo saves the bytes
 * unchanged.
 */
#include "PrintedPages.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QSaveFile>

PrintedPages::PrintedPages() = default;

PrintedPages::~PrintedPages()
{
    // The document reads from the buffer until it is closed.
    m_document.reset();
}

bool PrintedPages::Load(const QByteArray& pdf, const QPageLayout& layout)
{
    // The old document goes first, before the buffer it reads from is replaced.
    m_document.reset();
    m_pdf = pdf;
    m_layout = layout;
    // The buffer reads the member copy, so the bytes last as long as this object does.
    m_buffer = std::make_unique<QBuffer>(&m_pdf);
    if (m_pdf.isEmpty() || !m_buffer->open(QIODevice::ReadOnly))
        return false;
    m_document = std::make_unique<QPdfDocument>();
    m_document->load(m_buffer.get());
    // A document that loads with no pages counts as a failure.
    return m_document->status() == QPdfDocument::Status::Ready && m_document->pageCount() > 0;
}

int PrintedPages::PageCount() const
{
    return m_document && m_document->status() == QPdfDocument::Status::Ready ? m_document->pageCount() : 0;
}

bool PrintedPages::Fits(const QPageLayout& layout) const
{
    return m_document && m_layout.isEquivalentTo(layout);
}

void PrintedPages::DrawPage(QPainter& painter, const QPrinter& printer, int page, int dotsPerInch) const
{
    if (page < 0 || page >= PageCount())
        return;
    const QSizeF points = m_document->pagePointSize(page);
    // At 300 dpi, a 612 x 792 point page becomes 2550 x 3300 pixels.
    const QSize pixels = (points * qreal(dotsPerInch) / 72.0).toSize();
    if (pixels.isEmpty())
        return;
    const QImage rendered = m_document->render(page, pixels);
    // The PDF page is the whole paper; the painter starts at the printable area. Pages of
    // another layout keep their proportions, centred.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel).translated(-printer.pageRect(QPrinter::DevicePixel).topLeft());
    const QSizeF fitted = QSizeF(pixels).scaled(paper.size(), Qt::KeepAspectRatio);
    const QRectF target(paper.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    // The renderer leaves the paper transparent.
    painter.fillRect(target, Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, rendered);
}

bool PrintedPages::WriteTo(const QString& path, QString* error) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file, and only commit replaces the target. An empty PDF, a
    // failed open or a short write stops the chain before commit.
    const bool written = !m_pdf.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(m_pdf) == m_pdf.size()
                         && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
}
