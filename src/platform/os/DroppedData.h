#pragma once

// What a drop carries, read as the person who dragged it means it. A link dragged out of a web
// page carries its address (text/uri-list), its visible text (text/plain) and often its markup; a
// picture carries a copy the web engine wrote into a temporary folder and, in its markup, its web
// address. The copy is gone once the engine's drag or the program ends, so a picture stands for
// its web address, never for that copy.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QMimeData;

namespace orv::os {

struct DroppedData
{
    // The web addresses of the links and pictures dragged, in order.
    QList<QUrl> addresses;
    // Files of the disk the user dragged (from a file manager), as local paths.
    QStringList files;
    // The text, line breaks turned into blanks, trimmed; empty when there is none.
    QString text;
};

DroppedData ReadDrop(const QMimeData* data);

} // namespace orv::os
