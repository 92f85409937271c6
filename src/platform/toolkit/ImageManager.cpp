/*
 * Keeps icons per command id in one shared instance, each under a key of size and state. Setters
 * store an icon and emit iconChanged only when the stored icon actually changes. icon() looks for
 * the exact size and state, then an AnySize entry of that state, then the nearest registered size.
 * If the requested state has nothing, it repeats the search with state 0.
 */
#include "ImageManager.h"

#include "platform/os/ReadableFiles.h"

#include <QFileInfo>

#include <cstdlib>

namespace orv::toolkit {

ImageManager::ImageManager(QObject* parent)
    : QObject(parent)
{
}

ImageManager& ImageManager::shared()
{
    // Made on the first call and kept until the program ends.
    static ImageManager manager;
    return manager;
}

void ImageManager::setIcon(int commandId, const QIcon& icon, int size, int state)
{
    // Views set their address icon again on each load signal; only a change redraws the
    // controls that show it.
    QHash<Key, QIcon>& icons = m_icons[commandId];
    const auto known = icons.constFind(Key{size, state});
    // Equal cache keys mean the same icon data, so nothing is stored and no signal is sent.
    if (known != icons.cend() && known->cacheKey() == icon.cacheKey())
        return;
    icons.insert(Key{size, state}, icon);
    emit iconChanged(commandId);
}

bool ImageManager::setIconFromTheme(int commandId, const QString& themeName, int size, int state)
{
    // Stores nothing and answers false when the theme has no icon of that name.
    if (!QIcon::hasThemeIcon(themeName))
        return false;
    setIcon(commandId, QIcon::fromTheme(themeName), size, state);
    return true;
}

bool ImageManager::setIconFromFile(int commandId, const QString& path, int size, int state)
{
    // Read now, whole: an icon made from the name would read it at its first paint.
    const QImage image = orv::os::readImageFile(path);
    // An unreadable file stores nothing.
    if (image.isNull())
        return false;
    setIcon(commandId, QIcon(QPixmap::fromImage(image)), size, state);
    return true;
}

void ImageManager::removeIcons(int commandId)
{
    // The signal is sent only when the id had icons.
    if (m_icons.remove(commandId))
        emit iconChanged(commandId);
}

bool ImageManager::hasIcon(int commandId) const
{
    return m_icons.contains(commandId);
}

// Asking for size 24 in state 2 with no state-2 icons gives the state-0 result instead.
QIcon ImageManager::icon(int commandId, int size, int state) const
{
    QIcon found = lookup(commandId, size, state);
    if (found.isNull() && state != 0)
        found = lookup(commandId, size, 0);
    return found;
}

QIcon ImageManager::lookup(int commandId, int size, int state) const
{
    const auto entry = m_icons.constFind(commandId);
    if (entry == m_icons.constEnd())
        return {};
    if (const auto exact = entry->constFind(Key{size, state}); exact != entry->constEnd())
        return *exact;
    if (const auto any = entry->constFind(Key{AnySize, state}); any != entry->constEnd())
        return *any;
    // Nearest registered size of that state.
    QIcon nearest;
    // With sizes 16 and 32 registered and 20 asked, the distances are 4 and 12, so 16 is chosen;
    // on equal distances the first one met in hash order stays.
    int bestDistance = 0;
    for (auto it = entry->constBegin(); it != entry->constEnd(); ++it) {
        if (it.key().state != state)
            continue;
        const int distance = std::abs(it.key().size - size);
        if (nearest.isNull() || distance < bestDistance) {
            nearest = it.value();
            bestDistance = distance;
        }
    }
    return nearest;
}

} // namespace orv::toolkit
