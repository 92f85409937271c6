// The folder tree's path lookup and selection, its back and forward history, and its text search.

#include "FileTreeCtrl.h"

#include "FileTreeCtrlShared.h"

#include "platform/os/PathNames.h"

#include <QFileInfo>
#include <QTimer>

using namespace orv::filetree;

// Empty when there is no current item, and also when the current item is not selected, since a
// tree can keep a current item with nothing selected.
QString CFileTreeCtrl::GetSelectedPath() const
{
    QTreeWidgetItem* item = currentItem();
    return item && item->isSelected() ? GetItemPath(item) : QString();
}

QTreeWidgetItem* CFileTreeCtrl::FindItem(const QString& path)
{
    // Walks the path without selecting anything. Only nodes already in the tree can be found,
    // because nothing along the way is expanded.
    return WalkPath(path, false);
}

QTreeWidgetItem* CFileTreeCtrl::SelectPath(const QString& path)
{
    // Repainting stays off while each ancestor along the path is expanded, so the whole walk shows
    // as one update.
    setUpdatesEnabled(false);
    QTreeWidgetItem* item = WalkPath(path, true);
    setUpdatesEnabled(true);
    return item;
}

// Cuts a known prefix off the path to choose the starting node, then matches each slash-separated
// component against the children with FindChildByName. For example, with no root folder and no
// special-folder prefix, "/home/a/b" starts at the Computer node's "/" child, then walks to
// "home", then "a", then "b". Returns null as soon as any component has no matching child.
QTreeWidgetItem* CFileTreeCtrl::WalkPath(const QString& requested, bool select)
{
    QString rest = orv::os::fromProgramPath(requested);
    if (rest.isEmpty())
        return nullptr;
    QTreeWidgetItem* current = m_hTop;
    // Expands only in select mode and only nodes that have children or carry the children flag, so
    // FindItem never changes what is expanded.
    auto open = [select](QTreeWidgetItem* item) {
        if (select && item && (HasChildrenFlag(item) || item->childCount()))
            item->setExpanded(true);
    };
    // The match ignores case and must end at a component boundary. For example, the prefix
    // "/home/u" takes "/home/u/docs" and leaves "docs", but it rejects "/home/user". A prefix
    // ending in '/' always meets the boundary. An empty prefix never matches.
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
        // A trailing slash is cut, but a lone "/" is kept.
        if (rest.size() > 1 && rest.endsWith(QLatin1Char('/')))
            rest.chop(1);
        if (rest.isEmpty())
            return select ? nullptr : m_hRootedFolder;
        if (m_hRootedFolder) {
            current = m_hRootedFolder;
            open(current);
        }
    } else {
        // Trimmed before the prefix tests, so "/home/u/" matches the prefix "/home/u" exactly and
        // leaves an empty rest.
        if (rest.size() > 1 && rest.endsWith(QLatin1Char('/')))
            rest.chop(1);
        // A path that matches more than one special folder goes to the first match, tried in the
        // order Desktop, profile, Documents.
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
            // Any other path must be absolute. It is looked up under the "/" child of the Computer
            // node, or of m_hTop when there is no Computer node.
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
        // Empty components, such as those from "//", are skipped rather than looked up.
        if (component.isEmpty())
            continue;
        QTreeWidgetItem* child = FindChildByName(current, component);
        if (!child)
            return nullptr;
        open(child);
        current = child;
    }
    // Whatever is left after the last slash is the final component.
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

// Changes made while the tree is refreshing are ignored. A null current item clears the remembered
// selection, so the next selection pushes no back entry.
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
    // An ordinary node whose path no longer exists is removed on the next turn of the event loop
    // rather than during this signal. QPointer keeps the removal from running if the tree is
    // destroyed first. History and monitoring are left untouched for that node.
    if (!special && info && !IsDriveRoot(path) && !path.isEmpty() && !QFileInfo::exists(path)) {
        // Removed once the selection change is over; looked up again by its path then.
        QPointer<CFileTreeCtrl> self(this);
        QTimer::singleShot(0, this, [self, path] {
            if (self)
                self->RemoveVanishedItem(path);
        });
        return;
    }
    // The previous path goes onto the back list unless Back or Forward is running or the path did
    // not change. The oldest entry is dropped once the list holds more than m_nMaxHistory.
    if (!m_sPreviousSelection.isEmpty() && !m_bNavigatingHistory && m_sPreviousSelection != path) {
        if (m_BackPaths.size() > m_nMaxHistory)
            m_BackPaths.removeFirst();
        m_BackPaths.append(m_sPreviousSelection);
    }
    // The folder watch follows the selection: it is restarted on a folder it can monitor and
    // stopped otherwise.
    if (m_bAutoRefresh.load() && CanMonitorPath(path))
        StartMonitoring(path);
    else
        StopMonitoring();
    m_sPreviousSelection = path;
    OnSelectionChanged(path);
}

void CFileTreeCtrl::RemoveVanishedItem(const QString& path)
{
    // The node is looked up again by its path because the tree may have changed since the removal
    // was queued. The existence check repeats because the path may have come back in the meantime.
    QTreeWidgetItem* item = FindItem(path);
    if (!item || QFileInfo::exists(path))
        return;
    QTreeWidgetItem* parent = item->parent();
    DeleteTreeItem(item);
    // A parent left with no children loses its children flag, so it is no longer treated as
    // expandable.
    if (parent && parent->childCount() == 0)
        SetChildrenFlag(parent, false);
}

// Called last by OnCurrentItemChanged for every selection it accepts; does nothing here.
void CFileTreeCtrl::OnSelectionChanged(const QString&)
{
}

QTreeWidgetItem* CFileTreeCtrl::SelectHistoryPath(const QString& path)
{
    // An entry whose file or folder went away is not taken.
    if (!QFileInfo::exists(path))
        return nullptr;
    // While this flag is raised, the selection change it causes pushes no back entry.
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
    // Takes the newest entry first and drops any entry that cannot be selected, until one works or
    // the list is empty. The path selected before goes onto the forward list. m_sPreviousSelection
    // is set here as well, in case the selection did not actually change.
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
    // The mirror of Back: it takes entries from the forward list and pushes the path selected
    // before onto the back list.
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
    // A negative limit becomes 0. Trimming removes from the end of each list, which is where Back
    // and Forward take their next entry.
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
    // childCount is read again on each pass, so any children present after expanding are visited
    // too.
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
    // m_bKeepChildrenOnCollapse is true only while every branch is being collapsed.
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
    // Searches depth first: each node, then its subtree, then its next sibling. upperText must
    // already be upper case, because only the candidates are converted. For example, "DOC" matches
    // "Documents". With byAddress, only .url files are tested, and the test is against their
    // shortcut address.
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
