#pragma once

#include <QByteArray>
#include <QString>

namespace orv::os {

// Writes the file whole through a temporary file in the same folder that is renamed over the
// old one only after every write, the sync to the disk and the close succeeded: a crash, a
// killed process or a full disk leaves the previous file as it was. The new file is private
// (0600) whatever the umask. A link is followed, so the file it names is replaced. The name is
// resolved as the layer resolves every name. False, with the reason in error, when nothing was
// replaced.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// For tests only: the steps of the write above where a full disk or a failing device shows up.
enum class WriteStep { None, Write, Sync, Close, Rename };

// Makes every following writeFileAtomically fail at the step with the error number (ENOSPC,
// EIO, ...) as the system would report it, until set back to WriteStep::None. A failed Write
// has written half the data first.
void setWriteFailureForTests(WriteStep step, int errorNumber);

} // namespace orv::os
