/*
 * Paints a push button entirely by itself: a face filled from a colour pair chosen by state, a
 * raised, sunken or flat edge, an optional themed icon, a wrapped caption and a focus frame. Flat
 * buttons track hover from pointer moves and enter and leave events, and that flag picks the "in"
 * colour pair and the raised flat edge. Colours are stored as background and text pairs, refilled
 * from the application palette at construction and whenever that palette changes, so SetColor
 * values last only until then. DrawItem runs face, edge, icon and caption in that order, and
 * PaintIcon narrows the rectangle PaintCaption then uses.
 */
#include "ButtonST.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

// The icons of the program's buttons, by resource id: standard theme names.
QString iconName(UINT resourceId)
{
    // An unknown id yields an empty name, which SetIcon turns into a null icon and so clears the
    // current icon.
    switch (resourceId) {
    case 918: return QStringLiteral("go-up");   // options shown: collapse
    case 919: return QStringLiteral("go-down"); // options hidden: expand
    default: return QString();
    }
}

// The system's default icon size.
constexpr int DefaultIconSize = 32;
// The focus frame sits this many pixels inside each edge: an 80 by 24 button gets a frame at (3,
// 3) sized 74 by 18.
constexpr int FocusInset = 3;

} // namespace

CButtonST::CButtonST(QWidget* parent)
    : QPushButton(parent)
{
    // Every colour pair must be filled before the first paint, since DrawItem reads them
    // unconditionally.
    resetSystemColors();
    // Hover follows moves with no button held.
    setMouseTracking(true);
}

CButtonST::~CButtonST() = default;

DWORD CButtonST::SetIcon(UINT resourceId)
{
    const QString name = iconName(resourceId);
    return SetIcon(name.isEmpty() ? QIcon() : QIcon::fromTheme(name));
}

// The old icon is cleared first, so a failed load leaves none. The result is 1 only for a non-null
// icon whose size at 32 by 32 is empty, otherwise 0; the stored size can be smaller than 32 if the
// icon offers nothing larger.
DWORD CButtonST::SetIcon(const QIcon& icon)
{
    m_icon = QIcon();
    m_iconSize = QSize();
    DWORD result = 0;
    if (!icon.isNull()) {
        const QSize size = icon.actualSize(QSize(DefaultIconSize, DefaultIconSize));
        if (size.isEmpty()) {
            result = 1;
        } else {
            m_icon = icon;
            m_iconSize = size;
        }
    }
    update();
    return result;
}

void CButtonST::SetColor(ColorIndex index, const QColor& color)
{
    // Out-of-range indexes are ignored rather than written.
    if (index < 0 || index >= BTNST_MAX_COLORS)
        return;
    m_crColors[index] = color;
    update();
}

void CButtonST::DrawFlatFocus(bool draw)
{
    m_bDrawFlatFocus = draw;
    update();
}

void CButtonST::resetSystemColors()
{
    const QPalette system = QApplication::palette(this);
    // Even indexes hold backgrounds and the following odd index the matching text colour.
    for (int pair = 0; pair < BTNST_MAX_COLORS; pair += 2) {
        m_crColors[pair] = system.color(QPalette::Button);
        m_crColors[pair + 1] = system.color(QPalette::ButtonText);
    }
}

void CButtonST::trackPointer(const QPoint& position, Qt::MouseButtons buttons)
{
    if (!m_bIsFlat)
        return;
    // While the left button is held, hover can only be kept or dropped, never started, so dragging
    // onto the button from elsewhere does not light it.
    if ((buttons & Qt::LeftButton) && !m_bMouseOnButton)
        return;
    // Hover also needs m_bAlwaysTrack or some active window in the application.
    if (rect().contains(position) && (m_bAlwaysTrack || QApplication::activeWindow())) {
        m_bMouseOnButton = true;
        update();
    } else {
        CancelHover();
    }
}

void CButtonST::CancelHover()
{
    if (!m_bIsFlat || !m_bMouseOnButton)
        return;
    m_bMouseOnButton = false;
    update();
}

void CButtonST::mouseMoveEvent(QMouseEvent* event)
{
    trackPointer(event->position().toPoint(), event->buttons());
    QPushButton::mouseMoveEvent(event);
}

void CButtonST::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is handled as one more press.
    mousePressEvent(event);
}

void CButtonST::enterEvent(QEnterEvent* event)
{
    trackPointer(event->position().toPoint(), QApplication::mouseButtons());
    QPushButton::enterEvent(event);
}

void CButtonST::leaveEvent(QEvent* event)
{
    CancelHover();
    QPushButton::leaveEvent(event);
}

void CButtonST::focusOutEvent(QFocusEvent* event)
{
    CancelHover();
    QPushButton::focusOutEvent(event);
}

void CButtonST::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (!isEnabled()) {
            // A disabled button hands the focus on to the next control.
            if (hasFocus() && !focusNextChild())
                clearFocus();
            CancelHover();
        }
        break;
    case QEvent::ActivationChange:
        if (!isActiveWindow())
            CancelHover();
        break;
    default:
        break;
    }
    QPushButton::changeEvent(event);
}

bool CButtonST::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange) {
        // The system's colours changed: custom colours give way to them.
        resetSystemColors();
        update();
    }
    return QPushButton::event(event);
}

void CButtonST::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    DrawItem(painter);
}

// The returned index is the background; PaintCaption adds 1 for the text colour. Hover or press
// outranks focus.
int CButtonST::colorPair(const DrawState& state) const
{
    if (m_bMouseOnButton || state.pressed)
        return BTNST_COLOR_BK_IN;
    if (state.focused)
        return BTNST_COLOR_BK_FOCUS;
    return BTNST_COLOR_BK_OUT;
}

void CButtonST::DrawItem(QPainter& painter)
{
    DrawState state;
    // In check mode a checked button draws as pressed.
    state.pressed = isDown() || (checkMode() && isChecked());
    state.focused = hasFocus();
    state.disabled = !isEnabled();

    // PaintFace may shrink this rectangle, while the edge is still drawn on the full one.
    QRect face = rect();
    PaintFace(painter, face, state);
    PaintEdge(painter, rect(), state);
    QRect captionRect = rect();
    if (!m_icon.isNull())
        PaintIcon(painter, captionRect, state);
    if (!text().isEmpty())
        PaintCaption(painter, captionRect, state);

    if (state.focused && (!m_bIsFlat || m_bDrawFlatFocus)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(FocusInset, FocusInset, -FocusInset, -FocusInset);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CButtonST::PaintFace(QPainter& painter, QRect& rect, const DrawState& state)
{
    // A non-flat focused or default button gets a one-pixel black frame, and the face is filled
    // inside it.
    if (!m_bIsFlat && (state.focused || defaultButton())) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        rect.adjust(1, 1, -1, -1);
    }
    painter.fillRect(rect, m_crColors[colorPair(state)]);
}

void CButtonST::PaintEdge(QPainter& painter, const QRect& rect, const DrawState& state)
{
    const QPalette& colors = palette();
    const QColor highlight = colors.color(QPalette::Light);
    const QColor shadow = colors.color(QPalette::Dark);
    auto edge = [&painter](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };

    // Flat buttons draw an edge only with m_bDrawBorder: sunken when pressed, raised on hover,
    // none otherwise.
    if (m_bIsFlat) {
        if (!m_bDrawBorder)
            return;
        if (state.pressed)
            edge(rect, shadow, highlight);
        else if (m_bMouseOnButton)
            edge(rect, highlight, shadow);
        return;
    }
    if (state.pressed) {
        painter.setPen(shadow);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        return;
    }
    // A raised non-flat edge has two levels: outer light and shadow, inner midlight and dark.
    edge(rect, highlight, colors.color(QPalette::Shadow));
    painter.setPen(colors.color(QPalette::Midlight));
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    // The inner top and left lines stop one pixel short so the dark lines own those corners.
    painter.drawLine(inner.topLeft(), inner.topRight() - QPoint(1, 0));
    painter.drawLine(inner.topLeft(), inner.bottomLeft() - QPoint(0, 1));
    painter.setPen(shadow);
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
}

void CButtonST::PaintIcon(QPainter& painter, QRect& captionRect, const DrawState& state)
{
    QRect iconRect(QPoint(), m_iconSize);
    const QRect area = captionRect;
    // With text the icon hugs the left margin and the caption starts after it; alone it is
    // centred, for example at (100 - 32) / 2 = 34 in a 100-wide button with a 32-wide icon.
    if (!text().isEmpty()) {
        iconRect.moveLeft(area.left() + m_iconMargin);
        captionRect.setLeft(area.left() + m_iconSize.width() + m_iconMargin);
    } else {
        iconRect.moveLeft(area.left() + (area.width() - m_iconSize.width()) / 2);
    }
    iconRect.moveTop(area.top() + (area.height() - m_iconSize.height()) / 2);
    // Checkable buttons do not shift their content when pressed.
    if (state.pressed && !checkMode())
        iconRect.translate(m_pressedOffset);
    const QPixmap pixmap =
        m_icon.pixmap(m_iconSize, painter.device()->devicePixelRatioF(), state.disabled ? QIcon::Disabled : QIcon::Normal);
    painter.drawPixmap(iconRect, pixmap);
}

void CButtonST::PaintCaption(QPainter& painter, QRect captionRect, const DrawState& state)
{
    if (state.pressed && !checkMode())
        captionRect.translate(m_pressedOffset);
    constexpr int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    painter.setFont(font());
    // Disabled text is embossed: a light copy one pixel down and right, then the dark text over
    // it.
    if (state.disabled) {
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(captionRect.translated(1, 1), flags, text());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(captionRect, flags, text());
        return;
    }
    painter.setPen(m_crColors[colorPair(state) + 1]);
    painter.drawText(captionRect, flags, text());
}
