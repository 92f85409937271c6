#include "PageDocumentReader.h"

#include "BrowserViewHost.h"
#include "SourceCtrl.h"

#include "commands/CommandIds.h"
#include "platform/webcontrol/HtmlDocument.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QPointer>

#include <utility>

PageDocumentReader::PageDocumentReader(orv::webcontrol::WebBrowser& browser, State state)
    : m_browser(browser), m_state(state)
{
}

void PageDocumentReader::PageCompleted(COrvView& view, bool shown)
{
    m_unread = !shown;
    if (shown)
        ReadCompletedPage(view);
}

void PageDocumentReader::TabShown(COrvView& view)
{
    if (std::exchange(m_unread, false))
        ReadCompletedPage(view);
}

void PageDocumentReader::ReadCompletedPage(COrvView& view)
{
    MarkEncoding();
    DiscoverPageFeeds();
    if (CBrowserViewHost* host = BrowserViewHost())
        host->DetectFeedPage(&view);
}

void PageDocumentReader::ShowSource(CSourceCtrl* control)
{
    if (!control)
        return;
    const QPointer<CSourceCtrl> target(control);
    m_browser.Document().GetBodyOuterHtml([target](const QString& html) {
        // A page without a body leaves the control as it was.
        if (target && !html.isEmpty())
            target->SetSource(html);
    });
}

void PageDocumentReader::DiscoverPageFeeds()
{
    m_state.feeds.clear();
    const QPointer<PageDocumentReader> alive(this);
    m_browser.Document().GetLinks([alive](const QList<orv::webcontrol::DocumentLink>& links) {
        if (!alive)
            return;
        alive->m_state.feeds.clear();
        for (const orv::webcontrol::DocumentLink& link : links) {
            // Exactly this type in any case: no parameters, no Atom.
            if (link.tagName.compare(QLatin1String("LINK"), Qt::CaseInsensitive) == 0
                && link.type.toUpper() == QLatin1String("APPLICATION/RSS+XML"))
                alive->m_state.feeds.append({link.title, link.href});
        }
    });
}

void PageDocumentReader::MarkEncoding()
{
    // The engine names character sets as the standard does ("UTF-8"); the encoding list and the
    // system browser's control use lower case ("utf-8"). No match leaves the mark where it was.
    // A page whose encoding the user chose keeps that mark: the engine names its own guess for
    // text that reads the same either way (plain ASCII), not what the user picked.
    const QString address = m_browser.LocationURL();
    if (address != m_state.encodingChosenFor)
        m_state.encodingChosenFor.clear();
    // A control kept for a print outlives its view: an answer after the view's end is dropped.
    const QPointer<PageDocumentReader> alive(this);
    m_browser.Document().GetCharset([alive, address](const QString& charset) {
        // Chosen before or while the engine answered.
        if (!alive || (!alive->m_state.encodingChosenFor.isEmpty() && address == alive->m_state.encodingChosenFor))
            return;
        CBrowserViewHost* host = BrowserViewHost();
        const int index = host && !charset.isEmpty() ? host->FindEncoding(charset.toLower()) : -1;
        if (index >= 0)
            alive->m_state.encodingId = int(ID_ENCODING_FIRST) + index;
    });
}
