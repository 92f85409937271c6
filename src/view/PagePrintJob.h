#pragma once

// One Print or Print Preview of a view's page. The engine makes the page's PDF while a
// "Preparing pages…" window with Cancel and a busy cursor show; the preview then shows pages
// drawn from that PDF at screen resolution, and a print sends the PDF itself to a PDF file or its
// pages at 300 dots per inch to a printer. Nothing waits in a nested event loop: the job is the
// view's child, so a closed tab ends it, and its windows are the main window's, ended by it.

#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QString>

#include <memory>

class PrintedPages;
class QPainter;
class QPrintDialog;
class QPrintPreviewDialog;
class QPrinter;
class QProgressDialog;
class QTimer;
class QWidget;

namespace orv::webcontrol {
class WebBrowser;
}

class PagePrintJob : public QObject
{
public:
    enum class Kind { Print, Preview };

    // The job belongs to the owner (the view) and goes with it; name names the job and its
    // PDF file.
    PagePrintJob(QWidget* owner, orv::webcontrol::WebBrowser* browser, Kind kind, const QString& name);
    ~PagePrintJob() override;

    // Asks for the printer (Print) or prepares the preview's pages (Print Preview).
    void Start();
    // Ends the job at any stage and frees what it took; it deletes itself.
    void Cancel();
    // Ended, and about to go.
    bool Ended() const { return m_finished; }

private:
    void ShowPreparing();
    void HidePreparing();
    void RequestPages(const QPageLayout& layout, bool forPreview);
    void PagesArrived(const QByteArray& pdf, const QPageLayout& layout, bool forPreview);
    void PrinterChosen();
    void PrintPages();
    void PrintNextPage();
    void ShowPreview();
    void PaintPreviewRequest(QPrinter* printer);
    void Fail();
    void Finish();

    QPointer<QWidget> m_owner;
    QPointer<orv::webcontrol::WebBrowser> m_browser;
    const Kind m_kind;
    const QString m_name;
    std::unique_ptr<PrintedPages> m_pages;
    std::unique_ptr<QPrinter> m_printer; // what the print dialog chose, for this job alone
    std::unique_ptr<QPainter> m_painter; // on m_printer while pages go to it
    int m_nextPage = 0;
    QTimer* m_pageStep = nullptr;
    QPointer<QPrintDialog> m_printDialog;
    QPointer<QProgressDialog> m_preparing;
    QPointer<QPrintPreviewDialog> m_preview;
    bool m_busyCursor = false;
    bool m_requesting = false; // the engine makes a PDF for this job
    bool m_finished = false;
};
