/*
 * Gathers what can be told of a page and shows it in a dialog. The script, run in the page,
 * answers a map of media type, character set, body size, network protocol and a date the server
 * gave. ReadPageFacts turns that map into PageFacts; for a local file it takes the size and dates
 * from the disk in their place. MakePropertiesDialog lays the facts out as rows of selectable
 * plain text, with "Not available" for each value that is unknown.
 */
#include "PageProperties.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVariantMap>

namespace orv::webcontrol {

// The size is the decoded body size, else the encoded one, else -1 when both are 0 or there is no
// navigation entry. The request time is rounded down to a whole second because lastModified
// carries whole seconds only: a page requested at 12:00:05.700 with no header reports 12:00:05 or
// later, which is not below 12:00:05.000, so it gives 0.
QString PageFactsScript()
{
    // A document without a Last-Modified header gives the time it is asked as its date: only a
    // date before the page was requested is one the server gave.
    return QStringLiteral(
        "(function() {"
        " var nav = performance.getEntriesByType('navigation')[0];"
        " var modified = Date.parse(document.lastModified);"
        " var asked = Math.floor(performance.timeOrigin / 1000) * 1000;"
        " return { type: document.contentType, charset: document.characterSet,"
        "   size: nav ? (nav.decodedBodySize || nav.encodedBodySize || -1) : -1,"
        "   protocol: nav ? nav.nextHopProtocol : '',"
        "   modified: !isNaN(modified) && modified < asked ? modified : 0 }; })()");
}

void ReadPageFacts(PageFacts& facts, const QVariant& answer, const QString& localFile)
{
    const QVariantMap map = answer.toMap();
    facts.type = map.value(QStringLiteral("type")).toString();
    facts.charset = map.value(QStringLiteral("charset")).toString();
    facts.size = map.value(QStringLiteral("size"), -1).toLongLong();
    // A size that is missing or 0 reads as -1, unknown, so the dialog shows "Not available" rather
    // than "0 bytes".
    if (facts.size <= 0)
        facts.size = -1;
    facts.protocol = map.value(QStringLiteral("protocol")).toString();
    const qint64 modified = map.value(QStringLiteral("modified")).toLongLong();
    // 0 is the script's answer for "no server date"; modified then stays invalid.
    if (modified > 0)
        facts.modified = QDateTime::fromMSecsSinceEpoch(modified);
    // For a local file the disk's size and dates replace the page's, including a date the script
    // gave. A path that is not a regular file, such as a missing file or a folder, leaves the
    // page's facts as they are.
    if (!localFile.isEmpty()) {
        const QFileInfo file(localFile);
        if (file.isFile()) {
            facts.size = file.size();
            // Qt gives an invalid birth time where the file system keeps none; created then shows
            // "Not available".
            facts.created = file.birthTime();
            facts.modified = file.lastModified();
        }
    }
}

namespace {

QString connectionText(const PageFacts& facts)
{
    // The protocol follows the connection text in capitals, as " (H2)" or " (HTTP/1.1)"; an empty
    // protocol adds nothing.
    const QString by = facts.protocol.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(facts.protocol.toUpper());
    switch (facts.connection) {
    case PageFacts::Connection::Written:
        return QStringLiteral("None: the page was made by the program");
    case PageFacts::Connection::LocalFile:
        return QStringLiteral("None: a file of this computer");
    case PageFacts::Connection::Plain:
        return QStringLiteral("Not encrypted") + by;
    case PageFacts::Connection::Secure:
        return QStringLiteral("Encrypted (HTTPS)%1: the server's certificate was verified").arg(by);
    // Other falls through to "Not available", as does any value the switch does not name.
    case PageFacts::Connection::Other:
        break;
    }
    return QStringLiteral("Not available");
}

QString dateText(const QDateTime& date)
{
    // An invalid date means unknown; a valid one is written in the system locale's long format.
    return date.isValid() ? QLocale::system().toString(date, QLocale::LongFormat) : QStringLiteral("Not available");
}

} // namespace

QDialog* MakePropertiesDialog(QWidget* parent, const PageFacts& facts)
{
    // The caller shows the dialog. WA_DeleteOnClose deletes it once closed, so the returned
    // pointer must not be used after that.
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Properties"));
    auto* form = new QFormLayout(dialog);
    const auto row = [&](const char* name, const QString& label, const QString& value) {
        // The page's own texts are shown as they stand.
        auto* text = new QLabel(value, dialog);
        // The object name lets each value label be found by name. Plain text makes markup in a
        // page's title show as characters. Word wrap and a 320-pixel minimum width keep a long
        // address inside its row.
        text->setObjectName(QString::fromLatin1(name));
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        text->setMinimumWidth(320);
        form->addRow(label, text);
    };
    row("title", QStringLiteral("Title:"), facts.title.isEmpty() ? QStringLiteral("Not available") : facts.title);
    row("address", QStringLiteral("Address:"), facts.address);
    QString type = facts.type.isEmpty() ? QStringLiteral("Not available") : facts.type;
    // The character set is added only after a known type, as "text/html, character set UTF-8"; a
    // character set without a type is not shown.
    if (!facts.type.isEmpty() && !facts.charset.isEmpty())
        type += QStringLiteral(", character set ") + facts.charset;
    row("type", QStringLiteral("Type:"), type);
    // The byte count uses the locale's digit grouping: in an English locale, 12345 reads "12,345
    // bytes".
    row("size", QStringLiteral("Size:"),
        facts.size >= 0 ? QStringLiteral("%1 bytes").arg(QLocale::system().toString(facts.size)) : QStringLiteral("Not available"));
    row("created", QStringLiteral("Created:"), dateText(facts.created));
    row("modified", QStringLiteral("Modified:"), dateText(facts.modified));
    row("connection", QStringLiteral("Connection:"), connectionText(facts));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    // There is only an OK button. Accepting closes the dialog, and WA_DeleteOnClose then deletes
    // it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    form->addRow(buttons);
    return dialog;
}

} // namespace orv::webcontrol
