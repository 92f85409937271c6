#pragma once

// One Print or Print Preview of a view's page. The engine makes the page's PDF while a busy cursor
// shows, and a "Preparing pages…" window with Cancel once that takes a while; the preview then
// shows that PDF, drawing the pages in sight as they come into sight, and asks the engine again
// for a new paper or orientation. A print asks the engine for the chosen pages on the chosen paper
// and sends that PDF itself to a PDF file, or its pages at 300 dots per inch to a printer in the
// order chosen there. Each job prints on a printer of its own, set up from the process's page
// setup but always starting with all pages. Nothing waits in a nested event loop: the job is the
// view's child, so a closed tab ends it, and its windows are the main window's, ended by it. The
// job is for the page the tab shows when it starts: the engine can print only the page shown, so
// once the tab goes on to another page before the pages to print are in hand, the job ends and
// says why.

#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QString>

#include <memory>

class PrintedPages;
class PrinterPageSender;
class QPageSetupDialog;
class QPrintDialog;
class QPrinter;
class PrintPreviewWindow;
class QProgressDialog;
class QEvent;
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPreparing();
    void MakePreparingWindow();
    bool IsPreparing() const;
    void HidePreparing();
    QString PrintingLabel() const;
    void MakePrinter();
    void AskForPrinter(QWidget* parent);
    void RequestPages(const QPageLayout& layout, bool forPreview);
    void PagesArrived(const QByteArray& pdf, const QPageLayout& layout, bool forPreview);
    void PrinterChosen();
    void PrintPages();
    void MakePreview();
    // Opens the preview, once the tab is known to stay on the page.
    void ShowPreviewOnPage();
    void ShowPreview();
    void PreviewLayout(const QPageLayout& layout);
    void AskForPageSetup();
    // The tab no longer shows the page the job was started for.
    bool PageLeft() const;
    void EndForLeftPage();
    void Fail();
    void Finish();

    QPointer<QWidget> m_owner;
    QPointer<orv::webcontrol::WebBrowser> m_browser;
    const Kind m_kind;
    const QString m_name;
    quint64 m_document = 0; // the browser's document the job prints
    std::shared_ptr<PrintedPages> m_pages;        // what the preview shows
    std::unique_ptr<PrintedPages> m_printedPages; // what goes to the printer
    std::unique_ptr<QPrinter> m_printer;          // this job's printer and page setup
    QPointer<PrinterPageSender> m_sender; // while pages go to the printer
    QPointer<QPrintDialog> m_printDialog;
    QPointer<QPageSetupDialog> m_setupDialog;
    QPointer<QProgressDialog> m_preparing;
    QTimer* m_preparingDelay = nullptr; // until the "Preparing pages…" window shows
    QPointer<PrintPreviewWindow> m_preview;
    bool m_previewShown = false;
    bool m_previewHeld = false; // its pages came while the tab was going to another page
    bool m_busyCursor = false;
    bool m_requesting = false;     // the engine makes a PDF for this job
    bool m_layoutChanged = false;  // the preview's page setup changed while the engine was at work
    bool m_finished = false;
};
