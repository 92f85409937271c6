/*
 * A status bar made of panes in one row. Each StatusBarPane keeps its text, icon, width, margins,
 * tooltip and state, and pushes them into its widget through refresh; the setters call refresh
 * only on a real change. Plain panes draw themselves with StatusPaneWidget and progress panes use
 * a QProgressBar. The bar holds the panes in order, a table of images that panes refer to by
 * index, and the current menu prompt, which pane 0 shows in place of its own text while it is set.
 * Clicks on button panes come out as paneClicked with the pane id.
 */
#include "StatusBar.h"

#include "LiteralText.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>

namespace orv::toolkit {

namespace {
constexpr int IconSize = 16;
constexpr int IconOnlyWidth = 30; // panes up to this width show their icon centred
constexpr int Spacing = 4;
} // namespace

// Draws one pane: its icon and its text; reports clicks of button panes.
class StatusPaneWidget : public QWidget
{
public:
    StatusPaneWidget(StatusBar* bar, StatusBarPane* pane)
        : m_bar(bar)
        , m_pane(pane)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override
    {
        // A pane with no set width is as wide as its content. An icon and text 40 pixels wide,
        // with no margins, give 16 + 4 + 40 + 8 = 68.
        const QMargins margins = m_pane->margins();
        int width = m_pane->width();
        if (width <= 0) {
            width = m_pane->icon().isNull() ? 0 : IconSize;
            if (!m_pane->text().isEmpty())
                width += (width ? Spacing : 0) + fontMetrics().horizontalAdvance(currentText());
            width += margins.left() + margins.right() + 2 * Spacing;
        }
        // Tall enough for the icon or a line of text, whichever is higher, plus 4.
        const int height = qMax(IconSize, fontMetrics().height()) + 4;
        return {width, height};
    }
    QSize minimumSizeHint() const override
    {
        // A stretched pane may shrink to its minimum width; any other pane keeps its content size.
        return m_pane->isStretched() ? QSize(minimumWidth(), sizeHint().height()) : sizeHint();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QRect area = rect().marginsRemoved(m_pane->margins());
        const QIcon icon = m_pane->icon();
        const QString text = currentText();
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        // With no text, or in a pane no wider than 30 pixels, the icon alone is drawn in the
        // middle of the whole widget, ignoring the margins.
        if (!icon.isNull() && (text.isEmpty() || width() <= IconOnlyWidth)) {
            const QRect place((width() - IconSize) / 2, (height() - IconSize) / 2, IconSize, IconSize);
            icon.paint(&painter, place, Qt::AlignCenter, mode);
            return;
        }
        area.adjust(Spacing, 0, -Spacing, 0);
        if (!icon.isNull()) {
            icon.paint(&painter, QRect(area.left(), (height() - IconSize) / 2, IconSize, IconSize), Qt::AlignCenter,
                       mode);
            area.setLeft(area.left() + IconSize + Spacing);
        }
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        // Text too long for the room left is cut with "..." at the right.
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a left-button release inside the pane counts, so moving off before letting go
        // clicks nothing.
        if (event->button() == Qt::LeftButton && m_pane->isButton() && rect().contains(event->position().toPoint()))
            emit m_bar->paneClicked(m_pane->id());
        QWidget::mouseReleaseEvent(event);
    }

private:
    QString currentText() const
    {
        return m_pane->index() == 0 && !m_bar->m_prompt.isEmpty() ? m_bar->m_prompt : m_pane->text();
    }
    friend class StatusBar;
    StatusBar* m_bar;
    StatusBarPane* m_pane;
};

StatusBarPane::StatusBarPane(StatusBar* bar, int id)
    : QObject(bar)
    , m_bar(bar)
    , m_id(id)
{
}

int StatusBarPane::index() const
{
    // The position in the bar's list, or -1 when the pane is not in it.
    return int(m_bar->m_panes.indexOf(this));
}

QWidget* StatusBarPane::widget() const
{
    return m_widget;
}

void StatusBarPane::refresh()
{
    QWidget* shown = widget();
    if (!shown)
        return;
    if (m_width > 0) {
        // Widths are given for another platform's fonts: a pane that shows text besides its
        // icon grows to hold it whole rather than showing "...".
        int width = m_width;
        // Example: width 60, an icon, no margins and text 50 pixels wide need 8 + 20 + 50 + 1 =
        // 79, so the pane gets 79. Panes of 30 pixels or less keep their width, as they show only
        // an icon.
        if (m_width > IconOnlyWidth && !m_text.isEmpty()) {
            const int needed = m_margins.left() + m_margins.right() + 2 * Spacing
                               + (icon().isNull() ? 0 : IconSize + Spacing)
                               + shown->fontMetrics().horizontalAdvance(m_text) + 1;
            width = qMax(width, needed);
        }
        shown->setFixedWidth(width);
    } else {
        // With no set width, the limits left by an earlier fixed width are lifted.
        shown->setMinimumWidth(0);
        shown->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    shown->setSizePolicy(m_stretch ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Goes through literalTip, so markup in the tooltip shows as text.
    shown->setToolTip(literalTip(m_tooltip));
    shown->setEnabled(m_enabled);
    shown->setVisible(m_visible);
    // A fixed width is laid out anew only when it changes (above); a pane sized by its content
    // may need another size now. Laying the bar out again redraws its text pane.
    if (m_width <= 0)
        shown->updateGeometry();
    shown->update();
}

void StatusBarPane::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    refresh();
}

void StatusBarPane::setTooltip(const QString& tooltip)
{
    // The frame sets every pane again on each load signal; only a change is drawn.
    if (tooltip == m_tooltip)
        return;
    m_tooltip = tooltip;
    refresh();
}

void StatusBarPane::setWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    refresh();
}

void StatusBarPane::setMinimumWidth(int width)
{
    // Not kept in the pane: a later refresh of a pane with a set width fixes its minimum again.
    if (QWidget* shown = widget())
        shown->setMinimumWidth(width);
}

void StatusBarPane::setStretched(bool stretch)
{
    if (stretch == m_stretch)
        return;
    m_stretch = stretch;
    // The layout's stretch factor gives a stretched pane the bar's spare width.
    if (m_bar->m_layout && widget()) {
        m_bar->m_layout->setStretchFactor(widget(), stretch ? 1 : 0);
    }
    refresh();
}

void StatusBarPane::setMargins(const QMargins& margins)
{
    if (margins == m_margins)
        return;
    m_margins = margins;
    refresh();
}

void StatusBarPane::setImageIndex(int imageIndex)
{
    if (imageIndex == m_imageIndex)
        return;
    m_imageIndex = imageIndex;
    refresh();
}

void StatusBarPane::setIcon(const QIcon& icon)
{
    // Compared by cache key, so setting a copy of the same icon is no change.
    if (icon.cacheKey() == m_ownIcon.cacheKey())
        return;
    m_ownIcon = icon;
    refresh();
}

QIcon StatusBarPane::icon() const
{
    // The pane's own icon wins over the bar's image at its index; with neither, the pane has no
    // icon.
    if (!m_ownIcon.isNull())
        return m_ownIcon;
    return m_imageIndex >= 0 ? m_bar->image(m_imageIndex) : QIcon();
}

void StatusBarPane::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    refresh();
}

void StatusBarPane::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    refresh();
}

ProgressPane::ProgressPane(StatusBar* bar, int id)
    : StatusBarPane(bar, id)
    , m_progress(new QProgressBar)
{
    // Starts with a range of 0 to 100 at 0 until the owner sets another. It shows no percentage
    // text and is no taller than the icons.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(16);
}

QWidget* ProgressPane::widget() const
{
    return m_progress;
}

void ProgressPane::setRange(int minimum, int maximum)
{
    m_progress->setRange(minimum, maximum);
}

int ProgressPane::pos() const
{
    return m_progress->value();
}

void ProgressPane::setPos(int pos)
{
    m_progress->setValue(pos);
}

StatusBar::StatusBar(QWidget* parent)
    : QStatusBar(parent)
    , m_row(new QWidget)
    , m_layout(new QHBoxLayout(m_row))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    // A permanent widget: menu prompts do not hide the panes, they show in pane 0.
    addPermanentWidget(m_row, 1);
    setSizeGripEnabled(true);
    // A new or cleared message is kept as the prompt and pane 0 is repainted. A cleared message is
    // empty, so the pane then shows its own text again.
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& message) {
        m_prompt = message;
        if (StatusBarPane* first = paneAt(0); first && first->widget())
            first->widget()->update();
    });
}

StatusBar::~StatusBar() = default;

bool StatusBar::setIndicators(const QList<int>& ids)
{
    // The old panes are removed from the last one, then one pane is added per id in the given
    // order. The result is true in every case.
    while (!m_panes.isEmpty())
        removePane(int(m_panes.size()) - 1);
    for (int id : ids)
        addPane(id);
    return true;
}

StatusBarPane* StatusBar::addPane(int id)
{
    return insertPane(paneCount(), id);
}

StatusBarPane* StatusBar::insertPane(int index, int id)
{
    auto* pane = new StatusBarPane(this, id);
    // The widget is made before insert, which adds it to the row.
    pane->m_widget = new StatusPaneWidget(this, pane);
    return insert(index, pane);
}

ProgressPane* StatusBar::insertProgressPane(int index, int id)
{
    auto* pane = new ProgressPane(this, id);
    insert(index, pane);
    return pane;
}

StatusBarPane* StatusBar::insert(int index, StatusBarPane* pane)
{
    // A negative or too large index appends: with 3 panes, -1 or 7 both insert at 3.
    const int at = (index < 0 || index > paneCount()) ? paneCount() : index;
    m_panes.insert(at, pane);
    m_layout->insertWidget(at, pane->widget());
    pane->refresh();
    return pane;
}

void StatusBar::removePane(int index)
{
    StatusBarPane* pane = paneAt(index);
    if (!pane)
        return;
    m_panes.removeAt(index);
    // Deleting the widget also takes it out of the row layout, before the pane itself goes.
    delete pane->widget();
    delete pane;
    refreshPanes();
}

StatusBarPane* StatusBar::findPane(int id) const
{
    // Returns the first pane with the id; a later pane with the same id is never found.
    for (StatusBarPane* pane : m_panes) {
        if (pane->id() == id)
            return pane;
    }
    return nullptr;
}

int StatusBar::commandToIndex(int id) const
{
    const StatusBarPane* pane = findPane(id);
    return pane ? pane->index() : -1;
}

void StatusBar::setPaneText(int index, const QString& text)
{
    if (StatusBarPane* pane = paneAt(index))
        pane->setText(text);
}

QString StatusBar::paneText(int index) const
{
    const StatusBarPane* pane = paneAt(index);
    return pane ? pane->text() : QString();
}

void StatusBar::setImage(int imageIndex, const QIcon& icon)
{
    const auto known = m_images.constFind(imageIndex);
    // Setting the same icon again (same cache key) refreshes nothing. Otherwise each pane using
    // this index is refreshed, though a pane with its own icon keeps showing that icon.
    if (known != m_images.cend() && known->cacheKey() == icon.cacheKey())
        return;
    m_images.insert(imageIndex, icon);
    for (StatusBarPane* pane : std::as_const(m_panes)) {
        if (pane->imageIndex() == imageIndex)
            pane->refresh();
    }
}

void StatusBar::refreshPanes()
{
    for (StatusBarPane* pane : std::as_const(m_panes))
        pane->refresh();
}

} // namespace orv::toolkit
