// The control's construction and destruction, its widget, host and page, and the small
// questions about its state.

#include "WebBrowser.h"

#include "BrowserParts.h"
#include "HtmlDocument.h"
#include "PageKeyTurns.h"
#include "WebBrowserInternal.h"
#include "WebProfile.h"

#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineScriptCollection>
#include <QWebEngineHttpRequest>

namespace orv::webcontrol {

namespace {

// The name of the page property that leads back from a page to its browser. fromPage reads it, and
// releaseWaitingPage clears it on a page that outlives the browser.
const char* const kBrowserProperty = "orvWebBrowser";

} // namespace

// m_alive starts true. It is set false as soon as the widget is destroyed or the browser is
// deleted, whichever comes first.
WebBrowser::WebBrowser(WebBrowserHost* host, QWidget* parent)
    : m_host(host), m_alive(std::make_shared<bool>(true))
{
    WebProfile& profile = WebProfile::instance();
    m_widget = new BrowserWidget(*this, parent);
    // If the profile has a page prepared in advance, it is taken and tied to this browser;
    // otherwise a new page is made on the profile's engine profile.
    m_page = profile.takePreparedPage();
    if (m_page)
        m_page->setBrowser(*this);
    else
        m_page = new BrowserPage(profile.engineProfile(), this);
    // Either way the page becomes the widget's child, so it is deleted with the widget.
    m_page->setParent(m_widget);
    m_page->setProperty(kBrowserProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    m_widget->setPage(m_page);
    // With an empty address nothing is left out: the frames' completion script is in place before
    // the first document loads.
    leaveFrameScriptOutOf(QUrl());
    m_keyTurns = new PageKeyTurns(this);
    // The key script is added before any load, so every document can tell PageKeyTurns when it has
    // finished a key.
    m_page->scripts().insert(PageKeyTurns::script());
    m_document = std::make_unique<HtmlDocument>(*this);

    connect(m_page, &QWebEnginePage::loadStarted, this, &WebBrowser::onLoadStarted);
    connect(m_page, &QWebEnginePage::loadProgress, this, &WebBrowser::onLoadProgress);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebBrowser::onLoadingChanged);
    connect(m_page, &QWebEnginePage::titleChanged, this, &WebBrowser::onTitleChanged);
    m_titleInterval = new QTimer(this);
    m_titleInterval->setSingleShot(true);
    // Single-shot: after a TitleChange, further titles are held for kTitleChangeMs (250 ms), and
    // sendHeldTitle then sends the latest one.
    m_titleInterval->setInterval(kTitleChangeMs);
    connect(m_titleInterval, &QTimer::timeout, this, &WebBrowser::sendHeldTitle);
    connect(m_page, &QWebEnginePage::urlChanged, this, &WebBrowser::onUrlChanged);
    connect(m_page, &QWebEnginePage::linkHovered, this, &WebBrowser::StatusTextChange);
    connect(m_page, &QWebEnginePage::iconUrlChanged, this, &WebBrowser::FaviconChange);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &WebBrowser::WindowClosing);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &WebBrowser::onNewWindowRequested);
    connect(m_page, &QWebEnginePage::selectionChanged, this, &WebBrowser::askSelectionEditable);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                // The engine's termination status is passed on as an int.
                onPageProcessEnded(int(status), exitCode);
            });
    connect(&profile, &WebProfile::audioMutedChanged, this,
            [this](bool) { SetAudioMuted(m_ownMute); });
    // The widget may be deleted by its parent (a closing tab); the browser goes with it. This runs
    // before the widget deletes its children, so a page whose dialog waits can still be let go.
    connect(m_widget, &QObject::destroyed, this, [this] {
        *m_alive = false;
        releaseWaitingPage();
        // The pointers are cleared so that the destructor finds no widget and deletes nothing a
        // second time.
        m_widget = nullptr;
        m_page = nullptr;
    });

    // The new page starts unmuted, with the host's download-control flags and text size 2.
    SetAudioMuted(false);
    applyDownloadControl();
    applyTextSize();
}

WebBrowser::~WebBrowser()
{
    *m_alive = false;
    // This browser is taken off the list of browsers kept for printing, so FinishKeptPrints never
    // reaches it once it is deleted.
    std::erase(keptForPrint(), this);
    if (m_widget) {
        BrowserWidget* widget = m_widget;
        // The pointers are cleared before the delete. The widget's destroyed handler then finds no
        // page, and releaseWaitingPage returns at once.
        releaseWaitingPage();
        m_widget = nullptr;
        m_page = nullptr;
        delete widget;
    }
}

QWidget* WebBrowser::widget() const { return m_widget; }

void WebBrowser::releaseWaitingPage()
{
    // Only a page with an open dialog is let go; any other page is deleted with the widget as its
    // child.
    if (!m_page || !m_page->isDialogOpen())
        return;
    // The page's connections to this browser are cut and the link back is removed, so nothing
    // reaches the departing browser and fromPage answers null for this page.
    m_page->disconnect(this);
    m_page->setProperty(kBrowserProperty, QVariant());
    m_page->outliveBrowser();
}

void WebBrowser::SetClosing(bool closing)
{
    m_closing = closing;
    // Setting closing ends a dialog already open; clearing it only clears the flag.
    if (closing && m_page)
        m_page->endDialog();
}

bool WebBrowser::HasOpenDialog() const
{
    return m_page && m_page->isDialogOpen();
}
QWebEnginePage* WebBrowser::page() const { return m_page; }

void WebBrowser::setHost(WebBrowserHost* host)
{
    m_host = host;
    applyDownloadControl();
}

WebBrowser* WebBrowser::fromPage(const QWebEnginePage* page)
{
    if (!page)
        return nullptr;
    // qobject_cast gives null when the property is unset or holds no WebBrowser.
    return qobject_cast<WebBrowser*>(page->property(kBrowserProperty).value<QObject*>());
}

QString WebBrowser::LocationURL() const
{
    // A written page reports the address it stands for, not the engine's own address.
    return m_page ? shownUrl(m_page->url()).toString() : QString();
}

QString WebBrowser::LocationName() const
{
    return m_page ? m_page->title() : QString();
}

bool WebBrowser::Busy() const
{
    return m_page && m_page->isLoading();
}

bool WebBrowser::CanGoBack() const
{
    return m_page && m_page->history()->canGoBack();
}

bool WebBrowser::CanGoForward() const
{
    return m_page && m_page->history()->canGoForward();
}

qint64 WebBrowser::PageProcessId() const
{
    return m_page ? m_page->renderProcessPid() : 0;
}

} // namespace orv::webcontrol
