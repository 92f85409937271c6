#pragma once

// The Safety Filter's verdicts for an address, from the local cache and the online lookup:
//   0 no current verdict in the cache (ask online; only the cache answers it)
//   1 not in the lookup database; also an address that is not checked and any failed lookup
//   2 reported phishing
//   3 reported phishing-free
// A caller asks LookupPhishingCache first and the online lookup only when it answered 0. All of
// it runs on the user-interface thread except the lookup's network exchange.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

// The cache text the checks read and change: the main frame's, handed over when it is made
// (null: a text of this module's own, as in tests).
void SetPhishingCacheText(QString* text);
QString& PhishingCacheText();

// Set while CheckUrlOnline waits for its answer; a check started meanwhile (through a message
// pumped by another window) answers 1 and records nothing.
extern bool g_bPhishingLookupBusy;

// The verdict of the cache for the address, 0 when it has no current one. A hit is re-dated and
// moves to the top of the cache.
int LookupPhishingCache(const QString& url);
// Asks the lookup service and waits for its answer (at most about 10 s), then records a verdict
// it obtained in the cache. Blocks the calling thread: the user-interface uses
// StartUrlCheckOnline.
int CheckUrlOnline(const QString& url);
// The same check with the network exchange on a worker thread; such checks run side by side.
// Returns 0 when the check was started: `done` then runs on the user-interface thread with the
// verdict, after it was recorded, unless `context` is gone by then. Otherwise returns the
// verdict at once (1: CheckUrlOnline is waiting, or an address that is not checked or too long)
// and `done` is not called.
int StartUrlCheckOnline(const QString& url, QObject* context, std::function<void(int verdict)> done);

// Pieces of the lookup, for tests.

// The escapes of "%" "!" "*" "'" "(" ")" ";" ":" "@" "&" "=" "+" "$" "," "/" "?" "#" "[" "]".
QString PercentEncodeUrl(const QString& text);
// The service's base address followed by the encoded Base64 of the address's UTF-8 bytes; empty
// when that exceeds 4000 characters.
QString BuildLookupRequestUrl(const QString& url);
// The answer's body (at most its first 1024 bytes), empty on any failure: no network, an
// address that is not HTTPS, a status other than 200, a failed exchange or the time-out.
// Without a connection at start (g_bInternetConnected) nothing is asked.
QString FetchLookupResponse(const QString& requestUrl);
// The verdict an answer gives, 0 when the answer is empty or holds neither "in_database" nor
// "verified" (a failed lookup).
int DecideLookupVerdict(const QString& response);

// For tests: the clock the cache dates and ages entries by (null: the local time), and a PEM
// file of the only certificate authorities the lookup trusts (empty: the system's).
void SetPhishingClockForTests(std::function<QDateTime()> clock);
// (The list download of the Safety Filter trusts the same file.)
void SetPhishingLookupCaFileForTests(const QString& caFile);
QString PhishingLookupCaFile();
