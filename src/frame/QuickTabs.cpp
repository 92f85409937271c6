/*
 * Tab Browser: a frameless scrolling pop-up that lays over the active tab's view, with one
 * thumbnail button per workspace tab in a grid. The pop-up builds the grid view, and the grid view
 * builds a thumbnail button and a close button per tab from the layout math in quicktabs. Clicking
 * a thumbnail activates that tab and closes the pop-up. A close button closes its tab and rebuilds
 * the grid, or closes the pop-up when at most one tab remains. The static open flag follows the
 * pop-up's lifetime: set in the constructor, cleared in the destructor.
 */
#include "QuickTabs.h"

#include "MainFrame.h"

#include "tabs/Tabs.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "view/PageThumbnail.h"
#include "widgets/ExtWndShadow.h"

#include "platform/framework/StringTable.h"
#include "platform/toolkit/LiteralText.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>

// True between a CDlgQuickTabs constructor and its destructor.
bool CDlgQuickTabs::s_bOpen = false;

namespace quicktabs {

Grid GridFor(int clientWidth, int tabs)
{
    Grid grid;
    // Each cell is 300 wide, with 50 kept for margins. A width of 1000 gives (950)/300 = 3
    // columns, and 7 tabs then need 3 rows. Widths below 350 are treated as 350, so there is
    // always at least one column.
    grid.contentWidth = qMax(clientWidth, 350);
    grid.columns = qMax(1, (grid.contentWidth - 50) / 300);
    grid.rows = qMax(1, (tabs + grid.columns - 1) / grid.columns);
    return grid;
}

QRect ThumbnailRect(int index, int columns)
{
    const int row = index / columns;
    const int column = index % columns;
    // The 270x220 thumbnail sits at an offset of (40, 50) inside its 300x260 cell; index 4 with 3
    // columns lands at row 1, column 1, which is (340, 310).
    return QRect(40 + 300 * column, 50 + 260 * row, 270, 220);
}

QRect CloseRect(int index, int columns)
{
    const int row = index / columns;
    const int column = index % columns;
    // The 17x16 close box sits just above the thumbnail's top-right corner: it spans x 283-300 of
    // a thumbnail that spans x 40-310, and it ends at y 40, above the thumbnail's top at 50.
    return QRect(283 + 300 * column, 24 + 260 * row, 17, 16);
}

int ContentHeight(int rows, int clientHeight)
{
    // Two rows need 620 pixels. In a client 800 high, the view is made 795 instead, so the
    // background fills the visible area.
    const int height = rows * 260 + 100;
    return height < clientHeight ? clientHeight - 5 : height;
}

} // namespace quicktabs

namespace {

// Longer text keeps 30 characters plus "...", so the captions fit under a 270-wide thumbnail.
QString cut30(const QString& text) { return text.size() > 30 ? text.left(30) + QStringLiteral("...") : text; }

} // namespace

// --- Thumbnail buttons ---------------------------------------------------------------------

CQTabButton::CQTabButton(CExtraView* owner, int index, bool selected)
    : QPushButton(owner), m_nIndex(index), m_bSelected(selected), m_owner(owner)
{
    setFlat(true);
}

void CQTabButton::paintEvent(QPaintEvent*)
{
    // Drawn off-screen first, because the shadow pass works on the image itself and not through a
    // painter.
    QImage surface(size(), QImage::Format_ARGB32_Premultiplied);
    surface.fill(QColor(245, 243, 241));
    QPainter painter(&surface);
    const QRect client = rect();
    COrvView* view = m_owner->ViewOfTab(m_nIndex);
    if (m_bSelected) {
        QPen pen(palette().color(QPalette::Highlight), 5);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // The 5-pixel pen is centred on the rectangle, so the extra 2-pixel inset keeps the whole
        // frame inside the button.
        painter.drawRect(client.adjusted(1 + 2, 1 + 2, -2 - 2, -2 - 2));
    }
    if (view) {
        // The tooltip follows the tab's frame title, cut to 127 characters, at every repaint.
        setToolTip(view->GetParentFrame()
                       ? orv::toolkit::literalTip(dynamic_cast<QWidget*>(view->GetParentFrame())->windowTitle().left(127))
                       : QString());
        if (CPageThumbnail* thumbnail = view->GetThumbnail(); thumbnail && thumbnail->Capture()
            && !thumbnail->GetBitmap().isNull()) {
            const int w = int(thumbnail->GetWidth());
            const int h = int(thumbnail->GetHeight());
            // The thumbnail is centred in a 140-pixel band that starts at y 36; a thumbnail 100
            // high is drawn at y 56.
            const int y = int((140 - h) * 0.5 + 36);
            painter.drawImage(QRect(23, y, w, h), thumbnail->GetBitmap());
        }
    }
    // The painter is ended before the shadow writes into the image, and started again afterwards
    // for the text.
    painter.end();
    CExtWndShadow shadow;
    shadow.Paint(client.adjusted(0, 0, -10, -10).translated(-5, -5).intersected(client), surface, 10, FALSE);
    painter.begin(&surface);
    painter.setPen(palette().color(QPalette::WindowText));
    QFont font = QApplication::font("QMessageBox");
    painter.setFont(font);
    const QString address = view && view->GetBrowserApp() ? view->GetBrowserApp()->LocationURL() : QString();
    // The bottom 23 pixels hold the address; the bold title goes at the top.
    painter.drawText(QRect(0, client.height() - 23, client.width(), 23), Qt::AlignCenter | Qt::TextSingleLine, cut30(address));
    font.setBold(true);
    painter.setFont(font);
    QString title = view && view->GetOrvDoc() ? view->GetOrvDoc()->GetTitle() : QString();
    if (title.isEmpty())
        title = QStringLiteral("about:blank");
    painter.drawText(QRect(0, 10, client.width(), 20), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, cut30(title));
    painter.end();
    QPainter target(this);
    target.drawImage(0, 0, surface);
}

// Selecting closes the pop-up, so a press already activates the tab; the double-click does the
// same.
void CQTabButton::mousePressEvent(QMouseEvent*) { m_owner->SelectTab(m_nIndex); }

void CQTabButton::mouseDoubleClickEvent(QMouseEvent*) { m_owner->SelectTab(m_nIndex); }

// --- The grid view -------------------------------------------------------------------------

CExtraView::CExtraView(CMainFrame* frame, QWidget* parent) : QWidget(parent), m_frame(frame) {}

COrvView* CExtraView::ViewOfTab(int index) const
{
    // Every missing link (no tab client, no workspace, no frame child, no active view) gives null.
    orv::toolkit::TabWorkspace* workspace = m_frame->GetTabClient() ? m_frame->GetTabClient()->GetWorkspace() : nullptr;
    auto* child = workspace ? dynamic_cast<CFrameWnd*>(workspace->childAt(index)) : nullptr;
    return child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr;
}

void CExtraView::BuildGrid(int clientWidth, int clientHeight)
{
    // A close button rebuilds the grid from its own click: the old buttons go once it is over.
    for (QPushButton* old : std::as_const(m_arrButtons)) {
        old->hide();
        old->deleteLater();
    }
    for (QPushButton* old : std::as_const(m_arrCloseButtons)) {
        old->hide();
        old->deleteLater();
    }
    m_arrButtons.clear();
    m_arrCloseButtons.clear();
    orv::toolkit::TabWorkspace* workspace = m_frame->GetTabClient() ? m_frame->GetTabClient()->GetWorkspace() : nullptr;
    m_nTabs = workspace ? workspace->count() : 0;
    m_grid = quicktabs::GridFor(clientWidth, m_nTabs);
    for (int i = 0; i < m_nTabs; ++i) {
        // Building stops at the first missing child, so there can be fewer buttons than m_nTabs.
        if (!workspace->childAt(i))
            break;
        auto* button = new CQTabButton(this, i, workspace->childAt(i) == workspace->activeChild());
        button->setGeometry(quicktabs::ThumbnailRect(i, m_grid.columns));
        // Control ids: 50000 + index for thumbnails and 60000 + index for close buttons.
        button->setProperty("controlId", 50000 + i);
        button->show();
        m_arrButtons << button;
        auto* close = new QPushButton(this);
        close->setGeometry(quicktabs::CloseRect(i, m_grid.columns));
        close->setProperty("controlId", 60000 + i);
        close->setFlat(true);
        close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        close->setIconSize(QSize(12, 12));
        close->setToolTip(ResString(105));
        close->show();
        // The index is captured by value; a rebuild gives each new button its new index.
        connect(close, &QPushButton::clicked, this, [this, i] { CloseTab(i); });
        m_arrCloseButtons << close;
    }
    m_nContentHeight = quicktabs::ContentHeight(m_grid.rows, clientHeight);
    // At least 400 wide and never narrower than the client.
    resize(qMax(qMax(m_grid.contentWidth, clientWidth), 400), m_nContentHeight);
    update();
}

void CExtraView::SelectTab(int index)
{
    orv::toolkit::TabWorkspace* workspace = m_frame->GetTabClient() ? m_frame->GetTabClient()->GetWorkspace() : nullptr;
    if (workspace) {
        // Activation needs an MDI child; the pop-up closes even when no tab was activated.
        if (auto* child = dynamic_cast<CMDIChildWnd*>(workspace->childAt(index)))
            m_frame->MDIActivate(child);
    }
    m_frame->CloseQuickTabs(0);
}

void CExtraView::CloseTab(int index)
{
    if (COrvView* view = ViewOfTab(index))
        view->CloseTab();
    orv::toolkit::TabWorkspace* workspace = m_frame->GetTabClient() ? m_frame->GetTabClient()->GetWorkspace() : nullptr;
    // After the close, the grid is rebuilt only if more than one tab is still counted; otherwise
    // the pop-up goes.
    if (workspace && workspace->count() > 1) {
        // This widget's parent is the scroll area's viewport, and the viewport's parent is the
        // scroll area, so the grid takes the viewport's size. Outside a scroll area, the grid
        // keeps its own size.
        auto* area = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
        const QSize client = area ? area->viewport()->size() : size();
        BuildGrid(client.width(), client.height());
    } else {
        m_frame->CloseQuickTabs(0);
    }
}

void CExtraView::paintEvent(QPaintEvent*)
{
    QImage surface(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&surface);
    QRect area = rect();
    // The gradient runs over the content height, not just the visible part, so scrolling shows one
    // continuous background.
    area.setHeight(m_nContentHeight);
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(170, 170, 170));
    painter.fillRect(surface.rect(), gradient);
    painter.end();
    // The rounded panel sits 10 pixels inside the content, with its shadow drawn first so it shows
    // around the panel's edge.
    const QRect panel = area.adjusted(10, 10, -10, -10);
    CExtWndShadow shadow;
    shadow.Paint(panel.adjusted(-7, -7, -5, -5), surface, 15, FALSE);
    painter.begin(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(221, 221, 221), 1));
    painter.setBrush(QColor(245, 243, 241));
    painter.drawRoundedRect(panel, 10, 10);
    painter.end();
    QPainter target(this);
    CMisMemDC buffer(&target, rect());
    buffer.painter()->drawImage(0, 0, surface);
}

// --- The window ----------------------------------------------------------------------------

CDlgQuickTabs::CDlgQuickTabs(CMainFrame* frame, COrvView* over)
    : QScrollArea(frame), m_frame(frame), m_view(nullptr)
{
    // A pop-up frame of its own over the tab's view, owned by the main frame: closing that tab
    // from the grid leaves the grid open for the other tabs.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    s_bOpen = true;
    // Closing deletes the pop-up, and its destructor clears the frame's pointer and the open flag.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tab Browser"));
    setFrameShape(QFrame::StyledPanel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The pop-up covers the view exactly, in screen coordinates, because it is a top-level tool
    // window.
    const QRect screenRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    setGeometry(screenRect);
    m_view = new CExtraView(frame, this);
    // The viewport is not laid out before the first show: the tab's view gives the client size.
    const int border = 2 * frameWidth();
    // The frame border on both sides and the vertical scroll bar's width are taken off, so the
    // columns fit whether or not a scroll bar appears.
    m_view->BuildGrid(screenRect.width() - border - verticalScrollBar()->sizeHint().width(), screenRect.height() - border);
    setWidget(m_view);
    verticalScrollBar()->setSingleStep(1);
    // Puts the pointer at the top centre of the pop-up.
    QCursor::setPos(screenRect.center().x(), screenRect.top() + 30);
}

CDlgQuickTabs::~CDlgQuickTabs()
{
    s_bOpen = false;
    // Cleared only if the frame still points at this pop-up, so a newer pop-up's pointer is left
    // alone.
    if (m_frame && m_frame->m_pQuickTabs == this)
        m_frame->m_pQuickTabs = nullptr;
}

void CDlgQuickTabs::RefreshTabThumbnail(COrvView* view)
{
    // Every button whose tab now shows this view is repainted at once, picking up the new
    // thumbnail.
    for (CQTabButton* button : m_view->m_arrButtons) {
        if (m_view->ViewOfTab(button->m_nIndex) == view)
            button->repaint();
    }
}
