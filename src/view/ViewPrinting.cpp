// Save As, Print, Print Preview and Print Setup of the page, with the platform's dialogs. The
// printer and its page setup are kept for the process, as the application's printer was; with
// no printer installed, printing goes to a PDF file.

#include "OrvView.h"

#include "ContextSearch.h"
#include "PagePrinting.h"

#include "platform/framework/MessageBox.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

using orv::webcontrol::SaveFormat;

namespace {

// Room the preview's tool bar and page list take beside the page.
constexpr int kPreviewBarsWidth = 200;

struct SaveChoice
{
    const char* filter;
    const char* suffix;
    SaveFormat format;
};
const SaveChoice kSaveChoices[] = {
    {"Web Archive, single file (*.mht *.mhtml)", "mht", SaveFormat::SingleFile},
    {"Web Page, complete (*.htm *.html)", "htm", SaveFormat::CompleteHtml},
    {"Web Page, HTML only (*.htm *.html)", "htm", SaveFormat::HtmlOnly},
};

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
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

// A message after an engine signal, never from inside it.
void tellLater(QObject* context, const QString& text)
{
    QTimer::singleShot(0, context, [text] { AfxMessageBox(text, MB_OK | MB_ICONWARNING); });
}

const QString kCannotPrint = QStringLiteral("The page could not be printed.");

} // namespace

QPrinter& PagePrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void PreparePageOutput(QPrinter& printer, const QString& name)
{
    // The dialog proposes a file after the job's name too; an earlier page's file name never
    // stays.
    printer.setDocName(name);
    if (!QPrinterInfo::availablePrinters().isEmpty() && printer.outputFormat() == QPrinter::NativeFormat) {
        printer.setOutputFileName(QString());
        return;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(documentsFolder()).filePath(name + QStringLiteral(".pdf")));
}

void RunPageSetup(QWidget* parent, const QString& name)
{
    QPrinter& printer = PagePrinter();
    PreparePageOutput(printer, name);
    QPageSetupDialog dialog(&printer, parent);
    dialog.exec();
}

QString COrvView::PageFileName() const
{
    QString title = m_strTitle;
    if (title.isEmpty() && m_pBrowser)
        title = m_pBrowser->LocationName();
    if (title.isEmpty() && m_pBrowser)
        title = QUrl(m_pBrowser->LocationURL()).host();
    const QString name = TitleAsFileName(title).trimmed();
    return name.isEmpty() ? QStringLiteral("page") : name.left(200);
}

void COrvView::OnSaveAs()
{
    if (!m_pBrowser || m_pBrowser->LocationURL().isEmpty())
        return;
    QStringList filters;
    for (const SaveChoice& choice : kSaveChoices)
        filters << QString::fromLatin1(choice.filter);
    QFileDialog dialog(this, QStringLiteral("Save Webpage"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromLatin1(kSaveChoices[0].suffix));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& filter) {
        dialog.setDefaultSuffix(QString::fromLatin1(kSaveChoices[std::max<qsizetype>(0, filters.indexOf(filter))].suffix));
    });
    dialog.selectFile(QDir(documentsFolder()).filePath(PageFileName() + QStringLiteral(".mht")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    const SaveChoice& choice = kSaveChoices[std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter()))];
    QPointer<COrvView> self(this);
    m_pBrowser->SaveAs(path, choice.format, [self, path](bool saved) {
        if (!saved && self)
            tellLater(self, QStringLiteral("The page could not be saved to \"%1\".").arg(QDir::toNativeSeparators(path)));
    });
}

void COrvView::OnPrint()
{
    if (!m_pBrowser)
        return;
    QPrinter& printer = PagePrinter();
    PreparePageOutput(printer, PageFileName());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printer.isValid()) {
        AfxMessageBox(QStringLiteral("The page cannot be printed: no printer is set up. Choose to print to a PDF file instead."),
                      MB_OK | MB_ICONWARNING);
        return;
    }
    QPointer<COrvView> self(this);
    m_pBrowser->Print(&printer, [self](bool printed) {
        if (!printed && self)
            tellLater(self, kCannotPrint);
    });
}

void COrvView::OnPrintPreview()
{
    if (!m_pBrowser)
        return;
    QPrinter& printer = PagePrinter();
    PreparePageOutput(printer, PageFileName());
    QPrintPreviewDialog preview(&printer, this);
    showWholePage(preview, this);
    // The engine prints asynchronously; the preview waits for its pages. The answer finds
    // state shared with it, never this frame, should the wait have ended first. A repaint the
    // preview asks for during that wait is left out: the pages on their way are drawn for it.
    struct State
    {
        bool busy = false;
        bool failed = false;
    };
    const auto state = std::make_shared<State>();
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, state](QPrinter* target) {
        if (state->busy)
            return;
        state->busy = true;
        struct Wait
        {
            bool done = false;
            QPointer<QEventLoop> loop;
        };
        const auto wait = std::make_shared<Wait>();
        QEventLoop loop;
        wait->loop = &loop;
        m_pBrowser->Print(target, [state, wait](bool printed) {
            wait->done = true;
            state->failed = state->failed || !printed;
            if (wait->loop)
                wait->loop->quit();
        });
        if (!wait->done)
            loop.exec();
        state->busy = false;
    });
    preview.exec();
    if (state->failed)
        AfxMessageBox(kCannotPrint, MB_OK | MB_ICONWARNING);
}

void COrvView::OnPrintSetup()
{
    RunPageSetup(this, PageFileName());
}
