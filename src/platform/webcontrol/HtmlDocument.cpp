/*
 * Runs each document query as a function body through the browser's script call. Call wraps the
 * body in a self-invoking script that applies it to JSON arguments and returns the result
 * stringified as {v: ...}, then parses that text back and hands v to the callback. The getters
 * supply the bodies and turn v into strings, ElementInfo, DocumentLink lists or a DocumentSummary.
 * Those that describe one element prepend the shared describe function. No state is kept between
 * calls but the browser reference.
 */
#include "HtmlDocument.h"

#include "WebBrowser.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orv::webcontrol {

namespace {

// Describes an element as ElementInfo expects it (shared by the element helpers).
const char* const kDescribeElement =
    "var describe = function(e) {"
    "  if (!e || e.nodeType !== 1) return null;"
    "  var text = (e.innerText || e.textContent || '');"
    "  return { tagName: String(e.tagName || ''), id: String(e.id || ''),"
    "           type: String(e.getAttribute('type') || ''),"
    "           href: (typeof e.href === 'string') ? e.href : (e.getAttribute('href') || ''),"
    "           text: text.substring(0, 1000) };"
    "};";

// A value that is not an object, such as null for a non-element or after a failed script, leaves
// the ElementInfo invalid. Any object sets valid, and its missing fields read as empty strings.
ElementInfo toElementInfo(const QJsonValue& value)
{
    ElementInfo info;
    if (!value.isObject())
        return info;
    const QJsonObject object = value.toObject();
    info.valid = true;
    info.tagName = object.value(QLatin1String("tagName")).toString();
    info.id = object.value(QLatin1String("id")).toString();
    info.type = object.value(QLatin1String("type")).toString();
    info.href = object.value(QLatin1String("href")).toString();
    info.text = object.value(QLatin1String("text")).toString();
    return info;
}

// Adapts a string callback to Call's JSON callback; a non-string value, null included, becomes an
// empty QString.
std::function<void(const QJsonValue&)> asString(std::function<void(const QString&)> done)
{
    return [done = std::move(done)](const QJsonValue& value) { done(value.toString()); };
}

} // namespace

void HtmlDocument::Call(const QString& functionBody, const QJsonArray& args,
                        std::function<void(const QJsonValue&)> done) const
{
    // The result travels back as JSON text so that every value arrives the same way; the
    // arguments arrive as a JSON literal, which is a plain expression of the script language.
    const QString argsJson = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
    // The inner function keeps the body's vars and return local, and apply spreads the array into
    // arguments[0], arguments[1], and so on. Wrapping r in an object lets an undefined result
    // encode as null, and a thrown error gives null too. For example, body 'return arguments[0] *
    // 2;' with [3] yields the text {"v":6}.
    const QString script =
        QStringLiteral("(function() { try {"
                       " var r = (function() { %1 }).apply(null, %2);"
                       " return JSON.stringify({ v: (r === undefined ? null : r) });"
                       " } catch (e) { return JSON.stringify({ v: null }); } })()")
            .arg(functionBody, argsJson);
    // The callback captures only done, not this, so it never reaches back into the HtmlDocument
    // when it runs later.
    m_browser.ExecScript(script, [done = std::move(done)](const QVariant& result) {
        if (!done)
            return;
        // A result that is not a string gives empty text, which does not parse, so done gets a
        // null QJsonValue.
        const QJsonDocument doc = QJsonDocument::fromJson(result.toString().toUtf8());
        done(doc.isObject() ? doc.object().value(QLatin1String("v")) : QJsonValue());
    });
}

void HtmlDocument::GetTitle(std::function<void(const QString&)> done) const
{
    Call(QStringLiteral("return document.title;"), {}, asString(std::move(done)));
}

void HtmlDocument::GetLinks(std::function<void(const QList<DocumentLink>&)> done) const
{
    // Only anchors report their text content; link elements get empty text. e.href is the resolved
    // absolute address, not the attribute as written.
    const QString body = QStringLiteral(
        "var out = [];"
        "var nodes = document.querySelectorAll('link[href], a[href]');"
        "for (var i = 0; i < nodes.length; ++i) {"
        "  var e = nodes[i];"
        "  var isAnchor = e.tagName.toUpperCase() === 'A';"
        "  out.push({ tagName: e.tagName.toUpperCase(), href: String(e.href),"
        "             text: isAnchor ? String(e.textContent || '') : '',"
        "             rel: String(e.getAttribute('rel') || ''),"
        "             type: String(e.getAttribute('type') || ''),"
        "             title: String(e.getAttribute('title') || '') });"
        "}"
        "return out;");
    Call(body, {}, [done = std::move(done)](const QJsonValue& value) {
        QList<DocumentLink> links;
        // A non-array value reads as an empty array, so a failed script yields an empty list. A
        // non-object item becomes a link with empty fields.
        for (const QJsonValue& item : value.toArray()) {
            const QJsonObject object = item.toObject();
            DocumentLink link;
            link.tagName = object.value(QLatin1String("tagName")).toString();
            link.href = object.value(QLatin1String("href")).toString();
            link.text = object.value(QLatin1String("text")).toString();
            link.rel = object.value(QLatin1String("rel")).toString();
            link.type = object.value(QLatin1String("type")).toString();
            link.title = object.value(QLatin1String("title")).toString();
            links.append(link);
        }
        done(links);
    });
}

void HtmlDocument::GetCharset(std::function<void(const QString&)> done) const
{
    Call(QStringLiteral("return document.characterSet;"), {}, asString(std::move(done)));
}

void HtmlDocument::GetActiveElement(std::function<void(const ElementInfo&)> done) const
{
    // describe returns null when no element is focused, which ends as an invalid ElementInfo.
    Call(QString::fromLatin1(kDescribeElement) + QStringLiteral("return describe(document.activeElement);"),
         {}, [done = std::move(done)](const QJsonValue& value) { done(toElementInfo(value)); });
}

void HtmlDocument::GetElementFromPoint(const QPoint& clientPos,
                                       std::function<void(const ElementInfo&)> done) const
{
    // The widget's pixels are the page's CSS pixels times the zoom.
    const double zoom = m_browser.OpticalZoom() / 100.0;
    // Widget pixels are divided by the zoom factor to get CSS pixels. At zoom 150, the point (300,
    // 120) becomes (200, 80).
    const QJsonArray args{clientPos.x() / zoom, clientPos.y() / zoom};
    Call(QString::fromLatin1(kDescribeElement)
             + QStringLiteral("return describe(document.elementFromPoint(arguments[0], arguments[1]));"),
         args, [done = std::move(done)](const QJsonValue& value) { done(toElementInfo(value)); });
}

void HtmlDocument::GetOuterHtml(std::function<void(const QString&)> done) const
{
    Call(QStringLiteral("return document.documentElement ? document.documentElement.outerHTML : '';"),
         {}, asString(std::move(done)));
}

void HtmlDocument::GetBodyOuterHtml(std::function<void(const QString&)> done) const
{
    Call(QStringLiteral("return document.body ? document.body.outerHTML : '';"), {},
         asString(std::move(done)));
}

void HtmlDocument::GetSelectedText(std::function<void(const QString&)> done) const
{
    Call(QStringLiteral("var s = window.getSelection(); return s ? s.toString() : '';"), {},
         asString(std::move(done)));
}

void HtmlDocument::GetSummary(int bodyChars, std::function<void(const DocumentSummary&)> done) const
{
    // The engine shows XML without a style sheet as a page of its own that holds the XML's tree
    // in an element of this id; an HTML page's element of that id is not taken for it.
    const QString body = QStringLiteral(
        "var root = '';"
        "if (document.contentType !== 'text/html') {"
        "  var source = document.getElementById('webkit-xml-viewer-source-xml');"
        "  if (source && source.firstElementChild) root = String(source.firstElementChild.localName);"
        "}"
        "return { type: String(document.contentType || ''), root: root,"
        "         body: document.body ? document.body.innerHTML.substring(0, arguments[0]) : '' };");
    // bodyChars arrives as arguments[0]. substring clamps it, so a count above the body's length
    // returns the whole body, and a negative one returns nothing.
    Call(body, {bodyChars}, [done = std::move(done)](const QJsonValue& value) {
        // After a failed script the value is null and its object is empty, so every summary field
        // is an empty string.
        const QJsonObject object = value.toObject();
        DocumentSummary summary;
        summary.contentType = object.value(QLatin1String("type")).toString();
        summary.sourceRoot = object.value(QLatin1String("root")).toString();
        summary.bodyStart = object.value(QLatin1String("body")).toString();
        done(summary);
    });
}

} // namespace orv::webcontrol
