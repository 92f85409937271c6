#pragma once

// The Search side pane: the page "search.htm" of the Config folder in a web browser control of
// its own, outside the tabs. Windows its page opens become new tabs, under the pop-up rule.

#include "platform/Win32Types.h"
#include "platform/webcontrol/WebBrowserHost.h"

#include <QWidget>

#include <functional>

namespace orv::webcontrol {
class WebBrowser;
}

class CExplorerBar : public QWidget, public orv::webcontrol::WebBrowserHost
{
    Q_OBJECT
public:
    explicit CExplorerBar(QWidget* parent = nullptr);
    ~CExplorerBar() override;

    // Makes the browser once and loads the search page: 0, or -1 when it cannot be made.
    int CreateBrowser();
    orv::webcontrol::WebBrowser* Browser() const { return m_pBrowser; }

    // Opens a new tab whose address reads "Search Result" and answers its browser (null: none);
    // the frame sets it.
    std::function<orv::webcontrol::WebBrowser*()> m_openResultTab;

    // WebBrowserHost
    orv::webcontrol::WebBrowser* CreateNewWindow(orv::webcontrol::WebBrowser& opener,
                                                 const orv::webcontrol::NewWindowInfo& info) override;

private:
    orv::webcontrol::WebBrowser* m_pBrowser = nullptr;
};
