// The folder tree's commands: the update rule and handler, the context menu, and the keys and
// clicks that run them.

#include "FileTreeCtrl.h"

#include "FileTreeCtrlShared.h"
#include "FileTreeProperties.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

using namespace orv::filetree;

// The current item counts only while it is selected. So after a right click on empty space clears
// the selection, every item-bound command reads as disabled, while Create Folder, Refresh, Back
// and Forward follow their own rules. Unknown ids fall to default and are disabled.
bool CFileTreeCtrl::IsCommandEnabled(int id) const
{
    QTreeWidgetItem* item = currentItem();
    if (item && !item->isSelected())
        item = nullptr;
    const bool fileOrFolder = IsFileItem(item) || IsFolderItem(item);
    switch (id) {
    case ID_TREE_OPEN_CURRENT_TAB:
    case ID_TREE_OPEN_NEW_TAB:
        // A tree that opens nothing (Organize Favorites) offers no open entries that do nothing.
        if (!m_bFeedMode && !m_bAllowOpen)
            return false;
        // Open entries that pass the check above share the feed-update rule. A selected item is
        // required; in feed mode any non-folder qualifies, otherwise only items whose path passes
        // endsWithUrl, compared case-sensitively.
        [[fallthrough]];
    case ID_FEED_UPDATE:
        if (!item)
            return false;
        return m_bFeedMode ? !IsFolderItem(item) : endsWithUrl(GetItemPath(item), Qt::CaseSensitive);
    case ID_TREE_RENAME:
        return item && m_bAllowRename && fileOrFolder;
    case ID_TREE_DELETE:
        return item && m_bAllowDelete && fileOrFolder;
    case ID_TREE_PROPERTIES:
        // Properties need a non-empty path, because the dialog is built from it.
        return item && m_bAllowProperties && !GetItemPath(item).isEmpty();
    case ID_TREE_OPEN:
        return item && m_bAllowOpen;
    case ID_TREE_CREATE_FOLDER:
    case ID_TREE_REFRESH:
        return true;
    case ID_TREE_UPONELEVEL:
        return item && item->parent();
    case ID_TREE_BACK:
        return CanGoBack();
    case ID_TREE_FORWARD:
        return CanGoForward();
    default:
        return false;
    }
}

void CFileTreeCtrl::ExecuteCommand(int id)
{
    // Menu entries and keys both come through here, so a disabled command run from a key does
    // nothing.
    if (!IsCommandEnabled(id))
        return;
    QTreeWidgetItem* item = currentItem();
    switch (id) {
    case ID_TREE_OPEN_CURRENT_TAB:
    case ID_TREE_OPEN:
        OpenItem(item);
        break;
    case ID_TREE_OPEN_NEW_TAB:
        OpenInNewTab(item);
        break;
    case ID_TREE_RENAME:
        RenameItem(item);
        break;
    case ID_TREE_DELETE:
        DeleteItemOnDisk(item);
        break;
    case ID_TREE_PROPERTIES:
        ShowItemProperties(item);
        break;
    case ID_TREE_CREATE_FOLDER:
        // Only a selected current item becomes the parent; otherwise nullptr lets CreateNewFolder
        // fall back to the root folder.
        CreateNewFolder(item && item->isSelected() ? item : nullptr);
        break;
    case ID_TREE_UPONELEVEL:
        UpOneLevel();
        break;
    case ID_TREE_BACK:
        Back();
        break;
    case ID_TREE_FORWARD:
        Forward();
        break;
    case ID_TREE_REFRESH:
        Refresh();
        break;
    case ID_FEED_UPDATE:
        if (CFileTreeHost* host = Host())
            host->UpdateFeed(GetItemPath(item));
        break;
    default:
        break;
    }
}

QMenu* CFileTreeCtrl::BuildContextMenu()
{
    // With context menus turned off, callers get nullptr and show nothing.
    if (!m_bContextMenu)
        return nullptr;
    struct Entry
    {
        int id;
        const char* text;
    };
    // Each id is passed as it stands to IsCommandEnabled and ExecuteCommand, so an id those
    // switches do not name shows greyed out and does nothing. An entry with null text becomes a
    // separator.
    static const Entry treeMenu[] = {{730, "Open in Current Tab"}, {729, "Open in New Tab"}, {0, nullptr},
                                     {501, "&Rename"},             {503, "&Delete"},         {500, "&Properties"},
                                     {504, "&Create Folder"}};
    static const Entry feedMenu[] = {{730, "Open in Current Tab"}, {729, "Open in New Tab"}, {0, nullptr},
                                     {501, "&Rename"},             {503, "&Delete"},         {504, "&Create Folder"},
                                     {0, nullptr},                 {1008, "Update"}};
    auto* menu = new QMenu(this);
    // Each action's enabled state is computed once, when the menu is built. The connected lambda
    // copies the id, and ExecuteCommand runs the enabled check again when the action is triggered.
    auto add = [this, menu](const Entry& entry) {
        if (!entry.text) {
            menu->addSeparator();
            return;
        }
        QAction* action = menu->addAction(QString::fromLatin1(entry.text));
        action->setData(entry.id);
        action->setEnabled(IsCommandEnabled(entry.id));
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    };
    if (m_bFeedMode) {
        for (const Entry& entry : feedMenu)
            add(entry);
    } else {
        for (const Entry& entry : treeMenu)
            add(entry);
    }
    return menu;
}

void CFileTreeCtrl::ShowContextMenu(const QPoint& globalPos)
{
    QMenu* menu = BuildContextMenu();
    if (!menu)
        return;
    // popup returns at once, so the menu cannot be deleted here. WA_DeleteOnClose frees it when it
    // closes, and a fresh menu is built for every request.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

// Returns true when the item was handed to the host, or would have been had a host been set. A
// false result lets the Enter key pass on to the window. In feed mode only file items open.
bool CFileTreeCtrl::OpenItem(QTreeWidgetItem* item)
{
    if (!item)
        return false;
    CFileTreeHost* host = Host();
    if (m_bFeedMode) {
        if (!IsFileItem(item))
            return false;
        if (host)
            host->RenderFeedFile(GetItemPath(item), false);
        return true;
    }
    if (!m_bAllowOpen)
        return false;
    const QString path = GetItemPath(item);
    if (!endsWithUrl(path, Qt::CaseSensitive))
        return false;
    // OpenInNewTab makes the same call with false as the first argument.
    if (host)
        host->OpenUrlInTab(true, shortcutUrl(path));
    return true;
}

void CFileTreeCtrl::OpenInNewTab(QTreeWidgetItem* item)
{
    CFileTreeHost* host = Host();
    if (!item || !host)
        return;
    if (m_bFeedMode) {
        if (IsFileItem(item))
            host->RenderFeedFile(GetItemPath(item), true);
        return;
    }
    const QString path = GetItemPath(item);
    if (m_bAllowOpen && endsWithUrl(path, Qt::CaseSensitive))
        host->OpenUrlInTab(false, shortcutUrl(path));
}

bool CFileTreeCtrl::ShowItemProperties(QTreeWidgetItem* item)
{
    if (!m_bAllowProperties || !item || GetItemPath(item).isEmpty())
        return false;
    CFileProperties dialog(GetItemPath(item), this);
    dialog.DoModal();
    return true;
}

void CFileTreeCtrl::UpOneLevel()
{
    QTreeWidgetItem* item = currentItem();
    // Like the enabled check, it acts only on a selected current item; a top-level item has no
    // parent and stays where it is.
    if (item && item->isSelected() && item->parent())
        setCurrentItem(item->parent());
}

void CFileTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Only Shift, Ctrl and Alt are kept, so keypad or other modifier bits do not stop the exact
    // comparisons below from matching.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Escape during the tree's own drag cancels it before any other key handling.
    if (IsDragging() && key == Qt::Key_Escape) {
        EndDrag(true, false);
        return;
    }
    // Shift+F10 and the Menu key open the menu at the centre of the current item's row. With no
    // current item, or an invalid rect, it opens at the viewport's top-left corner mapped to the
    // screen.
    if ((key == Qt::Key_F10 && mods == Qt::ShiftModifier) || key == Qt::Key_Menu) {
        QTreeWidgetItem* item = currentItem();
        const QRect rect = item ? visualItemRect(item) : QRect();
        ShowContextMenu(viewport()->mapToGlobal(rect.isValid() ? rect.center() : QPoint()));
        return;
    }
    // Keys the label editor leaves (its Enter and Esc) end the edit, never run a command.
    if (state() == QAbstractItemView::EditingState) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && mods == Qt::NoModifier) {
        // Enter that opens nothing here (a folder, a tree in a dialog) goes on to the window,
        // whose default button it presses.
        if (!IsCommandEnabled(ID_TREE_OPEN) || !OpenItem(currentItem()))
            event->ignore();
        return;
    }
    int command = 0;
    // Delete also accepts Shift; DeleteItemOnDisk reads the live modifiers itself and treats Shift
    // as permanent deletion. Every command chosen here still passes ExecuteCommand's enabled
    // check.
    if (enter && mods == Qt::AltModifier)
        command = ID_TREE_PROPERTIES;
    else if (key == Qt::Key_Delete && (mods & ~Qt::ShiftModifier) == Qt::NoModifier)
        command = ID_TREE_DELETE;
    else if (key == Qt::Key_F2 && mods == Qt::NoModifier)
        command = ID_TREE_RENAME;
    else if (key == Qt::Key_F5 && mods == Qt::NoModifier)
        command = ID_TREE_REFRESH;
    else if (key == Qt::Key_Left && mods == Qt::AltModifier)
        command = ID_TREE_BACK;
    else if (key == Qt::Key_Right && mods == Qt::AltModifier)
        command = ID_TREE_FORWARD;
    else if (key == Qt::Key_Backspace && mods == Qt::NoModifier)
        command = ID_TREE_UPONELEVEL;
    if (command) {
        ExecuteCommand(command);
        return;
    }
    // Keys with no command, such as the arrows, keep the view's default navigation.
    QTreeWidget::keyPressEvent(event);
}

void CFileTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu raised from the keyboard is placed on the current item, as with Shift+F10.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        QTreeWidgetItem* item = currentItem();
        const QRect rect = item ? visualItemRect(item) : QRect();
        ShowContextMenu(viewport()->mapToGlobal(rect.isValid() ? rect.center() : QPoint()));
        return;
    }
    ShowContextMenu(event->globalPos());
}

void CFileTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // A right click only moves the current item, or clears the selection over empty space. It is
    // not passed to the view, so it never starts an edit or a drag, and the menu's enabled states
    // follow this selection.
    if (event->button() == Qt::RightButton) {
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        if (item)
            setCurrentItem(item);
        else
            clearSelection();
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void CFileTreeCtrl::OnItemClicked(QTreeWidgetItem* item, const QPoint& viewportPos)
{
    // A click on the expand mark is the view's own; a click on the label toggles or opens.
    if (!item || !visualItemRect(item).contains(viewportPos))
        return;
    // An item flagged as having children, even if they are not read yet, toggles open or closed;
    // only a leaf is opened.
    if (HasChildrenFlag(item) || item->childCount())
        item->setExpanded(!item->isExpanded());
    else
        OpenItem(item);
}
