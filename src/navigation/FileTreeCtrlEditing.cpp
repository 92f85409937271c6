// The folder tree's editing on disk: renaming by label edit, deleting, creating folders.

#include "FileTreeCtrl.h"

#include "FileTreeCtrlShared.h"

#include "platform/framework/MessageBox.h"
#include "platform/os/FileOperations.h"
#include "platform/os/PathNames.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace orv::filetree;

void CFileTreeLabelDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    // The model is never written here; the label changes only after the disk rename succeeds, in
    // OnEndLabelEdit.
    auto* edit = qobject_cast<QLineEdit*>(editor);
    QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    if (!edit || !item)
        return;
    const QString path = m_tree->GetItemPath(item);
    const QString text = edit->text();
    // The rename may ask; it runs once the editor is gone.
    QPointer<CFileTreeCtrl> tree(m_tree);
    QTimer::singleShot(0, m_tree, [tree, path, text] {
        if (!tree)
            return;
        if (QTreeWidgetItem* renamed = tree->FindItem(path))
            tree->OnEndLabelEdit(renamed, text);
    });
}

bool CFileTreeCtrl::RenameItem(QTreeWidgetItem* item)
{
    if (!m_bAllowRename || !(IsFileItem(item) || IsFolderItem(item)))
        return false;
    // Editable is set only for this edit; OnEndLabelEdit clears it again, so items stay uneditable
    // outside a rename.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editItem(item, 0);
    return true;
}

bool CFileTreeCtrl::ConfirmReplace(const QString& path) const
{
    const QString text = QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(lastComponent(path));
    // MB_DEFBUTTON2 makes No the default, so pressing Enter keeps the existing entry.
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool CFileTreeCtrl::OnEndLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    CFileTreeCtrlItemInfo* info = ItemInfo(item);
    if (!info || !(IsFileItem(item) || IsFolderItem(item)))
        return false;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    // The typed text is made safe as a path component; when nothing usable remains, the rename is
    // refused with a message.
    const QString label = orv::os::safePathComponent(text);
    if (label.isEmpty()) {
        AfxMessageBox(QStringLiteral("\"%1\" is not a valid name.").arg(text), MB_OK | MB_ICONERROR);
        return false;
    }
    const QString source = info->m_sFQPath;
    const QString parentFolder = item->parent() ? GetItemPath(item->parent()) : m_sRootFolder;
    if (parentFolder.isEmpty())
        return false;
    QString newName = label;
    if (info->m_bExtensionHidden) {
        const int dot = info->m_sRelativePath.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            newName += info->m_sRelativePath.mid(dot);
    }
    if (!orv::os::isSafePathComponent(newName)) {
        AfxMessageBox(QStringLiteral("\"%1\" is not a valid name.").arg(text), MB_OK | MB_ICONERROR);
        return false;
    }
    const QString destination = joinPath(parentFolder, newName);
    // Renaming to the same path is no change, and it returns false without touching the disk.
    if (destination == source)
        return false;
    const QFileInfo existing(destination);
    // An existing destination that resolves to the source itself is not a replace, so nothing is
    // asked.
    if ((existing.exists() || existing.isSymLink()) && existing.canonicalFilePath() != QFileInfo(source).canonicalFilePath()) {
        if (!ConfirmReplace(destination))
            return false;
    }
    const bool watching = IsMonitoring();
    const QString watched = m_sMonitoringFolder;
    StopMonitoring();
    const int result = std::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData());
    // errno is saved at once, before the message box or any other call can overwrite it.
    const int error = errno;
    if (result != 0)
        AfxMessageBox(QStringLiteral("Cannot rename \"%1\": %2").arg(lastComponent(source), QString::fromLocal8Bit(std::strerror(error))),
                      MB_OK | MB_ICONERROR);
    if (result == 0) {
        item->setText(0, label);
        info->m_sFQPath = destination;
        info->m_sRelativePath = newName;
        // Icons are looked up again only when the extension was shown and could have changed.
        if (!info->m_bExtensionHidden)
            SetItemImages(item, GetIconIndex(destination), GetSelIconIndex(destination));
        // The children carry the old path: they are read again on the next expansion.
        if (IsFolderItem(item) && item->childCount())
            CollapseWithReset(item);
        // A remembered selection on the old path follows the rename.
        if (m_sPreviousSelection == source)
            m_sPreviousSelection = destination;
    }
    if (watching)
        StartMonitoring(watched);
    return result == 0;
}

bool CFileTreeCtrl::DeleteItemOnDisk(QTreeWidgetItem* item)
{
    if (!m_bAllowDelete || !(IsFileItem(item) || IsFolderItem(item)))
        return false;
    const QString path = GetItemPath(item);
    // Shift held when the command runs chooses permanent removal, after a confirmation whose
    // default is No. Without Shift the item goes to the trash without asking.
    const bool permanent = CurrentModifiers() & Qt::ShiftModifier;
    if (permanent) {
        const QString text = QStringLiteral("Are you sure you want to permanently delete \"%1\"?").arg(lastComponent(path));
        if (AfxMessageBox(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return false;
    }
    const bool watching = IsMonitoring();
    const QString watched = m_sMonitoringFolder;
    StopMonitoring();
    const bool done = permanent ? removeForGood(path) : QFile::moveToTrash(path);
    if (!done)
        AfxMessageBox(QStringLiteral("Cannot delete \"%1\".").arg(lastComponent(path)), MB_OK | MB_ICONERROR);
    if (done) {
        QTreeWidgetItem* parent = item->parent();
        // The selection moves to the previous sibling, else the next one, else the parent;
        // top-level items use the invisible root to find their index. Deleting C from A, B, C
        // selects B.
        QTreeWidgetItem* holder = parent ? parent : invisibleRootItem();
        const int index = holder->indexOfChild(item);
        QTreeWidgetItem* next = index > 0 ? holder->child(index - 1) : NextSibling(item);
        if (!next)
            next = parent;
        m_bRefreshing = true; // the selection moves once, to `next`
        DeleteTreeItem(item);
        m_bRefreshing = false;
        if (next) {
            setCurrentItem(next);
            // Falling back to the parent means no sibling was left, so the parent is marked as
            // childless.
            if (next == parent)
                SetChildrenFlag(parent, false);
        }
        // The remembered selection is read from the tree after the move, not taken from the
        // deleted path.
        m_sPreviousSelection = GetSelectedPath();
    }
    if (watching)
        StartMonitoring(watched);
    return done;
}

QString CFileTreeCtrl::MakeNewFolderName(const QString& parentFolder) const
{
    QString folder = parentFolder;
    // Trailing slashes are dropped, but a lone / is kept as the root.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    auto taken = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    QString candidate = joinPath(folder, QStringLiteral("New Folder"));
    // The first free name wins: with New Folder and New Folder (2) taken, the result is New Folder
    // (3).
    for (int n = 2; taken(candidate); ++n)
        candidate = joinPath(folder, QStringLiteral("New Folder (%1)").arg(n));
    return candidate;
}

QTreeWidgetItem* CFileTreeCtrl::CreateNewFolder(QTreeWidgetItem* item, const QString& name)
{
    if (!m_bAllowCreateFolder)
        return nullptr;
    // A file's folder takes the new folder in its place.
    if (item && IsFileItem(item))
        item = item->parent();
    QString parentFolder;
    if (item) {
        const CFileTreeCtrlItemInfo* info = ItemInfo(item);
        // Network nodes take no new folder, and a parent path that is not a folder on disk is
        // refused below.
        if (!info || info->m_NodeType == NODE_NETWORK)
            return nullptr;
        parentFolder = info->m_sFQPath;
    } else {
        parentFolder = m_sRootFolder;
    }
    if (parentFolder.isEmpty() || !IsFolder(parentFolder))
        return nullptr;
    // A given name is converted with fromProgramPath and used as the full path; an empty one gets
    // the first free New Folder name.
    const QString path = name.isEmpty() ? MakeNewFolderName(parentFolder) : orv::os::fromProgramPath(name);
    const bool watching = IsMonitoring();
    const QString watched = m_sMonitoringFolder;
    StopMonitoring();
    QTreeWidgetItem* created = nullptr;
    if (orv::os::createFolder(path)) {
        // With no item, the folder goes under the rooted folder item, or under the top item when
        // none is rooted.
        QTreeWidgetItem* parentItem = item ? item : (m_hRootedFolder ? m_hRootedFolder : m_hTop);
        // Expanding first makes the parent read its children, so the lookup below finds the new
        // folder if that read picked it up; hadNone is judged after the read.
        parentItem->setExpanded(true);
        const bool hadNone = parentItem->childCount() == 0;
        // Expanding may have read the new folder from the disk already.
        created = FindChildByName(parentItem, lastComponent(path));
        if (!created) {
            auto* info = new CFileTreeCtrlItemInfo;
            info->m_NodeType = NODE_FOLDER;
            info->m_sFQPath = path;
            info->m_sRelativePath = lastComponent(path);
            created = InsertFileItem(parentItem, info, false, GetIconIndex(path, 1), GetSelIconIndex(path), true);
        }
        if (hadNone)
            SetChildrenFlag(parentItem, true);
        parentItem->setExpanded(true);
        setCurrentItem(created);
        // The new item is selected and its label opened for editing, so it gets named through the
        // normal rename path.
        RenameItem(created);
    } else {
        AfxMessageBox(QStringLiteral("Cannot create the folder \"%1\".").arg(lastComponent(path)), MB_OK | MB_ICONERROR);
    }
    if (watching)
        StartMonitoring(watched);
    // Returns nullptr on any refusal or when creating the folder fails.
    return created;
}
