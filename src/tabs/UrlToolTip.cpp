/*
 * Draws and places a tooltip-style card for one tab of the tab workspace. ShowFor first asks
 * SizeFor whether the mouse position earns a card at all. It then renders the whole card once into
 * an image with DrawCard, sizes and masks the window to that image, and moves the window with
 * CardPosition so it stays on the tab's screen. paintEvent only copies the stored image. The shown
 * tab's index is kept so the caller can hide the card when the mouse reaches another tab.
 */
#include "UrlToolTip.h"

#include "Tabs.h"

#include "settings/FrameSettings.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "view/PageThumbnail.h"
#include "widgets/ExtWndShadow.h"

#include "platform/framework/FrameWnd.h"
#include "platform/toolkit/TabWorkspace.h"

#include <QApplication>
#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTabBar>

// A hidden tab keeps its frame only wide enough for the widest picture drawn from it.
static_assert(CUrlToolTip::kThumbWidth <= CPageThumbnail::kLargestWidth);

namespace {

// The shadow's width in pixels: the card image is this much wider and taller than the card, so 272
// by 211.
constexpr int kShadow = 3;

// Null when there is no workspace, when the child is not a frame window, or when its active view
// is not a COrvView.
COrvView* viewOfTab(CTabs* tabs, int index)
{
    orv::toolkit::TabWorkspace* workspace = tabs ? tabs->GetWorkspace() : nullptr;
    auto* child = workspace ? dynamic_cast<CFrameWnd*>(workspace->childAt(index)) : nullptr;
    return child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr;
}

} // namespace

CUrlToolTip::CUrlToolTip(CTabs* tabs, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), m_tabs(tabs)
{
    // Translucent so the shadow's transparent pixels let what lies behind show through; showing
    // without activating keeps the focus where it was.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

QString CUrlToolTip::CutLine(const QString& text)
{
    // A 31-character text becomes its first 30 characters plus "...", 33 in all; 30 characters or
    // fewer are left as they are.
    return text.size() > 30 ? text.left(30) + QStringLiteral("...") : text;
}

QPoint CUrlToolTip::CardPosition(const QRect& tab, const QPoint& mouse, const QSize& card, const QRect& available)
{
    // Example: with the mouse at (100, 700), a 211-high card and a free area whose bottom is 767,
    // y becomes 720. Since 720 + 211 > 768, the card moves to the tab's top minus 211, so a tab
    // top of 690 gives 479.
    QPoint at = mouse + QPoint(2, 20);
    if (at.y() + card.height() > available.bottom() + 1)
        at.setY(tab.top() - card.height());
    // The x is clamped after the y test. If the card is wider than the area, the outer qMax makes
    // the left edge win.
    at.setX(qMax(available.left(), qMin(at.x(), available.right() + 1 - card.width())));
    at.setY(qMax(available.top(), qMin(at.y(), available.bottom() + 1 - card.height())));
    return at;
}

QSize CUrlToolTip::SizeFor(int tabIndex, const QPoint& mouse) const
{
    orv::toolkit::TabWorkspace* workspace = m_tabs ? m_tabs->GetWorkspace() : nullptr;
    // An index outside the workspace gives an empty size, which ShowFor treats as nothing to show.
    if (!workspace || tabIndex < 0 || tabIndex >= workspace->count())
        return {};
    // The mouse and tabRect share the tab bar's coordinates, so a tab whose right edge is 200
    // gives no card from x 185 on.
    if (mouse.x() > workspace->tabRect(tabIndex).right() - 16)
        return {};
    return QSize(kWidth, kHeight);
}

QImage CUrlToolTip::DrawCard(int tabIndex) const
{
    COrvView* view = viewOfTab(m_tabs, tabIndex);
    if (!view)
        return {};
    const QRect rect(0, 0, kWidth, kHeight);
    // Starts fully transparent, so the pixels outside both the card and the shadow stay
    // see-through in the window.
    QImage card(kWidth + kShadow, kHeight + kShadow, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::transparent);
    CExtWndShadow shadow;
    {
        // The shadow darkens what lies under it: a light backdrop stands for the screen.
        QPainter backdrop(&card);
        backdrop.fillRect(QRect(kShadow, kShadow, kWidth, kHeight), QColor(255, 255, 255, 255));
    }
    // Painted before the card body. The body then covers the part of the white backdrop that lies
    // under the card, leaving only the shadow's edges visible.
    shadow.Paint(rect, card, kShadow, FALSE);

    QPainter painter(&card);
    const QPalette palette = QApplication::palette();
    painter.fillRect(rect, palette.color(QPalette::ToolTipBase));
    painter.setPen(palette.color(QPalette::Mid));
    // Shrunk by one pixel so that the border's right and bottom lines fall inside the card.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));

    if (CPageThumbnail* thumbnail = view->GetThumbnail(); thumbnail && thumbnail->Capture(kThumbWidth, kThumbHeight)
        && !thumbnail->GetBitmap().isNull()) {
        const int w = int(thumbnail->GetWidth());
        const int h = int(thumbnail->GetHeight());
        // Centred in the 165-pixel band that starts at y 21, below the title: a picture 120 high
        // starts at 21 + 22 = 43.
        painter.drawImage(QRect(6, 21 + (kThumbHeight - h) / 2, w, h), thumbnail->GetBitmap());
    }
    const QColor tabText = palette.color(QPalette::ToolTipText);
    // When both the tooltip text and the tooltip base are darker than 0x77, the text is drawn in
    // white so it stays readable.
    painter.setPen(qGray(tabText.rgb()) < 0x77 && palette.color(QPalette::ToolTipBase).lightness() < 0x77
                       ? QColor(Qt::white) : tabText);
    QFont font = QApplication::font("QMessageBox");
    painter.setFont(font);
    const QString address = view->GetOrvDoc() ? view->GetOrvDoc()->GetUrl() : QString();
    painter.drawText(QRect(0, kHeight - 20, kWidth, 20), Qt::AlignCenter | Qt::TextSingleLine, CutLine(address));
    font.setBold(true);
    painter.setFont(font);
    QString title;
    if (auto* child = dynamic_cast<QWidget*>(view->GetParentFrame()))
        title = child->windowTitle().left(260);
    painter.drawText(QRect(0, 5, kWidth, 16), Qt::AlignCenter | Qt::TextSingleLine, CutLine(title));
    return card;
}

bool CUrlToolTip::ShowFor(int tabIndex, const QPoint& mouse, const QPoint& globalPos)
{
    if (SizeFor(tabIndex, mouse).isEmpty()) {
        hide();
        return false;
    }
    m_card = DrawCard(tabIndex);
    if (m_card.isNull()) {
        hide();
        return false;
    }
    // The index changes only after a card has been drawn; a card that is hidden keeps the last
    // index.
    m_tab = tabIndex;
    resize(m_card.size());
    // The shadow leaves two corners unpainted; without a compositing window manager a
    // translucent window shows them black, so the window leaves them out.
    setMask(QBitmap::fromImage(m_card.createAlphaMask()));
    // On the screen of the tab, whole: a tab bar at the bottom of the screen has the card above.
    orv::toolkit::TabWorkspace* workspace = m_tabs ? m_tabs->GetWorkspace() : nullptr;
    QTabBar* bar = workspace ? workspace->tabBar() : nullptr;
    const QRect tabRect = workspace ? workspace->tabRect(tabIndex) : QRect();
    // Without a bar, the tab is taken as a 1 by 1 rectangle at the mouse.
    const QRect tabOnScreen = bar ? QRect(bar->mapToGlobal(tabRect.topLeft()), tabRect.size()) : QRect(globalPos, QSize(1, 1));
    QScreen* screen = QGuiApplication::screenAt(tabOnScreen.center());
    if (!screen)
        screen = bar ? bar->screen() : QGuiApplication::primaryScreen();
    // With no screen found at all, the free area is the card's own rectangle at the mouse, so the
    // clamping leaves it there.
    const QRect available = screen ? screen->availableGeometry() : QRect(globalPos, size());
    move(CardPosition(tabOnScreen, globalPos, size(), available));
    show();
    update();
    return true;
}

void CUrlToolTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CMisMemDC buffer(&painter, rect());
    // Source mode writes the image's pixels, alpha included, in place of the window's instead of
    // blending them.
    buffer.painter()->setCompositionMode(QPainter::CompositionMode_Source);
    buffer.painter()->drawImage(0, 0, m_card);
}
