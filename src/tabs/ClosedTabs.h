#pragma once

// The addresses of closed tabs, the newest 99; a view appends its tab's history when it closes.

#include <QStringList>

extern QStringList g_ClosedTabUrls;

inline constexpr int kMaxClosedTabUrls = 99;

// Appends each address not yet in the list, in order; a full list drops its oldest entry first.
void AppendClosedTabUrls(const QStringList& urls);
