/*
 * Defines the two page flags and resolves the view host: one set through SetBrowserViewHost wins,
 * otherwise the main window if it implements CBrowserViewHost.
 */
#include "BrowserViewHost.h"

#include "platform/framework/WinApp.h"

BYTE g_bOpeningTab = 0;
BYTE g_bDownloadHandedOff = 0;

namespace {

CBrowserViewHost*& explicitHost()
{
    static CBrowserViewHost* host = nullptr;
    return host;
}

} // namespace

CBrowserViewHost* BrowserViewHost()
{
    if (CBrowserViewHost* host = explicitHost())
        return host;
    return dynamic_cast<CBrowserViewHost*>(AfxGetMainWnd());
}

void SetBrowserViewHost(CBrowserViewHost* host)
{
    explicitHost() = host;
}
