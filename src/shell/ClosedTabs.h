#pragma once

// The addresses of closed tabs, at most 99; a view appends its tab's history when it closes.

#include <QStringList>

extern QStringList g_ClosedTabUrls;

inline constexpr int kMaxClosedTabUrls = 99;

// Appends each address not yet in the list, in order, while the list holds fewer than 99.
void AppendClosedTabUrls(const QStringList& urls);
