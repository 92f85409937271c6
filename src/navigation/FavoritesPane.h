#pragma once

// The favorites pane (a toolbar above the Favorites folder's tree), the base it shares with the
// feeds pane, and the favorites bar (one folder control listing the Favorites folder).

#include "platform/toolkit/CommandBar.h"

#include <QPointer>
#include <QWidget>

class CFileTreeCtrl;

// What the favorites need of the frame.
class CFavoritesHost
{
public:
    virtual ~CFavoritesHost() = default;
    // The active tab's address and title; false without an active tab.
    virtual bool GetActiveTabPage(QString* url, QString* title) const = 0;
    // The frame's favorites refresh (bar, menus, address box star).
    virtual void RefreshFavorites() = 0;
};

void SetFavoritesHost(CFavoritesHost* host);
CFavoritesHost* GetFavoritesHost();

// Our Organize Favorites on the Favorites folder.
void OrganizeFavorites(QWidget* owner);

// A side pane: an optional toolbar at the top and the child view below it. The favorites and
// feeds panes' child view is a folder tree.
class CPaneFavView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTreeId = 255;
    explicit CPaneFavView(int toolbarResource = 0, QWidget* parent = nullptr);
    ~CPaneFavView() override;

    // Makes the pane's window contents once; a second call changes nothing.
    bool Create();
    bool IsCreated() const { return m_bCreated; }
    QWidget* ChildView() const { return m_pChildView; }
    orv::toolkit::CommandBar* ToolBar() const { return m_pToolBar; }
    int ToolBarResource() const { return m_nToolBarResource; }
    // The pane's folder tree; null in a pane without one.
    CFileTreeCtrl* Tree() const { return m_pTree; }
    bool IsExpandedAll() const { return m_bExpandedAll; }

    // A toolbar button was pressed.
    virtual void OnCommand(int id);

protected:
    virtual QWidget* CreateView() { return nullptr; }
    // After the toolbar is made (the feeds pane changes its first button).
    virtual void ToolBarCreated() {}
    // The buttons of the toolbar resource, in order (0 a separator).
    virtual QList<int> ToolBarButtons() const;
    void resizeEvent(QResizeEvent* event) override;
    void Layout();

    // Makes the pane's folder tree on the root folder, the root's own item hidden and every
    // change allowed; the pane finishes its settings and fills it.
    CFileTreeCtrl* CreateTree(const QString& rootFolder);
    // Expands or collapses every folder of the tree, and checks the toolbar button to match.
    void ToggleExpandAll(int buttonId);
    // Selects the next item, from the top or after the selection, whose label (or, by address,
    // shortcut address) holds the text; says so when there is none.
    void SearchTree(const QString& text, bool fromRoot, bool byAddress);

    int m_nToolBarResource;
    QWidget* m_pChildView = nullptr;
    orv::toolkit::CommandBar* m_pToolBar = nullptr;
    CFileTreeCtrl* m_pTree = nullptr;
    bool m_bExpandedAll = false;

private:
    bool m_bCreated = false;
};

// The feeds pane's base: its Add Feed button opens the list of the page's feeds.
class CPaneRSSView : public CPaneFavView
{
    Q_OBJECT
public:
    explicit CPaneRSSView(QWidget* parent = nullptr);
    bool CreateFeedButton();

protected:
    QList<int> ToolBarButtons() const override;
    void ToolBarCreated() override { CreateFeedButton(); }
};

class CFavoritesView : public CPaneFavView
{
    Q_OBJECT
public:
    explicit CFavoritesView(QWidget* parent = nullptr);
    void OnCommand(int id) override;

protected:
    QWidget* CreateView() override;

private:
    void OnSearch();
    void OnAddFavorite();
    void OnOrganize();
};

// The favorites bar: a command bar whose one control lists the Favorites folder. Each time the
// bar is laid out it is rebuilt when the folder has changed since it was last filled.
class QFileSystemWatcher;

class CFavoritesToolBar : public orv::toolkit::CommandBar
{
    Q_OBJECT
public:
    explicit CFavoritesToolBar(QObject* parent = nullptr);
    // Rebuilds the bar from the folder as it is now.
    void FillFavorites();
    CFavoritesToolBar* Duplicate() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the bar shows of the folder: names, kinds, sizes and times of its entries.
    static QByteArray FolderState();
    // The Favorites folder changed on disk (through the pane, a dialog, another copy of the
    // program): a shown bar follows it once the change is done, a hidden one when it shows.
    void FolderChanged();
    void WatchFolder();

    QFileSystemWatcher* m_pWatch = nullptr;
    bool m_bRefillPosted = false;
    bool m_bFilling = false;
    bool m_bFilled = false;
    QByteArray m_filledState;
};
