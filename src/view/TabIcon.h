#pragma once

// The icon of a tab's page, on its tab and in the address box: the loading animation's frames
// while the page loads, then the site's icon from the icon cache (fetched into it when missing),
// else the default page icon.

#include "platform/Win32Types.h"

#include <QIcon>
#include <QObject>
#include <QString>

class CView;
class LoadingIconAnimation;
namespace orv::webcontrol { class WebBrowser; }

// What the tab icon asks of the view it serves.
class TabIconHost
{
public:
    virtual ~TabIconHost() = default;
    // The view is the active tab's: the address box and the status bar show its page.
    virtual bool IsActiveTabView() const = 0;
    virtual void ClearStatusProgress() = 0;
};

class TabIcon : public QObject
{
public:
    // The view's members the tab workspace and the address lists read, which the icon writes.
    struct State
    {
        QIcon& pageIcon;
        QIcon& siteIcon;
        QString& iconFile;
        const QIcon& defaultIcon;
        // The page's navigation did not fail.
        const BOOL& navigationOk;
    };

    TabIcon(CView& view, orv::webcontrol::WebBrowser& browser, LoadingIconAnimation& animation,
            TabIconHost& host, State state);

    // The icon of a page without one of its own.
    static QIcon DefaultPageIcon();

    void SetTabIcon(const QIcon& icon);
    void ShowLoadingIcon(bool start);
    void LoadFavicon();

private:
    void OnSiteIconFetched(const QString& iconFile);

    CView& m_view;
    orv::webcontrol::WebBrowser& m_browser;
    LoadingIconAnimation& m_animation;
    TabIconHost& m_host;
    State m_state;
};
