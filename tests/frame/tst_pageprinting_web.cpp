// Print and Print Preview of a real page: the pages are prepared behind a "Preparing pages…"
// window with Cancel, without a nested wait, so a second request, a closed tab, Cancel and an exit
// during that time end cleanly; a PDF file holds the page's text as text.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "commands/CommandIds.h"
#include "frame/MainFrame.h"
#include "tabs/ChildFrame.h"
#include "view/OrvView.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/WindowMessages.h"

#include <QApplication>
#include <QGraphicsView>
#include <QScrollBar>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace mainframe_test;

namespace {

constexpr UINT kPrint = 57607;
constexpr UINT kPrintPreview = 57609;

QByteArray longPage()
{
    QByteArray body = "<html><head><title>Long page</title></head><body><h1>Four hundred paragraphs</h1>";
    for (int i = 0; i < 400; ++i)
        body += "<p>Paragraph " + QByteArray::number(i) + ": a line of text the printer lays out.</p>";
    return body + "</body></html>";
}

template <typename Window>
QList<Window*> shown()
{
    QList<Window*> found;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* typed = qobject_cast<Window*>(window); typed && typed->isVisible())
            found.append(typed);
    return found;
}

QProgressDialog* preparing()
{
    const QList<QProgressDialog*> windows = shown<QProgressDialog>();
    return windows.size() == 1 && windows.first()->labelText() == QStringLiteral("Preparing pages…") ? windows.first()
                                                                                                     : nullptr;
}

// The preview once it shows its pages.
QPrintPreviewWidget* previewPages()
{
    const QList<QPrintPreviewDialog*> previews = shown<QPrintPreviewDialog>();
    auto* widget = previews.size() == 1 ? previews.first()->findChild<QPrintPreviewWidget*>() : nullptr;
    return widget && widget->pageCount() > 0 ? widget : nullptr;
}

// The lines of dark text the preview shows of its first page at full size: the bands of pixel
// rows with a dark mark in the middle of the view, which the page covers.
int textLinesShown(QPrintPreviewWidget* pages)
{
    pages->setCurrentPage(1);
    pages->setZoomMode(QPrintPreviewWidget::CustomZoom);
    pages->setZoomFactor(1.0);
    QGraphicsView* view = pages->findChild<QGraphicsView*>();
    if (!view)
        return -1;
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
    const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < shot.height(); ++y) {
        const uchar* row = shot.constScanLine(y);
        bool dark = false;
        for (int x = shot.width() / 4; x < shot.width() * 3 / 4 && !dark; ++x)
            dark = row[x] < 96;
        if (dark && !inLine)
            ++lines;
        inLine = dark;
    }
    return lines;
}

} // namespace

class TestPagePrintingWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;

    void command(CMainFrame* frame, UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }

private slots:
    void initTestCase()
    {
        m_server.addPage(QStringLiteral("/long.html"), longPage());
        m_server.addPage(QStringLiteral("/short.html"),
                         "<html><head><title>Short page</title></head><body><p>One screen of text.</p></body></html>");
        appWithTabs();
    }

    void cleanup()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(window) && window->isVisible())
                window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The preview shows every page of the engine's PDF; while they are prepared a window with
    // Cancel and a busy cursor show, gone once the preview is there.
    void previewShowsThePagesWhenPrepared()
    {
        ShownFrame run;
        COrvView* view = openTab(m_server.url(QStringLiteral("/long.html")));
        QVERIFY(view);
        command(run.frame, kPrintPreview);
        QProgressDialog* window = preparing();
        QVERIFY(window);
        QCOMPARE(window->findChild<QPushButton*>()->text(), QStringLiteral("Cancel"));
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QTRY_VERIFY_WITH_TIMEOUT(previewPages(), 60000);
        QVERIFY2(previewPages()->pageCount() >= 8, qPrintable(QString::number(previewPages()->pageCount())));
        QVERIFY(!preparing());
        QVERIFY(!QApplication::overrideCursor());
        // A page holds the page's text, not a blank sheet: at full size, the top of the first
        // page shows its lines (the heading, then a paragraph a line).
        const int lines = textLinesShown(previewPages());
        QVERIFY2(lines >= 8, qPrintable(QString::number(lines)));
        shown<QPrintPreviewDialog>().first()->reject();
        // The preview ended: the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        command(run.frame, kPrintPreview);
        QTRY_VERIFY_WITH_TIMEOUT(previewPages(), 60000);
    }

    // A second Print or Print Preview while the first prepares its pages is not taken.
    void secondRequestWhilePreparing_data()
    {
        QTest::addColumn<UINT>("second");
        QTest::newRow("Print Preview") << kPrintPreview;
        QTest::newRow("Print") << kPrint;
    }
    void secondRequestWhilePreparing()
    {
        QFETCH(UINT, second);
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        command(run.frame, kPrintPreview);
        QVERIFY(preparing());
        command(run.frame, second);
        QVERIFY(preparing());
        QVERIFY(shown<QPrintDialog>().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(previewPages(), 60000);
        QCOMPARE(shown<QPrintPreviewDialog>().size(), 1);
        // Nor while the preview shows.
        command(run.frame, second);
        QVERIFY(shown<QPrintDialog>().isEmpty());
        QCOMPARE(shown<QPrintPreviewDialog>().size(), 1);
    }

    // Cancel ends the preparation: nothing shows later, and the page can be previewed again.
    void cancelEndsThePreparation()
    {
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        command(run.frame, kPrintPreview);
        QProgressDialog* window = preparing();
        QVERIFY(window);
        window->findChild<QPushButton*>()->click();
        QVERIFY(!preparing());
        QVERIFY(!QApplication::overrideCursor());
        command(run.frame, kPrintPreview);
        QVERIFY(preparing());
        QTRY_VERIFY_WITH_TIMEOUT(previewPages(), 60000);
        QCOMPARE(shown<QPrintPreviewDialog>().size(), 1);
    }

    // A tab closed while its pages are prepared ends that work; the program goes on.
    void closingTheTabWhilePreparing()
    {
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/short.html"))));
        COrvView* view = openTab(m_server.url(QStringLiteral("/long.html")));
        QVERIFY(view);
        command(run.frame, kPrintPreview);
        QVERIFY(preparing());
        QPointer<COrvView> closed = view;
        view->GetParentFrame()->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!closed);
        QVERIFY(!preparing());
        QVERIFY(!QApplication::overrideCursor());
        // The other tab previews, and only its own pages show.
        command(run.frame, kPrintPreview);
        QTRY_VERIFY_WITH_TIMEOUT(previewPages(), 60000);
        QCOMPARE(previewPages()->pageCount(), 1);
        QCOMPARE(shown<QPrintPreviewDialog>().size(), 1);
    }

    // File > Exit while the pages are prepared closes the window at once, with its session.
    void exitWhilePreparing()
    {
        g_Settings.ConfirmExit = 0;
        QPointer<CMainFrame> frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        appWithTabs().m_pMainWnd = frame;
        frame->show();
        const bool opened = openTab(m_server.url(QStringLiteral("/long.html")));
        appWithTabs().m_pMainWnd = nullptr;
        QVERIFY(opened);
        command(frame, kPrintPreview);
        QVERIFY(preparing());
        QSignalSpy gone(frame.data(), &QObject::destroyed);
        QTimer::singleShot(0, frame, [frame] { frame->SendMessage(WM_COMMAND, ID_APP_EXIT_ORV, 0); });
        QVERIFY(gone.wait(30000));
        QVERIFY(!preparing());
        QVERIFY(shown<QPrintPreviewDialog>().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        const QString session = appWithTabs().GetProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"));
        QVERIFY2(session.contains(QStringLiteral("/long.html")), qPrintable(session));
    }

    // Print to a PDF file: the engine's PDF, its text as text, in the file the dialog proposes.
    void printToPdfFileKeepsTheText()
    {
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("A printer is installed: the print dialog proposes it, not a PDF file.");
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        command(run.frame, kPrint);
        QList<QPrintDialog*> dialogs = shown<QPrintDialog>();
        QCOMPARE(dialogs.size(), 1);
        // A print dialog open is a print under way too.
        command(run.frame, kPrint);
        command(run.frame, kPrintPreview);
        QCOMPARE(shown<QPrintDialog>().size(), 1);
        QVERIFY(!preparing());
        // Without a printer the dialog proposes the page's PDF file.
        const QString pdf = dialogs.first()->printer()->outputFileName();
        QVERIFY2(pdf.endsWith(QLatin1String("/Long page.pdf")), qPrintable(pdf));
        QMetaObject::invokeMethod(dialogs.first(), "accept", Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(preparing(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!preparing(), 60000);
        QPdfDocument document;
        QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
        QVERIFY2(document.pageCount() >= 8, qPrintable(QString::number(document.pageCount())));
        QVERIFY(document.getAllText(0).text().contains(QStringLiteral("Paragraph 0")));
        QVERIFY(document.getAllText(document.pageCount() - 1).text().contains(QStringLiteral("Paragraph 399")));
        QVERIFY(!QApplication::overrideCursor());
    }
};

ORV_TEST_MAIN(TestPagePrintingWeb)
#include "tst_pageprinting_web.moc"
