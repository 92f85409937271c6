#pragma once

#include <QByteArray>
#include <QString>

namespace orv::os {

// Writes the file whole through a temporary file in the same folder that is then renamed over
// the old one: a crash, a killed process or a full disk leaves the previous file as it was.
// The name is resolved as the layer resolves every name. False when nothing was replaced.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace orv::os
