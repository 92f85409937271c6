#pragma once

#include "platform/Win32Types.h"

#include <QColor>
#include <QCursor>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QMouseEvent;

// The popup window of the alert service: a small frameless window with text and link items
// that shows the hand cursor over its links.
//
// The toolkit has no popup control yet, so this class carries the items itself, paints them,
// reports clicks on link items and lets the window be dragged by any other part. Still missing
// of the toolkit's popup control: its painting themes and the slide-in animation.
class CMisXTPPopupControl : public QWidget
{
public:
    struct Item
    {
        QString text;
        QRect rect;
        bool link = false;
        int id = 0;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
        QColor color = Qt::black;
        bool bold = false;
        bool wordWrap = false;
        QPixmap image;
    };

    explicit CMisXTPPopupControl(QWidget* parent = nullptr);
    ~CMisXTPPopupControl() override;

    int AddItem(const QString& text, const QRect& rect, bool link);
    // The pop-up's paint theme 0 to 5.
    void SetTheme(int theme) { m_nTheme = theme; }
    int GetTheme() const { return m_nTheme; }
    int AddItem(const Item& item);
    void RemoveAllItems();
    const Item& GetItem(int index) const { return m_items.at(index); }
    // The item-click notification: code 1 with the clicked item's index.
    std::function<void(int code, int item)> m_notify;
    int GetItemCount() const { return int(m_items.size()); }
    // The item under the point (window coordinates), or -1.
    int HitTest(const QPoint& point) const;

    // Hand cursor over a link item; TRUE when it set the cursor, else the toolkit's handling.
    BOOL OnSetCursor(QWidget* pWnd, UINT nHitTest, UINT message);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BOOL SetCursorAt(const QPoint& point);

    QList<Item> m_items;
    QCursor m_hcurHand;
    bool m_bHandLoaded = false;
    int m_nTheme = 0;
};
