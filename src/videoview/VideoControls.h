#pragma once

#include "platform/toolkit/Control.h"

namespace orv::toolkit { class ComboBoxControl; }

// Video View's list controls of the command bars, made by the main frame's control factory:
// CControlVideo (ids 57548, 57549) lists the videos found on the page as commands 57550-57580,
// CControlVideoNav (id 57585) lists the video-site categories as commands 57590-57700.
//
// Stand-ins: they expand into no entries (the list control itself is never shown). Still
// missing: the video list of the active view, the category names of the video-site
// catalogue, and the entries made when their popup opens.
class CControlVideo : public orv::toolkit::Control
{
    Q_OBJECT
public:
    explicit CControlVideo(int id);
};

class CControlVideoNav : public orv::toolkit::Control
{
    Q_OBJECT
public:
    explicit CControlVideoNav(int id);
};

// Fills the Video View search box with the sites of a category.
//
// Stand-in: the video-site catalogue is not loaded yet, so the box is only emptied. Still
// missing: the catalogue ("VideoSearch.seq"), the site icons as images 50 + i and 150, the
// enabled sites' titles, the first title as edit text and the face icon.
void FillVideoSiteCombo(orv::toolkit::ComboBoxControl* box, int category);
