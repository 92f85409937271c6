#pragma once

// The user's pictures folder made present or absent for a file dialog test; the folder the
// dialog is then expected to start in (the pictures folder, or home without one).

#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace orvtest {

inline QString preparePicturesFolder(bool present)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty() || pictures == QDir::homePath())
        return {};
    if (!(present ? QDir().mkpath(pictures) : QDir(pictures).removeRecursively()))
        return {};
    const QString expected = QDir(present ? pictures : QDir::homePath()).absolutePath();
    // The program's working folder would hide a dialog that starts there.
    return QDir::currentPath() != expected ? expected : QString();
}

} // namespace orvtest
