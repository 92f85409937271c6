#pragma once

// The page a tab shows when the process that ran its page ended: it says how, and offers the
// page again. The address and title are the page's own, HTML-escaped here.

#include "platform/webcontrol/WebControlTypes.h"

#include <QString>

// The sentence that says how the page stopped.
QString PageEndedText(orv::webcontrol::PageEnd how);

// The whole page, titled as the page was, with a link that loads the address again.
QString PageEndedPage(orv::webcontrol::PageEnd how, const QString& address, const QString& title);
