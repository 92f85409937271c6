#pragma once

// Static text drawn in its own colour and font on its own background, which opens its text
// (an address or a file) with the desktop when clicked, if it is set to notify.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLabel>

class CLabel : public QLabel
{
    Q_OBJECT
    // Clicks reach the label only with this set, as for a static control with the notify style.
    Q_PROPERTY(bool notify READ HasNotifyStyle WRITE SetNotifyStyle)
public:
    explicit CLabel(QWidget* parent = nullptr);
    ~CLabel() override;

    // Redraws at once.
    void SetTextColor(const QColor& color);
    // Takes effect at the next draw.
    void SetBkColor(const QColor& color);
    // Weight 700, the default GUI font's face and height kept; redraws at once.
    void SetFontBold();

    bool HasNotifyStyle() const { return m_bNotify; }
    void SetNotifyStyle(bool notify) { m_bNotify = notify; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void redrawNow();

    QColor m_crText;
    QBrush m_hBrush;
    QBrush m_hwndBrush;
    QFont m_lf;
    bool m_bNotify = false;
};
