/*
 * Builds the side panes that show the Favorites folder as a tree under a toolbar, the feeds pane's
 * toolbar with its split Add Feed button, and the favorites bar that mirrors the folder's top
 * level. A pane builds its child view and toolbar once in Create, sends each button's trigger to
 * the virtual OnCommand, and lays the toolbar over the view on every resize. The favorites pane's
 * commands open the search, add and organize dialogs and then refresh the tree. The favorites bar
 * watches the folder on disk and compares FolderState snapshots, so a burst of changes or repeated
 * layouts rebuild it only when what it shows is out of date. The frame is reached only through the
 * host given to SetFavoritesHost.
 */
#include "FavoritesPane.h"

#include "FavoriteControls.h"
#include "FavoriteDialogs.h"
#include "FileTreeCtrl.h"
#include "ListControls.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"
#include "platform/os/KnownFolders.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

using orv::toolkit::BarKind;
using orv::toolkit::CommandBar;
using orv::toolkit::Control;
using orv::toolkit::ControlType;

namespace {

// Set by SetFavoritesHost and null until then; without it the pane's Add Favorite does nothing.
CFavoritesHost* g_favoritesHost = nullptr;

constexpr int ID_SEARCH_FAVORITES = 600;
constexpr int ID_ADD_FAVORITE = 601;
constexpr int ID_ORGANIZE_FAVORITES = 602;
constexpr int ID_EXPAND_COLLAPSE = 726;
constexpr int ID_ADD_FEED = 1005;
// Stored as the toolbar's controlId property, as kTreeId is for the tree.
constexpr int kToolBarId = 0xE800;

QString favoritesFolder()
{
    // Trailing slashes are stripped, but a lone "/" (size 1) is kept. For example,
    // "/home/u/Favorites//" becomes "/home/u/Favorites", so QFileInfo::absolutePath of the result
    // in WatchFolder is the real parent folder.
    QString folder = orv::os::favoritesFolder();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// Gives a themed icon, or the style's standard icon where the theme has none. Ids listed in the
// same case share an icon, and any other id gets a null icon.
QIcon commandIcon(int id)
{
    QStyle* style = QApplication::style();
    switch (id) {
    case 601:
        return QIcon::fromTheme(QStringLiteral("bookmark-new"), style->standardIcon(QStyle::SP_DialogApplyButton));
    case 602:
        return QIcon::fromTheme(QStringLiteral("document-properties"), style->standardIcon(QStyle::SP_FileDialogDetailedView));
    case 726:
    case 1006:
        return QIcon::fromTheme(QStringLiteral("view-list-tree"), style->standardIcon(QStyle::SP_FileDialogListView));
    case 600:
    case 1004:
        return QIcon::fromTheme(QStringLiteral("edit-find"), style->standardIcon(QStyle::SP_FileDialogContentsView));
    case 1003:
    case 1005:
        return QIcon::fromTheme(QStringLiteral("list-add"), style->standardIcon(QStyle::SP_FileDialogNewFolder));
    case 1008:
    case 1007:
        return QIcon::fromTheme(QStringLiteral("view-refresh"), style->standardIcon(QStyle::SP_BrowserReload));
    default:
        return QIcon();
    }
}

} // namespace

void SetFavoritesHost(CFavoritesHost* host)
{
    g_favoritesHost = host;
}

CFavoritesHost* GetFavoritesHost()
{
    return g_favoritesHost;
}

void OrganizeFavorites(QWidget* owner)
{
    // Nothing happens when the platform reports no Favorites folder. Otherwise the folder and any
    // missing parents are made before the dialog opens on it.
    const QString folder = favoritesFolder();
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    CDlgOrganizeFavorites dialog(folder, owner);
    dialog.DoModal();
}

// ---- Pane base ---------------------------------------------------------------------------------

CPaneFavView::CPaneFavView(int toolbarResource, QWidget* parent) : QWidget(parent), m_nToolBarResource(toolbarResource)
{
}

// Create makes the command bar without a parent and reparents only its QToolBar to the pane, so
// the pane deletes the bar itself.
CPaneFavView::~CPaneFavView()
{
    delete m_pToolBar;
}

QList<int> CPaneFavView::ToolBarButtons() const
{
    // Only the favorites resource (186) lists buttons here: Add, Organize, a separator,
    // Expand/Collapse and Search. Any other resource gets an empty bar unless a subclass overrides
    // this.
    if (m_nToolBarResource == 186)
        return {ID_ADD_FAVORITE, ID_ORGANIZE_FAVORITES, 0, ID_EXPAND_COLLAPSE, ID_SEARCH_FAVORITES};
    return {};
}

bool CPaneFavView::Create()
{
    // m_bCreated is set before anything is built, so a nested call made during CreateView or
    // ToolBarCreated also returns at once.
    if (m_bCreated)
        return true;
    m_bCreated = true;
    m_pChildView = CreateView();
    if (m_nToolBarResource) {
        m_pToolBar = new CommandBar(BarKind::ToolBar, QString(), m_nToolBarResource);
        QToolBar* bar = m_pToolBar->toolBar();
        bar->setParent(this);
        bar->setProperty("controlId", kToolBarId);
        bar->setIconSize(QSize(16, 16));
        // A 0 in the list makes the next real button begin a group. For example, {601, 602, 0,
        // 726, 600} puts a separator before 726. A trailing 0 has no effect.
        bool group = false;
        for (int id : ToolBarButtons()) {
            if (id == 0) {
                group = true;
                continue;
            }
            auto* button = new Control(ControlType::Button, id);
            button->setCaption(ResString(UINT(id)));
            button->setTooltip(ResString(UINT(id)));
            button->setStyle(orv::toolkit::ButtonIcon);
            button->setIcon(commandIcon(id));
            button->setBeginGroup(group);
            group = false;
            m_pToolBar->insertControl(button);
            // Each button sends its own id through the virtual OnCommand, so subclasses handle
            // clicks without touching the bar.
            connect(button->action(), &QAction::triggered, this, [this, id] { OnCommand(id); });
        }
        // Runs after every button is inserted and before the bar is shown, so a subclass may
        // replace a button by its position.
        ToolBarCreated();
        bar->show();
    }
    Layout();
    return true;
}

void CPaneFavView::OnCommand(int)
{
}

void CPaneFavView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CPaneFavView::Layout()
{
    // The toolbar takes its preferred height across the full width and the view gets the rest.
    // qMax keeps the view's height at 0 rather than negative when the pane is shorter than the
    // bar, for example a 20-pixel pane under a 26-pixel bar.
    int top = 0;
    if (m_pToolBar && m_pToolBar->toolBar()) {
        QToolBar* bar = m_pToolBar->toolBar();
        top = bar->sizeHint().height();
        bar->setGeometry(0, 0, width(), top);
    }
    if (m_pChildView)
        m_pChildView->setGeometry(0, top, width(), qMax(0, height() - top));
}

CFileTreeCtrl* CPaneFavView::CreateTree(const QString& rootFolder)
{
    // The tree is stored in m_pTree but not filled here; CreateView calls InitTree once its own
    // settings are in place.
    m_pTree = new CFileTreeCtrl(this);
    m_pTree->setProperty("controlId", kTreeId);
    m_pTree->SetRootFolder(rootFolder);
    m_pTree->SetShowRootItem(false);
    m_pTree->m_bAllowCreateFolder = m_pTree->m_bAllowDelete = m_pTree->m_bAllowDragDrop = true;
    m_pTree->m_bAllowOpen = m_pTree->m_bAllowProperties = m_pTree->m_bAllowRename = true;
    return m_pTree;
}

void CPaneFavView::ToggleExpandAll(int buttonId)
{
    // Without a tree nothing changes, not even m_bExpandedAll or the button. The flag flips first
    // and decides both the tree walk and the button's check, and the tree is hidden while every
    // folder changes.
    if (!m_pTree)
        return;
    m_bExpandedAll = !m_bExpandedAll;
    m_pTree->hide();
    if (m_bExpandedAll)
        m_pTree->ExpandAll();
    else
        m_pTree->CollapseAll();
    m_pTree->show();
    if (m_pToolBar) {
        if (Control* button = m_pToolBar->findControl(buttonId))
            button->setChecked(m_bExpandedAll);
    }
}

void CPaneFavView::SearchTree(const QString& text, bool fromRoot, bool byAddress)
{
    if (!m_pTree)
        return;
    // Every folder is expanded and then collapsed again before searching, with the tree hidden
    // meanwhile, so the search starts on a fully collapsed tree.
    m_pTree->hide();
    m_pTree->ExpandAll();
    m_pTree->CollapseAll();
    m_pTree->show();
    // The text is upper-cased once here and reaches FindItemByText already in upper case.
    const QString upperText = text.toUpper();
    QTreeWidgetItem* start = nullptr;
    // From the root, the search starts at the first top-level item. Otherwise it starts at the
    // item after the current one, and only when that item is also selected. With neither, start
    // stays null and the user is told "Not found."
    if (fromRoot) {
        start = m_pTree->topLevelItem(0);
    } else if (QTreeWidgetItem* selected = m_pTree->currentItem(); selected && selected->isSelected()) {
        start = m_pTree->NextSibling(selected);
    }
    QTreeWidgetItem* found = start ? m_pTree->FindItemByText(start, upperText, byAddress) : nullptr;
    if (found) {
        m_pTree->setCurrentItem(found);
        m_pTree->scrollToItem(found);
        m_pTree->activateWindow();
        m_pTree->setFocus();
    } else {
        AfxMessageBox(QStringLiteral("Not found."), MB_OK);
    }
}

CPaneRSSView::CPaneRSSView(QWidget* parent) : CPaneFavView(187, parent)
{
}

QList<int> CPaneRSSView::ToolBarButtons() const
{
    // The feeds pane's buttons, with separators before 1006 and 1008. ToolBarCreated then turns
    // the first one, Add Feed, into a split button.
    return {ID_ADD_FEED, 0, 1006, 1004, 0, 1008, 1007};
}

bool CPaneRSSView::CreateFeedButton()
{
    // Fails when there is no toolbar or it is empty. Otherwise the plain first button is removed
    // and a split button with the same id goes in at index 0.
    if (!m_pToolBar || !m_pToolBar->controlAt(0))
        return false;
    // Add Feed becomes a split button whose drop-down lists the page's feeds.
    m_pToolBar->removeAt(0);
    auto* split = new Control(ControlType::SplitButtonPopup, ID_ADD_FEED);
    split->setStyle(orv::toolkit::ButtonIcon);
    split->setIcon(commandIcon(ID_ADD_FEED));
    split->setTooltip(ResString(ID_ADD_FEED));
    split->setFlags(orv::toolkit::FlagTemporaryItem);
    split->popupBar()->insertControl(new CControlRSS(1003));
    m_pToolBar->insertControl(split, 0);
    connect(split->action(), &QAction::triggered, this, [this] { OnCommand(ID_ADD_FEED); });
    // The pane's bar belongs to no command bars, so a chosen page feed comes here directly.
    if (QMenu* menu = split->popupBar()->menu()) {
        // Only actions whose commandId lies in CControlRSS::kFirst..kLast reach OnCommand; any
        // other action of that menu is ignored here.
        connect(menu, &QMenu::triggered, this, [this](QAction* action) {
            const int id = action->property("commandId").toInt();
            if (id >= CControlRSS::kFirst && id <= CControlRSS::kLast)
                OnCommand(id);
        });
    }
    return true;
}

// ---- Favorites pane ------------------------------------------------------------------------

CFavoritesView::CFavoritesView(QWidget* parent) : CPaneFavView(186, parent)
{
}

QWidget* CFavoritesView::CreateView()
{
    CreateTree(favoritesFolder());
    // No buttons and no lines: a single click opens and closes folders.
    m_pTree->setRootIsDecorated(false);
    m_pTree->setStyleSheet(QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
    m_pTree->setMouseTracking(true);
    m_pTree->SetAutoRefresh(true, false);
    // The tree is filled only after every setting above is in place.
    m_pTree->InitTree();
    m_pTree->show();
    return m_pTree;
}

void CFavoritesView::OnCommand(int id)
{
    // Ids with no case, such as the feeds ids, are ignored.
    switch (id) {
    case ID_SEARCH_FAVORITES:
        OnSearch();
        break;
    case ID_ADD_FAVORITE:
        OnAddFavorite();
        break;
    case ID_ORGANIZE_FAVORITES:
        OnOrganize();
        break;
    case ID_EXPAND_COLLAPSE:
        ToggleExpandAll(ID_EXPAND_COLLAPSE);
        break;
    default:
        break;
    }
}

void CFavoritesView::OnSearch()
{
    CDlgFavSearch dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog leaves its choices in the shared globals, which are read only after OK.
    SearchTree(g_strFavSearchText, g_bFavSearchFromRoot, g_bFavSearchUrl);
}

void CFavoritesView::OnAddFavorite()
{
    QString url;
    QString title;
    // Without a host or an active tab there is nothing to add, and no dialog opens.
    if (!g_favoritesHost || !g_favoritesHost->GetActiveTabPage(&url, &title))
        return;
    CDlgAddFavorite dialog(title, url, this);
    if (dialog.DoModal() != IDOK)
        return;
    // Only after OK: the frame refreshes its own favorites views, and the pane reloads its tree.
    g_favoritesHost->RefreshFavorites();
    if (m_pTree)
        m_pTree->Refresh();
}

void CFavoritesView::OnOrganize()
{
    OrganizeFavorites(this);
    if (m_pTree)
        m_pTree->Refresh();
}

// ---- Favorites bar -----------------------------------------------------------------------------

CFavoritesToolBar::CFavoritesToolBar(QObject* parent)
    : CommandBar(BarKind::ToolBar, QStringLiteral("Favorites"), IDR_FAVORITES_BAR, parent)
    , m_pWatch(new QFileSystemWatcher(this))
{
    if (QToolBar* bar = toolBar())
        bar->installEventFilter(this);
    connect(m_pWatch, &QFileSystemWatcher::directoryChanged, this, [this] { FolderChanged(); });
    WatchFolder();
}

void CFavoritesToolBar::WatchFolder()
{
    // The folder itself; while it does not exist (a fresh profile), the nearest folder above it,
    // where its making shows.
    QString watched = favoritesFolder();
    // The walk goes up by absolutePath until it reaches an existing directory. For example, if
    // "/home/u/Favorites" is missing but "/home/u" exists, "/home/u" is watched. When absolutePath
    // returns the same path (the file-system root), watched becomes empty and nothing is watched.
    while (!watched.isEmpty() && !QFileInfo(watched).isDir()) {
        const QString above = QFileInfo(watched).absolutePath();
        watched = above == watched ? QString() : above;
    }
    const QStringList current = m_pWatch->directories();
    // Nothing changes when the one right directory is already watched, or when nothing is to be
    // watched and nothing is. Otherwise the old paths are removed before the new one is added, so
    // at most one directory is watched.
    if (current == QStringList{watched} || (watched.isEmpty() && current.isEmpty()))
        return;
    if (!current.isEmpty())
        m_pWatch->removePaths(current);
    if (!watched.isEmpty())
        m_pWatch->addPath(watched);
}

void CFavoritesToolBar::FolderChanged()
{
    // Made, or removed with its folder above: the watch moves to where the next change shows.
    WatchFolder();
    // One refill for a burst of changes (a move is a removal and an addition).
    if (m_bRefillPosted)
        return;
    m_bRefillPosted = true;
    // A zero-delay timer runs after the events already pending, so changes reported together lead
    // to one check. A refill happens only when the bar is visible, not already filling, and the
    // folder differs from what it shows. A hidden bar is left for eventFilter to refill when it
    // shows.
    QTimer::singleShot(0, this, [this] {
        m_bRefillPosted = false;
        const QToolBar* bar = toolBar();
        if (bar && bar->isVisible() && !m_bFilling && FolderState() != m_filledState)
            FillFavorites();
    });
}

void CFavoritesToolBar::FillFavorites()
{
    // eventFilter and the timer both check m_bFilling too, so layout events raised while the bar
    // is rebuilt do not start a second fill.
    if (m_bFilling)
        return;
    m_bFilling = true;
    WatchFolder();
    // The state is taken before the rebuild, so a change made during the rebuild still differs
    // from it afterwards and brings another fill.
    m_filledState = FolderState();
    m_bFilled = true;
    // One layout for the whole bar instead of one per button.
    QToolBar* bar = toolBar();
    const bool updates = bar && bar->updatesEnabled();
    // Updates are switched off only if they were on, and switched back on only in that case, so a
    // caller that had disabled them keeps them disabled.
    if (updates)
        bar->setUpdatesEnabled(false);
    removeAll();
    auto* folder = new CControlFavoriteFolder(ID_FAVORITES_BAR_FOLDER, favoritesFolder(), true);
    // Only its entries show; the name is what customisation lists it by.
    folder->setCaption(QStringLiteral("Favorites Bar"));
    insertControl(folder);
    folder->Expand();
    if (updates)
        bar->setUpdatesEnabled(true);
    m_bFilling = false;
}

QByteArray CFavoritesToolBar::FolderState()
{
    const QString folder = favoritesFolder();
    // An empty folder path gives an empty state; so does a missing or empty folder, because it has
    // no entries.
    if (folder.isEmpty())
        return {};
    QByteArray state;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                             QDir::Name);
    // Gives one line per entry, sorted by name: the name, NUL, 'd' or 'f' followed by the size,
    // NUL, the modification time in milliseconds, and a newline. For example, a 120-byte file
    // "a.url" gives "a.url\0f120\0<ms>\n". Hidden and system entries count too, but entries inside
    // subfolders do not.
    for (const QFileInfo& entry : entries) {
        state += entry.fileName().toUtf8() + '\0' + (entry.isDir() ? 'd' : 'f') + QByteArray::number(entry.size()) + '\0'
                 + QByteArray::number(entry.lastModified().toMSecsSinceEpoch()) + '\n';
    }
    return state;
}

CFavoritesToolBar* CFavoritesToolBar::Duplicate() const
{
    // The copy takes only the flags and the button size. Its constructor sets up its own watcher
    // and event filter, so it fills itself on its first show or resize.
    auto* copy = new CFavoritesToolBar;
    copy->setFlags(flags());
    copy->setButtonSize(buttonSize());
    return copy;
}

bool CFavoritesToolBar::eventFilter(QObject* watched, QEvent* event)
{
    // Every layout of the bar shows the folder as it is now; a folder as it was when the bar was
    // filled needs no new buttons (the bar's own new layout would only ask for them again).
    if (watched == toolBar() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        && !m_bFilling && (!m_bFilled || FolderState() != m_filledState))
        FillFavorites();
    return CommandBar::eventFilter(watched, event);
}
