#pragma once

// Sends printed pages to a printer as images, one page at each turn of the event loop so that the
// window answers between pages. The pages go in the order the printer was set to: the last page
// first when reverse order was chosen. The print system makes the copies of what it was sent, and
// collates them when asked, so each page is sent once.

#include <QObject>

#include <memory>

class PrintedPages;
class QPainter;
class QPrinter;
class QTimer;

class PrinterPageSender : public QObject
{
    Q_OBJECT
public:
    // The pages and the printer must outlive the sender.
    PrinterPageSender(const PrintedPages& pages, QPrinter& printer, QObject* parent = nullptr);
    // A job still under way is given up.
    ~PrinterPageSender() override;

    // Opens the job and sends the first page at the next turn; false when the printer cannot be
    // printed on.
    bool Start();
    int Sent() const { return m_sent; }
    int Count() const;

signals:
    void pageSent();
    // The job is closed; ok is false when a page or the job's end failed.
    void finished(bool ok);

private:
    void SendNextPage();
    void Abort();

    const PrintedPages& m_pages;
    QPrinter& m_printer;
    std::unique_ptr<QPainter> m_painter;
    QTimer* m_step = nullptr;
    int m_sent = 0;
};
