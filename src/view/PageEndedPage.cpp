/*
 * Turns how a page's process ended into a sentence, then wraps it with the page's title and
 * address in a small standalone HTML page whose link loads that address again.
 */
#include "PageEndedPage.h"

QString PageEndedText(orv::webcontrol::PageEnd how)
{
    using orv::webcontrol::PageEnd;
    switch (how) {
    case PageEnd::Killed:
        return QStringLiteral("This page has stopped: its process was killed.");
    case PageEnd::OutOfMemory:
        return QStringLiteral("This page has stopped: it ran out of memory.");
    case PageEnd::Crashed:
        // Crashed leaves the switch for the shared return below, which also covers any value
        // outside the three cases.
        break;
    }
    return QStringLiteral("This page has stopped: it crashed.");
}

QString PageEndedPage(orv::webcontrol::PageEnd how, const QString& address, const QString& title)
{
    // Title, sentence and address are each HTML-escaped, and the address fills both the visible
    // line and the reload link's href.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family: sans-serif; margin: 3em; color: #222; background: #fff\">"
                          "<h2 id=\"ended\">%2</h2>"
                          "<p id=\"address\" style=\"color: #555\">%3</p>"
                          "<p>Press F5 or <a id=\"reload\" href=\"%4\">reload the page</a> to load it again.</p>"
                          "</body></html>")
        .arg(title.toHtmlEscaped(), PageEndedText(how).toHtmlEscaped(), address.toHtmlEscaped(),
             address.toHtmlEscaped());
}
