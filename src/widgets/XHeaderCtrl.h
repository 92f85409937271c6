#pragma once

// The column header of the extended list control: it paints itself, keeps a gap inside every
// heading and can show a check box in a heading. A heading's check state is the image index of
// the header item: 0 no check box, 1 unchecked, 2 checked.

#include "SysColors.h"

#include <QHeaderView>
#include <QList>
#include <QPixmap>

class CXListCtrl;

// Header item formats.
inline constexpr int HDF_LEFT = 0x0000;
inline constexpr int HDF_RIGHT = 0x0001;
inline constexpr int HDF_CENTER = 0x0002;
inline constexpr int HDF_JUSTIFYMASK = 0x0003;
inline constexpr int HDF_IMAGE = 0x0800;
inline constexpr int HDF_BITMAP = 0x2000;
inline constexpr int HDF_STRING = 0x4000;
inline constexpr int HDF_OWNERDRAW = 0x8000;

// Header data roles of the list's model that hold a header item's format, image index and bitmap.
inline constexpr int kHeaderFormatRole = Qt::UserRole + 20;
inline constexpr int kHeaderImageRole = Qt::UserRole + 21;
inline constexpr int kHeaderBitmapRole = Qt::UserRole + 22;

// The check-box tick of cells and headings, for a box whose top left corner is given.
void DrawCheckTick(QPainter& painter, int boxLeft, int boxTop, const QColor& color);

class CXHeaderCtrl : public QHeaderView
{
    Q_OBJECT
public:
    explicit CXHeaderCtrl(QWidget* parent = nullptr);
    ~CXHeaderCtrl() override;

    CXListCtrl* m_pOwnerList = nullptr;
    int m_nTextAlign = -1;
    QColor m_crItemText;
    bool m_bDividers = true;
    bool m_bBuffered = true;
    int m_nItemGap = 6;
    QSize m_szImage{0, 0};
    QColor m_crHilite, m_crShadow, m_crFace, m_crFaceText;

    int GetItemCount() const;
    int GetImageIndex(int item) const;
    void SetImageIndex(int item, int image);
    int GetFormat(int item) const;
    // The header's image list; an empty list means none. Image 0 gives the image size.
    void SetImageList(const QList<QPixmap>& images);
    bool HasImageList() const { return !m_images.isEmpty(); }
    int GetSpacing() const { return m_nItemGap; }

    // Paints the whole header within the clip box; public for image tests.
    void DrawHeader(QPainter& painter, const CRect& clip);
    virtual void DrawHeaderItem(QPainter& painter, CRect rect, int item);
    int DrawItemImage(QPainter& painter, const CRect& rect, int item);
    int DrawItemBitmap(QPainter& painter, const CRect& rect, int item);
    void DrawItemText(QPainter& painter, const CRect& rect, int item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A double click counts as a second click.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintSection(QPainter*, const QRect&, int) const override {}

private:
    void LoadSystemColors();

    QList<QPixmap> m_images;
};
