/*
 * Takes a list's lock file in the runtime folder, named after a hash of the list's name,
 * exclusively when the lock is built; any failure leaves it unheld.
 */
#include "SharedList.h"

#include "KnownFolders.h"

#include <QCryptographicHash>

namespace orv::os {

QString SharedListLock::lockPath(const QString& listName)
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty() || listName.isEmpty())
        return {};
    // The hash's hex gives a fixed-length name with no slash, whatever the list's name holds.
    const QByteArray digest = QCryptographicHash::hash(listName.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QStringLiteral("list.") + QString::fromLatin1(digest);
}

SharedListLock::SharedListLock(const QString& listName, int waitMs)
    : m_lock(lockPath(listName))
{
    if (m_lock.path().isEmpty() || !m_lock.open())
        return;
    m_held = m_lock.lock(FileLock::Mode::Exclusive, waitMs);
    if (!m_held)
        qWarning("The list %s is written without its lock: another copy has held it too long", qPrintable(listName));
}

} // namespace orv::os
