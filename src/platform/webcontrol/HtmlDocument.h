#pragma once

// Access to the document a browser shows (the IHTMLDocument2 role). Every call runs a script
// in the program's own isolated world of the page and answers through a callback on the user
// interface thread; arguments go in JSON-encoded, never pasted into the script text. A
// callback does not run once its browser is gone; a page without a document answers with
// empty values.

#include "WebControlTypes.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

namespace orv::webcontrol {

class WebBrowser;

class HtmlDocument
{
public:
    explicit HtmlDocument(WebBrowser& browser) : m_browser(browser) {}

    // Runs `function(args...) { body }` with the given arguments; the callback gets the
    // function's result as JSON (undefined and errors give a null value).
    void Call(const QString& functionBody, const QJsonArray& args,
              std::function<void(const QJsonValue&)> done) const;

    void GetTitle(std::function<void(const QString&)> done) const;
    // The document's <link> elements and anchors, in document order.
    void GetLinks(std::function<void(const QList<DocumentLink>&)> done) const;
    void GetCharset(std::function<void(const QString&)> done) const;
    void GetActiveElement(std::function<void(const ElementInfo&)> done) const;
    // The element at a position in the browser widget's coordinates.
    void GetElementFromPoint(const QPoint& clientPos,
                             std::function<void(const ElementInfo&)> done) const;
    void GetOuterHtml(std::function<void(const QString&)> done) const;      // whole document
    void GetBodyOuterHtml(std::function<void(const QString&)> done) const;  // the body only
    void GetSelectedText(std::function<void(const QString&)> done) const;
    // The document's media type, the root element of XML shown as its source, and the first
    // bodyChars characters of the body's inner HTML.
    void GetSummary(int bodyChars, std::function<void(const DocumentSummary&)> done) const;

private:
    WebBrowser& m_browser;
};

} // namespace orv::webcontrol
