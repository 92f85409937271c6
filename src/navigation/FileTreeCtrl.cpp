// The folder tree's model: its items and their data, icons, and filling the tree from the disk.

#include "FileTreeCtrl.h"

#include "FileTreeCtrlShared.h"

#include "platform/os/PathNames.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>

#include <fcntl.h>
#include <sys/stat.h>

using namespace orv::filetree;

namespace {

// Item data roles that hold the icon indexes given to SetItemImages, so GetItemNormalImage,
// GetItemSelectedImage and CopyItem can read the indexes back after the icon itself has been
// built.
constexpr int kNormalImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;
// Marks items built as CFileTreeItem. ItemInfo checks this type before its static_cast, so the
// invisible root and items of any other type yield null data.
constexpr int kItemType = QTreeWidgetItem::UserType + 16;
// The two attribute bits that hiddenByAttributes tests in m_dwFileHideFlags and
// m_dwFolderHideFlags. The default 0x1106 has both set; every other bit is ignored.
constexpr unsigned kAttributeHidden = 0x2;
constexpr unsigned kAttributeSystem = 0x4;

// One for the process, set through SetDefaultHost and answered by Host for trees without a host of
// their own. Trees do not own it.
CFileTreeHost* g_defaultHost = nullptr;

// A tree item owning its data: the data goes with the item and never outlives it.
class CFileTreeItem : public QTreeWidgetItem
{
public:
    // Takes ownership of info: the unique_ptr frees it when the item is deleted, and the item type
    // is what ItemInfo checks.
    explicit CFileTreeItem(CFileTreeCtrlItemInfo* info) : QTreeWidgetItem(kItemType), m_info(info) {}
    CFileTreeCtrlItemInfo* info() const { return m_info.get(); }

private:
    std::unique_ptr<CFileTreeCtrlItemInfo> m_info;
};

// Windows wildcards: "*.*" and "*" take every name, dot or not; letter case is ignored.
bool matchesMask(const QString& name, const QString& mask)
{
    // Returns early because the regex built from "*.*" would require a dot, so a name such as
    // "README" would be missed.
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    // The built pattern must match the whole name and ignores case. For example, "*.xml" takes
    // "news.XML" but not "news.xml.bak".
    const QRegularExpression expression(
        QRegularExpression::wildcardToRegularExpression(mask),
        QRegularExpression::CaseInsensitiveOption);
    return expression.match(name).hasMatch();
}

// Answers the file-system attribute bits of the path itself, not of a link target, keeping only
// bits the file system marks as supported. Any statx failure gives 0, so the path counts as
// neither compressed nor encrypted.
quint64 statxAttributes(const QString& path)
{
    struct statx buffer {};
    const QByteArray native = QFile::encodeName(path);
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &buffer) != 0)
        return 0;
    return buffer.stx_attributes & buffer.stx_attributes_mask;
}

} // namespace

// Built on first use; its constructor calls QApplication::style(), so the first call must come
// after the application object exists.
CSystemImageList& CSystemImageList::instance()
{
    static CSystemImageList list;
    return list;
}

CSystemImageList::CSystemImageList()
{
    QStyle* style = QApplication::style();
    m_icons[Folder] = style->standardIcon(QStyle::SP_DirClosedIcon);
    m_icons[FolderOpen] = style->standardIcon(QStyle::SP_DirOpenIcon);
    m_icons[File] = style->standardIcon(QStyle::SP_FileIcon);
    m_icons[Link] = style->standardIcon(QStyle::SP_FileLinkIcon);
    m_icons[Drive] = style->standardIcon(QStyle::SP_DriveHDIcon);
    m_icons[Computer] = style->standardIcon(QStyle::SP_ComputerIcon);
    m_icons[Desktop] = style->standardIcon(QStyle::SP_DesktopIcon);
    m_icons[Home] = style->standardIcon(QStyle::SP_DirHomeIcon);
    m_icons[Network] = style->standardIcon(QStyle::SP_DriveNetIcon);
}

QIcon CSystemImageList::icon(int index) const
{
    // Any index outside 0..KindCount-1 gives a null icon. For example, 9 (KindCount) yields an
    // empty QIcon.
    return index >= 0 && index < KindCount ? m_icons[index] : QIcon();
}

void CFileTreeCtrl::SetDefaultHost(CFileTreeHost* host)
{
    g_defaultHost = host;
}

CFileTreeCtrl::CFileTreeCtrl(QWidget* parent)
    : QTreeWidget(parent), CMessageReceiver(this), m_refreshPending(std::make_shared<std::atomic<bool>>(false))
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setItemDelegate(new CFileTreeLabelDelegate(this));
    // Before any fill the top is the invisible root, so items are inserted at the tree's first
    // level.
    m_hTop = invisibleRootItem();
    connect(this, &QTreeWidget::itemExpanded, this, &CFileTreeCtrl::OnItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CFileTreeCtrl::OnItemCollapsed);
    connect(this, &QTreeWidget::currentItemChanged, this, &CFileTreeCtrl::OnCurrentItemChanged);
    // The loop body runs at most once, because item becomes null after the first pass. It clears
    // the editable flag of the current item whenever an editor closes.
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // The edit-labels state lasts only while a label is edited.
        for (QTreeWidgetItem* item = currentItem(); item; item = nullptr)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    });
}

// Stops the watch and the drag timer first. It then sets m_bRefreshing so collapse signals raised
// while items are torn down do not run CollapseWithReset, and drops the drag pointers.
CFileTreeCtrl::~CFileTreeCtrl()
{
    StopMonitoring();
    KillTimer(kDragTimerId);
    m_bRefreshing = true;
    m_hItemDrag = m_hItemDrop = m_hItemHighlight = nullptr;
}

CFileTreeHost* CFileTreeCtrl::DefaultHost()
{
    return g_defaultHost;
}

CFileTreeHost* CFileTreeCtrl::Host() const
{
    // A tree's own host wins; otherwise the process-wide default is used, which may be null.
    return m_pHost ? m_pHost : g_defaultHost;
}

Qt::KeyboardModifiers CFileTreeCtrl::CurrentModifiers() const
{
    return QGuiApplication::queryKeyboardModifiers();
}

void CFileTreeCtrl::SetRootFolder(const QString& path)
{
    // Trailing slashes are removed but a lone "/" is kept: "/a/b//" becomes "/a/b", while "/"
    // stays "/".
    QString root = orv::os::fromProgramPath(path);
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    m_sRootFolder = root;
}

void CFileTreeCtrl::SetShowRootItem(bool show)
{
    m_bShowRootItem = show;
    Refresh();
}

void CFileTreeCtrl::SetAutoRefresh(bool on, bool refreshNow)
{
    // Only stores the setting; the tree is rebuilt only when refreshNow is true.
    m_bAutoRefresh.exchange(on);
    if (refreshNow)
        Refresh();
}

CFileTreeCtrlItemInfo* CFileTreeCtrl::ItemInfo(const QTreeWidgetItem* item) const
{
    // Null items and items not built as CFileTreeItem have no data.
    if (!item || item->type() != kItemType)
        return nullptr;
    return static_cast<const CFileTreeItem*>(item)->info();
}

QString CFileTreeCtrl::GetItemPath(const QTreeWidgetItem* item) const
{
    const CFileTreeCtrlItemInfo* info = ItemInfo(item);
    return info ? info->m_sFQPath : QString();
}

bool CFileTreeCtrl::IsFile(const QString& path) const
{
    const QFileInfo info(path);
    // An empty path is never a file. Anything existing that is not a folder counts as one.
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool CFileTreeCtrl::IsFileItem(const QTreeWidgetItem* item) const
{
    const CFileTreeCtrlItemInfo* info = ItemInfo(item);
    return info && info->m_NodeType == NODE_FILE;
}

bool CFileTreeCtrl::IsFolder(const QString& path) const
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool CFileTreeCtrl::IsFolderItem(const QTreeWidgetItem* item) const
{
    const CFileTreeCtrlItemInfo* info = ItemInfo(item);
    return info && info->m_NodeType == NODE_FOLDER;
}

bool CFileTreeCtrl::IsDriveRoot(const QString& path) const
{
    // "/" is the only drive root on this platform.
    return path == QLatin1String("/");
}

bool CFileTreeCtrl::IsDriveItem(const QTreeWidgetItem* item) const
{
    const CFileTreeCtrlItemInfo* info = ItemInfo(item);
    return info && info->m_NodeType == NODE_DRIVE;
}

bool CFileTreeCtrl::IsCompressed(const QString& path) const
{
    // The root and empty paths are never queried; for others the statx compressed bit decides.
    // IsEncrypted below works the same way with the encrypted bit.
    return !IsDriveRoot(path) && !path.isEmpty() && (statxAttributes(path) & STATX_ATTR_COMPRESSED);
}

bool CFileTreeCtrl::IsEncrypted(const QString& path) const
{
    return !IsDriveRoot(path) && !path.isEmpty() && (statxAttributes(path) & STATX_ATTR_ENCRYPTED);
}

bool CFileTreeCtrl::HasChildrenFlag(const QTreeWidgetItem* item)
{
    // The flag is on exactly when the indicator policy is ShowIndicator; off maps to
    // DontShowIndicatorWhenChildless.
    return item && item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

void CFileTreeCtrl::SetChildrenFlag(QTreeWidgetItem* item, bool on)
{
    if (item)
        item->setChildIndicatorPolicy(on ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* CFileTreeCtrl::NextSibling(QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    // Top-level items have no parent(), so the invisible root serves as their parent.
    QTreeWidgetItem* parent = item->parent() ? item->parent() : invisibleRootItem();
    const int index = parent->indexOfChild(item);
    // The last child, or an item not found under its parent, has no next sibling.
    return index >= 0 && index + 1 < parent->childCount() ? parent->child(index + 1) : nullptr;
}

void CFileTreeCtrl::DeleteTreeItem(QTreeWidgetItem* item)
{
    if (!item || item == invisibleRootItem())
        return;
    // Every held pointer that isUnder reports as under the item is cleared before the delete, so
    // none of them dangles afterwards.
    for (QTreeWidgetItem** held : {&m_hItemDrag, &m_hItemDrop, &m_hItemHighlight, &m_hRootedFolder, &m_hDesktop, &m_hProfile,
                                   &m_hDocuments, &m_hComputer, &m_hNetwork}) {
        if (*held && isUnder(*held, item))
            *held = nullptr;
    }
    // If the top lay inside the deleted branch, the top falls back to the invisible root.
    if (m_hTop != invisibleRootItem() && isUnder(m_hTop, item))
        m_hTop = invisibleRootItem();
    // Deleting the item detaches it and deletes its children, and each CFileTreeItem frees its own
    // data with it.
    delete item;
}

// ---- Icons -------------------------------------------------------------------------------

QIcon CFileTreeCtrl::IconAt(int index) const
{
    // Outside feed mode, indexes name icons of the shared CSystemImageList.
    if (!m_bFeedMode)
        return CSystemImageList::instance().icon(index);
    // Feed mode's own list: 0 the folder, 1 the open folder, 2 the feed file.
    QStyle* style = QApplication::style();
    switch (index) {
    case 0:
        return style->standardIcon(QStyle::SP_DirClosedIcon);
    case 1:
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    case 2:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    default:
        return QIcon();
    }
}

// folder 1 means a folder and 0 a file; -1 asks the disk. Feed mode ignores the argument: folders
// get 0 and anything else 2. For example, "/x/News.URL" with folder 0 gets the Link icon.
int CFileTreeCtrl::GetIconIndex(const QString& path, int folder) const
{
    if (m_bFeedMode)
        return IsFolder(path) ? 0 : 2;
    if (IsDriveRoot(path))
        return CSystemImageList::Drive;
    if (folder == 1 || (folder == -1 && IsFolder(path)))
        return CSystemImageList::Folder;
    return endsWithUrl(path, Qt::CaseInsensitive) ? CSystemImageList::Link : CSystemImageList::File;
}

int CFileTreeCtrl::GetSelIconIndex(const QString& path) const
{
    if (m_bFeedMode)
        return IsFolder(path) ? 0 : 2;
    if (IsDriveRoot(path))
        return CSystemImageList::Drive;
    // Only folders change icon when selected, to the open folder. Files get the same index as
    // their normal image.
    return IsFolder(path) ? CSystemImageList::FolderOpen : GetIconIndex(path, 0);
}

int CFileTreeCtrl::GetItemNormalImage(const QTreeWidgetItem* item) const
{
    const QVariant value = item ? item->data(0, kNormalImageRole) : QVariant();
    // -1 when no index was stored, for instance on items not filled through SetItemImages.
    return value.isValid() ? value.toInt() : -1;
}

int CFileTreeCtrl::GetItemSelectedImage(const QTreeWidgetItem* item) const
{
    const QVariant value = item ? item->data(0, kSelectedImageRole) : QVariant();
    return value.isValid() ? value.toInt() : -1;
}

void CFileTreeCtrl::SetItemImages(QTreeWidgetItem* item, int image, int selectedImage)
{
    item->setData(0, kNormalImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    const QIcon normal = IconAt(image);
    // With equal indexes one icon serves both states. Otherwise a 16 by 16 pixmap per state lets
    // the selected state show the other icon.
    if (selectedImage == image) {
        item->setIcon(0, normal);
        return;
    }
    QIcon icon;
    const QSize size(16, 16);
    icon.addPixmap(normal.pixmap(size), QIcon::Normal);
    icon.addPixmap(IconAt(selectedImage).pixmap(size), QIcon::Selected);
    item->setIcon(0, icon);
}

// ---- Filling -----------------------------------------------------------------------------

void CFileTreeCtrl::InitTree()
{
    Refresh();
}

void CFileTreeCtrl::Refresh()
{
    // Remembers the selected path before clear(), because clear() replaces every item and only the
    // path can be looked up again afterwards.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    const QString remembered = GetSelectedPath();
    StopMonitoring();
    // m_bRefreshing stays true while clear() runs, so collapse signals from deleted items do not
    // reach CollapseWithReset.
    m_bRefreshing = true;
    // The drag pointers would dangle once clear() deletes the items, so any drag is ended as
    // cancelled.
    if (IsDragging())
        EndDrag(true, false);
    clear();
    m_hTop = invisibleRootItem();
    // clear() deleted the items these pointed to; they are reset before the rebuild sets them
    // again.
    m_hRootedFolder = m_hDesktop = m_hProfile = m_hDocuments = m_hComputer = m_hNetwork = nullptr;
    m_bRefreshing = false;
    // A root folder fills the tree from that folder; otherwise the user's places are built.
    if (!m_sRootFolder.isEmpty()) {
        DisplayPath(m_sRootFolder, m_hTop, false, true);
    } else {
        if (m_bShowDesktop) {
            auto* info = new CFileTreeCtrlItemInfo;
            info->m_NodeType = NODE_DESKTOP;
            info->m_sRelativePath = QStringLiteral("Desktop");
            m_sDesktopPath = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
            info->m_sFQPath = m_sDesktopPath;
            QTreeWidgetItem* desktop = InsertFileItem(invisibleRootItem(), info, false, CSystemImageList::Desktop,
                                                      CSystemImageList::Desktop, false);
            // The desktop becomes the top, so the special folders and the desktop's contents are
            // inserted under it.
            m_hTop = m_hDesktop = desktop;
        }
        DisplaySpecialFolders();
        // The desktop's folders are listed after the special folders, so they follow them in the
        // tree.
        if (m_hDesktop && IsFolder(m_sDesktopPath))
            DisplayPath(m_sDesktopPath, m_hTop, false, false);
        if (m_hDesktop)
            m_hDesktop->setExpanded(true);
    }
    // The remembered path is looked up again among the new items.
    if (!remembered.isEmpty())
        SelectPath(remembered);
    m_sPreviousSelection = GetSelectedPath();
    setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    emit refreshed();
}

void CFileTreeCtrl::DisplaySpecialFolders()
{
    // Special items are inserted without checking the disk, so they show the expand mark until an
    // expansion finds them empty.
    auto special = [this](unsigned char kind, const QString& name, const QString& path, int image) {
        auto* info = new CFileTreeCtrlItemInfo;
        info->m_NodeType = kind;
        info->m_sRelativePath = name;
        info->m_sFQPath = path;
        return InsertFileItem(m_hTop, info, false, image, image, false);
    };
    if (m_bShowProfile) {
        m_sProfilePath = QDir::homePath();
        m_hProfile = special(NODE_PROFILE, lastComponent(m_sProfilePath), m_sProfilePath, CSystemImageList::Home);
    }
    if (m_bShowDocuments) {
        m_sDocumentsPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        m_hDocuments = special(NODE_DOCUMENTS, QStringLiteral("Documents"), m_sDocumentsPath, CSystemImageList::Folder);
    }
    // The Computer node has an empty path; PopulateItem fills it with the drive when it is first
    // expanded. Without it, the drive is placed directly under the top.
    if (m_bShowComputer)
        m_hComputer = special(NODE_COMPUTER, QStringLiteral("Computer"), QString(), CSystemImageList::Computer);
    else
        DisplayDrives(m_hTop, false);
    // No network neighbourhood exists here: the network node is never inserted.
}

void CFileTreeCtrl::DisplayDrives(QTreeWidgetItem* parent, bool toggleRedraw)
{
    if (toggleRedraw)
        setUpdatesEnabled(false);
    // "/" is the only drive inserted, and its expand mark comes from actually listing it.
    auto* info = new CFileTreeCtrlItemInfo;
    info->m_NodeType = NODE_DRIVE;
    info->m_sFQPath = info->m_sRelativePath = QStringLiteral("/");
    InsertFileItem(parent, info, false, GetIconIndex(info->m_sFQPath), GetSelIconIndex(info->m_sFQPath), true);
    if (toggleRedraw)
        setUpdatesEnabled(true);
}

namespace {

// A folder entry the tree may list: symbolic links that lead back to a folder above are
// never followed, so no listing or expansion runs in a circle.
bool leadsUpward(const QFileInfo& entry)
{
    // Anything that is not a symbolic link is never skipped here.
    if (!entry.isSymLink())
        return false;
    const QString target = entry.canonicalFilePath();
    // A link whose target cannot be resolved yields an empty canonical path and is skipped as
    // well.
    if (target.isEmpty())
        return true;
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    // For example, a link /home/u/loop pointing to /home has the parent /home/u, which starts with
    // "/home/", so it is skipped. A link to "/" is always skipped.
    return target == QLatin1String("/") || parent == target || parent.startsWith(target + QLatin1Char('/'));
}

bool hiddenByAttributes(const QFileInfo& entry, unsigned mask)
{
    // Dot names count as hidden. Entries that are neither folder nor regular file, such as devices
    // or sockets, count as system.
    if ((mask & kAttributeHidden) && entry.fileName().startsWith(QLatin1Char('.')))
        return true;
    if ((mask & kAttributeSystem) && !entry.isDir() && !entry.isFile())
        return true;
    return false;
}

// Hidden and system entries are listed so that hiddenByAttributes alone decides. Entries are
// sorted by name ignoring case, folders first.
QFileInfoList listFolder(const QString& path)
{
    QDir dir(path);
    return dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::Name | QDir::IgnoreCase | QDir::DirsFirst);
}

} // namespace

void CFileTreeCtrl::DisplayPath(const QString& path, QTreeWidgetItem* parent, bool toggleRedraw, bool deleteChildren)
{
    if (!parent)
        return;
    if (toggleRedraw)
        setUpdatesEnabled(false);
    if (deleteChildren) {
        // Children are removed from the end through DeleteTreeItem, so the held pointers are
        // cleared as items go.
        while (parent->childCount())
            DeleteTreeItem(parent->child(parent->childCount() - 1));
    }
    // With a visible root item, the top gets only the root folder's item. Expanding it fills it
    // through OnItemExpanded when the item's flag is on.
    if (m_bShowRootItem && parent == m_hTop && !m_sRootFolder.isEmpty()) {
        auto* info = new CFileTreeCtrlItemInfo;
        info->m_NodeType = NODE_FOLDER;
        info->m_sFQPath = info->m_sRelativePath = m_sRootFolder;
        m_hRootedFolder = InsertFileItem(parent, info, false, GetIconIndex(m_sRootFolder, 1),
                                         GetSelIconIndex(m_sRootFolder), true);
        m_hRootedFolder->setExpanded(true);
        if (toggleRedraw)
            setUpdatesEnabled(true);
        return;
    }
    bool found = false;
    const QFileInfoList entries = listFolder(path);
    for (const QFileInfo& entry : entries) {
        // Only folders pass in this first pass, and folders hidden by the folder mask or leading
        // upward are skipped.
        if (!entry.isDir() || hiddenByAttributes(entry, m_dwFolderHideFlags) || leadsUpward(entry))
            continue;
        auto* info = new CFileTreeCtrlItemInfo;
        info->m_NodeType = NODE_FOLDER;
        info->m_sFQPath = joinPath(path, entry.fileName());
        info->m_sRelativePath = entry.fileName();
        InsertFileItem(parent, info, false, GetIconIndex(info->m_sFQPath, 1), GetSelIconIndex(info->m_sFQPath), false);
        found = true;
    }
    // Files come after all folders, grouped mask by mask in the order of m_FileMasks.
    if (m_bShowFiles.load()) {
        // Masks are not merged: a file that two masks take is listed twice.
        for (const QString& mask : m_FileMasks) {
            for (const QFileInfo& entry : entries) {
                if (entry.isDir() || hiddenByAttributes(entry, m_dwFileHideFlags) || !matchesMask(entry.fileName(), mask))
                    continue;
                auto* info = new CFileTreeCtrlItemInfo;
                info->m_NodeType = NODE_FILE;
                info->m_sFQPath = joinPath(path, entry.fileName());
                info->m_sRelativePath = entry.fileName();
                InsertFileItem(parent, info, false, GetIconIndex(info->m_sFQPath, 0), GetIconIndex(info->m_sFQPath, 0),
                               false);
                found = true;
            }
        }
    }
    // A parent that got no children loses its expand mark. The top keeps its state because it may
    // be the invisible root.
    if (!found && parent != m_hTop)
        SetChildrenFlag(parent, false);
    if (toggleRedraw)
        setUpdatesEnabled(true);
}

// Uses the same filters and masks as DisplayPath, so the expand mark agrees with what an expansion
// would list. It stops at the first visible folder or matching file.
bool CFileTreeCtrl::HasSubItems(const QString& path) const
{
    const QFileInfoList entries = listFolder(path);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (!hiddenByAttributes(entry, m_dwFolderHideFlags) && !leadsUpward(entry))
                return true;
            continue;
        }
        if (!m_bShowFiles.load() || hiddenByAttributes(entry, m_dwFileHideFlags))
            continue;
        for (const QString& mask : m_FileMasks) {
            if (matchesMask(entry.fileName(), mask))
                return true;
        }
    }
    return false;
}

bool CFileTreeCtrl::HasChildWithText(QTreeWidgetItem* parent, const QString& text) const
{
    if (!parent)
        return false;
    for (int i = 0; i < parent->childCount(); ++i) {
        // Compares the shown label ignoring case, so a name whose ".url" is hidden matches only
        // without that extension.
        if (parent->child(i)->text(0).compare(text, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QTreeWidgetItem* CFileTreeCtrl::InsertFileItem(QTreeWidgetItem* parent, CFileTreeCtrlItemInfo* info, bool,
                                               int image, int selectedImage, bool checkChildren)
{
    QString label = info->m_sRelativePath;
    if (IsDriveRoot(info->m_sFQPath) && m_bUseDriveDisplayNames)
        label = QStringLiteral("File System");
    // Only a lowercase ".url" is hidden. For example, "News.url" shows as "News" with
    // m_bExtensionHidden set, while "News.URL" keeps its extension.
    if (label.endsWith(QLatin1String(".url"), Qt::CaseSensitive)) {
        label.chop(4);
        info->m_bExtensionHidden = 1;
    }
    auto* item = new CFileTreeItem(info);
    item->setText(0, label);
    SetItemImages(item, image, selectedImage);
    // The compressed colour wins when an entry is both compressed and encrypted.
    if (m_bShowCompressedUsingDifferentColor && IsCompressed(info->m_sFQPath))
        item->setForeground(0, m_rgbCompressed);
    else if (m_bShowEncryptedUsingDifferentColor && IsEncrypted(info->m_sFQPath))
        item->setForeground(0, m_rgbEncrypted);
    (parent ? parent : invisibleRootItem())->addChild(item);
    // Files never get the flag. Folders either list their path now (checkChildren) or show the
    // mark until an expansion finds nothing.
    if (info->m_NodeType != NODE_FILE)
        SetChildrenFlag(item, checkChildren ? HasSubItems(info->m_sFQPath) : true);
    return item;
}

QTreeWidgetItem* CFileTreeCtrl::FindChildByName(QTreeWidgetItem* parent, const QString& name) const
{
    if (!parent)
        return nullptr;
    // The exact name first: names differing only in case are two entries here.
    QTreeWidgetItem* caseless = nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        const CFileTreeCtrlItemInfo* info = ItemInfo(child);
        if (!info)
            continue;
        if (info->m_sRelativePath == name)
            return child;
        if (!caseless && info->m_sRelativePath.compare(name, Qt::CaseInsensitive) == 0)
            caseless = child;
    }
    return caseless;
}

void CFileTreeCtrl::OnItemExpanded(QTreeWidgetItem* item)
{
    // Fills an item only on its first expansion, while it has the flag and no children yet.
    if (HasChildrenFlag(item) && item->childCount() == 0)
        PopulateItem(item);
}

void CFileTreeCtrl::OnItemCollapsed(QTreeWidgetItem* item)
{
    // CollapseWithReset sets this flag around its own setExpanded(false), so the collapse it
    // causes does not re-enter here.
    if (m_bKeepChildrenOnCollapse || m_bRefreshing)
        return;
    CollapseWithReset(item);
}

void CFileTreeCtrl::CollapseWithReset(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The flag is saved before the children go and restored after, so the emptied item still shows
    // its mark and is filled again on its next expansion.
    const bool flag = HasChildrenFlag(item);
    const bool keep = m_bKeepChildrenOnCollapse;
    m_bKeepChildrenOnCollapse = true;
    item->setExpanded(false);
    m_bKeepChildrenOnCollapse = keep;
    while (item->childCount())
        DeleteTreeItem(item->child(item->childCount() - 1));
    SetChildrenFlag(item, flag);
}

void CFileTreeCtrl::PopulateItem(QTreeWidgetItem* item)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CFileTreeCtrlItemInfo* info = ItemInfo(item);
    // The top in places mode is built again from the special folders and the desktop's contents.
    if (item == m_hTop && m_sRootFolder.isEmpty()) {
        DisplaySpecialFolders();
        if (IsFolder(m_sDesktopPath))
            DisplayPath(m_sDesktopPath, m_hTop, false, false);
    } else if (item == m_hComputer) {
        DisplayDrives(item, true);
    } else if (info && !info->m_sFQPath.isEmpty()) {
        const QString path = info->m_sFQPath;
        // A path that is no longer a folder removes its item, and a parent left empty loses its
        // expand mark.
        if (!IsFolder(path)) {
            QTreeWidgetItem* parent = item->parent();
            DeleteTreeItem(item);
            if (parent && parent->childCount() == 0)
                SetChildrenFlag(parent, false);
        } else if (item->childCount() == 0) {
            // The item is filled with redraw paused, clearing any leftovers first.
            DisplayPath(path, item, true, true);
        }
    }
    QApplication::restoreOverrideCursor();
}

QTreeWidgetItem* CFileTreeCtrl::CopyItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent, QTreeWidgetItem* after)
{
    const CFileTreeCtrlItemInfo* info = ItemInfo(item);
    if (!info || !newParent)
        return nullptr;
    // The copy gets its own copy of the data, so deleting either item leaves the other's data
    // intact.
    auto* copy = new CFileTreeItem(new CFileTreeCtrlItemInfo(*info));
    copy->setText(0, item->text(0));
    SetItemImages(copy, GetItemNormalImage(item), GetItemSelectedImage(item));
    // A null after appends at the end; otherwise the copy goes right behind after. If after is not
    // a child of newParent, index is 0 and the copy goes first.
    const int index = after ? newParent->indexOfChild(after) + 1 : newParent->childCount();
    newParent->insertChild(index, copy);
    // Only the children flag is copied, not the children; CopyBranch copies those.
    if (!IsFileItem(item))
        SetChildrenFlag(copy, HasChildrenFlag(item));
    return copy;
}

QTreeWidgetItem* CFileTreeCtrl::CopyBranch(QTreeWidgetItem* item, QTreeWidgetItem* newParent, QTreeWidgetItem* after)
{
    QTreeWidgetItem* copy = CopyItem(item, newParent, after);
    if (!copy)
        return nullptr;
    // Each child is appended to the copy in turn, so the original order is kept down the whole
    // branch.
    for (int i = 0; i < item->childCount(); ++i)
        CopyBranch(item->child(i), copy, nullptr);
    return copy;
}
