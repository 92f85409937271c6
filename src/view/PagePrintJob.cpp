#include "PagePrintJob.h"

#include "PagePrinting.h"
#include "PrintDialogCopies.h"
#include "PrintedPages.h"
#include "PrinterPageSender.h"

#include "platform/framework/MessageBox.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/os/UnaskedWindows.h"

#include "PrintPreviewWindow.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPageRanges>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QToolBar>

namespace {

// How long the pages may take before the "Preparing pages…" window shows.
constexpr int kPreparingWindowDelayMs = 500;

// Room the preview's tool bar takes above the page.
constexpr int kPreviewBarHeight = 60;

const QString kCannotPrint = QStringLiteral("The page could not be printed.");
const QString kPreviewLeft = QStringLiteral(
    "Print Preview ended: its tab went on to another page. Open Print Preview again to print the page the tab shows now.");
const QString kPrintLeft = QStringLiteral(
    "The page was not printed: its tab went on to another page meanwhile. Print again to print the page the tab shows now.");

// A message after an engine answer, never from inside it.
void tellLater(const QString& text)
{
    QTimer::singleShot(0, qApp, [text] {
        // The engine's answer comes when it has printed, whatever the user is doing then.
        const orv::os::UnaskedWork unasked;
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    });
}

// The preview opens tall enough for a whole page, fitted to its window.
void showWholePage(PrintPreviewWindow& preview, const QWidget* owner)
{
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int height = area.height() * 9 / 10;
    // A portrait page below the preview's bar, and the bar whole.
    const auto* bar = preview.findChild<QToolBar*>();
    const int barWidth = bar ? bar->sizeHint().width() + bar->iconSize().width() * 2 : 0;
    const int width = qMin(area.width() * 9 / 10, qMax((height - kPreviewBarHeight) * 3 / 4, barWidth));
    preview.resize(width, height);
}

// The printer's choices that outlive one print: where it goes, the paper and its layout, the
// copies. Never the pages chosen: each print starts with all of them.
void carrySetup(const QPrinter& from, QPrinter& to)
{
    to.setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat)
        to.setPrinterName(from.printerName());
    to.setPageLayout(from.pageLayout());
    to.setCopyCount(from.copyCount());
    to.setCollateCopies(from.collateCopies());
    to.setDuplex(from.duplex());
    to.setColorMode(from.colorMode());
    to.setPageOrder(from.pageOrder());
}

// A window of the job is deleted once control is back in the main loop: a dialog it runs may
// still be on the stack.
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
{
    if (!browser)
        return;
    m_document = browser->DocumentNumber();
    connect(browser, &orv::webcontrol::WebBrowser::NavigateComplete2, this, [this](const QUrl&, bool topLevel) {
        // Pages in hand for the printer are that page's; anything else would be asked of the new one.
        if (topLevel && PageLeft() && !m_printedPages)
            EndForLeftPage();
    });
}

PagePrintJob::~PagePrintJob()
{
    HidePreparing();
    // A job still sending pages is given up before its printer goes.
    delete m_sender.data();
    dispose(m_printDialog);
    dispose(m_setupDialog);
    dispose(m_preview);
}

void PagePrintJob::Start()
{
    if (m_kind == Kind::Preview) {
        // The engine starts first. The preview's window is made once the pages came: made
        // meanwhile it would hold up the engine, whose work shares this thread.
        RequestPages(PagePrinter().pageLayout(), true);
        ShowPreparing();
        MakePrinter();
        return;
    }
    MakePrinter();
    AskForPrinter(m_owner ? m_owner->window() : nullptr);
}

void PagePrintJob::MakePrinter()
{
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    carrySetup(PagePrinter(), *m_printer);
    PreparePageOutput(*m_printer, m_name);
}

void PagePrintJob::AskForPrinter(QWidget* parent)
{
    if (m_printDialog || m_requesting)
        return;
    m_printDialog = new QPrintDialog(m_printer.get(), parent);
    m_printDialog->setWindowModality(Qt::WindowModal);
    connect(m_printDialog, &QDialog::accepted, this, [this] { PrinterChosen(); });
    connect(m_printDialog, &QDialog::rejected, this, [this] {
        // The preview stays when its print is cancelled.
        if (m_previewShown)
            dispose(m_printDialog);
        else
            Finish();
    });
    m_printDialog->open();
    KeepCopiesForPrinters(*m_printDialog);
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
    if (IsPreparing())
        return;
    // A close of the main window ends the preparation before any question of its close path:
    // no preview opens over that question or after the window went.
    if (QWidget* window = m_owner ? m_owner->window() : nullptr)
        window->installEventFilter(this);
    // Most pages come sooner than a window could be read: the busy cursor says enough until then.
    // Made meanwhile, the window would also hold up the engine, whose work shares this thread.
    if (!m_preparingDelay) {
        m_preparingDelay = new QTimer(this);
        m_preparingDelay->setSingleShot(true);
        m_preparingDelay->setInterval(kPreparingWindowDelayMs);
        connect(m_preparingDelay, &QTimer::timeout, this, [this] { MakePreparingWindow(); });
    }
    m_preparingDelay->start();
}

bool PagePrintJob::IsPreparing() const
{
    return m_preparing || (m_preparingDelay && m_preparingDelay->isActive());
}

void PagePrintJob::MakePreparingWindow()
{
    QWidget* parent = m_previewShown ? static_cast<QWidget*>(m_preview) : m_owner ? m_owner->window() : nullptr;
    m_preparing = new QProgressDialog(QStringLiteral("Preparing pages…"), QStringLiteral("Cancel"), 0, 0, parent);
    m_preparing->setWindowTitle(m_kind == Kind::Preview ? QStringLiteral("Print Preview") : QStringLiteral("Print"));
    // Not modal: the main window's close button must reach the window, which ends the job with
    // the tab. The page's commands wait meanwhile (the view is printing).
    m_preparing->setWindowModality(Qt::NonModal);
    m_preparing->setAutoClose(false);
    m_preparing->setAutoReset(false);
    m_preparing->setMinimumDuration(0);
    // Cancel, closing the window, and the end of every modal window at a session's end.
    connect(m_preparing, &QProgressDialog::canceled, this, [this] { Cancel(); });
    connect(m_preparing, &QDialog::rejected, this, [this] { Cancel(); });
    if (m_printedPages)
        m_preparing->setLabelText(PrintingLabel());
    m_preparing->show();
}

bool PagePrintJob::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && IsPreparing() && watched == (m_owner ? m_owner->window() : nullptr))
        Cancel();
    return QObject::eventFilter(watched, event);
}

void PagePrintJob::HidePreparing()
{
    if (m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
    if (m_preparingDelay)
        m_preparingDelay->stop();
    if (m_preparing) {
        m_preparing->disconnect(this);
        dispose(m_preparing);
    }
    if (QWidget* window = m_owner ? m_owner->window() : nullptr)
        window->removeEventFilter(this);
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
    if (PageLeft()) {
        EndForLeftPage();
        return;
    }
    auto pages = std::make_unique<PrintedPages>();
    if (!pages->Load(pdf, layout)) {
        Fail();
        return;
    }
    if (!forPreview) {
        m_printedPages = std::move(pages);
        PrintPages();
        return;
    }
    m_pages = std::move(pages);
    if (m_layoutChanged && !m_pages->Fits(m_printer->pageLayout())) {
        // The page setup changed again while these were made.
        m_layoutChanged = false;
        RequestPages(m_printer->pageLayout(), true);
        return;
    }
    m_layoutChanged = false;
    if (m_previewShown) {
        m_preview->ShowPages(m_pages, layout.orientation());
        m_preview->SetWaiting(false);
        return;
    }
    ShowPreviewOnPage();
}

void PagePrintJob::ShowPreviewOnPage()
{
    if (m_browser && m_browser->NavigationPending()) {
        // The pages are this page's, but the tab is on its way to another: the preview opens
        // only should it stay here. The preparation shows meanwhile.
        if (!m_previewHeld)
            connect(m_browser, &orv::webcontrol::WebBrowser::DownloadComplete, this, [this] {
                if (m_previewHeld && !m_finished)
                    ShowPreviewOnPage();
            });
        m_previewHeld = true;
        return;
    }
    m_previewHeld = false;
    HidePreparing();
    ShowPreview();
}

void PagePrintJob::PrinterChosen()
{
    if (!m_printer->isValid()) {
        AfxMessageBox(QStringLiteral("The page cannot be printed: no printer is set up. Choose to print to a PDF file instead."),
                      MB_OK | MB_ICONWARNING);
        if (m_previewShown)
            dispose(m_printDialog);
        else
            Finish();
        return;
    }
    // A PDF file gets the engine's PDF once, in order (the dialog greys copies and order there).
    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        m_printer->setCopyCount(1);
        m_printer->setPageOrder(QPrinter::FirstPageFirst);
    }
    // The printer and its page setup are kept for the next print; the pages chosen are not.
    carrySetup(*m_printer, PagePrinter());
    dispose(m_printDialog);
    ShowPreparing();
    if (m_preview)
        m_preview->SetWaiting(true);
    RequestPages(m_printer->pageLayout(), false);
}

void PagePrintJob::PrintPages()
{
    // A PDF file is the engine's PDF itself: its text stays text.
    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        QString error;
        if (!m_printedPages->WriteTo(m_printer->outputFileName(), &error))
            tellLater(QStringLiteral("The page could not be printed to \"%1\": %2")
                          .arg(QDir::toNativeSeparators(m_printer->outputFileName()), error));
        Finish();
        return;
    }
    // A printer gets one page at a time, the window answering between pages.
    m_sender = new PrinterPageSender(*m_printedPages, *m_printer, this);
    connect(m_sender, &PrinterPageSender::pageSent, this, [this] {
        if (m_preparing)
            m_preparing->setLabelText(PrintingLabel());
    });
    connect(m_sender, &PrinterPageSender::finished, this, [this](bool ok) {
        if (ok)
            Finish();
        else
            Fail();
    });
    if (!m_sender->Start())
        Fail();
}

QString PagePrintJob::PrintingLabel() const
{
    return QStringLiteral("Printing page %1 of %2…").arg(qMax(m_sender ? m_sender->Sent() : 0, 1)).arg(m_printedPages->PageCount());
}

void PagePrintJob::MakePreview()
{
    m_preview = new PrintPreviewWindow(m_owner ? m_owner->window() : nullptr);
    m_preview->setWindowModality(Qt::WindowModal);
    showWholePage(*m_preview, m_owner);
    connect(m_preview, &PrintPreviewWindow::printRequested, this, [this] { AskForPrinter(m_preview); });
    connect(m_preview, &PrintPreviewWindow::pageSetupRequested, this, [this] { AskForPageSetup(); });
    connect(m_preview, &PrintPreviewWindow::orientationRequested, this, [this](QPageLayout::Orientation orientation) {
        QPageLayout layout = m_printer->pageLayout();
        layout.setOrientation(orientation);
        PreviewLayout(layout);
    });
    connect(m_preview, &QDialog::finished, this, [this] { Finish(); });
}

void PagePrintJob::ShowPreview()
{
    if (!m_preview)
        MakePreview();
    m_preview->ShowPages(m_pages, m_printer->pageLayout().orientation());
    m_previewShown = true;
    m_preview->open();
}

void PagePrintJob::AskForPageSetup()
{
    if (m_setupDialog || m_printDialog)
        return;
    // The dialog sets the printer up only when it runs its own loop. Should the job end meanwhile
    // (its tab closed, the window closed), the dialog is hidden, which ends that loop without
    // touching the printer. It is no child of the preview, which goes with the main window while
    // the loop may still run; it stays above the preview as its transient.
    QPointer<PagePrintJob> self(this);
    m_setupDialog = new QPageSetupDialog(m_printer.get(), nullptr);
    m_setupDialog->setWindowModality(Qt::ApplicationModal);
    if (m_preview) {
        m_setupDialog->winId();
        if (QWindow* shown = m_setupDialog->windowHandle())
            shown->setTransientParent(m_preview->windowHandle());
    }
    const int result = m_setupDialog->exec();
    if (!self || m_finished)
        return;
    dispose(m_setupDialog);
    if (result == QDialog::Accepted)
        PreviewLayout(m_printer->pageLayout());
}

void PagePrintJob::PreviewLayout(const QPageLayout& layout)
{
    m_printer->setPageLayout(layout);
    // The page setup is the process's, as Page Setup's is.
    PagePrinter().setPageLayout(layout);
    if (m_pages && m_pages->Fits(layout))
        return;
    // The engine lays the page out again for that paper; the old pages show until then.
    if (m_preview)
        m_preview->SetWaiting(true);
    if (m_requesting) {
        m_layoutChanged = true;
        return;
    }
    RequestPages(layout, true);
}

bool PagePrintJob::PageLeft() const
{
    return m_browser && m_browser->DocumentNumber() != m_document;
}

void PagePrintJob::EndForLeftPage()
{
    tellLater(m_kind == Kind::Preview ? kPreviewLeft : kPrintLeft);
    Finish();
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
    if (m_sender)
        m_sender->disconnect(this);
    HidePreparing();
    if (m_preview)
        m_preview->disconnect(this);
    dispose(m_printDialog);
    dispose(m_setupDialog);
    dispose(m_preview);
    // The PDF and its pages go now, not with the tab (the preview lets go of its own when it goes).
    m_pages.reset();
    m_printedPages.reset();
    deleteLater();
}
