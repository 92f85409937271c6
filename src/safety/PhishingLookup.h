#pragma once

// The Safety Filter's verdicts for an address: 1 not reported, 2 reported phishing site,
// 3 reported as free of phishing, 0 no verdict.
//
// Least form: no local cache entries and no online lookup service yet, so every address gets
// no verdict (0).

#include <QString>

// The verdict of the local cache, or 0 when it has none.
int LookupPhishingCache(const QString& url);
// The verdict of the online lookup service, or 0 when none was obtained.
int CheckUrlOnline(const QString& url);
