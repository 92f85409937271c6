#pragma once

// Files the program reads are opened only when they are regular files (a link to one counts).
// A named pipe, a device, a socket or a folder in a file's place is refused at once: a pipe's
// open or read would wait for a writer without end, and a device may never end or act when
// opened.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <optional>

namespace orv::os {

// Opens the file (by its file name) for reading, with extra modes such as Text or Unbuffered.
// False when it is missing, refused or cannot be opened; the file then stays closed and *error
// says why. Opened, the file no longer tells its name (it is opened through its descriptor).
bool openForReading(QFile& file, QString* error = nullptr, QIODevice::OpenMode extra = {});

// Whether something other than a regular file has the name (links followed): false for a
// regular file and for a name nothing has.
bool isOtherThanRegularFile(const QString& path);

// The whole content of a regular file; nullopt when it is missing, refused or could not be read
// whole (*error says why).
std::optional<QByteArray> readRegularFile(const QString& path, QString* error = nullptr);

// The picture in a regular file, its format told by its content; null when there is none. With
// maxPixels, a picture whose header gives more pixels than that is not decoded.
QImage readImageFile(const QString& path, qint64 maxPixels = 0);

} // namespace orv::os
