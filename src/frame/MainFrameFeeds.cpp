// Feeds in tabs: a stored or detected feed rendered into a tab, a stored feed downloaded again,
// and the detection of a tab that shows a raw feed.

#include "MainFrame.h"

#include "platform/os/ReadableFiles.h"

#include "navigation/FeedFetch.h"
#include "navigation/Feeds.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "tabs/TabOpening.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "platform/webcontrol/HtmlDocument.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

namespace {

// The frame's feed downloads, made at the first.
CFeedFetch* feedFetch(QObject* frame)
{
    auto* fetch = frame->findChild<CFeedFetch*>(QString(), Qt::FindDirectChildrenOnly);
    return fetch ? fetch : new CFeedFetch(frame);
}

bool isWebAddress(const QString& address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

BOOL CMainFrame::RenderFeedFile(const QString& path, BOOL bNewTab, COrvView* target)
{
    QString address;
    if (!ReadFeedAddress(path, &address))
        return FALSE;
    const QString config = GetConfigFolder();
    if (config.isEmpty())
        return FALSE;
    const QString page = config + QStringLiteral("rss.html");
    QString title;
    if (!ConvertFeedToHtml(path, page, &title))
        return FALSE;
    const std::optional<QByteArray> written = orv::os::readRegularFile(page);
    if (!written)
        return FALSE;
    const QString html = QString::fromUtf8(*written);

    // The page goes into the tab it was meant for: the given view, the new tab, or the active one.
    COrvView* view = target;
    if (!view && (bNewTab || GetTabCount() == 0))
        view = ::OpenUrlInTab(bNewTab ? FALSE : TRUE, QString(), FALSE, TRUE, g_Settings.AlwaysSwitch2NewTab);
    if (!view)
        view = dynamic_cast<COrvView*>(GetActiveTabView());
    if (!view || !view->GetBrowserApp())
        return FALSE;
    // The page stands for the feed's address, which Refresh and the feeds pane's update use.
    view->GetBrowserApp()->SetHtml(html, QUrl(address));
    if (COrvDoc* doc = view->GetOrvDoc()) {
        doc->SetTitle(title);
        doc->SetUrl(address);
    }
    if (view == GetActiveTabView())
        ::SetAddressBarText(address, this);
    return TRUE;
}

void CMainFrame::UpdateFeedFile(const QString& path, BOOL bRender)
{
    QString address;
    if (!ReadFeedAddress(path, &address))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool downloaded = DownloadFeedFile(address, path, &error);
    QGuiApplication::restoreOverrideCursor();
    if (!downloaded) {
        qWarning("Feeds: %s not updated: %s", qPrintable(address), qPrintable(error));
        return;
    }
    if (!bRender)
        return;
    auto* view = dynamic_cast<COrvView*>(GetActiveTabView());
    COrvDoc* doc = view ? view->GetOrvDoc() : nullptr;
    if (doc && doc->GetUrl() == address)
        RenderFeedFile(path, FALSE, view);
}

void CMainFrame::DetectFeedPage(COrvView* view)
{
    orv::webcontrol::WebBrowser* browser = view ? view->GetBrowserApp() : nullptr;
    if (!browser)
        return;
    // Our own rendered pages are not detected again; a raw feed gone back to stays as it is, so
    // that Back leads past it.
    if (browser->ShowsWrittenPage() || browser->CurrentNavigationKind() == orv::webcontrol::NavigationKind::BackForward)
        return;
    const QString address = browser->LocationURL();
    if (!isWebAddress(address))
        return;
    const QPointer<COrvView> alive(view);
    const auto stillShown = [alive, address] {
        return alive && alive->GetBrowserApp() && !alive->GetBrowserApp()->ShowsWrittenPage()
               && alive->GetBrowserApp()->LocationURL() == address;
    };
    browser->Document().GetSummary(1000, [this, alive, address, stillShown](const orv::webcontrol::DocumentSummary& page) {
        if (!stillShown() || !LooksLikeFeedPage(page.contentType, page.sourceRoot, page.bodyStart))
            return;
        const QString config = GetConfigFolder();
        if (config.isEmpty())
            return;
        const QString target = config + QStringLiteral("rss.xml");
        // The feed's server is waited for on a thread of its own; the tab is rendered when the
        // file is there and the tab still shows the feed.
        feedFetch(this)->Start(address, target, [this, alive, address, target, stillShown](bool ok, const QString& error) {
            if (!ok) {
                qWarning("Feeds: %s not downloaded: %s", qPrintable(address), qPrintable(error));
                return;
            }
            if (stillShown())
                RenderFeedFile(target, FALSE, alive);
        });
    });
}
