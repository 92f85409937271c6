#include "ToolBarWidget.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolButton>

#include <cmath>

namespace orv::toolkit {

namespace {

// Long enough for the style's end effects on each side of the piece's middle line.
constexpr int kPieceLength = 24;

bool isOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

} // namespace

ToolBarWidget::ToolBarWidget(const QString& title, QWidget* parent)
    : QToolBar(title, parent)
{
}

void ToolBarWidget::paintEvent(QPaintEvent* event)
{
    // A floating bar, or one whose hidden buttons are spread out, has a frame of its own.
    const auto* extension = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
    if (isWindow() || (extension && extension->isChecked())) {
        QToolBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionToolBar option;
    initStyleOption(&option);
    if (!drawCarriedPanel(painter, option))
        style()->drawControl(QStyle::CE_ToolBar, &option, &painter, this);
    option.rect = style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
    if (option.rect.isValid())
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
}

bool ToolBarWidget::drawCarriedPanel(QPainter& painter, const QStyleOptionToolBar& option) const
{
    const bool horizontal = option.state & QStyle::State_Horizontal;
    const QRect bar = option.rect;
    const int length = horizontal ? bar.width() : bar.height();
    const int thickness = horizontal ? bar.height() : bar.width();
    if (length <= kPieceLength || thickness <= 0)
        return false;

    // A fractional scale would put the lines between device pixels.
    const qreal ratio = devicePixelRatioF();
    if (ratio != std::floor(ratio))
        return false;
    QImage piece(QSize(horizontal ? kPieceLength : thickness, horizontal ? thickness : kPieceLength) * ratio,
                 QImage::Format_ARGB32_Premultiplied);
    piece.setDevicePixelRatio(ratio);
    piece.fill(Qt::transparent);
    {
        QStyleOptionToolBar pieceOption = option;
        pieceOption.rect = QRect(QPoint(0, 0), piece.deviceIndependentSize().toSize());
        QPainter piecePainter(&piece);
        style()->drawControl(QStyle::CE_ToolBar, &pieceOption, &piecePainter, this);
    }
    // Parts left undrawn show what lies below the bar, which a piece cannot carry.
    if (!isOpaque(piece))
        return false;

    // The piece's first half at the start, its second half at the end, its middle line between.
    const int half = kPieceLength / 2;
    const int middleLength = length - 2 * half;
    painter.save();
    painter.translate(bar.topLeft());
    if (horizontal) {
        painter.drawImage(QRect(0, 0, half, thickness), piece, QRectF(0, 0, half * ratio, piece.height()));
        painter.drawImage(QRect(length - half, 0, half, thickness), piece,
                          QRectF(half * ratio, 0, half * ratio, piece.height()));
    } else {
        painter.drawImage(QRect(0, 0, thickness, half), piece, QRectF(0, 0, piece.width(), half * ratio));
        painter.drawImage(QRect(0, length - half, thickness, half), piece,
                          QRectF(0, half * ratio, piece.width(), half * ratio));
    }
    // Opaque solid fills, line by line: plain memory fills, no painting threads.
    const int middle = int(half * ratio);
    const int lines = horizontal ? piece.height() : piece.width();
    for (int i = 0; i < lines; ++i) {
        const QColor colour = QColor::fromRgba(horizontal ? piece.pixel(middle, i) : piece.pixel(i, middle));
        const QRectF line = horizontal ? QRectF(half, i / ratio, middleLength, 1 / ratio)
                                       : QRectF(i / ratio, half, 1 / ratio, middleLength);
        painter.fillRect(line, colour);
    }
    painter.restore();
    return true;
}

} // namespace orv::toolkit
