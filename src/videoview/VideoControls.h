#pragma once

#include "platform/toolkit/ListControl.h"

#include <QStringList>

#include "VideoSearch.h"

namespace orv::toolkit { class ComboBoxControl; }

// What the video lists read of the active tab, given by the main frame.
class CVideoListHost
{
public:
    virtual ~CVideoListHost() = default;
    // The page's title, its number of found videos and the current one; false without an
    // active tab.
    virtual bool ActiveTabVideos(QString* title, int* count, int* current) const = 0;
    // The tab's current video-site category; false without an active tab.
    virtual bool ActiveTabVideoCategory(int* category) const = 0;
    // The Video View address box's text (and its page icon).
    virtual void SetVideoAddressText(const QString& text) { (void)text; }
    // The active tab goes to the address (a tab opens for it when there is none).
    virtual void NavigateActiveTab(const QString& address) { (void)address; }
};

void SetVideoListHost(CVideoListHost* host);
CVideoListHost* VideoListHost();

// Video View's list controls of the command bars, made by the main frame's control factory:
// CControlVideo (ids 57548, 57549) lists the videos found on the page as commands 57550-57577,
// or a disabled "No videos available to view" (57580); CControlVideoNav (id 57585) lists the
// video-site categories as commands 57590-57700. Both append their entries at the end of the
// menu when it opens.
class CControlVideo : public orv::toolkit::ListControl
{
    Q_OBJECT
public:
    static constexpr int kFirst = 57550;
    // 57578 and 57579 are the Video View boxes: the list stops before them.
    static constexpr int kLastVideo = 57577;
    static constexpr int kNoVideos = 57580;
    explicit CControlVideo(int id);
    void beforePopupShown() override;
};

class CControlVideoNav : public orv::toolkit::ListControl
{
    Q_OBJECT
public:
    static constexpr int kFirst = 57590;
    static constexpr int kLast = 57700;
    explicit CControlVideoNav(int id);
    void beforePopupShown() override;
};
