#pragma once

// The page a tab shows when its page could not be loaded: it says what happened in plain words,
// in place of the engine's own page, and offers the address again.

#include "platform/webcontrol/WebControlTypes.h"

#include <QString>

// The headline and the explaining sentence for a failure; the address fills in its host, port or
// path. Plain text.
struct NavigateErrorTexts
{
    QString title;
    QString headline;
    QString detail;
    QString retry;
};
NavigateErrorTexts NavigateErrorTextsOf(const orv::webcontrol::NavigateErrorInfo& error, bool workingOffline);

// The whole page, HTML-escaped; empty for a failure whose page the engine tells truly itself (an
// HTTP status the server answered with).
QString NavigateErrorPageHtml(const orv::webcontrol::NavigateErrorInfo& error, bool workingOffline);
