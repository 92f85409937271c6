// Printing and saving: printing to a printer or to PDF one job at a time, the controls kept
// alive after their tab went until the engine's PDF is done, the engine's download of a link,
// and Save As of the page.

#include "WebBrowser.h"

#include "BrowserParts.h"
#include "WebBrowserInternal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageRanges>
#include <QTimer>
#include <QWebEngineDownloadRequest>

#include <algorithm>

namespace orv::webcontrol {

// The controls whose tab or window went while the engine still printed their page to PDF.
std::vector<orv::webcontrol::WebBrowser*>& keptForPrint()
{
    static std::vector<orv::webcontrol::WebBrowser*> kept;
    return kept;
}

bool WebBrowser::KeepWhilePrinting()
{
    if (!m_pdfPending || !m_widget)
        return false;
    m_host = nullptr;
    m_widget->hide();
    // Not the window's child: a window closed meanwhile would delete the page with it.
    m_widget->setParent(nullptr);
    setParent(nullptr);
    m_keptForPrint = true;
    keptForPrint().push_back(this);
    return true;
}

bool WebBrowser::FinishKeptPrints(std::chrono::milliseconds limit)
{
    const auto printing = [] {
        return std::any_of(keptForPrint().begin(), keptForPrint().end(),
                           [](const WebBrowser* browser) { return browser->m_pdfPending; });
    };
    // The main loop has ended, so a nested one would return at once: events are processed here,
    // woken at least every 100 ms to look at the time.
    const QDeadlineTimer deadline(limit);
    QTimer wake;
    wake.start(100);
    while (printing() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The engine is done with these pages: they go now, not at a deferred delete that may not come.
    std::vector<WebBrowser*> answered;
    for (WebBrowser* browser : keptForPrint())
        if (!browser->m_pdfPending)
            answered.push_back(browser);
    for (WebBrowser* browser : answered)
        delete browser;
    return keptForPrint().empty();
}

void WebBrowser::Print(QPrinter* printer, std::function<void(bool)> done)
{
    if (!m_widget) {
        if (done)
            done(false);
        return;
    }
    // The engine prints one job at a time and ignores another without a word; its caller
    // would wait for an answer that never comes.
    if (m_printing) {
        if (done)
            done(false);
        return;
    }
    m_printing = true;
    m_pdfPending = true;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_widget, &QWebEngineView::printFinished, this,
                          [this, connection, done](bool ok) {
                              disconnect(*connection);
                              if (pdfEnded() && done)
                                  done(ok);
                          });
    m_widget->print(printer);
}

void WebBrowser::PrintToPdfData(const QPageLayout& layout, const QPageRanges& ranges,
                                std::function<void(const QByteArray&)> done)
{
    if (!m_page) {
        if (done)
            done({});
        return;
    }
    // The engine makes one PDF at a time and answers another at once with nothing.
    if (m_printing) {
        m_waitingPrints.push_back([this, layout, ranges, done = std::move(done)]() mutable {
            PrintToPdfData(layout, ranges, std::move(done));
        });
        return;
    }
    m_printing = true;
    m_pdfPending = true;
    const std::weak_ptr<bool> alive = m_alive;
    m_page->printToPdf(
        [this, alive, done = std::move(done)](const QByteArray& data) {
            const auto flag = alive.lock();
            if (!flag || !*flag)
                return;
            if (pdfEnded() && done)
                done(data);
        },
        layout, ranges);
}

bool WebBrowser::pdfEnded()
{
    m_pdfPending = false;
    if (m_keptForPrint) {
        // Its tab went meanwhile; the engine is done with the page now.
        deleteLater();
        return false;
    }
    printEnded();
    return true;
}

void WebBrowser::printEnded()
{
    m_printing = false;
    if (m_waitingPrints.empty())
        return;
    // Started from the event loop: the answer being delivered may close this tab.
    QTimer::singleShot(0, this, [this] {
        if (m_printing || m_waitingPrints.empty())
            return;
        auto next = std::move(m_waitingPrints.front());
        m_waitingPrints.erase(m_waitingPrints.begin());
        next();
    });
}

void WebBrowser::PrintToPdf(const QString& filePath, std::function<void(bool)> done)
{
    if (!m_page) {
        if (done)
            done(false);
        return;
    }
    if (done) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(m_page, &QWebEnginePage::pdfPrintingFinished, this,
                              [connection, filePath, done](const QString& path, bool ok) {
                                  if (path != filePath)
                                      return;
                                  disconnect(*connection);
                                  done(ok);
                              });
    }
    m_page->printToPdf(filePath);
}

void WebBrowser::DownloadLink(const QString& url)
{
    const QUrl address(url);
    if (m_page && address.isValid())
        m_page->download(address);
}

void WebBrowser::SaveAs(const QString& filePath, SaveFormat format, std::function<void(bool)> done)
{
    if (!m_page) {
        if (done)
            done(false);
        return;
    }
    QWebEngineDownloadRequest::SavePageFormat engineFormat = QWebEngineDownloadRequest::MimeHtmlSaveFormat;
    if (format == SaveFormat::CompleteHtml)
        engineFormat = QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
    else if (format == SaveFormat::HtmlOnly)
        engineFormat = QWebEngineDownloadRequest::SingleHtmlSaveFormat;
    if (done)
        m_pendingSaves.append({QFileInfo(filePath).absoluteFilePath(), std::move(done)});
    m_page->save(filePath, engineFormat);
}

void WebBrowser::onPageSaveStarted(QWebEngineDownloadRequest* download)
{
    const QString path = QFileInfo(QDir(download->downloadDirectory()).filePath(download->downloadFileName()))
                             .absoluteFilePath();
    for (qsizetype i = 0; i < m_pendingSaves.size(); ++i) {
        if (m_pendingSaves.at(i).first != path)
            continue;
        std::function<void(bool)> done = std::move(m_pendingSaves[i].second);
        m_pendingSaves.removeAt(i);
        auto report = [download, done] {
            if (!download->isFinished())
                return false;
            done(download->state() == QWebEngineDownloadRequest::DownloadCompleted);
            return true;
        };
        if (report())
            return;
        auto reported = std::make_shared<bool>(false);
        connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [report, reported] {
            if (!*reported)
                *reported = report();
        });
        return;
    }
}

} // namespace orv::webcontrol
