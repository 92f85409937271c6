#pragma once

// Where a page's site icon comes from and under which cache file it is kept.

#include <QString>

// The icon address of a page: the address up to and including the first "/" from its tenth
// character on (the address and "/" when there is none), then "favicon.ico". Empty for an
// address that begins with none of "file://", "http://" and "https://".
QString SiteIconAddress(const QString& location);

// The cache file name (without folder) of an icon address: the readable key of MakeFaviconKey
// followed by a short hash of the whole address, so that two sites whose readable keys agree
// ("ab.com" and "a.bcom", or one host on two ports) never share a file. One path component.
QString SiteIconCacheFileName(const QString& iconAddress);

// The folder of the icon cache: the folder of the user configuration file, worked out once.
QString SiteIconCacheFolder();
