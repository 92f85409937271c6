#include "AtomicFile.h"

#include "PathNames.h"

#include <QSaveFile>

namespace orv::os {

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    const QString resolved = resolvePath(path);
    if (resolved.isEmpty()) {
        if (error)
            *error = QStringLiteral("invalid or too long path");
        return false;
    }
    QSaveFile file(resolved);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace orv::os
