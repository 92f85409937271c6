#pragma once

// The History side pane: the visited pages of the URL history store as a tree of groups (the
// days of this week, "Last Week", older weeks), sites and pages. A click on a page opens it in a
// new tab; a click on a group or site opens or closes it.

#include "platform/Win32Types.h"
#include "platform/webcontrol/UrlHistory.h"

#include <QDateTime>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <map>

class CHisTreeCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CHisTreeCtrl(QWidget* parent = nullptr);

    // The address of every page node, in the order the nodes were made; a page node's item data
    // is its position here plus 1.
    QStringList urls;

    enum Image { ImageGroup = 0, ImageSite = 1, ImagePage = 2 };
    static constexpr int DataRole = Qt::UserRole;
    static constexpr int ImageRole = Qt::UserRole + 1;
};

class CHistoryTree
{
public:
    CHistoryTree();
    ~CHistoryTree();
    CHistoryTree(const CHistoryTree&) = delete;
    CHistoryTree& operator=(const CHistoryTree&) = delete;

    // Makes the tree control under the parent; FALSE when it cannot be made.
    BOOL Create(QWidget* parent);
    // Empties and fills the tree from the shared URL history store, and again whenever that
    // store is emptied; 0 (there is no shell History folder here).
    BOOL Refresh();
    // Fills the tree from the entries, grouping by the calendar days around now.
    void Fill(const QList<orv::webcontrol::UrlHistoryEntry>& entries, const QDateTime& now);
    // Adds one entry as page n; FALSE (nothing added) for an address that is not http, https,
    // ftp or file.
    BOOL AddUrlItem(const orv::webcontrol::UrlHistoryEntry& entry, int n);
    CHisTreeCtrl* GetTreeCtrl() const { return m_tree; }
    // What the user is to be told, once, of a URL history file that could not be read: where it
    // was set aside, or why it could not be. Empty afterwards and when it read well.
    static QString TakeStoreNotice();

    // Opens an address in a new tab; the frame sets it.
    std::function<void(const QString&)> m_openUrl;
    BOOL useUrlHistory = FALSE;
    // 00:00 local time on Monday of the current week, as a calendar day.
    QDate weekStart;
    // 1 = Sunday ... 7 = Saturday.
    int todayWeekday = 1;

    // The click on a node (also the tree's single-click handling).
    void OnClick(QTreeWidgetItem* item);

private:
    struct CaseInsensitiveLess
    {
        bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
    };
    using SiteMap = std::map<QString, QTreeWidgetItem*, CaseInsensitiveLess>;
    struct Group
    {
        QTreeWidgetItem* item = nullptr;
        SiteMap sites;
    };

    CHisTreeCtrl* m_tree = nullptr;
    // The tree's groups by key and their sites by name, so that an entry finds its place
    // without a scan; kept in step with the tree, which only Fill empties.
    std::map<int, Group> m_groups;
    // While Fill runs the groups are built apart from the tree and added to it at the end.
    bool m_bFilling = false;
    // The tree is emptied with the shared store.
    QMetaObject::Connection m_storeCleared;
};
