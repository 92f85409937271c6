/*
 * Keeps a tree view's columns filling its width. A helper object owned by the view records each
 * column's starting width as its share, turns off the horizontal scroll bar and the last-section
 * stretch, and resizes the columns again whenever the viewport is resized.
 */
#include "ReportColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeView>

#include <cmath>

namespace orv::toolkit {

namespace {

class ColumnFitter : public QObject
{
public:
    ColumnFitter(QTreeView* view, int firstSized)
        : QObject(view), m_view(view), m_viewport(view->viewport()), m_firstSized(firstSized)
    {
        QHeaderView* header = view->header();
        for (int i = 0; i < header->count(); ++i)
            m_shares.append(qMax(header->sectionSize(i), 1));
        header->setStretchLastSection(false);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_viewport->installEventFilter(this);
        fit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The viewport is compared as it was stored: while the view is torn down its children
        // still deliver events, and the view is no longer a tree view then.
        if (event->type() == QEvent::Resize && watched == m_viewport)
            fit();
        return false;
    }

private:
    void fit()
    {
        QHeaderView* header = m_view->header();
        // Columns added after construction have no share and are left as they are.
        const int count = qMin(header->count(), int(m_shares.size()));
        int room = m_view->viewport()->width();
        int shares = 0;
        for (int i = 0; i < count; ++i) {
            if (i < m_firstSized)
                room -= header->sectionSize(i);
            else
                shares += m_shares[i];
        }
        if (room <= 0 || shares <= 0)
            return;
        // Example: viewport 500, column 0 fixed at 100, shares 150 and 50. Room is 400, column 1
        // gets floor(400*150/200) = 300, and the last column takes the 100 left, so rounding never
        // leaves a gap.
        int left = room;
        for (int i = m_firstSized; i < count; ++i) {
            const int width = i == count - 1 ? left : int(std::floor(double(room) * m_shares[i] / shares));
            header->resizeSection(i, qMax(width, header->minimumSectionSize()));
            left -= width;
        }
    }

    QTreeView* m_view;
    QObject* m_viewport;
    int m_firstSized;
    QList<int> m_shares;
};

} // namespace

void FitColumnsToWidth(QTreeView* view, int firstSized)
{
    if (view)
        new ColumnFitter(view, firstSized);
}

} // namespace orv::toolkit
