// The page's commands and settings: editing commands and whether they can run, find, zoom,
// text size and character set, the download-control flags, audio, scripts of the program's own
// world, the page's Properties, and the page menu and keys the engine passes on.

#include "WebBrowser.h"

#include "BrowserParts.h"
#include "PageProperties.h"
#include "WebBrowserHost.h"
#include "WebProfile.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace orv::webcontrol {

namespace {

// Default font size in pixels for the control's five text sizes.
int fontSizeFor(int textSize)
{
    // Indexes 0 to 4 run from smallest to largest, and any other size is clamped to the ends, so a
    // size of 7 gives 24 and a size of -1 gives 11.
    static const int sizes[] = {11, 13, 16, 19, 24};
    return sizes[qBound(0, textSize, 4)];
}

// How long a document that draws nothing is waited for: the engine draws a shown page well within
// it, also on a busy machine.
constexpr int kDrawnLimitMs = 3000;

} // namespace

void WebBrowser::SetOpticalZoom(int percent)
{
    // The percent is clamped to 25 through 500 before it becomes the engine's factor, so 150 gives
    // 1.5 and 1000 gives 5.0. Without a page the request is dropped, not remembered.
    if (m_page)
        m_page->setZoomFactor(qBound(25, percent, 500) / 100.0);
}

int WebBrowser::OpticalZoom() const
{
    // Reads the engine's factor back, rounded to a whole percent, so 1.499 reports 150. With no
    // page it reports 100.
    return m_page ? qRound(m_page->zoomFactor() * 100.0) : 100;
}

void WebBrowser::SetTextSize(int size)
{
    // Unlike zoom and charset, the clamped size is stored on the object, so applyTextSize can set
    // it again later.
    m_textSize = qBound(0, size, 4);
    applyTextSize();
}

void WebBrowser::SetCharset(const QString& charset)
{
    // Without a page the charset is dropped, not stored.
    if (m_page)
        m_page->settings()->setDefaultTextEncoding(charset);
}

void WebBrowser::applyTextSize()
{
    if (m_page)
        m_page->settings()->setFontSize(QWebEngineSettings::DefaultFontSize, fontSizeFor(m_textSize));
}

// Delete has no engine action and maps to NoWebAction. ExecCommand and QueryCommandEnabled both
// handle Delete before they call this.
static QWebEnginePage::WebAction toAction(EditCommand command)
{
    switch (command) {
    case EditCommand::Cut: return QWebEnginePage::Cut;
    case EditCommand::Copy: return QWebEnginePage::Copy;
    case EditCommand::Paste: return QWebEnginePage::Paste;
    case EditCommand::SelectAll: return QWebEnginePage::SelectAll;
    case EditCommand::CopyImage: return QWebEnginePage::CopyImageToClipboard;
    case EditCommand::SaveImage: return QWebEnginePage::DownloadImageToDisk;
    case EditCommand::Undo: return QWebEnginePage::Undo;
    case EditCommand::OpenLink: return QWebEnginePage::OpenLinkInThisWindow;
    case EditCommand::Delete: break;
    }
    return QWebEnginePage::NoWebAction;
}

void WebBrowser::ExecCommand(EditCommand command)
{
    if (!m_page)
        return;
    // The engine has no action for deleting the selection; its editor has the command.
    if (command == EditCommand::Delete) {
        // The script runs with no callback, so nothing reports whether anything was deleted.
        ExecScript(QStringLiteral("document.execCommand('delete')"));
        return;
    }
    m_page->triggerAction(toAction(command));
}

bool WebBrowser::QueryCommandEnabled(EditCommand command) const
{
    if (!m_page)
        return false;
    // The engine enables Cut for any selection, where the page's own text would stay.
    if (command == EditCommand::Cut && !m_selectionEditable)
        return false;
    // Delete is enabled exactly when the last answer from askSelectionEditable said the selection
    // is editable.
    if (command == EditCommand::Delete)
        return m_selectionEditable;
    // Other commands follow the engine's own action state, and a missing action counts as
    // disabled.
    if (QAction* action = m_page->action(toAction(command)))
        return action->isEnabled();
    return false;
}

void WebBrowser::askSelectionEditable()
{
    // The element with the keyboard, inside the frames of the page's own origin; a text field
    // (not a password's) with a part selected, or a selection inside editable elements.
    static const QString script = QStringLiteral(
        "(function() {"
        " var doc = document, e = doc.activeElement;"
        " try { while (e && e.contentDocument && e.contentDocument.activeElement) {"
        "   doc = e.contentDocument; e = doc.activeElement; } } catch (x) {}"
        " if (e && (e.tagName == 'TEXTAREA' || e.tagName == 'INPUT')) {"
        "   if (e.readOnly || e.disabled || e.type == 'password') return false;"
        "   try { return e.selectionStart != e.selectionEnd; } catch (x) { return false; }"
        " }"
        " var s = doc.getSelection();"
        " if (!s || s.isCollapsed) return false;"
        " var ends = [s.anchorNode, s.focusNode];"
        " for (var i = 0; i < 2; ++i) {"
        "   var n = ends[i]; if (n && n.nodeType != 1) n = n.parentElement;"
        "   if (!n || !n.isContentEditable) return false; }"
        " return true; })()");
    // The flag is reset before the asynchronous question is asked, so Cut and Delete read as
    // disabled until the answer arrives. An answer that is not a boolean true converts to false.
    m_selectionEditable = false;
    ExecScript(script, [this](const QVariant& result) { m_selectionEditable = result.toBool(); });
}

void WebBrowser::FindText(const QString& text, bool backwards, bool matchCase,
                          std::function<void(bool)> done)
{
    // Reduces the count of matches to found or not found, and drops the index of the active match.
    FindTextMatches(text, backwards, matchCase, [done = std::move(done)](int matches, int) {
        if (done)
            done(matches > 0);
    });
}

void WebBrowser::FindTextMatches(const QString& text, bool backwards, bool matchCase,
                                 std::function<void(int, int)> done)
{
    if (!m_page)
        return;
    QWebEnginePage::FindFlags flags;
    if (backwards)
        flags |= QWebEnginePage::FindBackward;
    if (matchCase)
        flags |= QWebEnginePage::FindCaseSensitively;
    // The callback may run after this object is gone. It holds only a weak copy of the liveness
    // flag and calls done only while the flag still exists and is true.
    std::weak_ptr<bool> alive = m_alive;
    m_page->findText(text, flags, [alive, done = std::move(done)](const QWebEngineFindTextResult& result) {
        const auto flag = alive.lock();
        if (done && flag && *flag)
            done(result.numberOfMatches(), result.activeMatch());
    });
}

void WebBrowser::ExecScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!m_page)
        return;
    std::weak_ptr<bool> alive = m_alive;
    // The script runs in the application world, apart from the page's own globals. With no page,
    // done is never called.
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [alive, done = std::move(done)](const QVariant& result) {
                              const auto flag = alive.lock();
                              if (done && flag && *flag)
                                  done(result);
                          });
}

void WebBrowser::WhenDocumentDrawn(QObject* context, std::function<void()> done)
{
    // Once the current document has drawn, done runs at once, synchronously, and context is not
    // consulted.
    if (m_documentDrawn) {
        done();
        return;
    }
    // The context is stored with the callback, and documentDrawn runs the callback only if its
    // context still tests true.
    m_whenDrawn.emplace_back(context, std::move(done));
    // Each waiter starts its own timer. Extra timers do no harm, because documentDrawn returns
    // early after the first one fires.
    limitDrawnWait();
}

void WebBrowser::limitDrawnWait()
{
    // The timer captures the document number. If commitNavigation has moved to a new document in
    // the meantime, the timeout is ignored. For example, a timer started at number 4 that fires
    // after a commit to 5 does nothing.
    QTimer::singleShot(kDrawnLimitMs, this, [this, number = m_documentNumber] {
        if (number == m_documentNumber)
            documentDrawn();
    });
}

void WebBrowser::documentDrawn()
{
    if (m_documentDrawn)
        return;
    // The flag is set before callbacks run, so a callback that calls WhenDocumentDrawn is run
    // immediately instead of being queued again.
    m_documentDrawn = true;
    // Keys typed ahead for the page were pressed before those it was given meanwhile.
    auto waiting = std::exchange(m_whenDrawn, {});
    // The list is swapped out first, so callbacks that queue new waiters cannot change the list
    // this loop walks.
    for (auto& [context, done] : waiting) {
        if (context)
            done();
    }
    if (m_widget)
        m_widget->sendHeldKeys();
}

void WebBrowser::ShowProperties()
{
    if (!m_page || !m_widget)
        return;
    // The Properties dialog shows the address the control presents, and any password is removed
    // from the displayed form.
    const QUrl shown = shownUrl(m_page->url());
    PageFacts facts;
    facts.title = LocationName();
    facts.address = shown.toString(QUrl::RemovePassword);
    QString localFile;
    const QString scheme = shown.scheme().toLower();
    // The connection kind is chosen in this order: written page, local file, plain http, then
    // https only when IsSecure. Any other scheme, and https that is not secure, leaves the default
    // in place.
    if (m_shown.written) {
        facts.connection = PageFacts::Connection::Written;
    } else if (shown.isLocalFile()) {
        facts.connection = PageFacts::Connection::LocalFile;
        localFile = shown.toLocalFile();
    } else if (scheme == QLatin1String("http")) {
        facts.connection = PageFacts::Connection::Plain;
    } else if (scheme == QLatin1String("https") && IsSecure()) {
        facts.connection = PageFacts::Connection::Secure;
    }
    // The script answer arrives later. The QPointer lets the callback skip the dialog if the
    // widget has been destroyed by then.
    const QPointer<QWidget> owner = m_widget;
    ExecScript(PageFactsScript(), [facts, localFile, owner](const QVariant& answer) mutable {
        if (!owner)
            return;
        ReadPageFacts(facts, answer, localFile);
        MakePropertiesDialog(owner, facts)->open();
    });
}

void WebBrowser::OnAmbientPropertyChange(LONG dispid)
{
    // Only the download-control ambient property is acted on; every other id is ignored.
    if (dispid == DISPID_AMBIENT_DLCONTROL)
        applyDownloadControl();
}

void WebBrowser::applyDownloadControl()
{
    // Without a host, the flags last stored stay in use.
    if (m_host)
        m_dlControl = m_host->AmbientDownloadControl(*this);
    if (!m_page)
        return;
    QWebEngineSettings* settings = m_page->settings();
    // Images load only when DLCTL_DLIMAGES is set, and scripts run unless DLCTL_NO_SCRIPTS is set.
    // Plugins are switched off if either NO_RUNACTIVEXCTLS or NO_JAVA is set.
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, (m_dlControl & DLCTL_DLIMAGES) != 0);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, (m_dlControl & DLCTL_NO_SCRIPTS) == 0);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled,
                           (m_dlControl & (DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_JAVA)) == 0);
}

void WebBrowser::SetAudioMuted(bool muted)
{
    // The control's own mute is kept separately. The page is muted when either it or the
    // profile-wide mute is on, so unmuting here leaves a profile-muted page silent.
    m_ownMute = muted;
    if (m_page)
        m_page->setAudioMuted(muted || WebProfile::instance().isAudioMuted());
}

bool WebBrowser::IsAudioMuted() const
{
    // Reports the page's effective mute, which includes the profile's mute. With no page it
    // reports false.
    return m_page && m_page->isAudioMuted();
}

void WebBrowser::onContextMenu(const QPoint& clientPos, const QPoint& screenPos)
{
    if (!m_widget)
        return;
    ContextMenuInfo info;
    info.clientPos = clientPos;
    info.screenPos = screenPos;
    // Without a recorded engine request, info carries only the two positions.
    if (const QWebEngineContextMenuRequest* request = m_widget->lastContextMenuRequest()) {
        info.linkUrl = request->linkUrl();
        info.linkText = request->linkText();
        info.mediaUrl = request->mediaUrl();
        info.selectedText = request->selectedText();
        info.editable = request->isContentEditable();
        const QWebEngineContextMenuRequest::EditFlags flags = request->editFlags();
        // Pairs each engine edit flag with the control's flag, so only the six listed capabilities
        // carry over.
        const std::pair<QWebEngineContextMenuRequest::EditFlag, ContextMenuInfo::EditFlag> edits[] = {
            {QWebEngineContextMenuRequest::CanUndo, ContextMenuInfo::CanUndo},
            {QWebEngineContextMenuRequest::CanCut, ContextMenuInfo::CanCut},
            {QWebEngineContextMenuRequest::CanCopy, ContextMenuInfo::CanCopy},
            {QWebEngineContextMenuRequest::CanPaste, ContextMenuInfo::CanPaste},
            {QWebEngineContextMenuRequest::CanDelete, ContextMenuInfo::CanDelete},
            {QWebEngineContextMenuRequest::CanSelectAll, ContextMenuInfo::CanSelectAll}};
        for (const auto& [engine, ours] : edits) {
            if (flags.testFlag(engine))
                info.editFlags |= ours;
        }
        // The image flag also needs a valid media address, while the Image kind below needs only
        // the media type.
        info.image = request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage && info.mediaUrl.isValid();
        // The kind is chosen by priority: link, then image, then editable element, then selected
        // text. For example, an image inside a link counts as Anchor.
        if (info.linkUrl.isValid())
            info.kind = ContextMenuInfo::Anchor;
        else if (request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage)
            info.kind = ContextMenuInfo::Image;
        else if (info.editable)
            info.kind = ContextMenuInfo::Control;
        else if (!info.selectedText.isEmpty())
            info.kind = ContextMenuInfo::TextSelection;
    }
    // A host that shows its own menu returns true, and the standard menu is then skipped.
    if (m_host && m_host->ShowContextMenu(*this, info))
        return;
    // Checked again because the widget may be gone after the host's handler returns.
    if (!m_widget)
        return;
    QMenu* menu = m_widget->createStandardContextMenu();
    // WA_DeleteOnClose frees the menu when it closes. popup returns without waiting for a choice.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screenPos);
}

bool WebBrowser::onInput(QEvent* event)
{
    // The host sees every input event first and can consume it.
    if (m_host && m_host->PreTranslateInput(*this, event))
        return true;
    // The control's own accelerators: the engine leaves history keys to its embedder.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Only Alt on its own counts, with the keypad flag ignored. So Alt with a keypad arrow works,
    // but Ctrl+Alt+Left does not.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return false;
    if (key->key() == Qt::Key_Left) {
        GoBack();
        return true;
    }
    if (key->key() == Qt::Key_Right) {
        GoForward();
        return true;
    }
    return false;
}

} // namespace orv::webcontrol
