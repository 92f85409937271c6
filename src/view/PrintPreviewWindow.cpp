/*
 * Builds the preview dialog: a tool bar of commands over a PDF view of all pages. ShowPages swaps
 * a document in, keeps every earlier one alive and returns to the page that was in sight. Fit page
 * and Fit width live in m_fit, and ApplyFit works them out again whenever the view resizes, the
 * page mode changes or new pages arrive; any explicit zoom clears m_fit. Print, page setup and
 * orientation only emit signals for the print job, and SetWaiting greys those commands while it
 * works.
 */
#include "PrintPreviewWindow.h"

#include "PrintedPages.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The zoom steps offered, as the factor of the page's real size.
constexpr qreal kZoomSteps[] = {0.125, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
// Zoom in multiplies by this and Zoom out divides by it: from 100% one step in is 125% and one
// step out is 80%.
constexpr qreal kZoomStep = 1.25;
// The first and last steps, 12.5% and 400%, bound every typed, chosen or stepped zoom.
constexpr qreal kLeastZoom = kZoomSteps[0];
constexpr qreal kMostZoom = kZoomSteps[std::size(kZoomSteps) - 1];

// Screen pixels per point at zoom 1, as the view lays its pages out.
qreal pixelsPerPoint()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Points are 1/72 inch, so a 96 dpi screen gives 96 / 72 = 1.333 pixels per point; without a
    // screen 1 is used.
    return screen ? screen->logicalDotsPerInch() / 72.0 : 1.0;
}

// The desktop theme's icon of that standard name, or the one Qt's print support brings for its
// own preview; with neither, the tool bar shows the command's text.
QIcon previewIcon(const char* themeName, const char* qtName)
{
    // A null theme name skips the theme and goes straight to Qt's images.
    if (themeName && QIcon::hasThemeIcon(QLatin1String(themeName)))
        return QIcon::fromTheme(QLatin1String(themeName));
    const QString image = QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/%1-%2.png");
    QIcon icon;
    // Each size that exists is added to one icon; when neither file exists the icon stays null.
    for (const int size : {24, 32}) {
        const QString file = image.arg(QLatin1String(qtName)).arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

} // namespace

PrintPreviewWindow::PrintPreviewWindow(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Print Preview"));
    setSizeGripEnabled(true);
    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("pages"));
    // All pages in one scrolling column, matching the Show all pages action that AddCommands
    // checks.
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setPageSpacing(8);
    // These margins and the spacing above feed ApplyFit's arithmetic, so changing them changes the
    // fitted zoom.
    m_view->setDocumentMargins(QMargins(8, 8, 8, 8));
    m_view->setBackgroundRole(QPalette::Dark);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout must exist first, because AddCommands adds the tool bar to layout(). Calling it
    // before the view is added puts the bar on top.
    AddCommands();
    layout->addWidget(m_view, 1);
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] { ShowPageNumber(); });
    connect(m_view, &QPdfView::zoomFactorChanged, this, [this] { ShowZoom(); });
    connect(m_view, &QPdfView::zoomModeChanged, this, [this] { ShowZoom(); });
    // Switching between one page and all pages changes whether a scroll bar is needed, so the fit
    // is worked out again.
    connect(m_view, &QPdfView::pageModeChanged, this, [this] { ApplyFit(); });
    // The filter sees the view's resize events, on which eventFilter applies the fit again.
    m_view->installEventFilter(this);
}

// The members, m_shown among them, are destroyed only after this body, so each document outlives
// the view.
PrintPreviewWindow::~PrintPreviewWindow()
{
    // The view and its drawing thread go before the documents they draw.
    delete m_view;
}

void PrintPreviewWindow::AddCommands()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("commands"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout()->addWidget(bar);
    // Each command becomes an icon-only tool-bar action, with its text as tool tip and its name
    // for lookup. The action is returned so callers can keep it.
    const auto command = [this, bar](const QString& name, const QString& text, const QIcon& icon, auto slot) {
        QAction* action = bar->addAction(icon, text);
        action->setObjectName(name);
        action->setToolTip(text);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    // m_waitingCommands gathers the commands that hand work to the print job; SetWaiting greys
    // only these.
    m_waitingCommands << command(QStringLiteral("printAction"), QStringLiteral("Print..."),
                                 previewIcon("document-print", "print"), [this] { emit printRequested(); });
    m_waitingCommands << command(QStringLiteral("pageSetupAction"), QStringLiteral("Page Setup..."),
                                 previewIcon("document-page-setup", "page-setup"),
                                 [this] { emit pageSetupRequested(); });
    bar->addSeparator();
    m_portrait = command(QStringLiteral("portraitAction"), QStringLiteral("Portrait"),
                         previewIcon("object-rotate-left", "portrait"),
                         [this] { emit orientationRequested(QPageLayout::Portrait); });
    m_landscape = command(QStringLiteral("landscapeAction"), QStringLiteral("Landscape"),
                          previewIcon("object-rotate-right", "landscape"),
                          [this] { emit orientationRequested(QPageLayout::Landscape); });
    // The group makes Portrait and Landscape exclusive. ShowPages checks the one matching the
    // pages, and both wait while the engine lays the page out.
    auto* orientation = new QActionGroup(this);
    for (QAction* action : {m_portrait, m_landscape}) {
        action->setCheckable(true);
        orientation->addAction(action);
        m_waitingCommands << action;
    }
    bar->addSeparator();

    command(QStringLiteral("fitWidthAction"), QStringLiteral("Fit width"), previewIcon(nullptr, "fit-width"),
            [this] { FitTo(Fit::Width); });
    command(QStringLiteral("fitPageAction"), QStringLiteral("Fit page"), previewIcon("zoom-fit-best", "fit-page"),
            [this] { FitTo(Fit::Page); });
    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(QStringLiteral("zoom"));
    m_zoom->setEditable(true);
    // Typed text is never added as an item; the returnPressed handler below parses it instead.
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    m_zoom->setToolTip(QStringLiteral("Zoom"));
    m_zoom->setMinimumContentsLength(8);
    m_zoom->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Each item shows its percentage and carries the factor as data: 0.125 shows as 12.5%.
    for (const qreal step : kZoomSteps)
        m_zoom->addItem(QStringLiteral("%1%").arg(step * 100), step);
    // A step chosen from the list, or a figure typed in.
    connect(m_zoom, &QComboBox::activated, this, [this](int index) { ZoomTo(m_zoom->itemData(index).toReal()); });
    connect(m_zoom->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        // Takes "150", "150%" or " 150 % " as 1.5. Text that does not parse, or a figure of 0 or
        // below, just puts the current zoom back in the box.
        const qreal percent = m_zoom->currentText().remove(u'%').trimmed().toDouble(&ok);
        if (ok && percent > 0)
            ZoomTo(percent / 100);
        else
            ShowZoom();
    });
    bar->addWidget(m_zoom);
    command(QStringLiteral("zoomOutAction"), QStringLiteral("Zoom out"), previewIcon("zoom-out", "zoom-out"),
            [this] { ZoomBy(1 / kZoomStep); });
    command(QStringLiteral("zoomInAction"), QStringLiteral("Zoom in"), previewIcon("zoom-in", "zoom-in"),
            [this] { ZoomBy(kZoomStep); });
    bar->addSeparator();

    command(QStringLiteral("firstPageAction"), QStringLiteral("First page"), previewIcon("go-first", "go-first"),
            [this] { GoToPage(0); });
    command(QStringLiteral("previousPageAction"), QStringLiteral("Previous page"),
            previewIcon("go-previous", "go-previous"), [this] { GoToPage(CurrentPage() - 1); });
    m_pageNumber = new QLineEdit(bar);
    m_pageNumber->setObjectName(QStringLiteral("pageNumber"));
    m_pageNumber->setAlignment(Qt::AlignRight);
    // The validator keeps the field to whole numbers from 1 to 99999; GoToPage then clamps to the
    // document's page count.
    m_pageNumber->setValidator(new QIntValidator(1, 99999, m_pageNumber));
    m_pageNumber->setMaximumWidth(m_pageNumber->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    // The field counts from 1 and the view from 0, hence the minus one.
    connect(m_pageNumber, &QLineEdit::returnPressed, this, [this] { GoToPage(m_pageNumber->text().toInt() - 1); });
    bar->addWidget(m_pageNumber);
    m_pageTotal = new QLabel(bar);
    bar->addWidget(m_pageTotal);
    command(QStringLiteral("nextPageAction"), QStringLiteral("Next page"), previewIcon("go-next", "go-next"),
            [this] { GoToPage(CurrentPage() + 1); });
    command(QStringLiteral("lastPageAction"), QStringLiteral("Last page"), previewIcon("go-last", "go-last"),
            [this] { GoToPage(m_document ? m_document->pageCount() - 1 : 0); });
    bar->addSeparator();

    auto* show = new QActionGroup(this);
    QAction* single = command(QStringLiteral("singleModeAction"), QStringLiteral("Show single page"),
                              previewIcon(nullptr, "view-page-one"),
                              [this] { m_view->setPageMode(QPdfView::PageMode::SinglePage); });
    QAction* all = command(QStringLiteral("allPagesModeAction"), QStringLiteral("Show all pages"),
                           previewIcon(nullptr, "view-page-multi"),
                           [this] { m_view->setPageMode(QPdfView::PageMode::MultiPage); });
    for (QAction* action : {single, all}) {
        action->setCheckable(true);
        show->addAction(action);
    }
    // Matches the MultiPage mode set in the constructor.
    all->setChecked(true);
    bar->addSeparator();
    command(QStringLiteral("closeAction"), QStringLiteral("Close"), previewIcon("window-close", "close"),
            [this] { reject(); });
    // Fills the zoom box before any document arrives; it shows Fit page, since m_fit starts there.
    ShowZoom();
}

void PrintPreviewWindow::ShowPages(std::shared_ptr<const PrintedPages> pages, QPageLayout::Orientation orientation)
{
    // Read before the document changes, so the same page index is sought in the new pages;
    // GoToPage clamps it if the new document is shorter.
    const int page = CurrentPage();
    QPdfDocument* document = pages ? pages->Document() : nullptr;
    // A null pages clears the view and adds nothing to m_shown.
    if (pages)
        m_shown.push_back(std::move(pages));
    m_document = document;
    m_view->setDocument(document);
    // The new pages may be a different size, so the fit is redone before jumping back to the page.
    ApplyFit();
    (orientation == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);
    m_pageTotal->setText(QStringLiteral(" / %1 ").arg(document ? document->pageCount() : 0));
    GoToPage(page);
    ShowPageNumber();
}

void PrintPreviewWindow::SetWaiting(bool waiting)
{
    // Only print, page setup and orientation are greyed; zoom, fit and page navigation keep
    // working.
    for (QAction* action : std::as_const(m_waitingCommands))
        action->setEnabled(!waiting);
    if (waiting)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

int PrintPreviewWindow::CurrentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

void PrintPreviewWindow::GoToPage(int page)
{
    // Without a document or without pages there is nowhere to go.
    if (!m_document || m_document->pageCount() == 0)
        return;
    // Previous on the first page and Next on the last stay put; a request for index 7 in a 5-page
    // document goes to index 4.
    page = qBound(0, page, m_document->pageCount() - 1);
    // Jumps to the top of the page, at the zoom the navigator already has.
    m_view->pageNavigator()->jump(page, QPointF(), m_view->pageNavigator()->currentZoom());
    ShowPageNumber();
}

bool PrintPreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The base result is returned, so the view still handles its own resize.
    if (watched == m_view && event->type() == QEvent::Resize)
        ApplyFit();
    return QDialog::eventFilter(watched, event);
}

void PrintPreviewWindow::FitTo(Fit fit)
{
    // Sets the fit mode, applies it at once and shows its name in the zoom box.
    m_fit = fit;
    ApplyFit();
    ShowZoom();
}

void PrintPreviewWindow::ApplyFit()
{
    // None means the user's own zoom stands; with no pages there is nothing to fit.
    if (m_fit == Fit::None || !m_document || m_document->pageCount() == 0)
        return;
    // The page in sight is the one measured, so a document with pages of differing sizes fits to
    // the current one.
    const int page = qBound(0, CurrentPage(), m_document->pageCount() - 1);
    // A 612 x 792 point page at 96 dpi is 816 x 1056 pixels at zoom 1.
    const QSizeF paper = m_document->pagePointSize(page) * pixelsPerPoint();
    if (paper.isEmpty())
        return;
    const QMargins margins = m_view->documentMargins();
    // The view lays a page out with the margins around it and the spacing below it; the view
    // rounds the page's size, hence the pixel spared.
    const int aroundHeight = margins.top() + margins.bottom() + m_view->pageSpacing() + 1;
    const auto fitted = [&](int width, int height) {
        // The width fit divides the room between the side margins, less one pixel, by the page
        // width; the page fit also tries the height and takes the smaller. For example, (841 - 16
        // - 1) / 816 = 1.0098.
        const qreal across = (width - margins.left() - margins.right() - 1) / paper.width();
        return m_fit == Fit::Width ? across : qMin(across, (height - aroundHeight) / paper.height());
    };
    const QSize room = m_view->maximumViewportSize();
    qreal zoom = fitted(room.width(), room.height());
    // More pages below, or a page taller than the view, bring the vertical scroll bar, which
    // takes its width from the room.
    const bool morePages = m_view->pageMode() == QPdfView::PageMode::MultiPage && m_document->pageCount() > 1;
    // When the bar is expected, the fit is worked out again in the room narrowed by the bar's
    // width.
    if (morePages || paper.height() * zoom + aroundHeight > room.height())
        zoom = fitted(room.width() - m_view->verticalScrollBar()->sizeHint().width(), room.height());
    // The same fit leaves the page in sight where it is.
    if (zoom <= 0 || (m_view->zoomMode() == QPdfView::ZoomMode::Custom && qFuzzyCompare(zoom, m_view->zoomFactor())))
        return;
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(zoom);
    // Changing the zoom moves the scroll position, so the measured page is brought back into
    // sight.
    GoToPage(page);
}

void PrintPreviewWindow::ZoomBy(qreal factor)
{
    // A step from the zoom shown, never the other way: a fitted zoom may lie beyond the steps.
    const qreal shown = m_view->zoomFactor();
    const qreal zoom = qBound(kLeastZoom, shown * factor, kMostZoom);
    // qMax and qMin keep a step from going the wrong way. A fitted 5.0 zoomed in would clamp to
    // 4.0, below what is shown, so it stays at 5.0; from 0.37, Zoom in gives 0.4625.
    SetZoom(factor > 1 ? qMax(zoom, shown) : qMin(zoom, shown));
}

void PrintPreviewWindow::ZoomTo(qreal factor)
{
    // A typed 1000% becomes 400%, and a typed 5% becomes 12.5%.
    SetZoom(qBound(kLeastZoom, factor, kMostZoom));
}

void PrintPreviewWindow::SetZoom(qreal factor)
{
    // The page in sight stays in sight.
    const int page = CurrentPage();
    // Any explicit zoom ends the fit, so a later resize no longer changes it.
    m_fit = Fit::None;
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(factor);
    GoToPage(page);
    ShowZoom();
}

void PrintPreviewWindow::ShowZoom()
{
    if (m_fit == Fit::Page)
        m_zoom->setEditText(QStringLiteral("Fit page"));
    else if (m_fit == Fit::Width)
        m_zoom->setEditText(QStringLiteral("Fit width"));
    else
        m_zoom->setEditText(QStringLiteral("%1%").arg(qRound(m_view->zoomFactor() * 1000) / 10.0));
}

void PrintPreviewWindow::ShowPageNumber()
{
    // The field shows pages counted from 1.
    m_pageNumber->setText(QString::number(CurrentPage() + 1));
}
