#pragma once

// An owner-drawn list box: a 24 by 24 icon left of each row's text and the whole row highlighted
// when selected. Each row has a small record of its own, so callers still keep their own item
// data. A row's icon is chosen by its position.

#include "SysColors.h"
#include "platform/Win32Types.h"

#include <QList>
#include <QListWidget>
#include <QPixmap>
#include <QSize>

inline constexpr int LB_ERR = -1;

struct ListBoxItemData
{
    UINT_PTR dwItemData = 0;  // the caller's value
    UINT_PTR pData = 0;       // always 0
    int nImage = 0;           // stored only
    DWORD dwTextFormat = 0;   // extra text-drawing flags, always 0
    DWORD dwFlags = 0;        // bit 0: the row is disabled
};
Q_DECLARE_METATYPE(ListBoxItemData)

class CListBoxST : public QListWidget
{
    Q_OBJECT
public:
    explicit CListBoxST(QWidget* parent = nullptr);
    ~CListBoxST() override;

    // Inserts at that position even in a sorted list; the new index or LB_ERR.
    int InsertString(int index, const QString& text, int image);
    int AddString(const QString& text);
    int GetCount() const { return count(); }
    int SetItemData(int index, UINT_PTR value);
    // The caller's value, or UINT_PTR(LB_ERR) for a row that does not exist.
    UINT_PTR GetItemData(int index) const;
    // The image list supplies the icon size only; an empty list means none.
    void SetImageList(const QList<QPixmap>& images);
    int UpdateItemRecord(int index, UINT_PTR value, int image, DWORD mask);
    BOOL IsItemEnabled(int index) const;
    // Not used by this system's callers; bit 0 of the record's flags.
    void EnableItem(int index, BOOL enable);
    QSize GetIconSize() const { return m_iconSize; }

    // The icon resource of a row position, 0 for none.
    static UINT RowIconId(int row);

    // Owner drawing; public for image tests.
    struct ItemState
    {
        bool selected = false;
        bool focused = false;
        bool disabled = false;
    };
    int MeasureItem(int row, int width) const;
    void DrawItem(QPainter& painter, int row, const CRect& rect, ItemState state);
    virtual void DrawTextBackground(QPainter& painter, const CRect& rect, const QColor& color);
    virtual void DrawIconBackground(QPainter& painter, const CRect& rect, const QColor& color);
    virtual void DrawRowIcon(QPainter& painter, int row, const CRect& rect, bool disabled);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool hasImageList() const { return !m_images.isEmpty(); }
    bool record(int index, ListBoxItemData& data) const;

    BYTE m_byRowSelect = 0; // full row
    QList<QPixmap> m_images;
    QSize m_iconSize{0, 0};
};
