#pragma once

#include <QString>

namespace orv::os {

// A file name that a server or a page suggests, reduced to one safe name inside the folder the
// user chose: only its last path component ("/" and "\" both count), without quotation marks,
// no "." or "..", no control characters, and cut to the name limit with its extension kept.
// Empty when nothing usable is left.
QString safeSuggestedFileName(const QString& suggested);

// The name cut to at most maxBytes bytes of file-system encoding; an extension (at most 32
// bytes, after the last ".") is kept and the part before it is cut.
QString cutFileNameKeepingExtension(const QString& name, int maxBytes);

} // namespace orv::os
