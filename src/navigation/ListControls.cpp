/*
 * Fills the menu list controls just before their popup shows. Each one first removes the entries
 * it inserted last time, found by its id range. It then inserts one entry per current item, with
 * ids from kFirst up to kLast. Closed tabs, the active tab's history and its feeds come from the
 * host that SetListControlHost stores. Recent files come from the application's recent-file list,
 * and skins from themes.ini in the config folder. For recent files and skins, an empty list leaves
 * the control itself showing as a disabled placeholder.
 */
#include "ListControls.h"

#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"

#include "platform/framework/RecentFileList.h"
#include "platform/framework/WinApp.h"
#include "platform/os/PathNames.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/toolkit/CommandBar.h"

#include <QDir>

using orv::toolkit::Control;

namespace {

// Not owned here; null until SetListControlHost is called, and each filler that uses it checks it
// first.
CListControlHost* g_listHost = nullptr;

bool inRange(int id, int first, int last)
{
    return id >= first && id <= last;
}

} // namespace

void SetListControlHost(CListControlHost* host)
{
    g_listHost = host;
}

CListControlHost* GetListControlHost()
{
    return g_listHost;
}

void CControlBin::beforePopupShown()
{
    // Outside a popup the control is left as it is; entries are built only for an open menu.
    if (!isInPopup())
        return;
    // Entries from the last opening are removed first, so reopening the menu never lists an item
    // twice.
    removeFollowing([](int id) { return inRange(id, kFirst, kLast); });
    setHideFlags(0);
    setVisible(false);
    const QStringList urls = g_listHost ? g_listHost->ClosedTabUrls() : QStringList();
    int at = positionAfter();
    // The Empty entry takes kFirst and is disabled when no tab is closed. Addresses start at
    // kFirst + 1, so at most 99 are listed (33102 to 33200).
    Control* empty = insertItem(at++, kFirst, QStringLiteral("&Empty URL Trash Can"));
    empty->setEnabled(!urls.isEmpty());
    // The ids stop at the range's end: the list never spills into other commands.
    for (int i = 0; i < urls.size() && kFirst + 1 + i <= kLast; ++i) {
        Control* item = insertLiteralItem(at++, kFirst + 1 + i, urls.at(i));
        if (i == 0)
            item->setBeginGroup(true);
    }
}

void CControlRecentFiles::beforePopupShown()
{
    if (!isInPopup())
        return;
    removeFollowing([](int id) { return inRange(id, kFirst, kLast); });
    setHideFlags(0);
    const CWinApp* app = AfxGetApp();
    // Without an application or a recent-file list, the menu shows only the placeholder.
    const QStringList names = app && app->GetRecentFileList() ? app->GetRecentFileList()->names() : QStringList();
    int at = positionAfter();
    int listed = 0;
    for (int i = 0; i < names.size() && kFirst + i <= kLast; ++i) {
        // The list ends at the first empty name.
        if (names.at(i).isEmpty())
            break;
        // The number is the entry's mnemonic; the file's name is shown as it stands.
        const QString shown = orv::toolkit::literalCaption(QDir::toNativeSeparators(names.at(i)));
        // The first file "C:\a.txt" is listed as "&1 C:\a.txt"; at most 16 entries fit between
        // 57616 and 57631.
        Control* item = insertItem(at++, kFirst + i, QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        if (i == 0 && beginGroup())
            item->setBeginGroup(true);
        ++listed;
    }
    // The control shows itself, as the disabled "Recent File", only when no entry was listed.
    setVisible(listed == 0);
    if (listed == 0) {
        setCaption(QStringLiteral("Recent File"));
        setEnabled(false);
    }
}

void CControlUrls::beforePopupShown()
{
    if (!isInPopup())
        return;
    removeFollowing([](int id) { return inRange(id, kFirst, kLast); });
    setHideFlags(0);
    QStringList urls;
    int current = -1;
    // Without a host or an active tab, the old entries are gone and no new ones are added.
    if (!g_listHost || !g_listHost->ActiveTabHistory(&urls, &current))
        return;
    setVisible(false);
    int at = positionAfter();
    for (int i = 0; i < urls.size() && kFirst + i <= kLast; ++i) {
        Control* item = insertLiteralItem(at++, kFirst + i, urls.at(i));
        // The entry at the tab's current position is ticked; a current of -1 ticks none.
        item->setChecked(i == current);
        if (i == 0 && beginGroup())
            item->setBeginGroup(true);
    }
}

void CControlRSS::beforePopupShown()
{
    if (!isInPopup())
        return;
    removeFollowing([](int id) { return inRange(id, kFirst, kLast); });
    setHideFlags(0);
    setVisible(false);
    QList<QPair<QString, QString>> feeds;
    if (!g_listHost || !g_listHost->ActiveTabFeeds(&feeds))
        return;
    int at = positionAfter();
    if (feeds.isEmpty()) {
        // A page without feeds gets one disabled entry at kFirst; otherwise only the feed titles
        // are shown.
        insertItem(at, kFirst, QStringLiteral("No RSS"))->setEnabled(false);
        return;
    }
    for (int i = 0; i < feeds.size() && kFirst + i <= kLast; ++i)
        insertLiteralItem(at++, kFirst + i, feeds.at(i).first);
}

void CControlSkins::beforePopupShown()
{
    if (!isInPopup())
        return;
    // Its entries go to the end of the menu: they are found there again, not after the control.
    removeFromBar(kFirst, kLast);
    setHideFlags(0);
    setVisible(false);
    const QString config = GetConfigFolder();
    if (config.isEmpty()) {
        showNoSkins(true);
        return;
    }
    const QString file = orv::os::resolvePath(config + QStringLiteral("themes.ini"));
    int accepted = 0;
    // accepted counts only the skins taken, so a skipped value uses no id. The reading ends at the
    // first missing or empty themeN value, or once kLast is used.
    for (int i = 0; kFirst + accepted <= kLast; ++i) {
        // Read whole: a path longer than the old 260-character limit names the file it names.
        const QString value = GetPrivateProfileString(QStringLiteral("Themes"), QStringLiteral("theme%1").arg(i), QString(), file);
        if (value.isEmpty())
            break;
        const int slash = qMax(value.lastIndexOf(QLatin1Char('/')), value.lastIndexOf(QLatin1Char('\\')));
        const QString name = value.mid(slash + 1);
        if (!name.endsWith(QLatin1String(".msstyles"), Qt::CaseInsensitive)
            && !name.endsWith(QLatin1String(".cjstyles"), Qt::CaseInsensitive))
            continue;
        // chopped(9) removes either extension, as both have nine characters: "C:/t/Blue.msstyles"
        // gives "Blue".
        const QString caption = name.chopped(9);
        Control* item = insertLiteralItem(-1, kFirst + accepted, caption);
        // The entry carries the full path, while its caption shows only the name.
        item->setParameter(value);
        if (accepted == 0)
            item->setBeginGroup(true);
        // Ticked only while skins are on and the name matches the last chosen one, case ignored.
        item->setChecked(g_Settings.ThemesSkin && caption.compare(g_Settings.ThemesLastSkinName, Qt::CaseInsensitive) == 0);
        ++accepted;
    }
    showNoSkins(accepted == 0);
}

void CControlSkins::showNoSkins(bool none)
{
    // Without skins the menu says so in a greyed entry of its own instead of opening empty.
    setVisible(none);
    if (none) {
        setCaption(QStringLiteral("(no skins found)"));
        setEnabled(false);
    }
}
