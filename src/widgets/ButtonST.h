#pragma once

// A push button drawn by itself: an icon left of its caption, a flat look that raises its border
// only while the pointer is over it, and an optional check mode in which it stays pressed.
// Check mode and the default flag come from the button's own state (checkable, default).

#include "platform/Win32Types.h"

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QRect>
#include <QSize>

class QPainter;

class CButtonST : public QPushButton
{
    Q_OBJECT
public:
    // The colour pairs (background, text): hover or pressed, normal, focused.
    enum ColorIndex { BTNST_COLOR_BK_IN, BTNST_COLOR_FG_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_FG_OUT,
                      BTNST_COLOR_BK_FOCUS, BTNST_COLOR_FG_FOCUS, BTNST_MAX_COLORS };

    explicit CButtonST(QWidget* parent = nullptr);
    ~CButtonST() override;

    // Icons by resource id; 0 when done (no icon is held when the id is unknown), 1 when the
    // icon's size cannot be read.
    DWORD SetIcon(UINT resourceId);
    DWORD SetIcon(const QIcon& icon);
    void SetColor(ColorIndex index, const QColor& color);
    // A flat button draws the focus mark too when set (a button reached with Tab shows it).
    void DrawFlatFocus(bool draw);
    QColor GetColor(ColorIndex index) const { return m_crColors[index]; }

    bool IsHovering() const { return m_bMouseOnButton; }
    QSize GetIconSize() const { return m_iconSize; }

protected:
    // State of one draw.
    struct DrawState
    {
        bool pressed = false;
        bool focused = false;
        bool disabled = false;
    };

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A double click counts as a second click.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

    virtual void DrawItem(QPainter& painter);
    virtual void PaintFace(QPainter& painter, QRect& rect, const DrawState& state);
    virtual void PaintEdge(QPainter& painter, const QRect& rect, const DrawState& state);
    // Places the icon and takes its room from the caption area.
    virtual void PaintIcon(QPainter& painter, QRect& captionRect, const DrawState& state);
    virtual void PaintCaption(QPainter& painter, QRect captionRect, const DrawState& state);

private:
    bool checkMode() const { return isCheckable(); }
    bool defaultButton() const { return isDefault(); }
    void trackPointer(const QPoint& position, Qt::MouseButtons buttons);
    void CancelHover();
    void resetSystemColors();
    // The pair PaintFace chose.
    int colorPair(const DrawState& state) const;

    bool m_bIsFlat = true;
    bool m_bMouseOnButton = false;
    bool m_bDrawBorder = true;
    bool m_bDrawFlatFocus = false;
    bool m_bAlwaysTrack = true;
    int m_iconMargin = 3;
    QPoint m_pressedOffset{1, 1};
    QColor m_crColors[BTNST_MAX_COLORS];
    QIcon m_icon;
    QSize m_iconSize;
};
