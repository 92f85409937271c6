#include "WebProfile.h"

#include "BrowserParts.h"
#include "CookieMirror.h"
#include "EngineDownloadWindow.h"
#include "PageComposition.h"
#include "UrlHistory.h"
#include "WebBrowser.h"

#include "platform/os/PrivateFiles.h"
#include "platform/os/SuggestedFileName.h"
#include "platform/os/UnaskedWindows.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <utility>
#include <vector>

namespace orv::webcontrol {

namespace {

WebProfile* g_profile = nullptr;

std::vector<std::function<void(WebProfile&)>>& pendingSetups()
{
    static std::vector<std::function<void(WebProfile&)>> setups;
    return setups;
}

const QString kUserStyleSheetScript = QStringLiteral("orvella-user-style-sheet");

ResourceType toResourceType(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame: return ResourceType::MainFrame;
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame: return ResourceType::SubFrame;
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet: return ResourceType::Stylesheet;
    case QWebEngineUrlRequestInfo::ResourceTypeScript: return ResourceType::Script;
    case QWebEngineUrlRequestInfo::ResourceTypeImage: return ResourceType::Image;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource: return ResourceType::Font;
    case QWebEngineUrlRequestInfo::ResourceTypeObject:
    case QWebEngineUrlRequestInfo::ResourceTypePluginResource: return ResourceType::Object;
    case QWebEngineUrlRequestInfo::ResourceTypeMedia: return ResourceType::Media;
    case QWebEngineUrlRequestInfo::ResourceTypeXhr: return ResourceType::Xhr;
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon: return ResourceType::Favicon;
    default: return ResourceType::Other;
    }
}

// The file system's 255 bytes less the engine's ".crdownload" while the file comes in.
constexpr int kMaxEngineNameBytes = 240;
// A page opened from disk shows what sits in its own folder (pictures, style sheets, scripts,
// fonts) but reads nothing else: no file outside that folder, no file by script request.
bool localLoadAllowed(const QWebEngineUrlRequestInfo& info)
{
    const QUrl target = info.requestUrl();
    if (!target.isLocalFile() || info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return true;
    const QUrl page = info.firstPartyUrl();
    if (!page.isLocalFile())
        return false;
    switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        break;
    default:
        return false;
    }
    const QString folder = QFileInfo(QFileInfo(page.toLocalFile()).absolutePath()).canonicalFilePath();
    const QString file = QFileInfo(target.toLocalFile()).canonicalFilePath();
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + u'/');
}

// The window of the page that started a download owns its Save As, so it opens above it.
QWidget* saveAsOwner(QWebEngineDownloadRequest* download)
{
    if (QWebEnginePage* page = download->page()) {
        if (QWebEngineView* view = QWebEngineView::forPage(page))
            return view->window();
    }
    return QApplication::activeWindow();
}

QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Orvella");
}

// Where the save question starts: the user's downloads folder. It is the user's own folder, made
// when missing as browsers do; nothing a server names is ever made before the user answers.
QString downloadsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || QDir(folder).isRoot() || !QDir().mkpath(folder))
        folder = QDir::homePath();
    return folder;
}


} // namespace

void RegisterInternalSchemes(const QList<QByteArray>& schemes)
{
    for (const QByteArray& name : schemes) {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

class WebProfile::Interceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    RequestFilter filter;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!localLoadAllowed(info)) {
            info.block(true);
            return;
        }
        if (!filter)
            return;
        ResourceRequest request;
        request.url = info.requestUrl();
        request.firstPartyUrl = info.firstPartyUrl();
        request.type = toResourceType(info.resourceType());
        request.method = info.requestMethod();
        const RequestVerdict verdict = filter(request);
        if (verdict.action == RequestVerdict::Block)
            info.block(true);
        else if (verdict.action == RequestVerdict::Redirect && verdict.redirectUrl.isValid())
            info.redirect(verdict.redirectUrl);
    }
};

class WebProfile::SchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    SchemeHandler(SchemeAnswer answer, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), m_answer(std::move(answer)) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const SchemeReply reply = m_answer(job->requestUrl());
        if (!reply.found) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(reply.data);
        buffer->open(QIODevice::ReadOnly);
        job->reply(reply.mimeType, buffer);
    }

private:
    SchemeAnswer m_answer;
};

WebProfile& WebProfile::instance()
{
    if (!g_profile) {
        g_profile = new WebProfile;
        // The engine tears itself down in a post routine of the application object; the
        // profile has to go first, and routines added later run earlier.
        qAddPostRoutine([] {
            // A page the engine still prints cannot be deleted, nor its profile: both are left
            // to the end of the process.
            if (!WebBrowser::FinishKeptPrints(std::chrono::milliseconds(0)))
                return;
            delete g_profile;
            g_profile = nullptr;
        });
        std::vector<std::function<void(WebProfile&)>> setups;
        setups.swap(pendingSetups());
        for (const auto& setup : setups)
            setup(*g_profile);
    }
    return *g_profile;
}

void WebProfile::whenCreated(std::function<void(WebProfile&)> setup)
{
    if (!setup)
        return;
    if (g_profile)
        setup(*g_profile);
    else
        pendingSetups().push_back(std::move(setup));
}

WebProfile::WebProfile()
{
    // Before the engine starts: it takes the scene graph's choice for its own drawing.
    ChoosePageComposition();
    m_profile = new QWebEngineProfile(QStringLiteral("Orvella"), this);
    const QString path = appDataFolder() + QStringLiteral("/WebEngine");
    // Cookies, history and cache are the user's alone.
    orv::os::ensurePrivateFolder(path);
    m_profile->setPersistentStoragePath(path);
    m_profile->setCachePath(path + QStringLiteral("/Cache"));
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);

    QWebEngineSettings* settings = m_profile->settings();
    // A page opened from disk shows the files of its own folder (the interceptor keeps it
    // there); it sends nothing anywhere.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Windows that scripts open reach NewWindow3, where the program's pop-up rules decide.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);

    // Transfers outside the engine (the download manager) send what the page would send.
    m_cookies = new CookieMirror(this);
    QWebEngineCookieStore* store = m_profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) { m_cookies->add(cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) { m_cookies->remove(cookie); });
    store->loadAllCookies();

    m_interceptor = new Interceptor(this);
    m_profile->setUrlRequestInterceptor(m_interceptor);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            &WebProfile::onDownloadRequested);
    // The engine's own record of visited links is history too: links no longer show as visited.
    connect(&UrlHistory::shared(), &UrlHistory::cleared, m_profile, &QWebEngineProfile::clearAllVisitedLinks);
}

WebProfile::~WebProfile()
{
    // The engine cannot take a download up again at the next start.
    for (const QPointer<EngineDownloadWindow>& window : std::as_const(m_keptDownloads)) {
        if (window)
            window->abandon();
    }
    // Pages go before their profile.
    delete m_preparedPage.data();
    delete m_profile;
}

void WebProfile::prepareFirstPage()
{
    if (m_preparedPage)
        return;
    m_preparedPage = new BrowserPage(m_profile, nullptr);
    // Running a script needs the page's engine side and process, so the engine makes them now.
    m_preparedPage->runJavaScript(QStringLiteral("0"), [this](const QVariant&) { emit firstPagePrepared(); });
}

BrowserPage* WebProfile::takePreparedPage()
{
    return std::exchange(m_preparedPage, nullptr).data();
}

QString WebProfile::storagePath() const
{
    return m_profile->persistentStoragePath();
}

void WebProfile::setRequestFilter(RequestFilter filter)
{
    m_interceptor->filter = std::move(filter);
}

void WebProfile::installSchemeHandler(const QByteArray& scheme, SchemeAnswer answer)
{
    if (const QWebEngineUrlSchemeHandler* old = m_profile->urlSchemeHandler(scheme)) {
        m_profile->removeUrlSchemeHandler(const_cast<QWebEngineUrlSchemeHandler*>(old));
        delete old;
    }
    m_profile->installUrlSchemeHandler(scheme, new SchemeHandler(std::move(answer), this));
}

void WebProfile::setDownloadHook(DownloadHook hook)
{
    m_downloadHook = std::move(hook);
}

void WebProfile::setUserStyleSheet(const QString& css)
{
    QWebEngineScriptCollection* scripts = m_profile->scripts();
    const QList<QWebEngineScript> old = scripts->find(kUserStyleSheetScript);
    for (const QWebEngineScript& script : old)
        scripts->remove(script);
    if (css.isEmpty())
        return;
    // The text goes into the script JSON-encoded; the style element is the last of the head,
    // so the user's rules win over the page's of equal weight.
    const QString text = QString::fromUtf8(QJsonDocument(QJsonArray{css}).toJson(QJsonDocument::Compact));
    QWebEngineScript script;
    script.setName(kUserStyleSheetScript);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QStringLiteral("(function(){var css=%1[0];var s=document.createElement('style');"
                                        "s.setAttribute('data-orvella','user');s.textContent=css;"
                                        "(document.head||document.documentElement).appendChild(s);})();")
                             .arg(text));
    scripts->insert(script);
}

void WebProfile::setSavePathChooser(SavePathChooser chooser)
{
    m_savePathChooser = std::move(chooser);
}

void WebProfile::setDownloadFigureTexts(DownloadFigureTexts texts)
{
    m_figureTexts = std::move(texts);
}

QList<QByteArray> WebProfile::cookieLines() const
{
    return m_cookies->netscapeLines();
}

QString WebProfile::userAgent() const
{
    return m_profile->httpUserAgent();
}

void WebProfile::setAudioMuted(bool muted)
{
    if (m_audioMuted == muted)
        return;
    m_audioMuted = muted;
    emit audioMutedChanged(muted);
}

void WebProfile::clearHttpCache()
{
    if (m_profile)
        m_profile->clearHttpCache();
}

void WebProfile::deleteAllCookies()
{
    // The mirror hears of each removal from the store.
    if (m_profile)
        m_profile->cookieStore()->deleteAllCookies();
}

void WebProfile::onDownloadRequested(QWebEngineDownloadRequest* download)
{
    // "Save As" of a page comes this way too; it was asked for with its path and goes on.
    if (download->isSavePageDownload()) {
        download->accept();
        if (WebBrowser* origin = WebBrowser::fromPage(download->page()))
            origin->onPageSaveStarted(download);
        return;
    }
    // A page's download comes whatever the user is doing (a page that starts it by itself, a
    // server's answer long after the click): its questions and windows open by themselves.
    const orv::os::UnaskedWork unasked;
    // The engine retries an interrupted download by itself and hands it in again under its id:
    // it goes on to the place already chosen, in the window already shown, without asking again.
    if (const auto kept = m_keptDownloads.constFind(download->id()); kept != m_keptDownloads.cend()) {
        resumeKeptDownload(download, kept.value());
        return;
    }
    DownloadInfo info;
    info.url = download->url();
    info.suggestedFileName = download->suggestedFileName();
    info.mimeType = download->mimeType();
    info.totalBytes = download->totalBytes();

    // A handler of the event may close the tab: the hook then gets no browser.
    const QPointer<WebBrowser> origin = WebBrowser::fromPage(download->page());
    // The Save As of the page the user was going to answers their action: what they typed ahead
    // goes into it.
    const orv::os::AnswerFor answer(origin && origin->NavigationPending() ? origin->widget() : nullptr);
    // The engine holds the page's loads until its question is answered.
    if (origin)
        origin->questionAsked();
    bool cancel = false;
    if (origin)
        emit origin->FileDownload(info, &cancel);
    if (!cancel && m_downloadHook && m_downloadHook(info, origin.data()))
        cancel = true;
    if (cancel)
        download->cancel();
    else
        keepDownload(download);
    if (origin)
        origin->questionAnswered();
}

namespace {
// The engine names a file after its address's last path segment decoded, an encoded "/" turned
// into a folder ("a%2Fb.bin" gives "a/b.bin"): such a name is the segment's, "/" and all.
QString NameInAddress(const QString& suggested, const QUrl& url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    const QString segment = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(u'/') + 1).toUtf8());
    if (suggested != segment)
        return suggested;
    QString name = segment;
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    return name;
}
} // namespace

// No hook took the download: the control asks where to save it and shows its own window.
void WebProfile::keepDownload(QWebEngineDownloadRequest* download)
{
    // The engine joins the server's name to its folder as it stands, so "../../x" or "/tmp/x"
    // would lead out of it: only the last component of the server's name is offered, and the
    // folder is the user's downloads folder, never one the engine derived from that name.
    QString name = orv::os::safeSuggestedFileName(NameInAddress(download->suggestedFileName(), download->url()));
    if (name.isEmpty())
        name = orv::os::safeSuggestedFileName(download->downloadFileName());
    if (name.isEmpty())
        name = QStringLiteral("download");
    // The engine writes to the name with a suffix of its own until the file is complete.
    name = orv::os::cutFileNameKeepingExtension(name, kMaxEngineNameBytes);
    const QString suggested = freeDownloadPath(QDir(downloadsFolder()).filePath(name));
    const QString chosen = m_savePathChooser
        ? m_savePathChooser(suggested)
        : QFileDialog::getSaveFileName(saveAsOwner(download), tr("Save As"), suggested);
    if (chosen.isEmpty()) {
        download->cancel();
        return;
    }
    // The save question knows only the files on disk: a name another download is still writing
    // to (chosen meanwhile, also in another question) becomes a name of its own.
    const QFileInfo target(freeDownloadPath(chosen));
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
    // Kept above the browser's window, never behind it at the next click.
    auto* window = new EngineDownloadWindow(download, saveAsOwner(download), m_figureTexts);
    const quint32 id = download->id();
    m_keptDownloads.insert(id, window);
    connect(window, &QObject::destroyed, this, [this, id] { m_keptDownloads.remove(id); });
    cascadeDownloadWindow(window);
    window->show();
}

// Windows opened one after another would all come centred on the same spot, each hiding the one
// before: a new one is placed down and to the right of the last one still shown, within the
// screen, before it is shown (a window manager places a window when it maps it).
void WebProfile::cascadeDownloadWindow(EngineDownloadWindow* window)
{
    EngineDownloadWindow* last = nullptr;
    for (const QPointer<EngineDownloadWindow>& other : std::as_const(m_keptDownloads)) {
        if (!other || other == window || !other->isVisible())
            continue;
        const QPoint at = other->frameGeometry().topLeft();
        if (!last || at.x() + at.y() > last->frameGeometry().left() + last->frameGeometry().top())
            last = other;
    }
    if (!last)
        return; // the first one comes where the dialog comes, over its owner
    const int step = std::max(24, window->fontMetrics().height() * 2);
    const QScreen* screen = last->screen() ? last->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // In client coordinates: a window not shown yet has no frame, and its position is its
    // client area's.
    const QPoint frame = last->geometry().topLeft() - last->frameGeometry().topLeft();
    QPoint at = last->geometry().topLeft() + QPoint(step, step);
    const QSize size = window->sizeHint().expandedTo(window->minimumSizeHint());
    if (room.isValid() && !room.contains(QRect(at - frame, size + QSize(frame.x(), frame.y()) * 2)))
        at = room.topLeft() + frame + QPoint(step, step);
    window->move(at);
}

bool WebProfile::isDownloadPathTaken(const QString& path) const
{
    // The engine's partial file under this name: another download of this or another copy of the
    // program, or a file of the user's that the engine would write over.
    if (QFileInfo::exists(path + QStringLiteral(".download")))
        return true;
    for (const QPointer<EngineDownloadWindow>& window : m_keptDownloads) {
        if (window && window->holdsPath(path))
            return true;
    }
    return false;
}

// The path, or the first "name (n).ext" beside it that neither a file nor a download takes, as the
// engine names its own downloads.
QString WebProfile::freeDownloadPath(const QString& path) const
{
    if (!isDownloadPathTaken(path))
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    qsizetype dot = name.lastIndexOf(u'.');
    // "x.tar.gz" keeps its two suffixes together; a leading dot is part of the name.
    if (dot > 0 && name.left(dot).endsWith(QLatin1String(".tar"), Qt::CaseInsensitive) && dot > 4)
        dot -= 4;
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate) && !isDownloadPathTaken(candidate))
            return candidate;
    }
}

void WebProfile::resumeKeptDownload(QWebEngineDownloadRequest* download, EngineDownloadWindow* window)
{
    const QString path = window ? window->targetPath() : QString();
    if (path.isEmpty()) {
        download->cancel();
        return;
    }
    const QFileInfo target(path);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
    window->follow(download);
}

} // namespace orv::webcontrol
