/*
 * Builds the History pane from the shared URL history store. Fill resets the tree, computes
 * weekStart and todayWeekday, and calls AddUrlItem for each entry. AddUrlItem places every page
 * under a group keyed by day or week, then under a site. m_groups and each group's site map mirror
 * the tree, so the right place is found by lookup and order is kept by insertion. A page's item
 * data indexes m_tree->urls, which OnClick uses to open the address through m_openUrl.
 */
#include "HistoryTree.h"

#include "platform/framework/StringTable.h"
#include "platform/toolkit/LiteralText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>

namespace {

// IDS_WEEKS_AGO plus a weekday from 1 to 7 picks one of the strings 20003 to 20009, just below
// IDS_TODAY.
constexpr UINT IDS_MY_COMPUTER = 20001;
constexpr UINT IDS_WEEKS_AGO = 20002;
constexpr UINT IDS_TODAY = 20010;
constexpr UINT IDS_LAST_WEEK = 20011;

// 1 = Sunday ... 7 = Saturday.
int weekdayOf(const QDate& day)
{
    const int iso = day.dayOfWeek(); // 1 = Monday ... 7 = Sunday
    // For example, Monday is 1 in ISO numbering and becomes 2 here, and Sunday is 7 and becomes 1.
    return iso == 7 ? 1 : iso + 1;
}

// The site part of an address after its scheme's prefix, cut before its first "/" when that is
// not its first character.
QString siteAfter(const QString& url, int prefix)
{
    QString rest = url.mid(prefix);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash > 0)
        rest = rest.left(slash);
    return rest;
}

QIcon imageIcon(int image)
{
    // Looked up once per style: thousands of entries share three icons.
    static QPointer<QStyle> style;
    static QIcon icons[3];
    // QPointer turns null if the style is destroyed, so a new style reloads the icons. An image
    // value outside the three known ones gets the page icon.
    if (style != QApplication::style()) {
        style = QApplication::style();
        icons[CHisTreeCtrl::ImageGroup] = style->standardIcon(QStyle::SP_DirClosedIcon);
        icons[CHisTreeCtrl::ImageSite] = style->standardIcon(QStyle::SP_DriveNetIcon);
        icons[CHisTreeCtrl::ImagePage] = style->standardIcon(QStyle::SP_FileIcon);
    }
    return icons[image == CHisTreeCtrl::ImageGroup || image == CHisTreeCtrl::ImageSite ? image : CHisTreeCtrl::ImagePage];
}

QTreeWidgetItem* makeItem(const QString& text, int image, int data)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setIcon(0, imageIcon(image));
    item->setData(0, CHisTreeCtrl::ImageRole, image);
    item->setData(0, CHisTreeCtrl::DataRole, data);
    return item;
}

} // namespace

CHisTreeCtrl::CHisTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("History"));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    // Double clicks do not expand nodes, because a single click already opens or closes them in
    // OnClick.
    setExpandsOnDoubleClick(false);
    setMouseTracking(true);
    setAllColumnsShowFocus(true);
}

CHistoryTree::CHistoryTree() = default;

CHistoryTree::~CHistoryTree()
{
    // The store connection uses m_tree as its context and its slot calls this object, so it is cut
    // here in case the tree outlives this object.
    QObject::disconnect(m_storeCleared);
}

BOOL CHistoryTree::Create(QWidget* parent)
{
    m_tree = new CHisTreeCtrl(parent);
    m_tree->setProperty("controlId", 100);
    // Always succeeds. Clicks are delivered with m_tree as the connection's context.
    QObject::connect(m_tree, &QTreeWidget::itemClicked, m_tree, [this](QTreeWidgetItem* item, int) { OnClick(item); });
    m_tree->show();
    return TRUE;
}

BOOL CHistoryTree::Refresh()
{
    if (!m_tree)
        return FALSE;
    orv::webcontrol::UrlHistory& store = orv::webcontrol::UrlHistory::shared();
    if (!m_storeCleared) {
        // The pane is filled once; a store the user emptied empties it too.
        m_storeCleared = QObject::connect(&store, &orv::webcontrol::UrlHistory::cleared, m_tree, [this] { Refresh(); });
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Fill(store.entries(), QDateTime::currentDateTime());
    QGuiApplication::restoreOverrideCursor();
    // FALSE is returned even after a successful fill.
    return FALSE;
}

QString CHistoryTree::TakeStoreNotice()
{
    // Null when nothing was set aside. An empty aside means the file could not be moved, which
    // gets its own message.
    const auto setAside = orv::webcontrol::UrlHistory::shared().takeSetAside();
    if (!setAside)
        return {};
    if (setAside->aside.isEmpty())
        return QStringLiteral("The browsing history %1 could not be read, and it could not be set aside (%2). It is "
                              "left as it is, and the pages visited now will not be kept in it.")
            .arg(setAside->file, setAside->reason);
    return QStringLiteral("The browsing history %1 could not be read. It has been kept as %2, and a new browsing "
                          "history has been started.")
        .arg(setAside->file, setAside->aside);
}

void CHistoryTree::Fill(const QList<orv::webcontrol::UrlHistoryEntry>& entries, const QDateTime& now)
{
    if (!m_tree)
        return;
    m_tree->clear();
    m_groups.clear();
    m_tree->urls.clear();
    useUrlHistory = TRUE;
    // Counted in calendar days, so a change of daylight-saving time moves nothing.
    const QDate today = now.toLocalTime().date();
    todayWeekday = weekdayOf(today);
    // For example, on a Wednesday the weekday is 4, so the week starts 2 days back; on a Sunday it
    // starts 6 days back.
    const int daysSinceMonday = todayWeekday == 1 ? 6 : todayWeekday - 2;
    weekStart = today.addDays(-daysSinceMonday);
    m_bFilling = true;
    for (const orv::webcontrol::UrlHistoryEntry& entry : entries) {
        // Page numbers count only the entries that were accepted, so n - 1 is always the entry's
        // position in urls.
        if (AddUrlItem(entry, int(m_tree->urls.size()) + 1))
            m_tree->urls.append(entry.url);
    }
    m_bFilling = false;
    // The groups in ascending key order, as the entries would have placed them one by one.
    QList<QTreeWidgetItem*> groups;
    for (const auto& [key, group] : m_groups)
        groups.append(group.item);
    m_tree->addTopLevelItems(groups);
}

BOOL CHistoryTree::AddUrlItem(const orv::webcontrol::UrlHistoryEntry& entry, int n)
{
    if (!m_tree)
        return FALSE;
    const QString& url = entry.url;
    const QString head = url.left(5);
    QString site;
    if (head == QLatin1String("https"))
        site = siteAfter(url, 8);
    else if (head == QLatin1String("http:"))
        site = siteAfter(url, 7);
    else if (head == QLatin1String("ftp:/"))
        site = siteAfter(url, 6);
    else if (head == QLatin1String("file:"))
        site = ResString(IDS_MY_COMPUTER);
    else
        return FALSE;

    // The later of the last visit and the last update decides the entry's day.
    const QDateTime time = std::max(entry.lastVisited, entry.lastUpdated).toLocalTime();
    const QDate day = time.date();
    QString label;
    int key = 0;
    if (day >= weekStart) {
        const int w = weekdayOf(day);
        label = w == todayWeekday ? ResString(IDS_TODAY) : ResString(IDS_WEEKS_AGO + UINT(w));
        // Keys ascend from older weeks through last week (-8) to Monday (-7) up to Sunday (-1).
        // For example, an entry 8 days before weekStart gives weeks = (8 + 6) / 7 = 2, so key -9.
        key = w == 1 ? -1 : w - 9;
    } else {
        const int weeks = int((day.daysTo(weekStart) + 6) / 7);
        if (weeks == 1) {
            label = ResString(IDS_LAST_WEEK);
            key = -8;
        } else {
            label = QString::number(weeks) + ResString(IDS_WEEKS_AGO);
            key = -7 - weeks;
        }
    }

    // Group: the top level stays in ascending key order.
    auto groupAt = m_groups.find(key);
    if (groupAt == m_groups.end()) {
        groupAt = m_groups.emplace(key, Group{makeItem(label, CHisTreeCtrl::ImageGroup, key), {}}).first;
        // Outside Fill, a new group goes in front of the group with the next larger key.
        if (!m_bFilling) {
            const auto next = std::next(groupAt);
            m_tree->insertTopLevelItem(next == m_groups.end() ? m_tree->topLevelItemCount()
                                                              : m_tree->indexOfTopLevelItem(next->second.item),
                                       groupAt->second.item);
        }
    }
    QTreeWidgetItem* group = groupAt->second.item;

    // Site: the group's children stay in alphabetical order, ignoring case.
    SiteMap& sites = groupAt->second.sites;
    auto siteAt = sites.find(site);
    if (siteAt == sites.end()) {
        // Sites whose names differ only in case share one node.
        siteAt = sites.emplace(site, makeItem(site, CHisTreeCtrl::ImageSite, 0)).first;
        const auto next = std::next(siteAt);
        group->insertChild(next == sites.end() ? group->childCount() : group->indexOfChild(next->second), siteAt->second);
    }
    QTreeWidgetItem* siteItem = siteAt->second;

    // An entry without a title shows the text after its last slash. For example, ".../page.html"
    // shows "page.html"; an address ending in "/" shows an empty text.
    const QString text = entry.title.isEmpty() ? url.mid(url.lastIndexOf(QLatin1Char('/')) + 1) : entry.title;
    QTreeWidgetItem* page = makeItem(text, CHisTreeCtrl::ImagePage, n);
    page->setToolTip(0, orv::toolkit::literalTip(url));
    // Pages stay in the order they were added and are not sorted.
    siteItem->addChild(page);
    return TRUE;
}

void CHistoryTree::OnClick(QTreeWidgetItem* item)
{
    if (!item || !m_tree)
        return;
    // A node with children opens or closes. A page opens urls[n - 1] only if n is in range and
    // m_openUrl is set.
    if (item->childCount() > 0) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    if (item->data(0, CHisTreeCtrl::ImageRole).toInt() == CHisTreeCtrl::ImagePage) {
        const int n = item->data(0, CHisTreeCtrl::DataRole).toInt();
        if (n - 1 >= 0 && n - 1 < m_tree->urls.size() && m_openUrl)
            m_openUrl(m_tree->urls.at(n - 1));
        return;
    }
    item->setExpanded(!item->isExpanded());
}
