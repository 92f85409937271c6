/*
 * Builds the Video View page: it finds at most one video in a tab's address, turns it into player
 * markup and writes the markup, in a table or alone, into a page framed by shipped pictures.
 * ExtractVideoSnippets chooses the service by the tab's address and passes each id through
 * SafeVideoId before it reaches a snippet. VideoFramePage and VideoContentPage produce the two
 * bodies that the script from VideoPageScript chooses between. The pictures are read once and kept
 * for the life of the program.
 */
#include "VideoPage.h"

#include <QFile>

const char* const kFirstVideoHost = "youtube.com";
const char* const kSecondVideoHost = "www.clipshare.example";
const char* const kSecondVideoDomain = "clipshare.example";

namespace {
const QString kFirstPlayerBase = QStringLiteral("http://www.youtube.com/v/");
const QString kSecondPlayerBase = QStringLiteral("http://embed.clipshare.example/");

// The frame's picture holds no words: the welcome says in words what a new user does first (the
// texts of the Video View welcome dialog).
const QString kWelcomeHeading = QStringLiteral("Welcome to Video View");
const QString kWelcomeText = QStringLiteral(
    "Experience faster video searches! Select your favorite site from the drop-down list and enter a search term.");
const QString kWelcomeFirstStep = QStringLiteral("Select the Video Sites button to get started.");

// The frame's pictures ship with the program and go into the page whole: opening Video View
// sends nobody word of it.
QString shippedImage(const QString& resource)
{
    // A missing or unreadable resource gives an empty string; the page then has an empty
    // background address rather than failing.
    QFile image(resource);
    if (!image.open(QIODevice::ReadOnly))
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(image.readAll().toBase64());
}

QString frameImage()
{
    // The static is set on the first call only, so a failed read stays empty until the program
    // restarts.
    static const QString image = shippedImage(QStringLiteral(":/view/videoview-frame.png"));
    return image;
}

QString backImage()
{
    static const QString image = shippedImage(QStringLiteral(":/view/videoview-back.png"));
    return image;
}

// For a page address without ".html" the id is what follows the last dash: "…/index/name-123"
// gives "123", and an address with no dash is returned whole.
QString secondServiceId(const QString& pageAddress, const std::function<QString(const QString&)>& fetch)
{
    if (pageAddress.contains(QLatin1String(".html"))) {
        // Without a fetch function, or when the fetch fails, no id and so no snippet.
        const QString text = fetch ? fetch(pageAddress) : QString();
        if (text.isEmpty())
            return QString();
        return ExtractBetween(text, QStringLiteral("contentId = \""), QStringLiteral("\""));
    }
    const qsizetype dash = pageAddress.lastIndexOf(u'-');
    return dash < 0 ? pageAddress : pageAddress.mid(dash + 1);
}
} // namespace

QString ExtractBetween(const QString& text, const QString& start, const QString& end)
{
    if (start.isEmpty())
        return QString();
    const qsizetype first = text.indexOf(start);
    if (first < 0)
        return QString();
    const qsizetype from = first + start.size();
    // The end marker is searched from one character after the value's start: with start "id=\""
    // and text "id=\"xy\"", from is 4, the search begins at 5 and finds the quote at 6, giving
    // "xy".
    const qsizetype last = text.indexOf(end, from + 1);
    if (last < 0)
        return QString();
    return text.mid(from, last - from);
}

QString SafeVideoId(const QString& id)
{
    qsizetype n = 0;
    // Stops at the first character outside the set: "abc&t=1" gives "abc", and "&abc" gives an
    // empty id.
    for (; n < id.size(); ++n) {
        const char16_t u = id.at(n).unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_';
        if (!ok)
            break;
    }
    return id.left(n);
}

QString FirstServiceSnippet(const QString& id)
{
    // The caller must pass a safe id: it goes into the markup unescaped. Both %1 are replaced by
    // the same player address.
    const QString player = kFirstPlayerBase + id;
    return QStringLiteral("<object width=\"592\" height=\"364\">"
                          "<param name=\"movie\" value=\"%1&rel=0&amp;autoplay=1&amp;showsearch=0&amp;fs=1\"></param>"
                          "<param name=\"wmode\" value=\"transparent\"></param>"
                          "<param name=\"allowfullscreen\" value=\"true\"></param>"
                          "<embed src=\"%1&amp;rel=0&amp;autoplay=1&amp;showsearch=0&amp;fs=1\" "
                          "type=\"application/x-shockwave-flash\" wmode=\"transparent\" allowfullscreen=\"true\" "
                          "width=\"592\" height=\"364\"></embed></object>")
        .arg(player);
}

QString SecondServiceSnippet(const QString& id)
{
    const QString player = kSecondPlayerBase + id;
    return QStringLiteral("<object width=\"464\" height=\"376\">"
                          "<param name=\"movie\" value=\"%1\"></param>"
                          "<param name=\"allowScriptAccess\" value=\"always\"></param>"
                          "<embed src=\"%1\" type=\"application/x-shockwave-flash\" allowScriptAccess=\"always\" "
                          "width=\"464\" height=\"376\"></embed></object>")
        .arg(player);
}

QStringList ExtractVideoSnippets(const QString& tabAddress, const QString& pageAddress,
                                 const std::function<QString(const QString&)>& fetch)
{
    const QString firstHost = QString::fromLatin1(kFirstVideoHost);
    // Unlike IsRemoveNoiseAddress, these address tests are case-sensitive. The branches are tried
    // in order and the first that yields an id wins, so the result has no more than one snippet.
    if (tabAddress.contains(firstHost + QStringLiteral("/watch"))) {
        const qsizetype mark = pageAddress.indexOf(QLatin1String("?v="));
        if (mark >= 0) {
            // Skips the three characters of "?v=": "…/watch?v=abc&t=1" gives the id "abc".
            const QString id = SafeVideoId(pageAddress.mid(mark + 3));
            if (!id.isEmpty())
                return {FirstServiceSnippet(id)};
        }
    }
    const QString secondHost = QString::fromLatin1(kSecondVideoHost);
    // Both addresses must be index pages of the second host; an empty id falls through to the next
    // branch.
    if (tabAddress.contains(secondHost + QStringLiteral("/index"))
        && pageAddress.contains(secondHost + QStringLiteral("/index/"))) {
        const QString id = SafeVideoId(secondServiceId(pageAddress, fetch));
        if (!id.isEmpty())
            return {SecondServiceSnippet(id)};
    }
    if (tabAddress.contains(QString::fromLatin1(kSecondVideoDomain) + QStringLiteral("/usercontent"))) {
        const QString id = SafeVideoId(secondServiceId(pageAddress, fetch));
        if (!id.isEmpty())
            return {SecondServiceSnippet(id)};
    }
    return {};
}

bool IsRemoveNoiseAddress(const QString& address)
{
    // Lowering the address alone suffices because both host constants are already lower case.
    const QString lower = address.toLower();
    return lower.contains(QString::fromLatin1(kFirstVideoHost) + QStringLiteral("/watch"))
        || lower.contains(QString::fromLatin1(kSecondVideoHost));
}

QString BuildVideoTableMarkup(const QStringList& snippets)
{
    QString table = QStringLiteral("<table width='100%'>");
    // Two cells per row: five snippets make rows starting at 0, 2 and 4, the last holding only
    // "Video #5". An empty list gives an empty table.
    for (int k = 0; k < snippets.size(); k += 2) {
        table += QStringLiteral("<tr>");
        for (int j = k; j < k + 2 && j < snippets.size(); ++j)
            table += QStringLiteral("<td>") + snippets.at(j) + QStringLiteral("<br/>Video #%1<br/>").arg(j + 1)
                + QStringLiteral("</td>");
        table += QStringLiteral("</tr>");
    }
    return table + QStringLiteral("</table>");
}

QString VideoWelcomeCaption()
{
    return kWelcomeHeading;
}

QString VideoFramePage()
{
    // The multi-argument arg fills %1 to %4 in one pass, so a "%" inside the image data or the
    // texts is never taken for a placeholder.
    return QStringLiteral(
               "<div style=\"height:500px; margin-left:-10px; margin-top:-15px;\">"
               "<table width=\"100%\" height=\"100%\" style=\"background-color:#FFFFFF; background-image:url('%1');"
               " background-position:0 0; background-repeat:no-repeat; font-size:18pt;"
               " font-family:Arial, Helvetica, sans-serif; color:#2C88D6;\">"
               "<tr><td align=\"center\"><br/>%2<p style=\"font-size:12pt;\">%3</p>"
               "<div align=\"center\" style=\"font-size:12pt;\">%4</div><div align=\"center\"></div></td></tr></table></div>")
        .arg(frameImage(), kWelcomeHeading, kWelcomeText, kWelcomeFirstStep);
}

QString VideoContentPage(const QString& markup, const QString& captionTitle)
{
    // Only the caption title is escaped; the markup goes in as it is.
    const QString caption =
        QStringLiteral("<div style=\"font-size:12pt; font-family:Arial, Helvetica, sans-serif; color:#2C88D6;"
                       " padding-top:20px; padding-bottom:20px; vertical-align:middle;\">")
        + captionTitle.toHtmlEscaped() + QStringLiteral("&nbsp;</div>");
    QString page = QStringLiteral(
                       "<table width=\"100%\" height=\"100%\" style=\"vertical-align:middle; background-color:;"
                       " background-image:url('%1'); background-position:-10px 0; background-repeat:no-repeat;"
                       " font-size:18pt; font-family:Arial, Helvetica, sans-serif; color:#2C88D6;\">"
                       "<tr><td align=\"center\" valign=\"middle\"><div style=\"height:550px;\">"
                       "<table width=\"100%\" height=\"100%\"><tr><td align=\"center\">")
                       .arg(backImage());
    // With no markup the caption is left out and a filler block keeps the area's height. Both
    // endings close the same tables that the start opened.
    if (!markup.isEmpty())
        page += markup + caption + QStringLiteral("</td></tr></table></div></td></tr></table>");
    else
        page += QStringLiteral("<table width=\"100%\" height=\"100%\"><tr><td height=\"100%\">"
                               "<div style=\"height:500px;\">&nbsp;</div></td></tr></table>"
                               "</td></tr></table></div></td></tr></table>");
    return page;
}

QString VideoPageScript()
{
    // args: frame page, content page, title to set (null: leave it). One pass over the body:
    // an empty body gets the frame page; a body with content gets the video page.
    return QStringLiteral(
        "var frame = arguments[0], content = arguments[1], title = arguments[2];"
        "var body = document.body;"
        "if (!body) return null;"
        "var old = document.title;"
        "if (body.innerHTML === '') {"
        "  body.innerHTML = frame;"
        "  if (title !== null) document.title = title;"
        "  return { blank: true, title: old };"
        "}"
        "if (title !== null) document.title = title;"
        "body.innerHTML = content;"
        "body.setAttribute('align', 'center');"
        "return { blank: false, title: old };");
}
