#pragma once

// The hive's files on disk: the private folder and modes, a damaged file's name aside and the
// copy it is read from.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace orv::registry::files {

// SQLite's files beside a database; they belong to it and go where it goes.
inline constexpr const char* SideFiles[] = {"-wal", "-shm", "-journal"};

QByteArray native(const QString& path);
QString systemError(int error);
bool fileExists(const QString& path);
// Whether something other than a regular file has the name (a pipe, a device, a folder; links
// followed).
bool isOtherThanFile(const QString& path);
// The whole content of a regular file (a link to one counts). A pipe, a device or a folder in
// its place is refused at once, never waited on. False with why not in error.
bool readRegularFile(const QString& path, QByteArray* bytes, QString* error = nullptr);

// Clears the group and other bits of what is there, when it is of the kind expected.
void tighten(const QString& path, bool folder);
// The user's registry folder: made 0700 whatever the umask, with every missing folder above it,
// a looser existing one tightened. Empty when it could be used, else why not.
QString preparePrivateFolder(const QString& folder);
// Makes an empty file with exactly this mode. Empty when made or already there, else why not.
QString createFile(const QString& path, mode_t mode);
void syncFolder(const QString& folder);
// Why a file that opened read-only or refused a write cannot be written; empty when the system
// sees no reason.
QString whyNotWritable(const QString& path);

// "HKCU.db" -> "HKCU-damaged-2025-01-31-142501.db", a free name in the same folder.
QString asideName(const QString& path);
// A private copy of a damaged file to read from, cut to whole pages, with its write-ahead log.
// Empty when made, else why not.
QString copyForReading(const QString& from, const QString& to);
void removeCopy(const QString& path);

} // namespace orv::registry::files
