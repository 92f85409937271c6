#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QObject>

namespace orv::toolkit {

// The shared image manager: command id to icon, per size and image state (0 normal, 1 the
// alternative image some commands show). Controls ask it for the icon of their command id and
// follow its changes, so setting an id's icon once updates every bar and menu that shows it.
class ImageManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int AnySize = 0;

    explicit ImageManager(QObject* parent = nullptr);

    // The process-wide manager the command bars use unless given another.
    static ImageManager& shared();

    void setIcon(int commandId, const QIcon& icon, int size = AnySize, int state = 0);
    // From the freedesktop icon theme; false (and nothing set) when the theme has no such icon.
    bool setIconFromTheme(int commandId, const QString& themeName, int size = AnySize, int state = 0);
    // From an image file or resource (".svg", ".png"); false when it cannot be read.
    bool setIconFromFile(int commandId, const QString& path, int size = AnySize, int state = 0);
    void removeIcons(int commandId);

    bool hasIcon(int commandId) const;
    // The icon registered for the size, else the one for any size, else the nearest size;
    // a null icon when the id has none. State 1 falls back to state 0.
    QIcon icon(int commandId, int size = AnySize, int state = 0) const;

    // Settings of the toolkit kept as values; they have no effect here.
    void setMaskColor(const QColor& color) { m_maskColor = color; }
    QColor maskColor() const { return m_maskColor; }
    void setOption(int option, int value) { m_options.insert(option, value); }
    int option(int option, int defaultValue = 0) const { return m_options.value(option, defaultValue); }

signals:
    void iconChanged(int commandId);

private:
    struct Key
    {
        int size;
        int state;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.size, key.state); }

    QIcon lookup(int commandId, int size, int state) const;

    QHash<int, QHash<Key, QIcon>> m_icons;
    QColor m_maskColor;
    QHash<int, int> m_options;
};

} // namespace orv::toolkit
