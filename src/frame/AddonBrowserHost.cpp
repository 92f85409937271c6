/*
 * Gives add-ons a browser host whose calls go to the browser of whichever tab is active at that
 * moment, looked up again on each call. Each method wraps one browser operation in call, which
 * does nothing and returns false when there is no active view or that view has no browser.
 * InstallAddonBrowserHost registers or clears the single static instance.
 */
#include "AddonBrowserHost.h"

#include "addons/AddToolWnd.h"
#include "view/OrvView.h"
#include "view/PageCapture.h"

#include "platform/webcontrol/WebBrowser.h"

namespace {

class FrameAddonBrowserHost final : public CAddonBrowserHost
{
public:
    bool Navigate(const QString& url) override
    {
        return call([&](orv::webcontrol::WebBrowser* browser) { browser->Navigate(url); });
    }
    bool GoBack() override { return call([](orv::webcontrol::WebBrowser* browser) { browser->GoBack(); }); }
    bool GoForward() override { return call([](orv::webcontrol::WebBrowser* browser) { browser->GoForward(); }); }
    bool Refresh() override { return call([](orv::webcontrol::WebBrowser* browser) { browser->Refresh(); }); }
    bool Stop() override { return call([](orv::webcontrol::WebBrowser* browser) { browser->Stop(); }); }
    bool GetLocationURL(QString* url) override
    {
        // The out-pointer is written only when a browser exists; on false it keeps what it held.
        return call([&](orv::webcontrol::WebBrowser* browser) { *url = browser->LocationURL(); });
    }
    bool GetLocationName(QString* title) override
    {
        return call([&](orv::webcontrol::WebBrowser* browser) { *title = browser->LocationName(); });
    }

private:
    // The browser of the view active at the moment of the call.
    template<typename Work>
    static bool call(Work work)
    {
        // An active view that is not a COrvView casts to null and is treated like no view at all.
        auto* view = dynamic_cast<COrvView*>(GetActiveTabViewLocked());
        orv::webcontrol::WebBrowser* browser = view ? view->GetBrowserApp() : nullptr;
        if (!browser)
            return false;
        work(browser);
        return true;
    }
};

} // namespace

void InstallAddonBrowserHost(bool install)
{
    // A function-local static, so the host lives until exit and installing again passes the same
    // object.
    static FrameAddonBrowserHost host;
    SetAddonBrowserHost(install ? &host : nullptr);
}
