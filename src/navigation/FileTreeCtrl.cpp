#include "FileTreeCtrl.h"

#include "FileTreeProperties.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/WindowMessages.h"
#include "platform/os/FileOperations.h"
#include "platform/os/PathNames.h"
#include "platform/profile/PrivateProfile.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSemaphore>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kNormalImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;
constexpr int kItemType = QTreeWidgetItem::UserType + 16;
constexpr unsigned kAttributeHidden = 0x2;
constexpr unsigned kAttributeSystem = 0x4;
constexpr int kMaxShortcutUrl = 2048;

CFileTreeHost* g_defaultHost = nullptr;

// A tree item owning its data: the data goes with the item and never outlives it.
class CFileTreeItem : public QTreeWidgetItem
{
public:
    explicit CFileTreeItem(CFileTreeCtrlItemInfo* info) : QTreeWidgetItem(kItemType), m_info(info) {}
    CFileTreeCtrlItemInfo* info() const { return m_info.get(); }

private:
    std::unique_ptr<CFileTreeCtrlItemInfo> m_info;
};

bool endsWithUrl(const QString& path, Qt::CaseSensitivity cs)
{
    return path.endsWith(QLatin1String(".url"), cs);
}

QString shortcutUrl(const QString& path)
{
    return GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), path)
        .left(kMaxShortcutUrl);
}

// Windows wildcards: "*.*" and "*" take every name, dot or not; letter case is ignored.
bool matchesMask(const QString& name, const QString& mask)
{
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    const QRegularExpression expression(
        QRegularExpression::wildcardToRegularExpression(mask),
        QRegularExpression::CaseInsensitiveOption);
    return expression.match(name).hasMatch();
}

quint64 statxAttributes(const QString& path)
{
    struct statx buffer {};
    const QByteArray native = QFile::encodeName(path);
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &buffer) != 0)
        return 0;
    return buffer.stx_attributes & buffer.stx_attributes_mask;
}

bool isUnder(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    for (const QTreeWidgetItem* p = item; p; p = p->parent()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

QString joinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString lastComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

// Removes a file, a link or a folder with what it holds; a link to a folder loses the link only.
bool removeForGood(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    return QDir(path).removeRecursively();
}

// Both paths resolved: true when `inner` is `outer` or lies inside it.
bool isSameOrInside(const QString& inner, const QString& outer)
{
    const QString a = QFileInfo(inner).canonicalFilePath();
    const QString b = QFileInfo(outer).canonicalFilePath();
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a == b || a.startsWith(b.endsWith(QLatin1Char('/')) ? b : b + QLatin1Char('/'));
}

// The folder watch: inotify on one folder, woken by its own stop event. It never touches the
// tree; it posts the update message, at most one waiting at a time.
void monitorFolder(const QString& folder, bool showFiles, int stopEvent, const std::atomic<bool>* autoRefresh,
                   std::shared_ptr<std::atomic<bool>> pending, QObject* target, UINT message,
                   std::shared_ptr<QSemaphore> ready)
{
    struct Handle
    {
        int fd;
        ~Handle()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } notify{::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)};
    if (notify.fd < 0) {
        ready->release();
        return;
    }
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                          | IN_ONLYDIR;
    const bool armed = ::inotify_add_watch(notify.fd, QFile::encodeName(folder).constData(), mask) >= 0;
    ready->release();
    if (!armed)
        return;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{notify.fd, POLLIN, 0}, {stopEvent, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            return;
        const ssize_t n = ::read(notify.fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return;
        }
        bool relevant = false;
        bool gone = false;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                relevant = gone = true;
            else if ((event->mask & IN_ISDIR) || showFiles)
                relevant = true;
            at += ssize_t(sizeof(struct inotify_event)) + event->len;
        }
        if (relevant) {
            if (!autoRefresh->load())
                return;
            if (!pending->exchange(true))
                PostMessage(target, message);
        }
        if (gone)
            return;
    }
}

} // namespace

// Label editing: the typed text goes to the tree's rename once the editor closes.
class CFileTreeLabelDelegate : public QStyledItemDelegate
{
public:
    explicit CFileTreeLabelDelegate(CFileTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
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

private:
    CFileTreeCtrl* m_tree;
};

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
    return index >= 0 && index < KindCount ? m_icons[index] : QIcon();
}

UINT CFileTreeCtrl::UpdateChangeMessage()
{
    static const UINT message = RegisterWindowMessage(QStringLiteral("FileTreeCtrlUpdateChange"));
    return message;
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
    m_hTop = invisibleRootItem();
    connect(this, &QTreeWidget::itemExpanded, this, &CFileTreeCtrl::OnItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CFileTreeCtrl::OnItemCollapsed);
    connect(this, &QTreeWidget::currentItemChanged, this, &CFileTreeCtrl::OnCurrentItemChanged);
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // The edit-labels state lasts only while a label is edited.
        for (QTreeWidgetItem* item = currentItem(); item; item = nullptr)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    });
}

CFileTreeCtrl::~CFileTreeCtrl()
{
    StopMonitoring();
    KillTimer(kDragTimerId);
    m_bRefreshing = true;
    m_hItemDrag = m_hItemDrop = nullptr;
}

CFileTreeHost* CFileTreeCtrl::DefaultHost()
{
    return g_defaultHost;
}

CFileTreeHost* CFileTreeCtrl::Host() const
{
    return m_pHost ? m_pHost : g_defaultHost;
}

Qt::KeyboardModifiers CFileTreeCtrl::CurrentModifiers() const
{
    return QGuiApplication::queryKeyboardModifiers();
}

void CFileTreeCtrl::SetRootFolder(const QString& path)
{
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
    m_bAutoRefresh.exchange(on);
    if (refreshNow)
        Refresh();
}

CFileTreeCtrlItemInfo* CFileTreeCtrl::ItemInfo(const QTreeWidgetItem* item) const
{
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
    return path == QLatin1String("/");
}

bool CFileTreeCtrl::IsDriveItem(const QTreeWidgetItem* item) const
{
    const CFileTreeCtrlItemInfo* info = ItemInfo(item);
    return info && info->m_NodeType == NODE_DRIVE;
}

bool CFileTreeCtrl::IsCompressed(const QString& path) const
{
    return !IsDriveRoot(path) && !path.isEmpty() && (statxAttributes(path) & STATX_ATTR_COMPRESSED);
}

bool CFileTreeCtrl::IsEncrypted(const QString& path) const
{
    return !IsDriveRoot(path) && !path.isEmpty() && (statxAttributes(path) & STATX_ATTR_ENCRYPTED);
}

bool CFileTreeCtrl::HasChildrenFlag(const QTreeWidgetItem* item)
{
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
    QTreeWidgetItem* parent = item->parent() ? item->parent() : invisibleRootItem();
    const int index = parent->indexOfChild(item);
    return index >= 0 && index + 1 < parent->childCount() ? parent->child(index + 1) : nullptr;
}

void CFileTreeCtrl::DeleteTreeItem(QTreeWidgetItem* item)
{
    if (!item || item == invisibleRootItem())
        return;
    for (QTreeWidgetItem** held : {&m_hItemDrag, &m_hItemDrop, &m_hRootedFolder, &m_hDesktop, &m_hProfile,
                                   &m_hDocuments, &m_hComputer, &m_hNetwork}) {
        if (*held && isUnder(*held, item))
            *held = nullptr;
    }
    if (m_hTop != invisibleRootItem() && isUnder(m_hTop, item))
        m_hTop = invisibleRootItem();
    delete item;
}

// ---- Icons -------------------------------------------------------------------------------

QIcon CFileTreeCtrl::IconAt(int index) const
{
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
    return IsFolder(path) ? CSystemImageList::FolderOpen : GetIconIndex(path, 0);
}

int CFileTreeCtrl::GetItemNormalImage(const QTreeWidgetItem* item) const
{
    const QVariant value = item ? item->data(0, kNormalImageRole) : QVariant();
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    const QString remembered = GetSelectedPath();
    StopMonitoring();
    m_bRefreshing = true;
    if (IsDragging())
        EndDrag(true, false);
    clear();
    m_hTop = invisibleRootItem();
    m_hRootedFolder = m_hDesktop = m_hProfile = m_hDocuments = m_hComputer = m_hNetwork = nullptr;
    m_bRefreshing = false;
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
            m_hTop = m_hDesktop = desktop;
        }
        DisplaySpecialFolders();
        if (m_hDesktop && IsFolder(m_sDesktopPath))
            DisplayPath(m_sDesktopPath, m_hTop, false, false);
        if (m_hDesktop)
            m_hDesktop->setExpanded(true);
    }
    if (!remembered.isEmpty())
        SelectPath(remembered);
    m_sPreviousSelection = GetSelectedPath();
    setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    emit refreshed();
}

void CFileTreeCtrl::DisplaySpecialFolders()
{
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
    if (!entry.isSymLink())
        return false;
    const QString target = entry.canonicalFilePath();
    if (target.isEmpty())
        return true;
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    return target == QLatin1String("/") || parent == target || parent.startsWith(target + QLatin1Char('/'));
}

bool hiddenByAttributes(const QFileInfo& entry, unsigned mask)
{
    if ((mask & kAttributeHidden) && entry.fileName().startsWith(QLatin1Char('.')))
        return true;
    if ((mask & kAttributeSystem) && !entry.isDir() && !entry.isFile())
        return true;
    return false;
}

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
        while (parent->childCount())
            DeleteTreeItem(parent->child(parent->childCount() - 1));
    }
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
        if (!entry.isDir() || hiddenByAttributes(entry, m_dwFolderHideFlags) || leadsUpward(entry))
            continue;
        auto* info = new CFileTreeCtrlItemInfo;
        info->m_NodeType = NODE_FOLDER;
        info->m_sFQPath = joinPath(path, entry.fileName());
        info->m_sRelativePath = entry.fileName();
        InsertFileItem(parent, info, false, GetIconIndex(info->m_sFQPath, 1), GetSelIconIndex(info->m_sFQPath), false);
        found = true;
    }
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
    if (!found && parent != m_hTop)
        SetChildrenFlag(parent, false);
    if (toggleRedraw)
        setUpdatesEnabled(true);
}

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
    if (label.endsWith(QLatin1String(".url"), Qt::CaseSensitive)) {
        label.chop(4);
        info->m_bExtensionHidden = 1;
    }
    auto* item = new CFileTreeItem(info);
    item->setText(0, label);
    SetItemImages(item, image, selectedImage);
    if (m_bShowCompressedUsingDifferentColor && IsCompressed(info->m_sFQPath))
        item->setForeground(0, m_rgbCompressed);
    else if (m_bShowEncryptedUsingDifferentColor && IsEncrypted(info->m_sFQPath))
        item->setForeground(0, m_rgbEncrypted);
    (parent ? parent : invisibleRootItem())->addChild(item);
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
    if (HasChildrenFlag(item) && item->childCount() == 0)
        PopulateItem(item);
}

void CFileTreeCtrl::OnItemCollapsed(QTreeWidgetItem* item)
{
    if (m_bKeepChildrenOnCollapse || m_bRefreshing)
        return;
    CollapseWithReset(item);
}

void CFileTreeCtrl::CollapseWithReset(QTreeWidgetItem* item)
{
    if (!item)
        return;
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
    if (item == m_hTop && m_sRootFolder.isEmpty()) {
        DisplaySpecialFolders();
        if (IsFolder(m_sDesktopPath))
            DisplayPath(m_sDesktopPath, m_hTop, false, false);
    } else if (item == m_hComputer) {
        DisplayDrives(item, true);
    } else if (info && !info->m_sFQPath.isEmpty()) {
        const QString path = info->m_sFQPath;
        if (!IsFolder(path)) {
            QTreeWidgetItem* parent = item->parent();
            DeleteTreeItem(item);
            if (parent && parent->childCount() == 0)
                SetChildrenFlag(parent, false);
        } else if (item->childCount() == 0) {
            DisplayPath(path, item, true, true);
        }
    }
    QApplication::restoreOverrideCursor();
}

// ---- Path lookup, selection and history -----------------------------------------------------

QString CFileTreeCtrl::GetSelectedPath() const
{
    QTreeWidgetItem* item = currentItem();
    return item && item->isSelected() ? GetItemPath(item) : QString();
}

QTreeWidgetItem* CFileTreeCtrl::FindItem(const QString& path)
{
    return WalkPath(path, false);
}

QTreeWidgetItem* CFileTreeCtrl::SelectPath(const QString& path)
{
    setUpdatesEnabled(false);
    QTreeWidgetItem* item = WalkPath(path, true);
    setUpdatesEnabled(true);
    return item;
}

QTreeWidgetItem* CFileTreeCtrl::WalkPath(const QString& requested, bool select)
{
    QString rest = orv::os::fromProgramPath(requested);
    if (rest.isEmpty())
        return nullptr;
    QTreeWidgetItem* current = m_hTop;
    auto open = [this, select](QTreeWidgetItem* item) {
        if (select && item && (HasChildrenFlag(item) || item->childCount()))
            item->setExpanded(true);
    };
    auto dropPrefix = [&rest](const QString& prefix) {
        if (prefix.isEmpty() || !rest.startsWith(prefix, Qt::CaseInsensitive))
            return false;
        if (rest.size() != prefix.size() && !prefix.endsWith(QLatin1Char('/')) && rest.at(prefix.size()) != u'/')
            return false;
        rest = rest.mid(prefix.size());
        if (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        return true;
    };
    if (!m_sRootFolder.isEmpty()) {
        if (!dropPrefix(m_sRootFolder))
            return nullptr;
        if (rest.size() > 1 && rest.endsWith(QLatin1Char('/')))
            rest.chop(1);
        if (rest.isEmpty())
            return select ? nullptr : m_hRootedFolder;
        if (m_hRootedFolder) {
            current = m_hRootedFolder;
            open(current);
        }
    } else {
        if (rest.size() > 1 && rest.endsWith(QLatin1Char('/')))
            rest.chop(1);
        if (m_hDesktop && dropPrefix(m_sDesktopPath)) {
            current = m_hDesktop;
        } else if (m_hProfile && dropPrefix(m_sProfilePath)) {
            current = m_hProfile;
        } else if (m_hDocuments && dropPrefix(m_sDocumentsPath)) {
            current = m_hDocuments;
        } else {
            if (m_hComputer) {
                current = m_hComputer;
                open(current);
            }
            if (!rest.startsWith(QLatin1Char('/')))
                return nullptr;
            QTreeWidgetItem* drive = FindChildByName(current, QStringLiteral("/"));
            if (!drive)
                return nullptr;
            current = drive;
            rest.remove(0, 1);
        }
        open(current);
    }
    int slash;
    while ((slash = rest.indexOf(QLatin1Char('/'))) >= 0) {
        const QString component = rest.left(slash);
        rest = rest.mid(slash + 1);
        if (component.isEmpty())
            continue;
        QTreeWidgetItem* child = FindChildByName(current, component);
        if (!child)
            return nullptr;
        open(child);
        current = child;
    }
    if (!rest.isEmpty()) {
        QTreeWidgetItem* child = FindChildByName(current, rest);
        if (!child)
            return nullptr;
        current = child;
    }
    if (!select)
        return current == invisibleRootItem() ? nullptr : current;
    if (current == invisibleRootItem())
        return nullptr;
    setCurrentItem(current);
    open(current);
    return current;
}

void CFileTreeCtrl::OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (m_bRefreshing)
        return;
    if (!current) {
        m_sPreviousSelection.clear();
        return;
    }
    const CFileTreeCtrlItemInfo* info = ItemInfo(current);
    const QString path = GetItemPath(current);
    const bool special = current == m_hTop || current == m_hDesktop || current == m_hProfile
                         || current == m_hDocuments || current == m_hNetwork || current == m_hComputer;
    if (!special && info && !IsDriveRoot(path) && !path.isEmpty() && !QFileInfo::exists(path)) {
        // Removed once the selection change is over; looked up again by its path then.
        QPointer<CFileTreeCtrl> self(this);
        QTimer::singleShot(0, this, [self, path] {
            if (self)
                self->RemoveVanishedItem(path);
        });
        return;
    }
    if (!m_sPreviousSelection.isEmpty() && !m_bNavigatingHistory && m_sPreviousSelection != path) {
        if (m_BackPaths.size() > m_nMaxHistory)
            m_BackPaths.removeFirst();
        m_BackPaths.append(m_sPreviousSelection);
    }
    if (m_bAutoRefresh.load() && CanMonitorPath(path))
        StartMonitoring(path);
    else
        StopMonitoring();
    m_sPreviousSelection = path;
    OnSelectionChanged(path);
}

void CFileTreeCtrl::RemoveVanishedItem(const QString& path)
{
    QTreeWidgetItem* item = FindItem(path);
    if (!item || QFileInfo::exists(path))
        return;
    QTreeWidgetItem* parent = item->parent();
    DeleteTreeItem(item);
    if (parent && parent->childCount() == 0)
        SetChildrenFlag(parent, false);
}

void CFileTreeCtrl::OnSelectionChanged(const QString&)
{
}

QTreeWidgetItem* CFileTreeCtrl::SelectHistoryPath(const QString& path)
{
    // An entry whose file or folder went away is not taken.
    if (!QFileInfo::exists(path))
        return nullptr;
    m_bNavigatingHistory = true;
    QTreeWidgetItem* item = SelectPath(path);
    if (!item) {
        // The root folder's own node is found, not walked to.
        item = FindItem(path);
        if (item)
            setCurrentItem(item);
    }
    m_bNavigatingHistory = false;
    if (item)
        scrollToItem(item);
    return item;
}

bool CFileTreeCtrl::Back()
{
    while (!m_BackPaths.isEmpty()) {
        const QString before = GetSelectedPath();
        const QString path = m_BackPaths.takeLast();
        if (SelectHistoryPath(path)) {
            if (!before.isEmpty())
                m_ForwardPaths.append(before);
            m_sPreviousSelection = GetSelectedPath();
            return true;
        }
    }
    return false;
}

bool CFileTreeCtrl::Forward()
{
    while (!m_ForwardPaths.isEmpty()) {
        const QString before = GetSelectedPath();
        const QString path = m_ForwardPaths.takeLast();
        if (SelectHistoryPath(path)) {
            if (!before.isEmpty())
                m_BackPaths.append(before);
            m_sPreviousSelection = GetSelectedPath();
            return true;
        }
    }
    return false;
}

void CFileTreeCtrl::SetMaxHistory(int n)
{
    m_nMaxHistory = qMax(0, n);
    while (m_BackPaths.size() > m_nMaxHistory)
        m_BackPaths.removeLast();
    while (m_ForwardPaths.size() > m_nMaxHistory)
        m_ForwardPaths.removeLast();
}

void CFileTreeCtrl::ExpandBranch(QTreeWidgetItem* item)
{
    if (HasChildrenFlag(item) || item->childCount())
        item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandBranch(item->child(i));
}

void CFileTreeCtrl::CollapseBranch(QTreeWidgetItem* item)
{
    if (item->childCount())
        item->setExpanded(false);
    for (int i = 0; i < item->childCount(); ++i)
        CollapseBranch(item->child(i));
}

void CFileTreeCtrl::ExpandAll()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        ExpandBranch(topLevelItem(i));
}

void CFileTreeCtrl::CollapseAll()
{
    m_bKeepChildrenOnCollapse = true;
    for (int i = 0; i < topLevelItemCount(); ++i)
        CollapseBranch(topLevelItem(i));
    m_bKeepChildrenOnCollapse = false;
}

QTreeWidgetItem* CFileTreeCtrl::FindItemByText(QTreeWidgetItem* start, const QString& upperText, bool byAddress)
{
    return FindItemByTextFrom(start, upperText, byAddress);
}

QTreeWidgetItem* CFileTreeCtrl::FindItemByTextFrom(QTreeWidgetItem* item, const QString& upperText, bool byAddress)
{
    for (; item; item = NextSibling(item)) {
        if (byAddress) {
            const QString path = GetItemPath(item);
            if (endsWithUrl(path, Qt::CaseInsensitive) && shortcutUrl(path).toUpper().contains(upperText))
                return item;
        } else if (item->text(0).toUpper().contains(upperText)) {
            return item;
        }
        if (item->childCount()) {
            if (QTreeWidgetItem* found = FindItemByTextFrom(item->child(0), upperText, byAddress))
                return found;
        }
    }
    return nullptr;
}

// ---- Commands --------------------------------------------------------------------------

bool CFileTreeCtrl::IsCommandEnabled(int id) const
{
    QTreeWidgetItem* item = currentItem();
    if (item && !item->isSelected())
        item = nullptr;
    const bool fileOrFolder = IsFileItem(item) || IsFolderItem(item);
    switch (id) {
    case ID_TREE_OPEN_CURRENT_TAB:
    case ID_TREE_OPEN_NEW_TAB:
    case ID_FEED_UPDATE:
        if (!item)
            return false;
        return m_bFeedMode ? !IsFolderItem(item) : endsWithUrl(GetItemPath(item), Qt::CaseSensitive);
    case ID_TREE_RENAME:
        return item && m_bAllowRename && fileOrFolder;
    case ID_TREE_DELETE:
        return item && m_bAllowDelete && fileOrFolder;
    case ID_TREE_PROPERTIES:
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
    if (!m_bContextMenu)
        return nullptr;
    struct Entry
    {
        int id;
        const char* text;
    };
    static const Entry treeMenu[] = {{730, "Open in Current Tab"}, {729, "Open in New Tab"}, {0, nullptr},
                                     {501, "&Rename"},             {503, "&Delete"},         {500, "&Properties"},
                                     {504, "&Create Folder"}};
    static const Entry feedMenu[] = {{730, "Open in Current Tab"}, {729, "Open in New Tab"}, {0, nullptr},
                                     {501, "&Rename"},             {503, "&Delete"},         {504, "&Create Folder"},
                                     {0, nullptr},                 {1008, "Update"}};
    auto* menu = new QMenu(this);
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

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
    if (item && item->isSelected() && item->parent())
        setCurrentItem(item->parent());
}

// ---- Rename, delete, create ----------------------------------------------------------------

bool CFileTreeCtrl::RenameItem(QTreeWidgetItem* item)
{
    if (!m_bAllowRename || !(IsFileItem(item) || IsFolderItem(item)))
        return false;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editItem(item, 0);
    return true;
}

bool CFileTreeCtrl::ConfirmReplace(const QString& path) const
{
    const QString text = QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(lastComponent(path));
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool CFileTreeCtrl::OnEndLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    CFileTreeCtrlItemInfo* info = ItemInfo(item);
    if (!info || !(IsFileItem(item) || IsFolderItem(item)))
        return false;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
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
    if (destination == source)
        return false;
    const QFileInfo existing(destination);
    if ((existing.exists() || existing.isSymLink()) && existing.canonicalFilePath() != QFileInfo(source).canonicalFilePath()) {
        if (!ConfirmReplace(destination))
            return false;
    }
    const bool watching = IsMonitoring();
    const QString watched = m_sMonitoringFolder;
    StopMonitoring();
    const int result = std::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData());
    const int error = errno;
    if (result != 0)
        AfxMessageBox(QStringLiteral("Cannot rename \"%1\": %2").arg(lastComponent(source), QString::fromLocal8Bit(std::strerror(error))),
                      MB_OK | MB_ICONERROR);
    if (result == 0) {
        item->setText(0, label);
        info->m_sFQPath = destination;
        info->m_sRelativePath = newName;
        if (!info->m_bExtensionHidden)
            SetItemImages(item, GetIconIndex(destination), GetSelIconIndex(destination));
        // The children carry the old path: they are read again on the next expansion.
        if (IsFolderItem(item) && item->childCount())
            CollapseWithReset(item);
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
            if (next == parent)
                SetChildrenFlag(parent, false);
        }
        m_sPreviousSelection = GetSelectedPath();
    }
    if (watching)
        StartMonitoring(watched);
    return done;
}

QString CFileTreeCtrl::MakeNewFolderName(const QString& parentFolder) const
{
    QString folder = parentFolder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    auto taken = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    QString candidate = joinPath(folder, QStringLiteral("New Folder"));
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
        if (!info || info->m_NodeType == NODE_NETWORK)
            return nullptr;
        parentFolder = info->m_sFQPath;
    } else {
        parentFolder = m_sRootFolder;
    }
    if (parentFolder.isEmpty() || !IsFolder(parentFolder))
        return nullptr;
    const QString path = name.isEmpty() ? MakeNewFolderName(parentFolder) : orv::os::fromProgramPath(name);
    const bool watching = IsMonitoring();
    const QString watched = m_sMonitoringFolder;
    StopMonitoring();
    QTreeWidgetItem* created = nullptr;
    if (orv::os::createFolder(path)) {
        QTreeWidgetItem* parentItem = item ? item : (m_hRootedFolder ? m_hRootedFolder : m_hTop);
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
        RenameItem(created);
    } else {
        AfxMessageBox(QStringLiteral("Cannot create the folder \"%1\".").arg(lastComponent(path)), MB_OK | MB_ICONERROR);
    }
    if (watching)
        StartMonitoring(watched);
    return created;
}

// ---- Drag and drop -------------------------------------------------------------------------

bool CFileTreeCtrl::CanDragItem(const QTreeWidgetItem* item) const
{
    return IsFileItem(item) || IsFolderItem(item);
}

QTreeWidgetItem* CFileTreeCtrl::GetDropTarget(QTreeWidgetItem* item) const
{
    if (!item || IsFileItem(item) || item == m_hItemDrag || !IsFolderItem(item))
        return nullptr;
    if (m_hItemDrag && (item == m_hItemDrag->parent() || isUnder(item, m_hItemDrag)))
        return nullptr;
    return item;
}

bool CFileTreeCtrl::BeginDrag(QTreeWidgetItem* item, const QPoint& viewportPos)
{
    if (!m_bAllowDragDrop || !CanDragItem(item) || IsDragging())
        return false;
    m_hItemDrag = item;
    m_hItemDrop = nullptr;
    m_dragPos = viewportPos;
    viewport()->setCursor(Qt::ForbiddenCursor);
    SetTimer(kDragTimerId, kDragTimerMs);
    return true;
}

namespace {
void setDropHighlight(QTreeWidgetItem* item, bool on, const QPalette& palette)
{
    if (!item)
        return;
    if (on)
        item->setBackground(0, palette.highlight().color().lighter(160));
    else
        item->setData(0, Qt::BackgroundRole, QVariant());
}
} // namespace

void CFileTreeCtrl::DragMoveTo(const QPoint& viewportPos)
{
    if (!IsDragging())
        return;
    m_dragPos = viewportPos;
    if (viewport()->rect().contains(viewportPos)) {
        QTreeWidgetItem* item = itemAt(viewportPos);
        if (item != m_hItemDrop) {
            setDropHighlight(m_hItemDrop, false, palette());
            m_hItemDrop = item;
            setDropHighlight(m_hItemDrop, true, palette());
        }
    }
    const bool copy = CurrentModifiers() & Qt::ControlModifier;
    const bool allowed = GetDropTarget(m_hItemDrop) != nullptr;
    viewport()->setCursor(!allowed ? Qt::ForbiddenCursor : copy ? Qt::DragCopyCursor : Qt::DragMoveCursor);
}

void CFileTreeCtrl::OnDragTimer()
{
    if (!IsDragging())
        return;
    QTreeWidgetItem* first = itemAt(QPoint(1, 1));
    const int height = first ? visualItemRect(first).height() : 0;
    const int y = m_dragPos.y();
    if (height > 0) {
        QScrollBar* bar = verticalScrollBar();
        if (y >= 0 && y < 2 * height && first != topLevelItem(0)) {
            bar->setValue(bar->value() - bar->singleStep());
            QTreeWidgetItem* top = itemAt(QPoint(1, 1));
            setDropHighlight(m_hItemDrop, false, palette());
            m_hItemDrop = top;
            setDropHighlight(m_hItemDrop, true, palette());
        } else if (y <= viewport()->height() && y > viewport()->height() - 2 * height) {
            bar->setValue(bar->value() + bar->singleStep());
            QTreeWidgetItem* last = itemAt(QPoint(1, viewport()->height() - 2));
            if (last) {
                setDropHighlight(m_hItemDrop, false, palette());
                m_hItemDrop = last;
                setDropHighlight(m_hItemDrop, true, palette());
            }
        }
    }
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
    KillTimer(kDragTimerId);
    viewport()->unsetCursor();
    setDropHighlight(m_hItemDrop, false, palette());
    QTreeWidgetItem* target = GetDropTarget(m_hItemDrop);
    if (!cancelled)
        DropOn(target, copy);
    m_hItemDrag = m_hItemDrop = nullptr;
}

bool CFileTreeCtrl::DropOn(QTreeWidgetItem* target, bool copy)
{
    QTreeWidgetItem* dragged = m_hItemDrag;
    const QString source = GetItemPath(dragged);
    const QString destination = target ? GetItemPath(target) : m_sRootFolder;
    if (source.isEmpty() || destination.isEmpty())
        return false;
    // A folder never goes into itself or below itself.
    if (isSameOrInside(destination, source))
        return false;
    const QString name = lastComponent(source);
    const QString arrival = joinPath(destination, name);
    if (QFileInfo(arrival).canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return false; // already there
    const QFileInfo existing(arrival);
    if ((existing.exists() || existing.isSymLink()) && !ConfirmReplace(arrival))
        return false;
    const bool watching = IsMonitoring();
    const QString watched = m_sMonitoringFolder;
    StopMonitoring();
    bool done = false;
    if (copy) {
        done = orv::os::copyFiles(source, destination);
    } else {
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
        if (!target) {
            Refresh();
        } else {
            const QString label = dragged->text(0);
            if (!HasChildWithText(target, label))
                CollapseWithReset(target);
            setCurrentItem(target);
            SetChildrenFlag(target, true);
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

// ---- Folder watch ----------------------------------------------------------------------------

bool CFileTreeCtrl::CanMonitorPath(const QString& path) const
{
    return !path.isEmpty() && !IsFile(path) && IsFolder(path);
}

bool CFileTreeCtrl::StartMonitoring(const QString& folder)
{
    StopMonitoring();
    if (folder.isEmpty())
        return false;
    m_sMonitoringFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    m_stopEvent = ::eventfd(0, EFD_CLOEXEC);
    if (m_stopEvent < 0)
        return false;
    const QString watched = m_sMonitoringFolder;
    const bool showFiles = m_bShowFiles.load();
    const int stopEvent = m_stopEvent;
    const std::atomic<bool>* autoRefresh = &m_bAutoRefresh;
    std::shared_ptr<std::atomic<bool>> pending = m_refreshPending;
    QObject* target = this;
    const UINT message = UpdateChangeMessage();
    // Armed before this returns: no change made after the start goes unseen.
    auto ready = std::make_shared<QSemaphore>(0);
    m_pWatchThread = QThread::create(
        [=] { monitorFolder(watched, showFiles, stopEvent, autoRefresh, pending, target, message, ready); });
    m_pWatchThread->start(QThread::IdlePriority);
    ready->acquire();
    return true;
}

void CFileTreeCtrl::StopMonitoring()
{
    if (m_pWatchThread) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stopEvent, &one, sizeof one);
        m_pWatchThread->wait();
        delete m_pWatchThread;
        m_pWatchThread = nullptr;
    }
    if (m_stopEvent >= 0) {
        ::close(m_stopEvent);
        m_stopEvent = -1;
    }
    m_sMonitoringFolder.clear();
}

LRESULT CFileTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    if (message == UpdateChangeMessage()) {
        m_refreshPending->store(false);
        if (m_bAutoRefresh.load())
            Refresh();
        return 0;
    }
    if (message == WM_TIMER && wParam == kDragTimerId)
        OnDragTimer();
    return 0;
}

// ---- Input -------------------------------------------------------------------------------

void CFileTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (IsDragging() && key == Qt::Key_Escape) {
        EndDrag(true, false);
        return;
    }
    if ((key == Qt::Key_F10 && mods == Qt::ShiftModifier) || key == Qt::Key_Menu) {
        QTreeWidgetItem* item = currentItem();
        const QRect rect = item ? visualItemRect(item) : QRect();
        ShowContextMenu(viewport()->mapToGlobal(rect.isValid() ? rect.center() : QPoint()));
        return;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    int command = 0;
    if (enter && mods == Qt::AltModifier)
        command = ID_TREE_PROPERTIES;
    else if (enter && mods == Qt::NoModifier)
        command = ID_TREE_OPEN;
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
    QTreeWidget::keyPressEvent(event);
}

void CFileTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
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
    if (IsDragging() && event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        EndDrag(!viewport()->rect().contains(pos), event->modifiers() & Qt::ControlModifier);
        return;
    }
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* pressed = currentItem();
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    QTreeWidgetItem* item = itemAt(pos);
    if (item && item == pressed)
        OnItemClicked(item, pos);
}

void CFileTreeCtrl::OnItemClicked(QTreeWidgetItem* item, const QPoint& viewportPos)
{
    // A click on the expand mark is the view's own; a click on the label toggles or opens.
    if (!item || !visualItemRect(item).contains(viewportPos))
        return;
    if (HasChildrenFlag(item) || item->childCount())
        item->setExpanded(!item->isExpanded());
    else
        OpenItem(item);
}

void CFileTreeCtrl::startDrag(Qt::DropActions)
{
    QTreeWidgetItem* item = currentItem();
    BeginDrag(item, viewport()->mapFromGlobal(QCursor::pos()));
}

QTreeWidgetItem* CFileTreeCtrl::CopyItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent, QTreeWidgetItem* after)
{
    const CFileTreeCtrlItemInfo* info = ItemInfo(item);
    if (!info || !newParent)
        return nullptr;
    auto* copy = new CFileTreeItem(new CFileTreeCtrlItemInfo(*info));
    copy->setText(0, item->text(0));
    SetItemImages(copy, GetItemNormalImage(item), GetItemSelectedImage(item));
    const int index = after ? newParent->indexOfChild(after) + 1 : newParent->childCount();
    newParent->insertChild(index, copy);
    if (!IsFileItem(item))
        SetChildrenFlag(copy, HasChildrenFlag(item));
    return copy;
}

QTreeWidgetItem* CFileTreeCtrl::CopyBranch(QTreeWidgetItem* item, QTreeWidgetItem* newParent, QTreeWidgetItem* after)
{
    QTreeWidgetItem* copy = CopyItem(item, newParent, after);
    if (!copy)
        return nullptr;
    for (int i = 0; i < item->childCount(); ++i)
        CopyBranch(item->child(i), copy, nullptr);
    return copy;
}
