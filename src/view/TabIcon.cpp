/*
 * Sets a tab's icon: the animation's frames while the page loads, then, through LoadFavicon, the
 * cached site icon for the page's address or the default icon. When no cache file exists,
 * LoadFavicon starts a background fetch, and OnSiteIconFetched installs the result if it is for
 * the same file. Results are written through State's references into the view's members.
 */
#include "TabIcon.h"

#include "BrowserViewHost.h"
#include "LoadingIconAnimation.h"
#include "OrvDoc.h"
#include "SiteIcon.h"

#include "commands/CommandIds.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"
#include "platform/toolkit/ImageManager.h"
#include "platform/webcontrol/WebBrowser.h"
#include "settings/FrameSettings.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

TabIcon::TabIcon(CView& view, orv::webcontrol::WebBrowser& browser, LoadingIconAnimation& animation,
                 TabIconHost& host, State state)
    : m_view(view), m_browser(browser), m_animation(animation), m_host(host), m_state(state)
{
    // Each frame also becomes pageIcon, so readers of the view's members see the current frame.
    connect(&m_animation, &LoadingIconAnimation::frameShown, this, [this](const QIcon& icon, int) {
        m_state.pageIcon = icon;
        SetTabIcon(icon);
    });
    // Every tab listens to the one shared fetcher; OnSiteIconFetched keeps only its own file.
    connect(&SiteIconFetcher::instance(), &SiteIconFetcher::fetched, this,
            [this](const QString& iconFile, bool) { OnSiteIconFetched(iconFile); });
}

QIcon TabIcon::DefaultPageIcon()
{
    // Built once: the theme's icon when one exists, else the style's file icon.
    static const QIcon icon = [] {
        QIcon themed = QIcon::fromTheme(QStringLiteral("text-html"));
        return themed.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileIcon) : themed;
    }();
    return icon;
}

void TabIcon::SetTabIcon(const QIcon& icon)
{
    if (CFrameWnd* frame = m_view.GetParentFrame())
        frame->GetSafeHwnd()->setWindowIcon(icon);
}

// Starting only starts the animation; stopping ends it and then loads the favicon.
void TabIcon::ShowLoadingIcon(bool start)
{
    if (start) {
        if (g_Settings.ShowTabAnimation)
            m_animation.Start();
        return;
    }
    if (g_Settings.ShowTabAnimation)
        m_animation.Stop();
    LoadFavicon();
}

void TabIcon::LoadFavicon()
{
    if (m_view.IsDestroyed())
        return;
    // Reset first, so a failed navigation or an address without an icon ends with the default icon
    // and no file.
    m_state.pageIcon = m_state.defaultIcon;
    m_state.iconFile.clear();
    const QString location = m_browser.LocationURL();
    if (m_state.navigationOk) {
        const QString iconAddress = SiteIconAddress(location);
        if (!iconAddress.isEmpty()) {
            m_state.iconFile = SiteIconCacheFolder() + SiteIconCacheFileName(iconAddress);
            if (QFile::exists(m_state.iconFile)) {
                const QIcon icon = LoadIconFile16(m_state.iconFile);
                if (!icon.isNull())
                    m_state.pageIcon = icon;
            } else if (!location.startsWith(QLatin1String("file://"))) {
                SiteIconFetcher::instance().Fetch(m_state.iconFile, iconAddress);
            }
        }
    }
    m_state.siteIcon = m_state.pageIcon;
    // A matching cacheKey means nothing replaced the default. The file name is kept while its
    // fetch runs, so OnSiteIconFetched can still match it.
    if (m_state.pageIcon.isNull() || m_state.pageIcon.cacheKey() == m_state.defaultIcon.cacheKey()) {
        if (!SiteIconFetcher::instance().IsFetching(m_state.iconFile))
            m_state.iconFile.clear();
        m_state.pageIcon = m_state.defaultIcon;
        m_state.siteIcon = m_state.defaultIcon;
    }
    SetTabIcon(m_state.pageIcon);
    if (m_host.IsActiveTabView()) {
        orv::toolkit::ImageManager::shared().setIcon(ID_ADDRESS_ICON, m_state.pageIcon, 16);
        m_host.ClearStatusProgress();
    }
    if (CBrowserViewHost* host = BrowserViewHost()) {
        if (!m_state.navigationOk)
            host->ReloadTypedAddresses();
        host->RepaintVideoAddressBox();
    }
}

void TabIcon::OnSiteIconFetched(const QString& iconFile)
{
    // Ignores other tabs' files, and this tab's earlier file once a newer page changed iconFile.
    if (iconFile.isEmpty() || iconFile != m_state.iconFile || m_view.IsDestroyed())
        return;
    const QIcon icon = LoadIconFile16(iconFile);
    // The page went into the address lists while its icon was still on its way.
    const auto* doc = dynamic_cast<const COrvDoc*>(m_view.GetDocument());
    const QString address = doc ? doc->GetUrl() : QString();
    CBrowserViewHost* host = BrowserViewHost();
    if (icon.isNull()) {
        // No icon (the site has none, or sent an error page as a success): nothing is kept and
        // the lists name no file.
        QFile::remove(iconFile);
        m_state.iconFile.clear();
        if (host && !address.isEmpty())
            host->SetAddressHistoryIcon(address, QIcon(), QString());
        return;
    }
    // Both members take the icon, and the address history entry names the file it came from.
    m_state.pageIcon = icon;
    m_state.siteIcon = icon;
    SetTabIcon(icon);
    if (m_host.IsActiveTabView())
        orv::toolkit::ImageManager::shared().setIcon(ID_ADDRESS_ICON, icon, 16);
    if (host && !address.isEmpty())
        host->SetAddressHistoryIcon(address, icon, iconFile);
}
