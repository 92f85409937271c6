/*
 * Keeps the process-wide host that the video menus query, and rebuilds two command-bar lists each
 * time their popup opens. CControlVideo asks the host for the active tab's title, video count and
 * current video, then lists one entry per video with the current one checked. CControlVideoNav
 * lists the catalogue's category names with the tab's current category checked. Both return early,
 * leaving the menu as it was, when the control is not in a popup, when no host is set, or when the
 * host reports no active tab.
 */
#include "VideoControls.h"

#include "VideoSearch.h"

#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/CommandBar.h"

namespace {
CVideoListHost* g_videoHost = nullptr;
constexpr int kTitleLimit = 40;
// 37 characters plus "..." keep a cut title at exactly kTitleLimit: a 50-character title shows as
// its first 37 characters and three dots.
constexpr int kTitleCut = 37;
} // namespace

void SetVideoListHost(CVideoListHost* host)
{
    g_videoHost = host;
}

CVideoListHost* VideoListHost()
{
    return g_videoHost;
}

CControlVideo::CControlVideo(int id) : ListControl(id)
{
    setVisible(false);
}

void CControlVideo::beforePopupShown()
{
    if (!isInPopup())
        return;
    removeFollowing([](int id) { return id >= kFirst && id <= kNoVideos; });
    setHideFlags(0);
    QString title;
    int count = 0;
    // -2 matches no index j, so no entry is checked unless the host sets a current video.
    int current = -2;
    if (!g_videoHost || !g_videoHost->ActiveTabVideos(&title, &count, &current))
        return;
    setVisible(false);
    removeFromBar(kFirst, kNoVideos);
    if (count <= 0) {
        insertItem(-1, kNoVideos, QStringLiteral("No videos available to view"))->setEnabled(false);
        return;
    }
    if (title.size() > kTitleLimit)
        title = title.left(kTitleCut) + QStringLiteral("...");
    // kLastVideo - kFirst is 27, so at most 28 videos get entries, however many the host reports.
    for (int j = 0; j < count && kFirst + j <= kLastVideo; ++j) {
        // One pass over the format: a "%2" in the page's title stays as it is.
        orv::toolkit::Control* item
            = insertLiteralItem(-1, kFirst + j, QStringLiteral("%1 Video #%2").arg(title, QString::number(j + 1)));
        item->setChecked(j == current);
    }
}

CControlVideoNav::CControlVideoNav(int id) : ListControl(id)
{
    setVisible(false);
}

void CControlVideoNav::beforePopupShown()
{
    if (!isInPopup())
        return;
    setHideFlags(0);
    int category = 0;
    if (!g_videoHost || !g_videoHost->ActiveTabVideoCategory(&category))
        return;
    setVisible(false);
    removeFromBar(kFirst, kLast);
    const QStringList names = VideoCategoryNames();
    // Ids 57590-57700 leave room for 111 entries, and the name list holds at most 100.
    for (int j = 0; j < names.size() && kFirst + j <= kLast; ++j) {
        orv::toolkit::Control* item = insertLiteralItem(-1, kFirst + j, names.at(j));
        item->setChecked(j == category);
        if (j == 0)
            item->setBeginGroup(true);
    }
}
