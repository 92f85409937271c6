/*
 * Runs the video view of a browser tab. ExtractPageVideos collects video snippets for the tab's
 * address and the browser's current location, and fetches page text through DownloadPageText,
 * which a test hook can replace. OnVideoSelect turns a menu command into either one snippet or a
 * table of all of them. It hands that markup to ShowVideoPage, which runs a script in the browser
 * document and uses the answer to update the title, the page icon and the view flags.
 * m_arrPageVideos, m_nVideoSel, m_strVideoTitle and the video flags are the state these methods
 * share, while OnVideoSiteSelect only records a category and refills the site combo.
 */
#include "OrvView.h"

#include "BrowserViewHost.h"
#include "OrvDoc.h"
#include "VideoPage.h"

#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"
#include "platform/inet/InetTransfer.h"
#include "platform/toolkit/ImageManager.h"
#include "platform/webcontrol/HtmlDocument.h"
#include "platform/webcontrol/WebBrowser.h"
#include "settings/FrameSettings.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace {
// A video's command id is kFirstVideoCommand plus its index in m_arrPageVideos, so the index is
// found by subtraction in OnVideoSelect.
constexpr UINT kFirstVideoCommand = 57550;
constexpr UINT kAllVideosCommand = 57580;
// A category's command id is kFirstCategoryCommand plus its index, from 0 to 99.
constexpr UINT kFirstCategoryCommand = 57590;
// Image id under which ShowVideoPage stores the page icon in the shared image manager.
constexpr int kPageIconImage = 32777;

// Function-local static that stays empty until SetPageTextFetcherForTests sets it; an empty
// std::function tests false, so DownloadPageText then goes through the internet layer.
std::function<QString(const QString&)>& fetcherForTests()
{
    static std::function<QString(const QString&)> fetch;
    return fetch;
}

struct TextSink : orv::inet::TransferSink
{
    QByteArray body;
    bool onBlock(const char* data, qsizetype size) override
    {
        body.append(data, size);
        // Answers false once 4 MiB (4,194,304 bytes) or more have been collected; a block that
        // crosses the limit is still appended whole.
        return body.size() < 4 * 1024 * 1024;
    }
};
} // namespace

void COrvView::MapVideoMessages()
{
    // Both message parameters are ignored; the notice's answer is stored as 1 or 0, so a false
    // answer makes the check below skip every later notice.
    MapMessage(UM_REMOVE_NOISE_NOTICE, [](WPARAM, LPARAM) {
        // Two watch pages in a row post twice; the first answer may have turned the notice off.
        if (!g_Settings.PromptVideoView2)
            return LRESULT(0);
        if (CBrowserViewHost* host = BrowserViewHost())
            g_Settings.PromptVideoView2 = host->ShowRemoveNoiseNotice(TRUE) ? 1 : 0;
        return LRESULT(0);
    });
}

void COrvView::SetPageTextFetcherForTests(std::function<QString(const QString&)> fetch)
{
    fetcherForTests() = std::move(fetch);
}

QString COrvView::DownloadPageText(const QString& url)
{
    // A set test fetcher replaces the transfer entirely, so tests never reach the network.
    if (const auto& fetch = fetcherForTests())
        return fetch(url);
    // Through the internet layer, with the page's own scheme and port.
    orv::inet::Request request;
    request.url = url;
    request.headers = {QByteArrayLiteral("Accept-Ranges: bytes")};
    request.blockSize = 4096;
    request.connectTimeoutMs = 10000;
    TextSink sink;
    orv::inet::Transfer transfer;
    // A failed transfer gives an empty string, the same as an empty page; the body is always
    // decoded as UTF-8.
    if (!transfer.perform(request, sink))
        return QString();
    return QString::fromUtf8(sink.body);
}

void COrvView::ExtractPageVideos()
{
    m_arrPageVideos.clear();
    COrvDoc* doc = GetOrvDoc();
    // Either address is empty when there is no document or no browser; both go to
    // ExtractVideoSnippets together with the download callback.
    const QString tabAddress = doc ? doc->GetUrl() : QString();
    const QString pageAddress = m_pBrowser ? m_pBrowser->LocationURL() : QString();
    m_arrPageVideos = ExtractVideoSnippets(tabAddress, pageAddress,
                                           [this](const QString& url) { return DownloadPageText(url); });
}

QString COrvView::BuildVideoTable() const
{
    return BuildVideoTableMarkup(m_arrPageVideos);
}

void COrvView::ShowVideoPage(const QString& markup, std::function<void()> done)
{
    // LoadFavicon runs even without a browser, but then the function returns before the script and
    // done is never called.
    LoadFavicon(this);
    if (!m_pBrowser)
        return;
    // The title set now, or none while the welcome shows.
    const bool welcome = m_bVideoWelcome;
    // The welcome flag is read now and captured, so a change to m_bVideoWelcome after this call
    // does not change how the answer is handled.
    const QJsonValue titleArg = welcome ? QJsonValue() : QJsonValue(m_strVideoTitle);
    const QJsonArray args{VideoFramePage(), VideoContentPage(markup, m_strVideoTitle), titleArg};
    // The answer can arrive after the view is gone; the QPointer reads null then, and only done
    // runs.
    QPointer<COrvView> self(this);
    m_pBrowser->Document().Call(VideoPageScript(), args, [self, done, welcome](const QJsonValue& result) {
        if (!self || !result.isObject()) {
            if (done)
                done();
            return;
        }
        const QJsonObject answer = result.toObject();
        // The script answers with an object holding blank and title; any other answer skips every
        // update and only calls done.
        const bool blank = answer.value(QLatin1String("blank")).toBool();
        const QString pageTitle = answer.value(QLatin1String("title")).toString();
        CBrowserViewHost* host = BrowserViewHost();
        if (welcome) {
            if (!blank) {
                self->m_strVideoTitle = pageTitle;
            } else if (pageTitle.isEmpty() || pageTitle.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0) {
                self->m_strVideoTitle = pageTitle;
                self->m_hPageIcon = QApplication::windowIcon();
                // The old icons under the page-icon id are removed before the application icon is
                // stored there at 16 pixels.
                orv::toolkit::ImageManager::shared().removeIcons(kPageIconImage);
                orv::toolkit::ImageManager::shared().setIcon(kPageIconImage, self->m_hPageIcon, 16);
                if (host)
                    host->RefreshLayout();
            }
        } else if (host && self->IsActiveTabView()) {
            // The host adds the program name.
            host->SetMainCaption(self->m_strVideoTitle);
        }
        // Set only on a usable answer while the view still exists.
        self->m_bVideoView = true;
        self->m_bVideoPageShown = true;
        if (done)
            done();
    });
}

void COrvView::OnVideoSelect(UINT id)
{
    // Example: id 57552 gives index 2; an id below kFirstVideoCommand gives a negative index and
    // falls through to the other branches.
    const int index = int(id) - int(kFirstVideoCommand);
    CBrowserViewHost* host = BrowserViewHost();
    COrvDoc* doc = GetOrvDoc();
    if (host)
        host->SetVideoAddressText(doc ? doc->GetUrl() : QString());
    m_bVideoWelcome = false;
    m_strVideoTitle = doc ? doc->GetTitle() : QString();
    // A valid index wins over kAllVideosCommand: with more than 30 snippets, that id selects
    // snippet 30 instead of the table.
    if (index >= 0 && index < m_arrPageVideos.size()) {
        m_nVideoSel = index;
        // ShowVideoPage reads m_bVideoWelcome, which was just set to false, so the document title
        // is passed to the script.
        ShowVideoPage(m_arrPageVideos.at(index));
    } else if (id == kAllVideosCommand) {
        ShowVideoPage(BuildVideoTable());
        m_nVideoSel = -1;
    } else {
        // -1 marks the table of all videos and -2 an id that matched neither a snippet nor the
        // table.
        m_nVideoSel = -2;
    }
    m_bNoiseRemoved = true;
    m_bVideoView = true;
    // From here on m_bVideoWelcome is true again; the pending answer uses the value captured when
    // ShowVideoPage was called.
    m_bVideoWelcome = true;
    if (host) {
        host->ApplyVideoViewLayout(true);
        // Noise removal is offered only when the page had snippets.
        host->EnableRemoveNoise(!m_arrPageVideos.isEmpty());
    }
    m_strVideoTitle = doc ? doc->GetTitle() : QString();
}

void COrvView::OnVideoSiteSelect(UINT id)
{
    const int index = int(id) - int(kFirstCategoryCommand);
    // Only indices 0 to 99 are accepted, e.g. id 57595 gives category 5; any other id returns with
    // nothing changed.
    if (index < 0 || index > 99)
        return;
    m_nVideoCategory = index;
    if (CBrowserViewHost* host = BrowserViewHost())
        host->FillVideoSiteCombo(index);
}
