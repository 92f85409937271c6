/*
 * Keeps a tree of feed files under the configuration folder's RSS folder and runs the pane's
 * commands on it: add a feed, update one or all feeds, search, and expand. OnCommand dispatches
 * each command id; ids in a reserved range pick one of the feeds the active tab's page announces.
 * Adding asks for a title, address and folder in a dialog, then downloads the feed into a file
 * named after the cleaned title. Updating reads each file's first line as its address and
 * downloads the feed again over the same file. CreateView builds the tree that the other methods
 * use.
 */
#include "FeedsPane.h"

#include "FavoriteDialogs.h"
#include "Feeds.h"
#include "FileTreeCtrl.h"
#include "ListControls.h"

#include "system/FolderHelpers.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WinApp.h"

#include <QDir>
#include <QGuiApplication>

namespace {

constexpr int ID_SEARCH_FEEDS = 1004;
constexpr int ID_ADD_FEED_BUTTON = 1005;
constexpr int ID_FEEDS_EXPAND = 1006;
constexpr int ID_UPDATE_ALL = 1007;
constexpr int ID_UPDATE = 1008;
constexpr int ID_PAGE_FEED_FIRST = 33301;
constexpr int ID_PAGE_FEED_LAST = 33400;

// Empty when there is no configuration folder; CreateView then makes no folder and gives the tree
// an empty root.
QString feedsRoot()
{
    const QString config = GetConfigFolder();
    return config.isEmpty() ? QString() : config + QStringLiteral("RSS");
}

} // namespace

CFeedsView::CFeedsView(QWidget* parent) : CPaneRSSView(parent)
{
    setObjectName(QStringLiteral("RSS"));
}

// Turns a title into one path component, for example "A/B: C" becomes "A-B  C" and "..notes"
// becomes "notes".
QString CFeedsView::FeedFileName(const QString& title)
{
    QString name = title;
    name.replace(QLatin1Char('\\'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char(' ')).replace(QLatin1Char('|'), QLatin1Char(' '));
    // One path component: no control characters, no leading dots.
    QString safe;
    for (const QChar c : std::as_const(name))
        safe += c.category() == QChar::Other_Control ? QLatin1Char(' ') : c;
    safe = safe.trimmed();
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    return safe.trimmed();
}

QWidget* CFeedsView::CreateView()
{
    const QString root = feedsRoot();
    if (!root.isEmpty())
        QDir().mkpath(root);
    CreateTree(root);
    m_pTree->SetAutoRefresh(false, true);
    m_pTree->SetFeedMode();
    m_pTree->InitTree();
    m_pTree->show();
    return m_pTree;
}

void CFeedsView::OnCommand(int id)
{
    switch (id) {
    case ID_SEARCH_FEEDS:
        OnSearch();
        break;
    case ID_ADD_FEED_BUTTON:
        AddFeed(QString(), QString());
        break;
    case ID_FEEDS_EXPAND:
        ToggleExpandAll(ID_FEEDS_EXPAND);
        break;
    case ID_UPDATE_ALL:
        OnUpdateAll();
        break;
    case ID_UPDATE:
        OnUpdate();
        break;
    default:
        QList<QPair<QString, QString>> feeds;
        if (id >= ID_PAGE_FEED_FIRST && id <= ID_PAGE_FEED_LAST && GetListControlHost()
            && GetListControlHost()->ActiveTabFeeds(&feeds)) {
            // Ids 33301 to 33400 map to indexes 0 to 99 of the active tab's feed list, so 33303
            // picks the third feed; an index past the list's end does nothing.
            const int index = id - ID_PAGE_FEED_FIRST;
            if (index < feeds.size())
                AddFeed(feeds.at(index).second, feeds.at(index).first);
        }
        break;
    }
}

// Nothing happens unless the active tab's page is known. An empty title or address falls back to
// the page's own, and the folder defaults to the selected path, then to the root.
void CFeedsView::AddFeed(const QString& address, const QString& title, const QString&)
{
    QString pageUrl;
    QString pageTitle;
    if (!GetFavoritesHost() || !GetFavoritesHost()->GetActiveTabPage(&pageUrl, &pageTitle) || !m_pTree)
        return;
    QString folder = m_pTree->GetSelectedPath();
    if (folder.isEmpty())
        folder = m_pTree->GetRootFolder();
    CDlgRSSAdd dialog(this);
    dialog.m_strTitle = FeedFileName(title.isEmpty() ? pageTitle : title);
    dialog.m_strAddress = address.isEmpty() ? pageUrl : address;
    dialog.m_strFolder = folder + QLatin1Char('/');
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog's title may have been edited, so it is cleaned again before it names the file.
    const QString name = FeedFileName(dialog.m_strTitle);
    if (name.isEmpty() || dialog.m_strFolder.isEmpty())
        return;
    const QString path = dialog.m_strFolder + name;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // A failed download is only logged; the tree is still refreshed and the folder selected.
    if (!DownloadFeedFile(dialog.m_strAddress, path, &error))
        qWarning("Feeds: %s not added: %s", qPrintable(dialog.m_strAddress), qPrintable(error));
    QGuiApplication::restoreOverrideCursor();
    QString chosen = dialog.m_strFolder;
    // Removes the slash added for the dialog, so the tree can select the folder by its path.
    chosen.chop(1);
    m_pTree->Refresh();
    if (QTreeWidgetItem* item = m_pTree->SelectPath(chosen))
        item->setExpanded(true);
}

// False when the file has no readable first line or the download fails. A failed download leaves
// the file as it was.
bool CFeedsView::UpdateFile(const QString& path)
{
    QString address;
    if (!ReadFeedAddress(path, &address))
        return false;
    QString error;
    if (!DownloadFeedFile(address, path, &error)) {
        qWarning("Feeds: %s not updated: %s", qPrintable(address), qPrintable(error));
        return false;
    }
    return true;
}

void CFeedsView::OnUpdate()
{
    QTreeWidgetItem* item = m_pTree ? m_pTree->currentItem() : nullptr;
    if (!item || m_pTree->IsFolderItem(item))
        return;
    const QString path = m_pTree->GetItemPath(item);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool updated = UpdateFile(path);
    QGuiApplication::restoreOverrideCursor();
    QString address;
    QString pageUrl;
    QString pageTitle;
    // The feed is shown again only when the active tab is showing this feed's address.
    if (updated && ReadFeedAddress(path, &address) && GetFavoritesHost()
        && GetFavoritesHost()->GetActiveTabPage(&pageUrl, &pageTitle) && pageUrl == address) {
        if (CFileTreeHost* host = CFileTreeCtrl::DefaultHost())
            host->RenderFeedFile(path, false);
    }
}

void CFeedsView::UpdateItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Items with children are walked depth first. A childless item is updated only when it is not
    // a folder, so empty folders are skipped.
    if (item->childCount() > 0) {
        for (int i = 0; i < item->childCount(); ++i)
            UpdateItem(item->child(i));
    } else if (!m_pTree->IsFolderItem(item)) {
        UpdateFile(m_pTree->GetItemPath(item));
    }
}

void CFeedsView::OnUpdateAll()
{
    if (!m_pTree)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_pTree->ExpandAll();
    // Every top-level item, not only the first.
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i)
        UpdateItem(m_pTree->topLevelItem(i));
    QGuiApplication::restoreOverrideCursor();
}

void CFeedsView::OnSearch()
{
    CDlgFeedsSearch dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // The search text and the from-root choice come from globals, which the dialog is expected to
    // set before it returns OK.
    SearchTree(g_strFeedsSearchText, g_bFeedsSearchFromRoot, false);
}
