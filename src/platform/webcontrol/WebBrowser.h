#pragma once

// One web browser control: the browser object of one tab (the IWebBrowser2 role) with its
// events (the DWebBrowserEvents2 role) as Qt signals under the control's names. Signals that
// carry a cancel flag must be connected directly (the default for objects of one thread);
// the flag is read when the signal returns.

#include "WebControlTypes.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPageLayout;
class QTimer;
class QPageRanges;
class QPrinter;
class QWidget;
class QWebEnginePage;
class QWebEngineNewWindowRequest;
class QWebEngineLoadingInfo;
class QWebEngineDownloadRequest;
class QWebEngineHttpRequest;
class QEvent;

namespace orv::webcontrol {

class WebBrowserHost;
class HtmlDocument;
class BrowserPage;
class PageKeyTurns;
class BrowserWidget;

// Editing commands of the page, with their enabled state.
// The image commands and OpenLink act on the image or link of the last context menu; OpenLink
// follows the link in this page as a click on it does.
enum class EditCommand { Cut, Copy, Paste, SelectAll, CopyImage, SaveImage, Undo, Delete, OpenLink };

// Formats of SaveAs.
enum class SaveFormat { SingleFile, CompleteHtml, HtmlOnly };

// The frame kept for a hidden tab. A frame of one colour (a tab hidden before its page was
// drawn, as every tab of a restored session but the shown one) is kept as that colour and its
// size, and given back as the same picture.
class KeptFrame
{
public:
    void keep(const QImage& frame);
    QImage image() const;
    bool isNull() const { return m_frame.isNull(); }
    // The bytes held; a frame of one colour holds one pixel.
    qsizetype heldBytes() const { return m_frame.sizeInBytes(); }
    // Keeps the frame scaled down (same aspect, same size in device-independent pixels) to at
    // most this many pixels wide; 0 or a narrower frame keeps it as it is.
    void reduceTo(int width);

private:
    QImage m_frame; // the frame, or one pixel of its colour
    QSize m_size;   // the frame's size when only its colour is held
};

class WebBrowser : public QObject
{
    Q_OBJECT
public:
    explicit WebBrowser(WebBrowserHost* host = nullptr, QWidget* parent = nullptr);
    ~WebBrowser() override;

    // The widget to embed in the tab; owned by this object unless re-parented (it is deleted
    // with this object either way).
    QWidget* widget() const;
    WebBrowserHost* host() const { return m_host; }
    void setHost(WebBrowserHost* host);

    // --- IWebBrowser2 ---------------------------------------------------------------
    // Navigate: flags navNoReadFromCache / navNoWriteToCache load without the cache; post data
    // makes a POST; headers are "Name: value" lines separated by CR LF. The target frame name
    // "_blank" (or navOpenInNewWindow) opens the address through the host's CreateNewWindow.
    void Navigate(const QString& url, DWORD flags = 0, const QString& targetFrameName = {},
                  const QByteArray& postData = {}, const QString& headers = {});
    void Navigate(const QUrl& url) { Navigate(url.toString(), 0); }
    void Stop();
    // Reloads the page shown; a page on its way, or stopped on it, is left.
    void Refresh();
    void Refresh2(int level);
    // Refresh2 for a switch of the page's view, which stops a load on its way first: that page
    // is asked for anew in place of the page shown.
    void RefreshArriving(int level);
    void GoBack();
    void GoForward();
    QString LocationURL() const;
    QString LocationName() const;

    // Loads held back, so that of many tabs opened at once (a restored session) the one shown
    // loads first. From holdLoads() on, Navigate keeps each browser's request (its latest)
    // instead of starting it. releaseHeldLoads starts the leader's load at once and the others,
    // in the order they were held, once the leader's load has ended, or after kHeldLoadsWaitMs
    // at the latest. A held browser that is shown, navigated anew or refreshed loads at once;
    // Stop drops its held load.
    static void holdLoads();
    static void releaseHeldLoads(WebBrowser* leader);
    static constexpr int kHeldLoadsWaitMs = 5000;
    // The shortest time between two TitleChange events.
    static constexpr int kTitleChangeMs = 250;
    bool HasHeldLoad() const { return m_heldLoad != nullptr; }
    READYSTATE ReadyState() const { return m_readyState; }
    bool Busy() const;
    bool CanGoBack() const;
    bool CanGoForward() const;
    // The page is shown over https with a certificate the engine accepted.
    bool IsSecure() const { return m_secureLock != secureLockIconUnsecure; }
    // Grows each time a navigation's document (or its error page) replaces the one shown, as
    // NavigateComplete2 tells it; a move within the document keeps it.
    quint64 DocumentNumber() const { return m_documentNumber; }
    // A navigation was let through whose document has not replaced the one shown yet: it ends
    // with NavigateComplete2 or without a new document, and DownloadComplete either way.
    bool NavigationPending() const { return m_navigating && !m_committed; }
    // A load was asked of the engine that it has not yet let through or refused; the engine
    // stops the navigation it replaces first, and that stop ends no load of the page's.
    bool LoadAsked() const { return m_loadAsked; }

    // Optical zoom in percent (the control's optical zoom command), 25 to 500.
    void SetOpticalZoom(int percent);
    int OpticalZoom() const;
    // Text size 0 (smallest) to 4 (largest), medium 2 (the control's zoom command).
    void SetTextSize(int size);
    int TextSize() const { return m_textSize; }
    // The character set a page is read in when it does not name its own (the engine lets a
    // page's declared character set win).
    void SetCharset(const QString& charset);
    // Shows a page made by the program (under 2 MB) with an opaque about:blank origin. Given an
    // address, the page stands for it, as a document written into a page keeps the page's
    // address: LocationURL and the events name that address, also after a reload of the page or
    // a move back to it.
    void SetHtml(const QString& html, const QUrl& shownAs = {});
    // The page shown was made by the program (SetHtml), not loaded from its address.
    bool ShowsWrittenPage() const { return m_shown.written; }
    // How the page shown was reached.
    NavigationKind CurrentNavigationKind() const { return m_shown.kind; }

    void ExecCommand(EditCommand command);
    bool QueryCommandEnabled(EditCommand command) const;

    // Find in the page (forward, or backward with backwards set); the callback tells whether
    // an occurrence was selected. An empty text clears the selection of the last find.
    void FindText(const QString& text, bool backwards, bool matchCase,
                  std::function<void(bool found)> done = {});
    // The same, answering with the number of occurrences in the page and the position (from
    // 1) of the one now selected; 0 and 0 when there is none.
    void FindTextMatches(const QString& text, bool backwards, bool matchCase,
                         std::function<void(int matches, int active)> done);

    // Printing and saving; the callbacks tell success.
    void Print(QPrinter* printer, std::function<void(bool)> done = {});
    void PrintToPdf(const QString& filePath, std::function<void(bool)> done = {});
    // The page as the engine's PDF, laid out on that page layout (all pages when ranges is
    // empty); empty when it could not be made. A request made while the engine still prints
    // waits for it; done never runs after this object is gone.
    void PrintToPdfData(const QPageLayout& layout, const QPageRanges& ranges,
                        std::function<void(const QByteArray&)> done);
    // The tab goes: a page the engine still prints to PDF must live until its answer (the engine
    // stops hard otherwise), so the control leaves the tab (its widget hidden, no host, no parent)
    // and deletes itself after that answer.
    // True when it was kept.
    bool KeepWhilePrinting();
    // The program ends: waits, at most the limit, for the engine's answers to the pages kept
    // while it printed them, and deletes those answered. False when one still waits (its page
    // must not be deleted before the process ends).
    static bool FinishKeptPrints(std::chrono::milliseconds limit);
    // Saving runs after the call returns; done, when given, tells whether the file was written.
    // Fetches the address as the engine's own download of this page: the download hook, else
    // the Save As question and the download's window, as for a download the page starts.
    void DownloadLink(const QString& url);
    void SaveAs(const QString& filePath, SaveFormat format = SaveFormat::SingleFile,
                std::function<void(bool saved)> done = {});

    // A script in the program's own isolated world of the page; the callback runs on the user
    // interface thread with the script's result, and never after this object is gone.
    void ExecScript(const QString& script, std::function<void(const QVariant&)> done = {});

    // Runs done once the document in the view has drawn itself on the screen (at once when it
    // has): the engine drops the keys given a document before its first picture. One that draws
    // nothing in a while runs it all the same. Never after context is gone.
    void WhenDocumentDrawn(QObject* context, std::function<void()> done);
    // Document access with typed helpers (asynchronous).
    HtmlDocument& Document() const { return *m_document; }

    // Applies the host's ambient download-control flags again (DISPID_AMBIENT_DLCONTROL).
    void OnAmbientPropertyChange(LONG dispid);
    DWORD DownloadControlFlags() const { return m_dlControl; }

    // The control's Properties of the page shown (title, address, type, size, dates, connection),
    // in a dialog over the control once the page has told them; the call does not wait for it.
    void ShowProperties();

    // Page audio (the program's mute applies on top of it through WebProfile).
    void SetAudioMuted(bool muted);
    bool IsAudioMuted() const;

    // A picture of the page: drawn anew while the widget is shown; a hidden tab gives the
    // frame kept while it was shown (a frame is kept shortly after each paint; null when it
    // never was shown).
    QImage Thumbnail();
    // A hidden tab's frame is only drawn from at small sizes: from its hide it is kept scaled
    // down to at most this many pixels wide (0, the default, keeps it whole). A shown tab's
    // picture is always whole.
    void setHiddenFrameWidth(int width) { m_hiddenFrameWidth = width; }
    qsizetype keptFrameBytes() const { return m_lastFrame.heldBytes(); }

    // The page's dialogs (alert, confirm, prompt) show over the tab without blocking the window,
    // and the page waits for them. Once the window around the tab is closing, the open dialog ends as cancelled and
    // new ones are refused at once (confirm and prompt answer Cancel), so a page that opens
    // dialog after dialog cannot hold the close.
    void SetClosing(bool closing);
    bool IsClosing() const { return m_closing; }
    // A page dialog is waiting for its answer.
    bool HasOpenDialog() const;

    // The id of the process that runs the page; 0 while none does.
    qint64 PageProcessId() const;
    // The address of the page whose process ended, until another page is shown in its place
    // (a written one aside); empty otherwise.
    QUrl EndedPageUrl() const { return m_endedUrl; }

    // The browser that shows a page of the engine; null for a page of no browser.
    static WebBrowser* fromPage(const QWebEnginePage* page);

signals:
    // --- DWebBrowserEvents2 ---------------------------------------------------------
    void BeforeNavigate2(const orv::webcontrol::NavigationInfo& info, bool* cancel);
    void NavigateComplete2(const QUrl& url, bool topLevel);
    void DocumentComplete(const QUrl& url, bool topLevel);
    void NewWindow3(const orv::webcontrol::NewWindowInfo& info, bool* cancel);
    // A page that changes its title again and again is told at most every kTitleChangeMs: the
    // first change at once, the latest of those that follow when the interval ends, and before
    // DocumentComplete. Each title is a caption, a tab text and a layout for the window.
    void TitleChange(const QString& text);
    void StatusTextChange(const QString& text);
    void ProgressChange(LONG progress, LONG progressMax);
    void CommandStateChange(LONG command, bool enable);
    void NavigateError(const orv::webcontrol::NavigateErrorInfo& info);
    void DownloadBegin();
    void DownloadComplete();
    void WindowClosing();
    void SetSecureLockIcon(LONG secureLockIcon);
    // A file download the page starts; cancel drops it (before the download hook sees it).
    void FileDownload(const orv::webcontrol::DownloadInfo& info, bool* cancel);
    // The page's icon address changed (empty while there is none).
    void FaviconChange(const QUrl& iconUrl);
    // A dialog of the page was shown and waits for its answer.
    void PageDialogOpened();
    // The process that ran the page ended: the page is gone, the tab and its other pages live.
    // A Refresh, or a navigation, starts a new process; the page shown meanwhile is the host's.
    void PageProcessEnded(orv::webcontrol::PageEnd how);

private:
    friend class BrowserPage;
    friend class BrowserWidget;
    friend class HtmlDocument;
    friend class WebProfile;

    QWebEnginePage* page() const;
    // A save of this browser's page started in the engine (accepted by the profile).
    void onPageSaveStarted(QWebEngineDownloadRequest* download);
    bool onAcceptNavigation(const QUrl& url, int type, bool isMainFrame);
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);
    void onConsoleMessage(int level, const QString& message, int line, const QString& source);
    void onFrameComplete(const QUrl& url);
    // The frames' completion script, for the top document of this address (which it leaves out),
    // before that document's frames are made.
    void leaveFrameScriptOutOf(const QUrl& topDocument);
    // hiding: the widget is being hidden; a blank grab then keeps the frame there is.
    void keepLastFrame(bool hiding = false);
    void grabFrame(bool hiding);
    void onContextMenu(const QPoint& clientPos, const QPoint& screenPos);
    bool onInput(QEvent* event);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    // The host's page in place of the engine's error page, when it gives one.
    void showHostErrorPage(const NavigateErrorInfo& error);
    void onPageProcessEnded(int status, int exitCode);
    void onLoadStarted();
    void onLoadProgress(int progress);
    void onTitleChanged(const QString& title);
    void sendTitle(const QString& title);
    // Sends the title held back, if any, at once.
    void sendHeldTitle();
    void onUrlChanged(const QUrl& url);
    void commitNavigation();
    // The address a page of the engine stands for: a written page's own, else the engine's.
    QUrl shownUrl(const QUrl& engineUrl) const;
    void finishNavigation(bool failed);
    // These send events whose handlers may delete this object: false when it is gone.
    bool sendLoadEnded();
    bool updateCommandState();
    void askSelectionEditable();
    void applyDownloadControl();
    void applyTextSize();
    // The page is the widget's child and goes with it, unless a dialog of the page still waits
    // on the call stack: then it is let go first and deletes itself once that wait returns.
    void releaseWaitingPage();
    // The engine's PDF came: false when the tab went meanwhile and this goes too; otherwise
    // as printEnded.
    bool pdfEnded();
    // The engine printed: the next waiting request starts, after the answer that ended the last.
    void printEnded();
    void startHeldLoad();
    void loadRequest(const QWebEngineHttpRequest& request);
    void refresh(int level, bool arriving);
    void startHeldLoadIfShown();
    static void startWaitingLoads();

    WebBrowserHost* m_host = nullptr;
    BrowserWidget* m_widget = nullptr;
    BrowserPage* m_page = nullptr;
    PageKeyTurns* m_keyTurns = nullptr;
    std::unique_ptr<HtmlDocument> m_document;
    std::shared_ptr<bool> m_alive;
    bool m_printing = false;
    // The page's selection lies in text that can be edited (a field's or an editable element's):
    // only there does Cut do anything. Asked of the page each time the selection changes.
    bool m_selectionEditable = false;
    bool m_pdfPending = false; // the engine makes a PDF of the page for PrintToPdfData
    bool m_keptForPrint = false; // the tab went; the widget waits for the engine's PDF
    std::vector<std::function<void()>> m_waitingPrints; // requests made while m_printing

    READYSTATE m_readyState = READYSTATE_UNINITIALIZED;
    bool m_navigating = false;   // a top-level navigation was let through and has not ended
    bool m_committed = false;    // NavigateComplete2 was sent for it
    bool m_stoppedOnItsWay = false; // Stop ended it before its document came in
    bool m_loadAsked = false;       // a load asked of the engine, not yet let through or refused
    bool m_pageCommitted = false; // a page was committed since the control was made
    quint64 m_documentNumber = 0;
    QUrl m_navigatingUrl;
    // The page shown, and the one a navigation let through is to show.
    struct Shown
    {
        bool written = false;
        QUrl address; // a written page's address; empty for others
        NavigationKind kind = NavigationKind::Other;
    };
    Shown m_shown;
    Shown m_navigatingShown;
    // SetHtml was called and its navigation not yet seen, with its address.
    bool m_writePending = false;
    QUrl m_writeAddress;
    // The addresses of the pages written lately, by the engine's address of each.
    QList<std::pair<QUrl, QUrl>> m_writtenPages;
    QList<QUrl> m_pendingFrames; // frame navigations let through and not yet completed
    bool m_frameScriptAdded = false;
    QUrl m_frameScriptTop; // the address the frames' script leaves out
    QList<QUrl> m_cancelled;     // top-level addresses refused in BeforeNavigate2
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    LONG m_secureLock = secureLockIconUnsecure;
    DWORD m_dlControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
    int m_textSize = 2;
    bool m_ownMute = false;
    bool m_closing = false;
    KeptFrame m_lastFrame;
    int m_hiddenFrameWidth = 0;
    // Saves asked for and not yet started by the engine: the target and who waits for it.
    QList<std::pair<QString, std::function<void(bool)>>> m_pendingSaves;
    // The page painted since the last kept frame; set by the widget, not by our own grabs.
    bool m_frameDirty = false;
    // The document in the view has drawn itself since it came; who waits for that.
    void documentDrawn();
    void limitDrawnWait();
    bool m_documentDrawn = true;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_whenDrawn;
    bool m_grabbingFrame = false;
    // Hidden before it was ever shown: Thumbnail() takes the picture its hide did not keep.
    bool m_hiddenUnshown = false;
    // TitleChange was sent less than kTitleChangeMs ago while it runs; the latest title since.
    QTimer* m_titleInterval = nullptr;
    std::optional<QString> m_heldTitle;
    // The page whose process ended, while nothing but a written page replaced it.
    QUrl m_endedUrl;
    // The load Navigate was asked for while loads were held.
    std::unique_ptr<QWebEngineHttpRequest> m_heldLoad;
    // Questions of the page waiting for the user (its dialogs, a login, its download's Save As):
    // the engine starts no load meanwhile, and of the addresses given then only the last loads,
    // once the last question is answered.
    int m_questionsWaiting = 0;
    std::unique_ptr<QWebEngineHttpRequest> m_loadAfterQuestions;
    void questionAsked() { ++m_questionsWaiting; }
    void questionAnswered();
    // Starts a load kept back (held, or given while a question waited), once.
    void startKeptLoad(std::unique_ptr<QWebEngineHttpRequest>& kept);
    // Ends a load of the engine still under way before another starts: true when the next load
    // may start now; otherwise `next` starts it once the earlier load has ended.
    bool endEarlierLoad(std::function<void()> next);
    void startAfterEarlierLoad(bool waitedInVain);
    // From the engine's start of a load to its end.
    bool m_engineLoading = false;
    std::function<void()> m_afterEarlierLoad;
    quint64 m_afterEarlierLoadRound = 0;
};

} // namespace orv::webcontrol
