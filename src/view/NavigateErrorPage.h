#pragma once

// The page a tab shows when its page could not be loaded: it says what happened in plain words,
// in place of the engine's own page, and offers the address again.

#include "platform/webcontrol/WebControlTypes.h"

#include <QString>

// What the program knows of a page it refused itself.
struct RefusalContext
{
    bool workingOffline = false;
    QString filterEntry; // the content filter's entry the address holds; empty for none
};

// The texts of the page for a failure; the address fills in its host, port or path. Plain text.
struct NavigateErrorTexts
{
    QString title;
    QString headline;
    QString detail;
    QString retry;
};
NavigateErrorTexts NavigateErrorTextsOf(const orv::webcontrol::NavigateErrorInfo& error, const RefusalContext& refusal);

// The whole page, HTML-escaped; empty for a failure whose page the engine tells truly itself (an
// HTTP status the server answered with).
QString NavigateErrorPageHtml(const orv::webcontrol::NavigateErrorInfo& error, const RefusalContext& refusal);
