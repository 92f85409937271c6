#pragma once

// The folder and file tree of the favorites pane, the feeds pane and the Add RSS dialog: one
// root folder (or the user's places: desktop, home, the computer's file system), filled as
// folders are first expanded, with a selection history, a text search, label editing, its own
// drag and drop, and a folder watch that rebuilds it when the watched folder changes on disk.
// Paths use "/" as separator.

#include "platform/framework/Messages.h"

#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

#include <atomic>
#include <memory>

class QThread;

// What a tree asks of the frame: opening an address, and the feeds pane's work in feed mode.
class CFileTreeHost
{
public:
    virtual ~CFileTreeHost() = default;
    // reuse: the active tab; otherwise a new one.
    virtual void OpenUrlInTab(bool reuseActiveTab, const QString& url) = 0;
    virtual void RenderFeedFile(const QString& path, bool newTab) = 0;
    virtual void UpdateFeed(const QString& path) = 0;
};

// Node kinds of the item data.
enum : unsigned char {
    NODE_DESKTOP = 0,
    NODE_NETWORK = 1,
    NODE_DOCUMENTS = 2,
    NODE_COMPUTER = 3,
    NODE_PROFILE = 4,
    NODE_FILE = 5,
    NODE_FOLDER = 6,
    NODE_DRIVE = 7,
    NODE_NONE = 8,
};

class CFileTreeCtrlItemInfo
{
public:
    virtual ~CFileTreeCtrlItemInfo() = default;

    QString m_sFQPath;        // full path; empty for the computer node
    QString m_sRelativePath;  // file or folder name with its extension
    unsigned char m_NodeType = NODE_NONE;
    unsigned char m_bExtensionHidden = 0;
};

// The icons every tree outside feed mode draws with, shared by the process; an index names
// one icon for as long as the process runs.
class CSystemImageList
{
public:
    enum Kind { Folder, FolderOpen, File, Link, Drive, Computer, Desktop, Home, Network, KindCount };
    static CSystemImageList& instance();
    int index(Kind kind) const { return int(kind); }
    QIcon icon(int index) const;
    int count() const { return int(KindCount); }

private:
    CSystemImageList();
    QIcon m_icons[KindCount];
};

class CFileTreeCtrl : public QTreeWidget, public CMessageReceiver
{
    Q_OBJECT
public:
    // Commands of the tree (context menu and keys).
    enum Command {
        ID_TREE_PROPERTIES = 500,
        ID_TREE_RENAME = 501,
        ID_TREE_OPEN = 502,
        ID_TREE_DELETE = 503,
        ID_TREE_CREATE_FOLDER = 504,
        ID_TREE_UPONELEVEL = 505,
        ID_TREE_BACK = 506,
        ID_TREE_FORWARD = 507,
        ID_TREE_REFRESH = 512,
        ID_TREE_OPEN_NEW_TAB = 729,
        ID_TREE_OPEN_CURRENT_TAB = 730,
        ID_FEED_UPDATE = 1008,
    };
    static constexpr int kDragTimerId = 1;
    static constexpr int kDragTimerMs = 300;

    explicit CFileTreeCtrl(QWidget* parent = nullptr);
    ~CFileTreeCtrl() override;

    // Owner settings, set before InitTree.
    void SetRootFolder(const QString& path);
    QString GetRootFolder() const { return m_sRootFolder; }
    void SetShowRootItem(bool show);
    void HideFiles() { m_bShowFiles.exchange(false); }
    bool IsShowingFiles() const { return m_bShowFiles.load(); }
    void SetAutoRefresh(bool on, bool refreshNow);
    bool GetAutoRefresh() const { return m_bAutoRefresh.load(); }
    void SetFeedMode() { m_bFeedMode = true; }
    bool IsFeedMode() const { return m_bFeedMode; }
    void SetHost(CFileTreeHost* host) { m_pHost = host; }
    // The host of trees that were given none (the main frame sets it).
    static void SetDefaultHost(CFileTreeHost* host);
    static CFileTreeHost* DefaultHost();

    bool m_bShowComputer = true;
    bool m_bShowDesktop = true;
    bool m_bShowDocuments = false;
    bool m_bShowProfile = true;
    bool m_bShowNetwork = true;
    bool m_bShowSharedOverlay = true;
    bool m_bUseDriveDisplayNames = true;
    // Attribute masks: 0x2 hidden (a name starting with "."), 0x4 system (anything that is not
    // a regular file or folder); the other bits have no counterpart here.
    unsigned m_dwFileHideFlags = 0x1106;
    unsigned m_dwFolderHideFlags = 0x1106;
    QStringList m_FileMasks{QStringLiteral("*.*")};
    QColor m_rgbCompressed{0x00, 0x00, 0xFF};
    bool m_bShowCompressedUsingDifferentColor = true;
    QColor m_rgbEncrypted{0xFF, 0x00, 0x00};
    bool m_bShowEncryptedUsingDifferentColor = true;
    bool m_bAllowOpen = true;
    bool m_bAllowProperties = true;
    bool m_bAllowRename = false;
    bool m_bAllowDelete = false;
    bool m_bAllowCreateFolder = false;
    bool m_bAllowDragDrop = false;
    bool m_bContextMenu = true;

    // Item operations.
    CFileTreeCtrlItemInfo* ItemInfo(const QTreeWidgetItem* item) const;
    virtual QString GetItemPath(const QTreeWidgetItem* item) const;
    virtual QTreeWidgetItem* FindItem(const QString& path);
    virtual bool IsFile(const QString& path) const;
    virtual bool IsFileItem(const QTreeWidgetItem* item) const;
    virtual bool IsFolder(const QString& path) const;
    virtual bool IsFolderItem(const QTreeWidgetItem* item) const;
    virtual bool IsDriveRoot(const QString& path) const;
    virtual bool IsDriveItem(const QTreeWidgetItem* item) const;
    virtual bool IsCompressed(const QString& path) const;
    bool IsCompressedItem(const QTreeWidgetItem* item) const { return IsCompressed(GetItemPath(item)); }
    virtual bool IsEncrypted(const QString& path) const;
    bool IsEncryptedItem(const QTreeWidgetItem* item) const { return IsEncrypted(GetItemPath(item)); }
    virtual bool RenameItem(QTreeWidgetItem* item);
    virtual bool ShowItemProperties(QTreeWidgetItem* item);
    virtual bool DeleteItemOnDisk(QTreeWidgetItem* item);
    virtual bool OpenItem(QTreeWidgetItem* item);
    // Answers the new folder's item; a name, when given, is the new folder's full path.
    virtual QTreeWidgetItem* CreateNewFolder(QTreeWidgetItem* item, const QString& name = QString());
    virtual void InitTree();
    virtual void UpOneLevel();
    virtual void Refresh();
    virtual bool Back();
    bool CanGoBack() const { return !m_BackPaths.isEmpty(); }
    virtual bool Forward();
    bool CanGoForward() const { return !m_ForwardPaths.isEmpty(); }
    int GetMaxHistory() const { return m_nMaxHistory; }
    void SetMaxHistory(int n);
    QStringList BackHistory() const { return m_BackPaths; }
    QStringList ForwardHistory() const { return m_ForwardPaths; }
    virtual void DisplayPath(const QString& path, QTreeWidgetItem* parent, bool toggleRedraw, bool deleteChildren);
    virtual void DisplayDrives(QTreeWidgetItem* parent, bool toggleRedraw);
    int GetItemNormalImage(const QTreeWidgetItem* item) const;
    int GetItemSelectedImage(const QTreeWidgetItem* item) const;
    virtual int GetIconIndex(const QString& path, int folder = -1) const;
    virtual int GetSelIconIndex(const QString& path) const;
    virtual bool HasSubItems(const QString& path) const;
    bool HasChildWithText(QTreeWidgetItem* parent, const QString& text) const;
    virtual QTreeWidgetItem* InsertFileItem(QTreeWidgetItem* parent, CFileTreeCtrlItemInfo* info, bool sharedOverlay,
                                            int image, int selectedImage, bool checkChildren);
    QTreeWidgetItem* FindChildByName(QTreeWidgetItem* parent, const QString& name) const;
    virtual bool CanDragItem(const QTreeWidgetItem* item) const;
    // Where a drop over an item (null: the tree's empty space) puts the dragged item: into a
    // folder item, into the folder that holds a favorite, or into the root folder (folder null);
    // refused (allowed false) where it would stay where it is, go into itself or below itself,
    // or where there is no folder to take it. The cursor and the highlight show this place, and
    // the drop goes there or nowhere.
    struct DropPlace
    {
        bool allowed = false;
        QTreeWidgetItem* folder = nullptr;
    };
    DropPlace DropPlaceFor(QTreeWidgetItem* item) const;
    // The folder item of DropPlaceFor when allowed; null for the root folder or when refused.
    virtual QTreeWidgetItem* GetDropTarget(QTreeWidgetItem* item) const;
    QTreeWidgetItem* CopyItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent, QTreeWidgetItem* after);
    QTreeWidgetItem* CopyBranch(QTreeWidgetItem* item, QTreeWidgetItem* newParent, QTreeWidgetItem* after);
    virtual bool CanMonitorPath(const QString& path) const;
    virtual bool StartMonitoring(const QString& folder);
    virtual void StopMonitoring();
    bool IsMonitoring() const { return m_pWatchThread != nullptr; }
    QString WatchedFolder() const { return m_sMonitoringFolder; }
    virtual void OnSelectionChanged(const QString& path);
    virtual QString MakeNewFolderName(const QString& parentFolder) const;
    virtual void DisplaySpecialFolders();

    QString GetSelectedPath() const;
    QTreeWidgetItem* SelectPath(const QString& path);
    void ExpandAll();
    void CollapseAll();
    QTreeWidgetItem* FindItemByText(QTreeWidgetItem* start, const QString& upperText, bool byAddress);
    // The one way items leave the tree: the item, its children and their data.
    void DeleteTreeItem(QTreeWidgetItem* item);
    // The children flag: the item shows an expand mark even before it is filled.
    static bool HasChildrenFlag(const QTreeWidgetItem* item);
    static void SetChildrenFlag(QTreeWidgetItem* item, bool on);
    QTreeWidgetItem* TopItem() const { return m_hTop; }
    QTreeWidgetItem* RootFolderItem() const { return m_hRootedFolder; }
    QTreeWidgetItem* NextSibling(QTreeWidgetItem* item) const;

    // Commands: the update rule and the handler.
    bool IsCommandEnabled(int id) const;
    void ExecuteCommand(int id);
    // The context menu as it would open now (menu 508, or 4014 in feed mode), enabled states
    // set; the caller owns it. Null when the context menu is disabled.
    QMenu* BuildContextMenu();

    // Drag and drop, as the mouse drives it.
    bool BeginDrag(QTreeWidgetItem* item, const QPoint& viewportPos);
    bool IsDragging() const { return m_hItemDrag != nullptr; }
    QTreeWidgetItem* DragItem() const { return m_hItemDrag; }
    QTreeWidgetItem* DropTarget() const { return m_hItemDrop; }
    // The folder item shown as where the drop goes (null: the root folder, or refused).
    QTreeWidgetItem* HighlightedDropFolder() const { return m_hItemHighlight; }
    void DragMoveTo(const QPoint& viewportPos);
    void OnDragTimer();
    int AutoExpandCount() const { return m_nAutoExpandCount; }
    // Ends the drag; unless cancelled it drops on the current target (copy or move).
    void EndDrag(bool cancelled, bool copy);
    // The end of a label edit with the typed text: renames the entry on disk. True when renamed.
    bool OnEndLabelEdit(QTreeWidgetItem* item, const QString& text);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    static UINT UpdateChangeMessage();

signals:
    // The tree was rebuilt (Refresh ran to its end).
    void refreshed();

protected:
    // The keyboard modifiers at this moment (tests replace it).
    virtual Qt::KeyboardModifiers CurrentModifiers() const;
    CFileTreeHost* Host() const;

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    friend class CFileTreeLabelDelegate;
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    void OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void OnItemClicked(QTreeWidgetItem* item, const QPoint& viewportPos);
    void PopulateItem(QTreeWidgetItem* item);
    void CollapseWithReset(QTreeWidgetItem* item);
    void RemoveVanishedItem(const QString& path);
    void ShowContextMenu(const QPoint& globalPos);
    void OpenInNewTab(QTreeWidgetItem* item);
    QTreeWidgetItem* WalkPath(const QString& path, bool select);
    void ExpandBranch(QTreeWidgetItem* item);
    void CollapseBranch(QTreeWidgetItem* item);
    QTreeWidgetItem* FindItemByTextFrom(QTreeWidgetItem* item, const QString& upperText, bool byAddress);
    QIcon IconAt(int index) const;
    void SetItemImages(QTreeWidgetItem* item, int image, int selectedImage);
    QTreeWidgetItem* SelectHistoryPath(const QString& path);
    bool DropOn(QTreeWidgetItem* target, bool copy);
    // The drop target changed: the highlight and the cursor show where a drop would go.
    void ShowDropPlace();
    bool ConfirmReplace(const QString& path) const;

    QString m_sRootFolder;
    std::atomic<bool> m_bShowFiles{true};
    std::atomic<bool> m_bAutoRefresh{false};
    bool m_bShowRootItem = false;
    bool m_bFeedMode = false;
    CFileTreeHost* m_pHost = nullptr;

    QTreeWidgetItem* m_hTop = nullptr;
    QTreeWidgetItem* m_hRootedFolder = nullptr;
    QTreeWidgetItem* m_hDesktop = nullptr;
    QTreeWidgetItem* m_hProfile = nullptr;
    QTreeWidgetItem* m_hDocuments = nullptr;
    QTreeWidgetItem* m_hComputer = nullptr;
    QTreeWidgetItem* m_hNetwork = nullptr;
    QString m_sDesktopPath;
    QString m_sProfilePath;
    QString m_sDocumentsPath;

    // The history keeps paths, looked up again when used: a refresh replaces every item.
    QStringList m_BackPaths;
    QStringList m_ForwardPaths;
    int m_nMaxHistory = 20;
    bool m_bNavigatingHistory = false;
    QString m_sPreviousSelection;
    bool m_bRefreshing = false;
    bool m_bKeepChildrenOnCollapse = false;

    // Drag state.
    QTreeWidgetItem* m_hItemDrag = nullptr;
    QTreeWidgetItem* m_hItemDrop = nullptr;
    QTreeWidgetItem* m_hItemHighlight = nullptr;
    int m_nAutoExpandCount = 0;
    QPoint m_dragPos;

    // Folder watch.
    QString m_sMonitoringFolder;
    QThread* m_pWatchThread = nullptr;
    int m_stopEvent = -1;
    std::shared_ptr<std::atomic<bool>> m_refreshPending;
};
