// Print and Print Preview of a real page: the pages are prepared behind a "Preparing pages…"
// window with Cancel, without a nested wait, so a second request, a closed tab, Cancel and an exit
// during that time end cleanly; a PDF file holds the page's text as text, once, in order; nothing
// is printed of a page the tab went on to; the preview's zoom steps from the size it shows.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "PrintDialogSteps.h"
#include "TestEnvironment.h"

#include "commands/CommandIds.h"
#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "tabs/ChildFrame.h"
#include "tabs/TabOpening.h"
#include "view/OrvView.h"
#include "view/PagePrinting.h"
#include "view/PrintPreviewWindow.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/WindowMessages.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QApplication>
#include <QScrollBar>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QAction>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace mainframe_test;
using namespace printsteps;

namespace {

constexpr UINT kPrintSetup = 57606;
constexpr UINT kPrint = 57607;
constexpr UINT kPrintPreview = 57609;

// The page moves on by itself to the short page after some seconds, time enough to open its
// preview.
const QByteArray kMovingPage = "<html><head><title>Moving page</title><meta http-equiv=\"refresh\" "
                               "content=\"8;url=short.html\"></head><body><p>The page that moves on.</p></body></html>";

// Its pages are made only once the test lets the server answer: told by the engine that it is
// about to be printed, the page asks the server and waits for the answer.
const QByteArray kHeldPage = "<html><head><title>Held page</title><script>"
                             "window.addEventListener('beforeprint', function() {"
                             "  var request = new XMLHttpRequest();"
                             "  request.open('GET', '/hold', false);"
                             "  request.send();"
                             "});</script></head><body><p>One screen of text, printed when let.</p></body></html>";

// How long the pages may take before the "Preparing pages…" window shows.
constexpr int kPreparingDelayMs = 500;

QByteArray longPage(int paragraphs = 400)
{
    QByteArray body = "<html><head><title>Long page</title></head><body><h1>Many paragraphs</h1>";
    for (int i = 0; i < paragraphs; ++i)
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

// The pages are prepared, as the user sees it at once: the busy cursor.
bool busyCursorShown()
{
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
}

// Waits until the condition holds, at most the time given.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < ms)
        QTest::qWait(10);
    return condition();
}

// Every "Preparing pages…" window that showed while it watched.
struct PreparingWindowWatch : QObject
{
    int shown = 0;
    PreparingWindowWatch() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* window = qobject_cast<QProgressDialog*>(watched);
            window && event->type() == QEvent::Show && window->labelText() == QStringLiteral("Preparing pages…"))
            ++shown;
        return QObject::eventFilter(watched, event);
    }
};

// The pages of the preview once it shows them.
QPdfDocument* previewPages()
{
    const QList<PrintPreviewWindow*> previews = shown<PrintPreviewWindow>();
    QPdfDocument* pages = previews.size() == 1 ? previews.first()->Pages()->document() : nullptr;
    return pages && pages->pageCount() > 0 ? pages : nullptr;
}

PrintPreviewWindow* previewWindow()
{
    const QList<PrintPreviewWindow*> previews = shown<PrintPreviewWindow>();
    return previews.size() == 1 && previewPages() ? previews.first() : nullptr;
}

// Pages from..to chosen in the print dialog, as the user chooses them.
bool choosePages(QPrintDialog* dialog, int from, int to)
{
    auto* range = dialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
    auto* first = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
    auto* last = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
    if (!range || !first || !last || !range->isEnabled())
        return false;
    range->click();
    last->setValue(to);
    first->setValue(from);
    return range->isChecked() && first->value() == from && last->value() == to;
}

// The shown pages' pixels darker than the paper: the text as the user sees it.
int darkPixels(QWidget* view)
{
    const QImage shot = view->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

// The bands of pixel rows with a dark mark in the middle of the widget: the lines of text it shows.
int textLines(QWidget* widget)
{
    const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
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

// The lines of text the preview shows of the top of its first page at full size, once the
// viewer, drawing on its own thread, has drawn at least `wanted` of them (or what it shows after
// 30 s); -1 without a preview.
int textLinesShown(PrintPreviewWindow* preview, int wanted)
{
    if (!preview)
        return -1;
    QPdfView* view = preview->Pages();
    auto* renderer = view->findChild<QPdfPageRenderer*>();
    if (!renderer)
        return -1;
    QSignalSpy rendered(renderer, &QPdfPageRenderer::pageRendered);
    view->setZoomMode(QPdfView::ZoomMode::Custom);
    view->setZoomFactor(1.0);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
    int lines = textLines(view->viewport());
    for (int waited = 0; lines < wanted && waited < 30; ++waited) {
        rendered.wait(1000);
        lines = textLines(view->viewport());
    }
    return lines;
}

// Every Print Preview window that showed while it watched.
struct PreviewWatch : QObject
{
    int shown = 0;
    PreviewWatch() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (qobject_cast<PrintPreviewWindow*>(watched) && event->type() == QEvent::Show)
            ++shown;
        return QObject::eventFilter(watched, event);
    }
};

// Waits until the browser's page is the one at that address, as NavigateComplete2 tells it.
bool waitForPageOf(orv::webcontrol::WebBrowser* browser, const QString& path, int ms)
{
    QSignalSpy moved(browser, &orv::webcontrol::WebBrowser::NavigateComplete2);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        for (const QList<QVariant>& event : std::as_const(moved))
            if (event.at(0).toUrl().path() == path && event.at(1).toBool())
                return true;
        moved.clear();
        moved.wait(ms - int(waited.elapsed()));
    }
    return false;
}

// The paper the page setup of File > Print Setup holds, chosen there as the user does.
bool choosePaper(CMainFrame* frame, const QString& paper)
{
    bool chosen = false;
    QTimer::singleShot(0, qApp, [&] {
        const QList<QPageSetupDialog*> setups = shown<QPageSetupDialog>();
        QPageSetupDialog* setup = setups.size() == 1 ? setups.first() : nullptr;
        auto* sizes = setup ? setup->findChild<QComboBox*>(QStringLiteral("pageSizeCombo")) : nullptr;
        auto* portrait = setup ? setup->findChild<QRadioButton*>(QStringLiteral("portrait")) : nullptr;
        const int index = sizes ? sizes->findText(paper) : -1;
        if (index >= 0 && portrait) {
            sizes->setCurrentIndex(index);
            portrait->click();
            chosen = true;
        }
        if (setup)
            setup->accept();
    });
    return pickFromFileMenu(frame, kPrintSetup) && chosen;
}

// Where the preview draws its page: the paper's white within the view's dark ground.
QRect drawnPaper(QPdfView* view)
{
    const QImage shot = view->viewport()->grab().toImage();
    QRect paper;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (const QRgb pixel = shot.pixel(x, y); qRed(pixel) > 250 && qGreen(pixel) > 250 && qBlue(pixel) > 250)
                paper |= QRect(x, y, 1, 1);
    return paper;
}

// The width the preview draws its page at: as seen, or where it is wider than the view, as its
// horizontal scroll bar tells (the page and the view's margins).
int drawnWidth(QPdfView* view)
{
    const QRect paper = drawnPaper(view);
    if (paper.left() > 0 && paper.right() < view->viewport()->width() - 1)
        return paper.width();
    const QScrollBar* bar = view->horizontalScrollBar();
    return bar->maximum() + bar->pageStep() - view->documentMargins().left() - view->documentMargins().right();
}

// The percentage the zoom box shows; 0 when it shows no figure.
qreal zoomShown(QComboBox* zoom)
{
    QString text = zoom->currentText();
    if (!text.endsWith(u'%'))
        return 0;
    text.chop(1);
    return text.toDouble();
}

// Print Preview run from the frame, once its pages were prepared; null when it did not come.
PrintPreviewWindow* previewOnceReady(CMainFrame* frame)
{
    frame->SendMessage(WM_COMMAND, kPrintPreview, 0);
    if (!busyCursorShown())
        return nullptr;
    return waitFor([] { return previewWindow() && !busyCursorShown(); }, 60000) ? previewWindow() : nullptr;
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
        // Its pages take the engine seconds: the "Preparing pages…" window shows meanwhile.
        m_server.addPage(QStringLiteral("/longest.html"), longPage(12000));
        m_server.addPage(QStringLiteral("/short.html"),
                         "<html><head><title>Short page</title></head><body><p>One screen of text.</p></body></html>");
        m_server.addPage(QStringLiteral("/moving.html"), kMovingPage);
        m_server.addPage(QStringLiteral("/held.html"), kHeldPage);
        m_server.route(QStringLiteral("/hold"), orvtest::HttpResponse::ok("go", "text/plain").answeringOnRelease());
        appWithTabs();
    }

    void cleanup() { closeShownDialogs(); }

    // The preview shows every page of the engine's PDF. While they are prepared a busy cursor
    // shows, and a window with Cancel once that takes longer than the window's delay: never
    // before the delay, once at most, and it goes with the pages. Pages ready before the delay
    // end show none then or later; a page whose pages are held past it (its script asks the server
    // on its way to print and waits for the answer) shows the window until they come.
    void previewShowsThePagesWhenPrepared_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("leastPages");
        QTest::addColumn<bool>("held");
        QTest::newRow("one screen") << QStringLiteral("/short.html") << 1 << false;
        QTest::newRow("one screen, its pages held past the delay") << QStringLiteral("/held.html") << 1 << true;
        QTest::newRow("hundreds of pages") << QStringLiteral("/longest.html") << 200 << false;
    }
    void previewShowsThePagesWhenPrepared()
    {
        QFETCH(QString, page);
        QFETCH(int, leastPages);
        QFETCH(bool, held);
        ShownFrame run;
        COrvView* view = openTab(m_server.url(page));
        QVERIFY(view);
        const auto release = qScopeGuard([this] { m_server.releaseStalled(); });
        const int holdsBefore = int(m_server.requestsFor(QStringLiteral("/hold")).size());
        PreparingWindowWatch watch;
        // Two moments of the test's own clock, started before the window's delay: the first comes
        // before that delay can end, the second after it, however late either is served.
        QTimer withinDelay;
        QTimer pastDelay;
        for (QTimer* timer : {&withinDelay, &pastDelay}) {
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
        }
        bool shownWithinDelay = true;
        bool pagesWithinDelay = false;
        connect(&withinDelay, &QTimer::timeout, this, [&] {
            shownWithinDelay = watch.shown > 0;
            pagesWithinDelay = previewPages() != nullptr;
        });
        QSignalSpy delayPassed(&pastDelay, &QTimer::timeout);
        withinDelay.start(kPreparingDelayMs * 4 / 5);
        pastDelay.start(kPreparingDelayMs * 2);
        command(run.frame, kPrintPreview);
        QVERIFY(busyCursorShown());
        QVERIFY(!preparing());
        if (held) {
            QVERIFY(m_server.waitForRequestsFor(QStringLiteral("/hold"), holdsBefore + 1));
            QVERIFY(waitFor([] { return preparing() != nullptr; }, orvtest::kSlowWorkMs));
            QCOMPARE(preparing()->findChild<QPushButton*>()->text(), QStringLiteral("Cancel"));
            QVERIFY(busyCursorShown());
            QVERIFY(!previewPages());
            m_server.releaseStalled();
        }
        QTRY_VERIFY_WITH_TIMEOUT(previewPages(), orvtest::kSlowWorkMs);
        QVERIFY2(previewPages()->pageCount() >= leastPages, qPrintable(QString::number(previewPages()->pageCount())));
        QVERIFY(!preparing());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(delayPassed.count() || delayPassed.wait(orvtest::kSlowWorkMs));
        QVERIFY(!shownWithinDelay);
        QVERIFY(!preparing());
        if (held)
            QCOMPARE(watch.shown, 1);
        else if (pagesWithinDelay)
            QCOMPARE(watch.shown, 0);
        else
            QVERIFY(watch.shown <= 1);
        if (leastPages == 1) {
            shown<PrintPreviewWindow>().first()->reject();
            return;
        }
        // A page holds the page's text, not a blank sheet: at full size, the top of the first
        // page shows its lines (the heading, then a paragraph a line).
        const int lines = textLinesShown(previewWindow(), 8);
        QVERIFY2(lines >= 8, qPrintable(QString::number(lines)));
        shown<PrintPreviewWindow>().first()->reject();
        // The preview ended: the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        command(run.frame, kPrintPreview);
        QTRY_VERIFY_WITH_TIMEOUT(previewPages(), orvtest::kSlowWorkMs);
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
        QVERIFY(busyCursorShown());
        command(run.frame, second);
        QVERIFY(busyCursorShown());
        QVERIFY(shown<QPrintDialog>().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(previewPages(), 60000);
        QCOMPARE(shown<PrintPreviewWindow>().size(), 1);
        // Nor while the preview shows.
        command(run.frame, second);
        QVERIFY(shown<QPrintDialog>().isEmpty());
        QCOMPARE(shown<PrintPreviewWindow>().size(), 1);
    }

    // Cancel ends the preparation: nothing shows later, and the page can be previewed again.
    void cancelEndsThePreparation()
    {
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/held.html"))));
        const auto release = qScopeGuard([this] { m_server.releaseStalled(); });
        PreviewWatch previews;
        const int holdsBefore = int(m_server.requestsFor(QStringLiteral("/hold")).size());
        command(run.frame, kPrintPreview);
        QVERIFY(m_server.waitForRequestsFor(QStringLiteral("/hold"), holdsBefore + 1));
        QVERIFY(waitFor([] { return preparing() != nullptr; }, orvtest::kSlowWorkMs));
        QPointer<QProgressDialog> window = preparing();
        window->findChild<QPushButton*>()->click();
        QVERIFY(!preparing());
        QVERIFY(!QApplication::overrideCursor());
        // The engine's pages of the cancelled preparation open no preview when they come. The
        // engine answers in turn: once the next preview shows, those pages came before it.
        m_server.releaseStalled();
        command(run.frame, kPrintPreview);
        QVERIFY(busyCursorShown());
        QVERIFY(m_server.waitForRequestsFor(QStringLiteral("/hold"), holdsBefore + 2));
        m_server.releaseStalled();
        QTRY_VERIFY_WITH_TIMEOUT(previewPages(), orvtest::kSlowWorkMs);
        QCOMPARE(shown<PrintPreviewWindow>().size(), 1);
        QCOMPARE(previews.shown, 1);
    }

    // A tab closed while its pages are prepared ends that work; the program goes on.
    void closingTheTabWhilePreparing()
    {
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/short.html"))));
        COrvView* view = openTab(m_server.url(QStringLiteral("/long.html")));
        QVERIFY(view);
        command(run.frame, kPrintPreview);
        QVERIFY(busyCursorShown());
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
        QCOMPARE(shown<PrintPreviewWindow>().size(), 1);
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
        QVERIFY(busyCursorShown());
        QSignalSpy gone(frame.data(), &QObject::destroyed);
        QTimer::singleShot(0, frame, [frame] { frame->SendMessage(WM_COMMAND, ID_APP_EXIT_ORV, 0); });
        QVERIFY(gone.wait(orvtest::kSlowWorkMs));
        QVERIFY(!preparing());
        QVERIFY(shown<PrintPreviewWindow>().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        const QString session = appWithTabs().GetProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"));
        QVERIFY2(session.contains(QStringLiteral("/long.html")), qPrintable(session));
    }

    // The preview draws the pages in sight when they come into sight, at the zoom shown: the
    // pages between the first and the last are never drawn when only those two were looked at,
    // and at 200 % a page is drawn at twice its size, its text on it.
    void previewDrawsThePagesInSightAtTheZoomShown()
    {
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        PrintPreviewWindow* preview = previewOnceReady(run.frame);
        QVERIFY(preview);
        QPdfView* view = preview->Pages();
        const int pages = view->document()->pageCount();
        QVERIFY2(pages >= 8, qPrintable(QString::number(pages)));
        auto* renderer = view->findChild<QPdfPageRenderer*>();
        QVERIFY(renderer);
        QSet<int> drawn;
        QSize lastSize;
        connect(renderer, &QPdfPageRenderer::pageRendered, this, [&](int page, QSize size) {
            drawn.insert(page);
            lastSize = size;
        });
        QSignalSpy rendered(renderer, &QPdfPageRenderer::pageRendered);
        // The last page, from the tool bar.
        preview->findChild<QAction*>(QStringLiteral("lastPageAction"))->trigger();
        while (!drawn.contains(pages - 1))
            QVERIFY(rendered.wait(orvtest::kSlowWorkMs));
        QCOMPARE(preview->findChild<QLineEdit*>(QStringLiteral("pageNumber"))->text(), QString::number(pages));
        QVERIFY(!drawn.contains(pages / 2));
        QVERIFY(darkPixels(view->viewport()) > 100);

        // 200 %, typed into the zoom box.
        auto* zoom = preview->findChild<QComboBox*>(QStringLiteral("zoom"));
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(zoom->lineEdit(), QStringLiteral("200"));
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::Custom);
        QCOMPARE(view->zoomFactor(), 2.0);
        const QSizeF paper = view->document()->pagePointSize(pages - 1);
        const int twice = qFloor(paper.width() / 72.0 * view->logicalDpiX() * 2 * view->devicePixelRatioF());
        lastSize = QSize();
        while (lastSize.width() < twice)
            QVERIFY2(rendered.wait(orvtest::kSlowWorkMs), qPrintable(QStringLiteral("%1 < %2").arg(lastSize.width()).arg(twice)));
        QVERIFY(darkPixels(view->viewport()) > 100);
        QVERIFY(!drawn.contains(pages / 2));
    }

    // Pages 2 to 3 chosen in the print dialog, from the preview's Print or from File > Print: the
    // PDF file holds those two pages, their text as text; and the next print starts with all pages.
    void printKeepsThePagesChosen_data()
    {
        QTest::addColumn<bool>("fromPreview");
        QTest::newRow("the preview's Print") << true;
        QTest::newRow("File > Print") << false;
    }
    void printKeepsThePagesChosen()
    {
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("A printer is installed: the print dialog proposes it, not a PDF file.");
        QFETCH(bool, fromPreview);
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        QString secondPage;
        QPointer<PrintPreviewWindow> preview;
        if (fromPreview) {
            preview = previewOnceReady(run.frame);
            QVERIFY(preview);
            secondPage = preview->Pages()->document()->getAllText(1).text();
            preview->findChild<QAction*>(QStringLiteral("printAction"))->trigger();
        } else {
            command(run.frame, kPrint);
        }
        QPrintDialog* dialog = printDialog();
        QVERIFY(dialog);
        const QString pdf = dialog->printer()->outputFileName();
        QVERIFY(pdf.endsWith(QLatin1String(".pdf")));
        QFile::remove(pdf);
        QVERIFY(choosePages(dialog, 2, 3));
        dialog->accept();
        QVERIFY(busyCursorShown());
        QVERIFY(waitFor([] { return !busyCursorShown(); }, 60000));
        QVERIFY(shown<PrintPreviewWindow>().isEmpty());
        QPdfDocument document;
        QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
        QCOMPARE(document.pageCount(), 2);
        const QString text = document.getAllText(0).text();
        QVERIFY2(text.contains(QStringLiteral("Paragraph")), qPrintable(text));
        if (fromPreview)
            QCOMPARE(text, secondPage);

        // The next print, of this page or another, starts with all pages.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(openTab(m_server.url(QStringLiteral("/short.html"))));
        command(run.frame, kPrint);
        dialog = printDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QRadioButton*>(QStringLiteral("printAll"))->isChecked());
        QCOMPARE(dialog->printer()->printRange(), QPrinter::AllPages);
        dialog->reject();
    }

    // Landscape chosen in the preview: the engine lays the page out again on landscape paper,
    // the preview shows those pages, and they are what a PDF file gets, text as text.
    void previewOrientationLaysThePageOutAgain()
    {
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("A printer is installed: the print dialog proposes it, not a PDF file.");
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        QPointer<PrintPreviewWindow> preview = previewOnceReady(run.frame);
        QVERIFY(preview);
        QPdfView* view = preview->Pages();
        const QSizeF portrait = view->document()->pagePointSize(0);
        QVERIFY(portrait.height() > portrait.width());
        const int portraitPages = view->document()->pageCount();
        QSignalSpy laidOut(view, &QPdfView::documentChanged);
        preview->findChild<QAction*>(QStringLiteral("landscapeAction"))->trigger();
        QVERIFY(laidOut.wait(60000));
        const QSizeF landscape = view->document()->pagePointSize(0);
        QCOMPARE(landscape.toSize(), portrait.transposed().toSize());
        const int pages = view->document()->pageCount();
        // Shorter paper: the same lines on more pages.
        QVERIFY2(pages > portraitPages, qPrintable(QStringLiteral("%1 %2").arg(pages).arg(portraitPages)));
        QVERIFY(view->document()->getAllText(0).text().contains(QStringLiteral("Paragraph 0")));
        QVERIFY(preview->findChild<QAction*>(QStringLiteral("landscapeAction"))->isChecked());

        preview->findChild<QAction*>(QStringLiteral("printAction"))->trigger();
        QPrintDialog* dialog = printDialog();
        QVERIFY(dialog);
        const QString pdf = dialog->printer()->outputFileName();
        QFile::remove(pdf);
        dialog->accept();
        QSignalSpy printed(preview.data(), &QObject::destroyed);
        QVERIFY(printed.wait(60000));
        QPdfDocument document;
        QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
        QCOMPARE(document.pageCount(), pages);
        QCOMPARE(document.pagePointSize(0).toSize(), landscape.toSize());
        QVERIFY(document.getAllText(0).text().contains(QStringLiteral("Paragraph 0")));
    }

    // A5 chosen in the preview's Page Setup: the preview shows the page laid out on A5.
    void previewPageSetupLaysThePageOutAgain()
    {
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        QPointer<PrintPreviewWindow> preview = previewOnceReady(run.frame);
        QVERIFY(preview);
        bool chosen = false;
        QTimer::singleShot(0, this, [&] {
            const QList<QPageSetupDialog*> setups = shown<QPageSetupDialog>();
            QPageSetupDialog* setup = setups.size() == 1 ? setups.first() : nullptr;
            auto* sizes = setup ? setup->findChild<QComboBox*>(QStringLiteral("pageSizeCombo")) : nullptr;
            const int a5 = sizes ? sizes->findText(QStringLiteral("A5")) : -1;
            if (a5 >= 0) {
                sizes->setCurrentIndex(a5);
                chosen = true;
            }
            if (setup)
                setup->accept();
        });
        QSignalSpy laidOut(preview->Pages(), &QPdfView::documentChanged);
        preview->findChild<QAction*>(QStringLiteral("pageSetupAction"))->trigger();
        QVERIFY(laidOut.wait(60000));
        QVERIFY(chosen);
        QPdfDocument* pages = preview->Pages()->document();
        // A5 in the orientation the page setup of this program holds.
        const QSizeF paper = pages->pagePointSize(0);
        const QSizeF a5 = QPageSize(QPageSize::A5).size(QPageSize::Point);
        QVERIFY2(qAbs(qMin(paper.width(), paper.height()) - a5.width()) < 1
                     && qAbs(qMax(paper.width(), paper.height()) - a5.height()) < 1,
                 qPrintable(QStringLiteral("%1x%2").arg(paper.width()).arg(paper.height())));
        QVERIFY(pages->getAllText(0).text().contains(QStringLiteral("Paragraph 0")));
    }

    // The preview's Page Setup waits for the user; its tab closed, or File > Exit, meanwhile ends
    // the dialog, the preview and the job, and nothing of them is used after.
    void pageSetupWaitEndsWithItsTabOrWindow_data()
    {
        QTest::addColumn<bool>("exit");
        QTest::newRow("tab closed") << false;
        QTest::newRow("File > Exit") << true;
    }
    void pageSetupWaitEndsWithItsTabOrWindow()
    {
        QFETCH(bool, exit);
        g_Settings.ConfirmExit = 0;
        QPointer<CMainFrame> frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        appWithTabs().m_pMainWnd = frame;
        frame->show();
        const bool other = openTab(m_server.url(QStringLiteral("/short.html")));
        QPointer<COrvView> view = openTab(m_server.url(QStringLiteral("/long.html")));
        appWithTabs().m_pMainWnd = nullptr;
        const auto closeFrame = qScopeGuard([&] {
            if (frame)
                frame->SendMessage(WM_COMMAND, ID_APP_EXIT_ORV, 0);
        });
        QVERIFY(other && view);
        QPointer<PrintPreviewWindow> preview = previewOnceReady(frame);
        QVERIFY(preview);
        QPointer<QPageSetupDialog> setup;
        QTimer::singleShot(0, this, [&] {
            const QList<QPageSetupDialog*> setups = shown<QPageSetupDialog>();
            setup = setups.size() == 1 ? setups.first() : nullptr;
            if (!setup)
                return;
            if (exit)
                frame->SendMessage(WM_COMMAND, ID_APP_EXIT_ORV, 0);
            else
                view->GetParentFrame()->DestroyWindow();
        });
        QSignalSpy gone(frame.data(), &QObject::destroyed);
        preview->findChild<QAction*>(QStringLiteral("pageSetupAction"))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!setup || !setup->isVisible());
        if (exit) {
            QVERIFY(gone.count() == 1 || gone.wait(orvtest::kSlowWorkMs));
        } else {
            QVERIFY(!view);
            QVERIFY(frame);
        }
        QVERIFY(!preview);
        QVERIFY(shown<PrintPreviewWindow>().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        if (exit)
            return;
        // The window goes on: its other tab previews.
        QVERIFY(previewOnceReady(frame));
        QCOMPARE(previewPages()->pageCount(), 1);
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
        QTRY_VERIFY_WITH_TIMEOUT(busyCursorShown(), orvtest::kSlowWorkMs);
        QTRY_VERIFY_WITH_TIMEOUT(!busyCursorShown(), 60000);
        QPdfDocument document;
        QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
        QVERIFY2(document.pageCount() >= 8, qPrintable(QString::number(document.pageCount())));
        QVERIFY(document.getAllText(0).text().contains(QStringLiteral("Paragraph 0")));
        QVERIFY(document.getAllText(document.pageCount() - 1).text().contains(QStringLiteral("Paragraph 399")));
        QVERIFY(!QApplication::overrideCursor());
    }

    // The preview and its print are of the page it shows: when the tab moves on to another page
    // (here the page's own refresh) while the preview shows or its print dialog waits, the
    // preview ends saying why, and nothing of the other page is printed under its name.
    void printEndsWhenItsTabLeavesThePage_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("withDialog");
        QTest::newRow("the preview shows") << true << false;
        QTest::newRow("the preview's print dialog waits") << true << true;
        QTest::newRow("File > Print's dialog waits") << false << true;
    }
    void printEndsWhenItsTabLeavesThePage()
    {
        QFETCH(bool, preview);
        QFETCH(bool, withDialog);
        ShownFrame run;
        CMessageBoxResponder boxes;
        COrvView* view = openTab(m_server.url(QStringLiteral("/moving.html")));
        QVERIFY(view);
        orv::webcontrol::WebBrowser* browser = view->GetBrowserApp();
        QPointer<PrintPreviewWindow> window;
        if (preview) {
            QVERIFY(pickFromFileMenu(run.frame, kPrintPreview));
            QVERIFY(waitFor([] { return previewWindow() && !busyCursorShown(); }, 60000));
            window = previewWindow();
            QVERIFY(window->Pages()->document()->getAllText(0).text().contains(QStringLiteral("moves on")));
            if (withDialog)
                window->findChild<QAction*>(QStringLiteral("printAction"))->trigger();
        } else {
            QVERIFY(pickFromFileMenu(run.frame, kPrint));
        }
        QPointer<QPrintDialog> dialog = withDialog ? printDialog() : nullptr;
        QCOMPARE(dialog.isNull(), !withDialog);
        QCOMPARE(browser->LocationURL(), m_server.url(QStringLiteral("/moving.html")).toString());

        QVERIFY(waitForPageOf(browser, QStringLiteral("/short.html"), 60000));
        QVERIFY(shown<PrintPreviewWindow>().isEmpty());
        QVERIFY(shown<QPrintDialog>().isEmpty());
        QTRY_COMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text,
                 preview ? QStringLiteral("Print Preview ended: its tab went on to another page. Open Print Preview "
                                          "again to print the page the tab shows now.")
                         : QStringLiteral("The page was not printed: its tab went on to another page meanwhile. Print "
                                          "again to print the page the tab shows now."));
        QVERIFY(!QApplication::overrideCursor());

        // Nothing of it is left: the page the tab shows now previews.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QVERIFY(pickFromFileMenu(run.frame, kPrintPreview));
        QVERIFY(waitFor([] { return previewWindow() && !busyCursorShown(); }, 60000));
        QCOMPARE(previewPages()->pageCount(), 1);
        QVERIFY(previewPages()->getAllText(0).text().contains(QStringLiteral("One screen of text.")));
        QCOMPARE(boxes.count(), 1);
    }

    // Another address typed while the pages of a long page are prepared: the tab goes there and
    // the preview of the page it left never opens; the user is told why.
    void previewOfAPageLeftWhilePreparingNeverOpens()
    {
        ShownFrame run;
        CMessageBoxResponder boxes;
        COrvView* view = openTab(m_server.url(QStringLiteral("/longest.html")));
        QVERIFY(view);
        PreviewWatch previews;
        QVERIFY(pickFromFileMenu(run.frame, kPrintPreview));
        QVERIFY(waitFor([] { return preparing() != nullptr; }, orvtest::kSlowWorkMs));

        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QLineEdit* edit = box->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, m_server.url(QStringLiteral("/short.html")).toString());
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(waitForPageOf(view->GetBrowserApp(), QStringLiteral("/short.html"), 60000));
        QVERIFY(!preparing());
        QTRY_COMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().text.startsWith(QStringLiteral("Print Preview ended: its tab went on to another page.")));

        // The engine answers in turn: once the new page's preview shows, the old pages came.
        QVERIFY(pickFromFileMenu(run.frame, kPrintPreview));
        QVERIFY(waitFor([] { return previewWindow() && !busyCursorShown(); }, 120000));
        QCOMPARE(shown<PrintPreviewWindow>().size(), 1);
        QCOMPARE(previews.shown, 1);
        QCOMPARE(previewPages()->pageCount(), 1);
        QVERIFY(previewPages()->getAllText(0).text().contains(QStringLiteral("One screen of text.")));
    }

    // The preview opens with the whole page in sight, A4 or A5; Zoom in and Zoom out after Fit
    // page or Fit width step from the size shown, and the zoom box tells that size.
    void previewZoomStepsFromTheSizeShown_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("fit");
        QTest::addColumn<QString>("step");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("A4, Fit page, Zoom in") << QStringLiteral("A4") << QStringLiteral("fitPageAction")
                                               << QStringLiteral("zoomInAction") << 1.25;
        QTest::newRow("A5, Fit page, Zoom in") << QStringLiteral("A5") << QStringLiteral("fitPageAction")
                                               << QStringLiteral("zoomInAction") << 1.25;
        QTest::newRow("A4, Fit width, Zoom out") << QStringLiteral("A4") << QStringLiteral("fitWidthAction")
                                                 << QStringLiteral("zoomOutAction") << 0.8;
        QTest::newRow("A5, Fit width, Zoom in") << QStringLiteral("A5") << QStringLiteral("fitWidthAction")
                                                << QStringLiteral("zoomInAction") << 1.25;
    }
    void previewZoomStepsFromTheSizeShown()
    {
        QFETCH(QString, paper);
        QFETCH(QString, fit);
        QFETCH(QString, step);
        QFETCH(qreal, ratio);
        ShownFrame run;
        const QPageLayout before = PagePrinter().pageLayout();
        const auto restore = qScopeGuard([before] { PagePrinter().setPageLayout(before); });
        QVERIFY(openTab(m_server.url(QStringLiteral("/short.html"))));
        QVERIFY(choosePaper(run.frame, paper));
        QVERIFY(pickFromFileMenu(run.frame, kPrintPreview));
        QVERIFY(waitFor([] { return previewWindow() && !busyCursorShown(); }, 60000));
        PrintPreviewWindow* preview = previewWindow();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QPdfView* view = preview->Pages();
        const QSizeF points = view->document()->pagePointSize(0);
        const QSizeF expected = QPageSize(paper == QLatin1String("A4") ? QPageSize::A4 : QPageSize::A5).size(QPageSize::Point);
        QVERIFY2(qAbs(points.width() - expected.width()) < 1 && qAbs(points.height() - expected.height()) < 1,
                 qPrintable(QStringLiteral("%1x%2").arg(points.width()).arg(points.height())));
        auto* zoom = preview->findChild<QComboBox*>(QStringLiteral("zoom"));

        // At first the whole page, below it the view's ground, and no scroll bar. The view shows
        // or hides its scroll bars once back in the event loop.
        QCOMPARE(zoom->currentText(), QStringLiteral("Fit page"));
        const auto whole = [view] {
            const QRect page = drawnPaper(view);
            const QRect viewport = view->viewport()->rect();
            return viewport.contains(page) && page.bottom() < viewport.bottom() - 2 && page.height() > viewport.height() / 2
                   && !view->verticalScrollBar()->isVisible() && !view->horizontalScrollBar()->isVisible();
        };
        QTRY_VERIFY(whole());

        // 200 typed, then the fit.
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(zoom->lineEdit(), QStringLiteral("200"));
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        QCOMPARE(zoom->currentText(), QStringLiteral("200%"));
        preview->findChild<QAction*>(fit)->trigger();
        QCOMPARE(zoom->currentText(), fit == QLatin1String("fitPageAction") ? QStringLiteral("Fit page") : QStringLiteral("Fit width"));
        if (fit == QLatin1String("fitPageAction"))
            QTRY_VERIFY(whole());
        else
            QTRY_VERIFY(qAbs(drawnPaper(view).width() - (view->viewport()->width() - 16)) <= 2
                        && !view->horizontalScrollBar()->isVisible());
        const int fitted = drawnWidth(view);

        // The step: from the size shown, which the zoom box then tells.
        preview->findChild<QAction*>(step)->trigger();
        const qreal percent = zoomShown(zoom);
        QVERIFY2(percent > 0, qPrintable(zoom->currentText()));
        QTRY_VERIFY2(qAbs(drawnWidth(view) - fitted * ratio) <= 2,
                     qPrintable(QStringLiteral("%1 after %2").arg(drawnWidth(view)).arg(fitted)));
        const int stepped = drawnWidth(view);
        const qreal fullWidth = points.width() / 72.0 * QGuiApplication::primaryScreen()->logicalDotsPerInch();
        QVERIFY2(qAbs(fullWidth * percent / 100 - stepped) <= 2,
                 qPrintable(QStringLiteral("%1 shows %2 pixels").arg(zoom->currentText()).arg(stepped)));
    }

    // Copies and Reverse do not apply to a PDF file, which holds the page once in order: the
    // print dialog greys them there, shows what the file gets, and keeps nothing else for the next
    // print.
    void printToFileGreysCopiesAndOrder_data()
    {
        QTest::addColumn<bool>("fromPreview");
        QTest::newRow("File > Print") << false;
        QTest::newRow("the preview's Print") << true;
    }
    void printToFileGreysCopiesAndOrder()
    {
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("A printer is installed: the print dialog proposes it, not a PDF file.");
        QFETCH(bool, fromPreview);
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/long.html"))));
        if (fromPreview) {
            QVERIFY(pickFromFileMenu(run.frame, kPrintPreview));
            QVERIFY(waitFor([] { return previewWindow() && !busyCursorShown(); }, 60000));
            previewWindow()->findChild<QAction*>(QStringLiteral("printAction"))->trigger();
        } else {
            QVERIFY(pickFromFileMenu(run.frame, kPrint));
        }
        QPrintDialog* dialog = printDialog();
        QVERIFY(dialog);
        const QString pdf = dialog->printer()->outputFileName();
        QVERIFY(pdf.endsWith(QLatin1String(".pdf")));
        QFile::remove(pdf);
        // The dialog's options, as the user opens them, and Copies 2 and Reverse where they can be set.
        const Options options = openOptions(dialog);
        QVERIFY(options.found());
        QVERIFY(options.copies->isVisible() && options.reverse->isVisible());
        typeCopies(options.copies, 2);
        setChecked(options.reverse, true);
        QVERIFY(!options.copies->isEnabled());
        QVERIFY(!options.reverse->isEnabled());
        QVERIFY(!options.collate->isEnabled());
        QCOMPARE(options.copies->value(), 1);
        QVERIFY(!options.reverse->isChecked());
        QVERIFY(pressPrint(dialog));
        QVERIFY(waitFor([pdf] { return !busyCursorShown() && QFile::exists(pdf); }, 60000));

        // One copy, in order.
        QPdfDocument document;
        QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
        QString text;
        for (int page = 0; page < document.pageCount(); ++page)
            text += document.getAllText(page).text() + u'\n';
        QCOMPARE(text.count(QStringLiteral("Paragraph 0:")), 1);
        QCOMPARE(text.count(QStringLiteral("Paragraph 399:")), 1);
        QVERIFY(document.getAllText(0).text().contains(QStringLiteral("Paragraph 0:")));
        QVERIFY(text.indexOf(QStringLiteral("Paragraph 200:")) < text.indexOf(QStringLiteral("Paragraph 399:")));

        // The next print shows the same.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(pickFromFileMenu(run.frame, kPrint));
        dialog = printDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QSpinBox*>(QStringLiteral("copies"))->value(), 1);
        QVERIFY(!dialog->findChild<QCheckBox*>(QStringLiteral("reverse"))->isChecked());
        QCOMPARE(dialog->printer()->copyCount(), 1);
        QCOMPARE(dialog->printer()->pageOrder(), QPrinter::FirstPageFirst);
        dialog->reject();
    }
};

ORV_TEST_MAIN(TestPagePrintingWeb)
#include "tst_pageprinting_web.moc"
