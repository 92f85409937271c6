#pragma once

// Real tabs in a test frame: an address opened in a new tab, waited for until its page is in.

#include "BrowserTestKit.h"

#include "tabs/TabOpening.h"
#include "view/OrvView.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QSignalSpy>
#include <QUrl>

namespace mainframe_test {

// The new tab's view once its top-level document completed; null when it did not.
inline COrvView* openTab(const QUrl& url, BOOL activate = TRUE)
{
    COrvView* view = OpenUrlInTab(FALSE, url.toString(), FALSE, FALSE, activate);
    if (!view)
        return nullptr;
    QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
    return browsertest::waitForTopLevel(done) ? view : nullptr;
}

} // namespace mainframe_test
