#pragma once

// The tab bar's card for the tab under the mouse: the tab's title, a thumbnail of its page and
// its address, with a drop shadow. Shown while ShowWebpageSnapshotTooltip is on; otherwise the
// tab bar keeps its ordinary tooltips.

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class QTabBar;
class CTabs;

class CUrlToolTip : public QWidget
{
public:
    explicit CUrlToolTip(CTabs* tabs, QWidget* parent = nullptr);

    static constexpr int kWidth = 269;
    static constexpr int kHeight = 208;
    static constexpr int kThumbWidth = 254;
    static constexpr int kThumbHeight = 165;

    // The card's size for a tab and the mouse in the tab bar: none over the last 16 pixels of
    // the tab (its close area), else the card. The same tab is drawn.
    QSize SizeFor(int tabIndex, const QPoint& mouse) const;
    // Draws the card of the tab (the shadow included) into an image of the card's size plus
    // the shadow; null when the tab has no view.
    QImage DrawCard(int tabIndex) const;
    // Shows the card of the tab at the global position; false when there is none to show.
    bool ShowFor(int tabIndex, const QPoint& mouse, const QPoint& globalPos);
    int shownTab() const { return m_tab; }

    // A line cut to 30 characters followed by "..." when longer.
    static QString CutLine(const QString& text);
    // Where a card of the size goes for the mouse over a tab (both on the screen): below the
    // mouse, or above the tab when the screen's free area has no room below; always within
    // that area's edges.
    static QPoint CardPosition(const QRect& tab, const QPoint& mouse, const QSize& card, const QRect& available);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_workspace;
    CTabs* m_tabs;
    QImage m_card;
    int m_tab = -1;
};
