#include "PagePrintJob.h"

#include "PagePrinting.h"
#include "PrintedPages.h"

#include "platform/framework/MessageBox.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPaintEngine>
#include <QPageRanges>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>

namespace {

// Room the preview's tool bar and page list take beside the page.
constexpr int kPreviewBarsWidth = 200;

const QString kCannotPrint = QStringLiteral("The page could not be printed.");

// A message after an engine answer, never from inside it.
void tellLater(const QString& text)
{
    QTimer::singleShot(0, qApp, [text] { AfxMessageBox(text, MB_OK | MB_ICONWARNING); });
}

// The preview opens tall enough for a whole page, fitted to its window.
void showWholePage(QPrintPreviewDialog& preview, const QWidget* owner)
{
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const int height = area.height() * 9 / 10;
        // A portrait page beside the preview's own bars.
        const int width = qMin(area.width() * 9 / 10, height * 3 / 4 + kPreviewBarsWidth);
        preview.resize(width, height);
    }
    if (auto* fitPage = preview.findChild<QAction*>(QStringLiteral("fitPageAction")))
        fitPage->trigger();
    else if (auto* widget = preview.findChild<QPrintPreviewWidget*>())
        widget->fitInView();
}

// The preview's pages are as sharp as the screen shows them.
int previewDotsPerInch(const QWidget* owner)
{
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInch() * screen->devicePixelRatio() : 96;
    return qBound(72, qRound(dpi), 192);
}

// The preview widget asks for its pages on the printer in its preview mode.
bool isPreviewing(QPrinter* printer)
{
    return printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Picture;
}

// The printer as the print dialog left it, kept for this job: the process's printer may be set
// up again for another page meanwhile.
std::unique_ptr<QPrinter> copyOf(const QPrinter& chosen)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(chosen.outputFormat());
    if (chosen.outputFormat() == QPrinter::NativeFormat)
        printer->setPrinterName(chosen.printerName());
    printer->setOutputFileName(chosen.outputFileName());
    printer->setDocName(chosen.docName());
    printer->setPageLayout(chosen.pageLayout());
    printer->setPageRanges(chosen.pageRanges());
    printer->setCopyCount(chosen.copyCount());
    printer->setCollateCopies(chosen.collateCopies());
    printer->setDuplex(chosen.duplex());
    printer->setColorMode(chosen.colorMode());
    printer->setPageOrder(chosen.pageOrder());
    return printer;
}

// A window of the job is deleted once control is back in the main loop: a dialog it runs
// (the preview's own print dialog) may still be on the stack.
void dispose(QWidget* window)
{
    if (!window)
        return;
    window->hide();
    window->deleteLater();
}

} // namespace

PagePrintJob::PagePrintJob(QWidget* owner, orv::webcontrol::WebBrowser* browser, Kind kind, const QString& name)
    : QObject(owner)
    , m_owner(owner)
    , m_browser(browser)
    , m_kind(kind)
    , m_name(name)
    , m_pages(std::make_unique<PrintedPages>())
{
}

PagePrintJob::~PagePrintJob()
{
    HidePreparing();
    if (m_painter && m_painter->isActive()) {
        m_printer->abort();
        m_painter->end();
    }
    dispose(m_printDialog);
    dispose(m_preview);
}

void PagePrintJob::Start()
{
    QPrinter& printer = PagePrinter();
    PreparePageOutput(printer, m_name);
    QWidget* window = m_owner ? m_owner->window() : nullptr;
    if (m_kind == Kind::Preview) {
        ShowPreparing();
        RequestPages(printer.pageLayout(), true);
        return;
    }
    m_printDialog = new QPrintDialog(&printer, window);
    m_printDialog->setWindowModality(Qt::WindowModal);
    connect(m_printDialog, &QDialog::accepted, this, [this] { PrinterChosen(); });
    connect(m_printDialog, &QDialog::rejected, this, [this] { Finish(); });
    m_printDialog->open();
}

void PagePrintJob::Cancel()
{
    Finish();
}

void PagePrintJob::ShowPreparing()
{
    if (!m_busyCursor) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_busyCursor = true;
    }
    if (m_preparing)
        return;
    m_preparing = new QProgressDialog(QStringLiteral("Preparing pages…"), QStringLiteral("Cancel"), 0, 0,
                                      m_owner ? m_owner->window() : nullptr);
    m_preparing->setWindowTitle(m_kind == Kind::Preview ? QStringLiteral("Print Preview") : QStringLiteral("Print"));
    m_preparing->setWindowModality(Qt::WindowModal);
    m_preparing->setAutoClose(false);
    m_preparing->setAutoReset(false);
    m_preparing->setMinimumDuration(0);
    // Cancel, closing the window, and the end of every modal window at a session's end.
    connect(m_preparing, &QProgressDialog::canceled, this, [this] { Cancel(); });
    connect(m_preparing, &QDialog::rejected, this, [this] { Cancel(); });
    m_preparing->show();
}

void PagePrintJob::HidePreparing()
{
    if (m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
    if (m_preparing) {
        m_preparing->disconnect(this);
        dispose(m_preparing);
    }
}

void PagePrintJob::RequestPages(const QPageLayout& layout, bool forPreview)
{
    if (!m_browser) {
        Fail();
        return;
    }
    m_requesting = true;
    const QPageRanges ranges = !forPreview && m_printer ? m_printer->pageRanges() : QPageRanges();
    QPointer<PagePrintJob> self(this);
    m_browser->PrintToPdfData(layout, ranges, [self, layout, forPreview](const QByteArray& pdf) {
        if (self)
            self->PagesArrived(pdf, layout, forPreview);
    });
}

void PagePrintJob::PagesArrived(const QByteArray& pdf, const QPageLayout& layout, bool forPreview)
{
    m_requesting = false;
    if (m_finished)
        return;
    auto pages = std::make_unique<PrintedPages>();
    if (!pages->Load(pdf, layout)) {
        Fail();
        return;
    }
    m_pages = std::move(pages);
    if (!forPreview) {
        PrintPages();
        return;
    }
    if (m_preview) {
        // The page setup changed in the preview: its pages again, on the new layout.
        if (auto* widget = m_preview->findChild<QPrintPreviewWidget*>())
            widget->updatePreview();
        return;
    }
    HidePreparing();
    ShowPreview();
}

void PagePrintJob::PrinterChosen()
{
    const QPrinter& chosen = PagePrinter();
    if (!chosen.isValid()) {
        AfxMessageBox(QStringLiteral("The page cannot be printed: no printer is set up. Choose to print to a PDF file instead."),
                      MB_OK | MB_ICONWARNING);
        Finish();
        return;
    }
    m_printer = copyOf(chosen);
    dispose(m_printDialog);
    ShowPreparing();
    RequestPages(m_printer->pageLayout(), false);
}

void PagePrintJob::PrintPages()
{
    // A PDF file is the engine's PDF itself: its text stays text.
    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        QString error;
        if (!m_pages->WriteTo(m_printer->outputFileName(), &error))
            tellLater(QStringLiteral("The page could not be printed to \"%1\": %2")
                          .arg(QDir::toNativeSeparators(m_printer->outputFileName()), error));
        Finish();
        return;
    }
    // A printer gets one page at a time, the window answering between pages.
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        m_painter.reset();
        Fail();
        return;
    }
    m_nextPage = 0;
    m_pageStep = new QTimer(this);
    m_pageStep->setInterval(0);
    connect(m_pageStep, &QTimer::timeout, this, [this] { PrintNextPage(); });
    m_pageStep->start();
}

void PagePrintJob::PrintNextPage()
{
    if (m_nextPage >= m_pages->PageCount()) {
        m_pageStep->stop();
        const bool ended = m_painter->end();
        m_painter.reset();
        if (!ended)
            tellLater(kCannotPrint);
        Finish();
        return;
    }
    if (m_nextPage > 0 && !m_printer->newPage()) {
        m_pageStep->stop();
        Fail();
        return;
    }
    m_pages->DrawPage(*m_painter, *m_printer, m_nextPage, PrintedPages::kPrinterDotsPerInch);
    ++m_nextPage;
    if (m_preparing)
        m_preparing->setLabelText(QStringLiteral("Printing page %1 of %2…").arg(m_nextPage).arg(m_pages->PageCount()));
}

void PagePrintJob::ShowPreview()
{
    m_preview = new QPrintPreviewDialog(&PagePrinter(), m_owner ? m_owner->window() : nullptr);
    m_preview->setWindowModality(Qt::WindowModal);
    showWholePage(*m_preview, m_owner);
    connect(m_preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PaintPreviewRequest(printer); });
    connect(m_preview, &QDialog::finished, this, [this] { Finish(); });
    m_preview->open();
}

void PagePrintJob::PaintPreviewRequest(QPrinter* printer)
{
    const bool previewing = isPreviewing(printer);
    const bool fits = m_pages->Fits(printer->pageLayout());
    if (previewing) {
        // Until the pages of a new page setup come, the old ones stand in for them.
        if (!fits && !m_requesting)
            RequestPages(printer->pageLayout(), true);
        m_pages->DrawAll(*printer, previewDotsPerInch(m_owner));
        return;
    }
    if (printer->outputFormat() == QPrinter::PdfFormat && fits) {
        QString error;
        if (!m_pages->WriteTo(printer->outputFileName(), &error))
            tellLater(QStringLiteral("The page could not be printed to \"%1\": %2")
                          .arg(QDir::toNativeSeparators(printer->outputFileName()), error));
        return;
    }
    if (!m_pages->DrawAll(*printer, PrintedPages::kPrinterDotsPerInch))
        tellLater(kCannotPrint);
}

void PagePrintJob::Fail()
{
    tellLater(kCannotPrint);
    Finish();
}

void PagePrintJob::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_pageStep)
        m_pageStep->stop();
    HidePreparing();
    if (m_preview)
        m_preview->disconnect(this);
    dispose(m_printDialog);
    dispose(m_preview);
    // The PDF and its pages go now, not with the tab.
    m_pages.reset();
    deleteLater();
}
