/*
 * Builds favorites entries in a command bar from a folder on disk. A hidden folder control
 * rebuilds the entries after itself each time its popup is about to show. Each sub-folder becomes
 * a popup that holds its own non-root folder control, and that control expands the same way when
 * it opens. Each ".url" file becomes a link control that carries its path and shows its address as
 * tooltip and description. A first entry, Bookmark This Page for the root or Add Page Here
 * otherwise, heads the list, and menus with links also get Open All.
 */
#include "FavoriteControls.h"

#include "FileTreeCtrl.h"

#include "platform/framework/StringTable.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/toolkit/CommandBar.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

using orv::toolkit::CommandBar;
using orv::toolkit::Control;
using orv::toolkit::ControlType;

namespace {

constexpr UINT IDS_BOOKMARK_THIS_PAGE = 49147;
constexpr UINT IDS_OPEN_ALL_FOLDER_ITEMS = 49148;
constexpr UINT IDS_ADD_PAGE_HERE = 49149;
constexpr int kFlagsLink = 72;

// Link icons by image index; a map, so any index has a place.
QHash<int, QIcon>& iconCache()
{
    static QHash<int, QIcon> cache;
    return cache;
}
// The first folder control made clears the icon cache and sets this flag, so the cache is cleared
// once per process and later controls reuse cached icons.
bool g_cacheCleared = false;

struct Link
{
    QString title;
    QString path;
    QString url;
};

// A symbolic link that leads back to a folder above is never listed.
bool leadsUpward(const QFileInfo& entry)
{
    // Plain files and folders are kept. A link whose target cannot be resolved gets an empty
    // canonical path and counts as leading upward, so it is dropped.
    if (!entry.isSymLink())
        return false;
    const QString target = entry.canonicalFilePath();
    if (target.isEmpty())
        return true;
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    // A link in /fav/a/b that points to /fav/a gives parent /fav/a/b, which starts with "/fav/a/",
    // so it is dropped. A link to "/" is dropped too.
    return target == QLatin1String("/") || parent == target || parent.startsWith(target + QLatin1Char('/'));
}

} // namespace

CControlFavoriteLink::CControlFavoriteLink(const QString& path) : Control(ControlType::Button, ID_FAVORITE_LINK), m_strPath(path)
{
    // The parameter carries the .url file's path, the same as m_strPath.
    setParameter(path);
}

CControlFavoriteFolder::CControlFavoriteFolder(int id, const QString& rootDir, bool root)
    : ListControl(id), m_strRootDir(rootDir), m_bRoot(root)
{
    // Only its entries are ever shown.
    setVisible(false);
    if (!g_cacheCleared) {
        iconCache().clear();
        g_cacheCleared = true;
    }
}

CControlFavoriteFolder* CControlFavoriteFolder::Clone() const
{
    // The clone is always a root control, whatever m_bRoot this one has. It copies only the
    // folder, the caption and the group flag.
    auto* copy = new CControlFavoriteFolder(id(), m_strRootDir, true);
    copy->setCaption(caption());
    copy->setBeginGroup(beginGroup());
    return copy;
}

QIcon CControlFavoriteFolder::LinkIcon()
{
    // Every link uses the same system image index, so only one entry is looked up here. The system
    // image list is asked only when that entry is missing.
    const int index = CSystemImageList::Link;
    auto it = iconCache().find(index);
    if (it == iconCache().end())
        it = iconCache().insert(index, CSystemImageList::instance().icon(index));
    return it.value();
}

void CControlFavoriteFolder::Expand()
{
    CommandBar* bar = parentBar();
    if (!bar)
        return;
    // Entries are built only inside a popup or on the favorites bar (toolbar 189); anywhere else
    // the call does nothing.
    const bool onFavoritesBar = bar->kind() == orv::toolkit::BarKind::ToolBar && bar->barId() == IDR_FAVORITES_BAR;
    if (!isInPopup() && !onFavoritesBar)
        return;
    // Entries with these ids that follow the control are removed first, so each opening rebuilds
    // the list instead of adding to it.
    removeFollowing([](int id) {
        return id == ID_FAVORITE_ADD_HERE || id == ID_FAVORITE_OPEN_ALL || id == ID_FAVORITE_LINK
               || id == ID_FAVORITE_FOLDER || id == ID_FAVORITE_BOOKMARK;
    });
    setHideFlags(0);
    setVisible(false);

    // The trailing slash lets names be joined directly. The sub-folder controls and the first
    // entry's parameter carry the folder in this form.
    QString folder = m_strRootDir;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QDir dir(folder);
    // After the slash is added, an empty root would read as "/". Instead it lists nothing, and
    // only the first entry is made.
    const QFileInfoList entries = m_strRootDir.isEmpty() ? QFileInfoList()
                                  : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    QList<Link> links;
    QStringList folders;
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (entry.isDir()) {
            if (!leadsUpward(entry))
                folders << name;
            continue;
        }
        // A link must be a regular file whose name ends in ".url" in any case. A name starting
        // with a dot is skipped here, although hidden directories were listed above.
        if (name.startsWith(QLatin1Char('.')) || !entry.isFile() || !name.endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
            continue;
        const QString path = folder + name;
        // The title drops the four characters of ".url". The address is the URL key of the file's
        // InternetShortcut section, cut to 2048 characters, and empty when the key is missing.
        links.append({name.chopped(4), path,
                      GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), path).left(2048)});
    }
    // A stable sort keeps directory order for titles that are equal apart from case.
    std::stable_sort(links.begin(), links.end(),
                     [](const Link& a, const Link& b) { return a.title.compare(b.title, Qt::CaseInsensitive) < 0; });
    // Folders sort ignoring case. Names that differ only in case fall back to exact order, so
    // "News" comes before "news".
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });

    // Entries start at s, folders first and then links, and each insertMade moves at on by one.
    const int s = positionAfter();
    int at = s;
    for (const QString& name : std::as_const(folders)) {
        auto* popup = new Control(ControlType::Popup, ID_FAVORITE_FOLDER);
        popup->setLiteralCaption(name);
        popup->setIconId(ID_FAVORITE_FOLDER);
        popup->setStyle(orv::toolkit::ButtonIconAndCaption);
        popup->popupBar()->setTitle(popup->caption());
        popup->popupBar()->insertControl(new CControlFavoriteFolder(id(), folder + name, false));
        insertMade(at++, popup);
    }
    for (const Link& link : std::as_const(links)) {
        auto* item = new CControlFavoriteLink(link.path);
        item->setLiteralCaption(link.title);
        item->setTooltip(link.url);
        item->setDescription(link.url);
        item->setStyle(orv::toolkit::ButtonIconAndCaption);
        const QIcon icon = LinkIcon();
        if (icon.isNull())
            item->setIconId(IDI_FAVORITE_LINK_FALLBACK);
        else
            item->setIcon(icon);
        insertMade(at++, item, kFlagsLink);
    }

    // The first entry goes in at s, ahead of the folders, and pushes them down one place. Its
    // parameter is the folder with its trailing slash.
    Control* first = m_bRoot ? insertItem(s, ID_FAVORITE_BOOKMARK, ResString(IDS_BOOKMARK_THIS_PAGE))
                             : insertItem(s, ID_FAVORITE_ADD_HERE, ResString(IDS_ADD_PAGE_HERE));
    first->setTooltip(first->caption());
    first->setParameter(folder);
    first->setStyle(orv::toolkit::ButtonIcon);
    first->setBeginGroup(beginGroup());
    // Open All appears only in menus, and only when the folder holds links. It sits at s+1, and
    // the entry at s+2 (the first folder or link) starts a new group.
    if (!onFavoritesBar && !links.isEmpty()) {
        Control* openAll = insertItem(s + 1, ID_FAVORITE_OPEN_ALL, ResString(IDS_OPEN_ALL_FOLDER_ITEMS));
        openAll->setParameter(folder);
        if (Control* next = bar->controlAt(s + 2))
            next->setBeginGroup(true);
    }
}
