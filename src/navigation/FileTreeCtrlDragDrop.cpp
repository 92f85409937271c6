// The folder tree's own drag and drop: the mouse's drag, the drop target, scrolling and opening
// folders while dragging, and the copy or move on disk.

#include "FileTreeCtrl.h"

#include "FileTreeCtrlShared.h"

#include "platform/framework/MessageBox.h"
#include "platform/os/FileOperations.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <cstdio>

using namespace orv::filetree;

namespace {

// Both paths resolved: true when `inner` is `outer` or lies inside it.
bool isSameOrInside(const QString& inner, const QString& outer)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, so a missing
    // side answers false. A slash is added before the prefix test so that /a/bc is not taken as
    // inside /a/b; a root of / already ends in one.
    const QString a = QFileInfo(inner).canonicalFilePath();
    const QString b = QFileInfo(outer).canonicalFilePath();
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a == b || a.startsWith(b.endsWith(QLatin1Char('/')) ? b : b + QLatin1Char('/'));
}

void setDropHighlight(QTreeWidgetItem* item, bool on, const QPalette& palette)
{
    if (!item)
        return;
    // Clearing removes the role's data, so the item goes back to its default background instead of
    // getting a fixed colour.
    if (on)
        item->setBackground(0, palette.highlight().color().lighter(160));
    else
        item->setData(0, Qt::BackgroundRole, QVariant());
}

} // namespace

bool CFileTreeCtrl::CanDragItem(const QTreeWidgetItem* item) const
{
    return IsFileItem(item) || IsFolderItem(item);
}

CFileTreeCtrl::DropPlace CFileTreeCtrl::DropPlaceFor(QTreeWidgetItem* item) const
{
    // Every refusal returns the place as first built; only the end of the function sets allowed
    // and folder.
    DropPlace place;
    if (!m_hItemDrag)
        return place;
    QTreeWidgetItem* folder = nullptr;
    // A folder takes the drop itself and a file hands it to its parent. A top-level file leaves
    // folder null, which means the root folder. Any other item type, or a file whose parent is not
    // a folder, refuses.
    if (item) {
        if (IsFolderItem(item))
            folder = item;
        else if (IsFileItem(item))
            folder = item->parent();
        else
            return place;
        if (folder && !IsFolderItem(folder))
            return place;
    }
    const QString destination = folder ? GetItemPath(folder) : m_sRootFolder;
    const QString source = GetItemPath(m_hItemDrag);
    if (destination.isEmpty() || source.isEmpty())
        return place;
    // Refuses a target that sits under the dragged item in the tree, or whose path resolves inside
    // the dragged path on disk.
    if ((folder && isUnder(folder, m_hItemDrag)) || isSameOrInside(destination, source))
        return place;
    // Where it is already.
    const QString holder = QFileInfo(source).absolutePath();
    // Dropping into the folder the source already sits in would change nothing, so it is refused;
    // both sides are compared canonically.
    if (QFileInfo(holder).canonicalFilePath() == QFileInfo(destination).canonicalFilePath())
        return place;
    place.allowed = true;
    place.folder = folder;
    return place;
}

// nullptr stands both for a refused place and for an allowed drop on the root folder; callers that
// must tell them apart use DropPlaceFor.
QTreeWidgetItem* CFileTreeCtrl::GetDropTarget(QTreeWidgetItem* item) const
{
    const DropPlace place = DropPlaceFor(item);
    return place.allowed ? place.folder : nullptr;
}

void CFileTreeCtrl::ShowDropPlace()
{
    const DropPlace place = DropPlaceFor(m_hItemDrop);
    QTreeWidgetItem* shown = place.allowed ? place.folder : nullptr;
    // The highlight is repainted only when the target changes, so the timer's repeated calls
    // change nothing while the cursor rests.
    if (shown != m_hItemHighlight) {
        setDropHighlight(m_hItemHighlight, false, palette());
        m_hItemHighlight = shown;
        setDropHighlight(m_hItemHighlight, true, palette());
    }
    // The Ctrl state read at this moment picks the copy cursor. mouseReleaseEvent reads Ctrl again
    // from the release event to choose between copy and move.
    const bool copy = CurrentModifiers() & Qt::ControlModifier;
    viewport()->setCursor(!place.allowed ? Qt::ForbiddenCursor : copy ? Qt::DragCopyCursor : Qt::DragMoveCursor);
}

bool CFileTreeCtrl::BeginDrag(QTreeWidgetItem* item, const QPoint& viewportPos)
{
    if (!m_bAllowDragDrop || !CanDragItem(item) || IsDragging())
        return false;
    // The drag is kept in these members rather than in a Qt drag object. The cursor starts
    // forbidden until a move finds a place, and the timer drives scrolling and auto-expansion
    // until EndDrag kills it.
    m_hItemDrag = item;
    m_hItemDrop = m_hItemHighlight = nullptr;
    m_dragPos = viewportPos;
    viewport()->setCursor(Qt::ForbiddenCursor);
    SetTimer(kDragTimerId, kDragTimerMs);
    return true;
}

void CFileTreeCtrl::DragMoveTo(const QPoint& viewportPos)
{
    if (!IsDragging())
        return;
    m_dragPos = viewportPos;
    // Outside the viewport the last drop item is kept, while the stored position still feeds the
    // timer's edge scrolling.
    if (viewport()->rect().contains(viewportPos))
        m_hItemDrop = itemAt(viewportPos);
    ShowDropPlace();
}

void CFileTreeCtrl::OnDragTimer()
{
    if (!IsDragging())
        return;
    // The row at (1,1) is the first visible one, and its height sets the scroll zones. With
    // 20-pixel rows, a y from 0 to 39 scrolls up, and in a 300-pixel viewport a y from 261 to 300
    // scrolls down. Scrolling up stops once the top row is the tree's first item.
    QTreeWidgetItem* first = itemAt(QPoint(1, 1));
    const int height = first ? visualItemRect(first).height() : 0;
    const int y = m_dragPos.y();
    if (height > 0) {
        QScrollBar* bar = verticalScrollBar();
        if (y >= 0 && y < 2 * height && first != topLevelItem(0)) {
            bar->setValue(bar->value() - bar->singleStep());
            // After each scroll step the drop target moves to the row now at the edge, so the
            // highlight follows the rows under the cursor.
            m_hItemDrop = itemAt(QPoint(1, 1));
            ShowDropPlace();
        } else if (y <= viewport()->height() && y > viewport()->height() - 2 * height) {
            bar->setValue(bar->value() + bar->singleStep());
            if (QTreeWidgetItem* last = itemAt(QPoint(1, viewport()->height() - 2))) {
                m_hItemDrop = last;
                ShowDropPlace();
            }
        }
    }
    // Ticks spent over a collapsed item that has, or is flagged to have, children are counted
    // below. The tick after the third expands it and resets the count; expanded items add nothing.
    if (m_nAutoExpandCount >= 3) {
        m_nAutoExpandCount = 0;
        if (m_hItemDrop)
            m_hItemDrop->setExpanded(true);
    }
    if (m_hItemDrop && (HasChildrenFlag(m_hItemDrop) || m_hItemDrop->childCount()) && !m_hItemDrop->isExpanded())
        ++m_nAutoExpandCount;
}

void CFileTreeCtrl::EndDrag(bool cancelled, bool copy)
{
    if (!IsDragging())
        return;
    // The timer is killed first, so no scroll or expansion runs after the drop.
    KillTimer(kDragTimerId);
    viewport()->unsetCursor();
    setDropHighlight(m_hItemHighlight, false, palette());
    // Only where the cursor said the drop goes: a refused place takes nothing.
    const DropPlace place = DropPlaceFor(m_hItemDrop);
    if (!cancelled && place.allowed)
        DropOn(place.folder, copy);
    // The three pointers are cleared so no stale item is left behind; a move has already deleted
    // the dragged item's tree node.
    m_hItemDrag = m_hItemDrop = m_hItemHighlight = nullptr;
}

bool CFileTreeCtrl::DropOn(QTreeWidgetItem* target, bool copy)
{
    // The dragged pointer is copied here because, for a move, the code below deletes m_hItemDrag's
    // tree item.
    QTreeWidgetItem* dragged = m_hItemDrag;
    const QString source = GetItemPath(dragged);
    const QString destination = target ? GetItemPath(target) : m_sRootFolder;
    if (source.isEmpty() || destination.isEmpty())
        return false;
    // A folder never goes into itself or below itself.
    if (isSameOrInside(destination, source))
        return false;
    const QString name = lastComponent(source);
    // The arrival path is the destination plus the source's last component. For example, moving
    // /home/u/a.txt to /tmp gives /tmp/a.txt, which is checked for an existing entry or a dangling
    // link before anything is touched.
    const QString arrival = joinPath(destination, name);
    if (QFileInfo(arrival).canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return false; // already there
    const QFileInfo existing(arrival);
    if ((existing.exists() || existing.isSymLink()) && !ConfirmReplace(arrival))
        return false;
    // Monitoring is stopped around the disk change. It is restarted on the same folder afterwards,
    // but only if it was running before and has not been restarted meanwhile.
    const bool watching = IsMonitoring();
    const QString watched = m_sMonitoringFolder;
    StopMonitoring();
    bool done = false;
    if (copy) {
        done = orv::os::copyFiles(source, destination);
    } else {
        // A move is first tried as a rename to the arrival path.
        done = std::rename(QFile::encodeName(source).constData(), QFile::encodeName(arrival).constData()) == 0;
        if (!done) {
            // Another file system, or a folder in the way: copy, then remove what was copied.
            done = orv::os::copyFiles(source, destination) && removeForGood(source);
        }
    }
    if (!done)
        AfxMessageBox(QStringLiteral("Cannot %1 \"%2\" to \"%3\".").arg(copy ? QStringLiteral("copy") : QStringLiteral("move"), name, destination),
                      MB_OK | MB_ICONERROR);
    if (done) {
        // A drop on the root refreshes the whole tree. Otherwise the target is reset only when no
        // child with the dragged label is already shown, so that its list is read again on
        // expansion.
        if (!target) {
            Refresh();
        } else {
            const QString label = dragged->text(0);
            if (!HasChildWithText(target, label))
                CollapseWithReset(target);
            setCurrentItem(target);
            SetChildrenFlag(target, true);
            // For a move the old tree item is removed, and a parent left empty is marked as having
            // no children.
            if (!copy && m_hItemDrag) {
                QTreeWidgetItem* oldParent = m_hItemDrag->parent();
                DeleteTreeItem(m_hItemDrag);
                if (oldParent && oldParent->childCount() == 0)
                    SetChildrenFlag(oldParent, false);
            }
        }
    }
    if (watching && !IsMonitoring())
        StartMonitoring(watched);
    return done;
}

void CFileTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (IsDragging()) {
        DragMoveTo(event->position().toPoint());
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CFileTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // A left release ends the drag: outside the viewport it cancels, and Ctrl held at release
    // copies instead of moving.
    if (IsDragging() && event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        EndDrag(!viewport()->rect().contains(pos), event->modifiers() & Qt::ControlModifier);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The current item is taken before the view handles the release; a click counts only when the
    // release lands on that same item.
    QTreeWidgetItem* pressed = currentItem();
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    QTreeWidgetItem* item = itemAt(pos);
    if (item && item == pressed)
        OnItemClicked(item, pos);
}

void CFileTreeCtrl::startDrag(Qt::DropActions)
{
    QTreeWidgetItem* item = currentItem();
    // Qt's own drag start is replaced by the tree's drag, begun at the cursor's position mapped
    // into the viewport.
    BeginDrag(item, viewport()->mapFromGlobal(QCursor::pos()));
}
