// Feeds in tabs: a stored or detected feed rendered into a tab, a stored feed downloaded again,
// and the detection of a tab that shows a raw feed.

#include "MainFrame.h"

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
#include <QTimer>
#include <QUrl>

namespace {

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
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly))
        return FALSE;
    const QString html = QString::fromUtf8(file.readAll());

    // The page goes into the tab it was meant for: the given view, the new tab, or the active one.
    COrvView* view = target;
    if (!view && (bNewTab || GetTabCount() == 0))
        view = ::OpenUrlInTab(bNewTab ? FALSE : TRUE, QString(), FALSE, TRUE, g_Settings.AlwaysSwitch2NewTab);
    if (!view)
        view = dynamic_cast<COrvView*>(GetActiveTabView());
    if (!view || !view->GetBrowserApp())
        return FALSE;
    view->GetBrowserApp()->SetHtml(html);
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
    if (!view || !view->GetBrowserApp())
        return;
    // Our own rendered pages are not web addresses, so rendering never detects again.
    const QString address = view->GetBrowserApp()->LocationURL();
    if (!isWebAddress(address))
        return;
    const QPointer<COrvView> alive(view);
    view->GetBrowserApp()->Document().GetBodyOuterHtml([this, alive, address](const QString& body) {
        if (!alive || !LooksLikeFeedPage(body))
            return;
        // Not from inside the engine's callback: the download waits for the network.
        QTimer::singleShot(0, this, [this, alive, address] {
            if (!alive || !alive->GetBrowserApp() || alive->GetBrowserApp()->LocationURL() != address)
                return;
            const QString config = GetConfigFolder();
            if (config.isEmpty())
                return;
            const QString target = config + QStringLiteral("rss.xml");
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            QString error;
            const bool downloaded = DownloadFeedFile(address, target, &error);
            QGuiApplication::restoreOverrideCursor();
            // Nothing is rendered from a failed download.
            if (!downloaded) {
                qWarning("Feeds: %s not downloaded: %s", qPrintable(address), qPrintable(error));
                return;
            }
            RenderFeedFile(target, FALSE, alive);
        });
    });
}
