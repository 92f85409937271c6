#pragma once

// The one browsing profile of the process: persistent storage in the per-user folder, shared
// by every tab; the request filter where the content filter plugs in; the handlers of the
// program's own schemes; the download hook.

#include "PageLogins.h"
#include "WebControlTypes.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class QWebEngineProfile;
class QWebEngineDownloadRequest;

namespace orv::webcontrol {

class WebBrowser;
class BrowserPage;
class CookieMirror;
class EngineDownloadWindow;

// Kinds of resources a request filter sees.
enum class ResourceType { MainFrame, SubFrame, Stylesheet, Script, Image, Font, Object, Media,
                          Xhr, Favicon, Other };

struct ResourceRequest
{
    QUrl url;
    QUrl firstPartyUrl;  // the address of the top-level page that asked
    ResourceType type = ResourceType::Other;
    QByteArray method;
};

// A request filter's answer: let it pass, refuse it, or answer it from another address
// (for example the program's own scheme).
struct RequestVerdict
{
    enum Action { Allow, Block, Redirect };
    Action action = Allow;
    QUrl redirectUrl;
};

using RequestFilter = std::function<RequestVerdict(const ResourceRequest&)>;

// The answer of an internal scheme handler for one address.
struct SchemeReply
{
    bool found = false;
    QByteArray mimeType = "text/html";
    QByteArray data;
};

using SchemeAnswer = std::function<SchemeReply(const QUrl&)>;

// Takes over a download the page starts: true when it took it (the engine then drops its own).
using DownloadHook = std::function<bool(const DownloadInfo&, WebBrowser* origin)>;

// Where a download the control keeps itself goes: the chosen path, empty when the user cancelled.
// The default asks with a save dialog; tests replace it.
using SavePathChooser = std::function<QString(const QString& suggestedPath)>;

// Declares the program's own schemes to the engine. Must run before the application object
// exists (the engine locks its scheme list when it starts).
void RegisterInternalSchemes(const QList<QByteArray>& schemes);

class WebProfile : public QObject
{
    Q_OBJECT
public:
    // The profile of the process, made on first use; its data lives in
    // <app-data folder>/WebEngine, where the app-data folder is $XDG_DATA_HOME/Orvella.
    static WebProfile& instance();
    // Runs the setup on the profile now when it exists, otherwise as soon as it is made, so
    // that a caller can configure it without making it early.
    static void whenCreated(std::function<void(WebProfile&)> setup);

    QString storagePath() const;

    // Makes the page the next browser takes and has the engine set it up now, its process
    // included, so that this runs while the window is built rather than on the first page's way.
    void prepareFirstPage();

    void setRequestFilter(RequestFilter filter);
    void installSchemeHandler(const QByteArray& scheme, SchemeAnswer answer);
    void setDownloadHook(DownloadHook hook);
    void setSavePathChooser(SavePathChooser chooser);
    // For the windows of downloads that start from now on.
    void setDownloadFigureTexts(DownloadFigureTexts texts);

    // The engine's cookies as Netscape cookie-file lines, for transfers made outside the engine,
    // which send each only where it belongs. Any thread.
    QList<QByteArray> cookieLines() const;
    // The User-Agent the engine sends.
    QString userAgent() const;
    // The logins the user gave the pages during this run, for transfers made outside the engine.
    // Any thread.
    PageLogins& pageLogins() { return m_pageLogins; }

    // The user's style sheet, applied to every page and frame loaded from now on; empty text
    // takes it away.
    void setUserStyleSheet(const QString& css);

    // Mute of page audio for every tab, present and future.
    void setAudioMuted(bool muted);
    // Empties the profile's HTTP cache (the switch between the views does it).
    void clearHttpCache();
    // Deletes every cookie of the profile, the stored ones too.
    void deleteAllCookies();
    bool isAudioMuted() const { return m_audioMuted; }

signals:
    void audioMutedChanged(bool muted);
    // The engine has set up the prepared page.
    void firstPagePrepared();

private:
    friend class WebBrowser;
    WebProfile();
    ~WebProfile() override;

    QWebEngineProfile* engineProfile() const { return m_profile; }
    // The prepared page, once; null when none waits.
    BrowserPage* takePreparedPage();
    void onDownloadRequested(QWebEngineDownloadRequest* download);

    void keepDownload(QWebEngineDownloadRequest* download);
    bool isDownloadPathTaken(const QString& path) const;
    QString freeDownloadPath(const QString& path) const;
    void resumeKeptDownload(QWebEngineDownloadRequest* download, EngineDownloadWindow* window);
    void cascadeDownloadWindow(EngineDownloadWindow* window);

    class Interceptor;
    class SchemeHandler;

    QWebEngineProfile* m_profile = nullptr;
    QPointer<BrowserPage> m_preparedPage;
    Interceptor* m_interceptor = nullptr;
    DownloadHook m_downloadHook;
    SavePathChooser m_savePathChooser;
    DownloadFigureTexts m_figureTexts;
    CookieMirror* m_cookies = nullptr;
    // Downloads the control keeps, by the engine's id, with the window that shows each.
    QHash<quint32, QPointer<EngineDownloadWindow>> m_keptDownloads;
    bool m_audioMuted = false;
    PageLogins m_pageLogins;
};

} // namespace orv::webcontrol
