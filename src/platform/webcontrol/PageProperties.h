#pragma once

// The control's Properties of the page it shows: title, address, type, size, dates and
// connection, as far as the engine and the disk tell them.

#include <QDateTime>
#include <QString>

class QDialog;
class QWidget;

namespace orv::webcontrol {

struct PageFacts
{
    enum class Connection { Written, LocalFile, Plain, Secure, Other };
    QString title;
    QString address;        // without a password
    QString type;           // the document's media type
    QString charset;
    qint64 size = -1;       // bytes of the document; -1 unknown
    QDateTime created;      // invalid: unknown
    QDateTime modified;
    QString protocol;       // the network protocol the document came by ("http/1.1", "h2")
    Connection connection = Connection::Other;
};

// The script, run in the page, that answers the engine's part of the facts as a map.
QString PageFactsScript();
// Fills the facts from that answer; a local file's size and dates come from the disk.
void ReadPageFacts(PageFacts& facts, const QVariant& answer, const QString& localFile);

// The Properties dialog, not yet shown; deleted when closed.
QDialog* MakePropertiesDialog(QWidget* parent, const PageFacts& facts);

} // namespace orv::webcontrol
