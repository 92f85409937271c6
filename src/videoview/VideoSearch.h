#pragma once

#include <QStringList>

// The video-site catalogue.
//
// Stand-in: the catalogue stays empty. Still missing: the VIDEO_CATEGORY table of 100 entries and
// reading "VideoSearch.seq" of the configuration folder into it.

// Reads the video-site catalogue; called once by start-up, last of its list and settings loads.
void LoadVideoSearch();

// The catalogue's category names, up to the first empty one (at most 100).
QStringList VideoCategoryNames();
// Replaces the category names (the catalogue's loader and tests).
void SetVideoCategoryNames(const QStringList& names);
