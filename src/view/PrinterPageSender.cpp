/*
 * Sends the printed pages to a printer one per timer tick, so the event loop runs between pages.
 * Start opens a painter on the printer and starts a zero-interval timer. Each SendNextPage draws
 * one page, and after the last it ends the painter and emits finished. The pages and printer are
 * held by reference and must outlive the sender.
 */
#include "PrinterPageSender.h"

#include "PrintedPages.h"

#include <QPainter>
#include <QPrinter>
#include <QTimer>

PrinterPageSender::PrinterPageSender(const PrintedPages& pages, QPrinter& printer, QObject* parent)
    : QObject(parent)
    , m_pages(pages)
    , m_printer(printer)
{
}

PrinterPageSender::~PrinterPageSender()
{
    // A sender destroyed in the middle of a job cancels it rather than leaving the printer
    // half-written.
    if (m_painter && m_painter->isActive()) {
        m_printer.abort();
        m_painter->end();
    }
}

int PrinterPageSender::Count() const
{
    return m_pages.PageCount();
}

bool PrinterPageSender::Start()
{
    m_painter = std::make_unique<QPainter>();
    // A painter that cannot begin is dropped, so the destructor finds nothing to abort.
    if (!m_painter->begin(&m_printer)) {
        m_painter.reset();
        return false;
    }
    m_sent = 0;
    m_step = new QTimer(this);
    m_step->setInterval(0);
    connect(m_step, &QTimer::timeout, this, &PrinterPageSender::SendNextPage);
    m_step->start();
    return true;
}

void PrinterPageSender::SendNextPage()
{
    const int count = Count();
    if (m_sent >= count) {
        m_step->stop();
        const bool ended = m_painter->end();
        m_painter.reset();
        emit finished(ended);
        return;
    }
    // The first page uses the page that begin opened; each later one needs newPage, and a failure
    // there aborts the job.
    if (m_sent > 0 && !m_printer.newPage()) {
        Abort();
        return;
    }
    // LastPageFirst counts down: with 5 pages, index 4 is sent first, then 3.
    const int page = m_printer.pageOrder() == QPrinter::LastPageFirst ? count - 1 - m_sent : m_sent;
    m_pages.DrawPage(*m_painter, m_printer, page, PrintedPages::kPrinterDotsPerInch);
    ++m_sent;
    emit pageSent();
}

void PrinterPageSender::Abort()
{
    m_step->stop();
    m_printer.abort();
    m_painter->end();
    m_painter.reset();
    emit finished(false);
}
