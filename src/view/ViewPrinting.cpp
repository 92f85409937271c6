// Save As, Print, Print Preview and Print Setup of the page, with the platform's dialogs. The
// printer and its page setup are kept for the process, as the application's printer was; with
// no printer installed, printing goes to a PDF file.

#include "OrvView.h"

#include "ContextSearch.h"
#include "PagePrintJob.h"
#include "PagePrinting.h"

#include "platform/framework/MessageBox.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/os/UnaskedWindows.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QPointer>
#include <QTimer>


using orv::webcontrol::SaveFormat;

namespace {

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


// A message after an engine signal, never from inside it.
void tellLater(QObject* context, const QString& text)
{
    QTimer::singleShot(0, context, [text] {
        // The engine's answer comes when it has saved, whatever the user is doing then.
        const orv::os::UnaskedWork unasked;
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    });
}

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

bool COrvView::IsPrinting() const
{
    return m_pPrintJob && !m_pPrintJob->Ended();
}

void COrvView::StartPrintJob(bool preview)
{
    // One print at a time: a second request while one is under way does nothing.
    if (!m_pBrowser || IsPrinting())
        return;
    m_pPrintJob = new PagePrintJob(this, m_pBrowser, preview ? PagePrintJob::Kind::Preview : PagePrintJob::Kind::Print,
                                   PageFileName());
    m_pPrintJob->Start();
}

void COrvView::OnPrint()
{
    StartPrintJob(false);
}

void COrvView::OnPrintPreview()
{
    StartPrintJob(true);
}

void COrvView::OnPrintSetup()
{
    if (IsPrinting())
        return;
    RunPageSetup(this, PageFileName());
}
