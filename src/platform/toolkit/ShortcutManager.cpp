/*
 * Keeps the shortcut table, turns menu key texts into key sequences, stores tables in a versioned
 * binary form and puts the table into effect on one window. Every change to the table goes through
 * apply. Once install has given a window, apply rebuilds one QAction per command there with the
 * keys of its entries, and it always emits changed. Each action's trigger comes out as triggered
 * with its command id.
 */
#include "ShortcutManager.h"

#include <QAction>
#include <QDataStream>
#include <QIODevice>
#include <QSet>
#include <QWidget>

namespace orv::toolkit {

QKeySequence keysOfMenuText(const QString& text)
{
    static const std::pair<QLatin1String, Qt::KeyboardModifier> modifiers[] = {
        {QLatin1String("ctrl"), Qt::ControlModifier},
        {QLatin1String("shift"), Qt::ShiftModifier},
        {QLatin1String("alt"), Qt::AltModifier},
        {QLatin1String("meta"), Qt::MetaModifier},
    };
    // Modifier names are peeled off the front one at a time. "Ctrl+Shift+T" gives Ctrl with
    // "Shift+T" left, then Shift with "T" left; the loop ends when no name matches.
    QString rest = text.trimmed();
    Qt::KeyboardModifiers held;
    for (bool more = true; more;) {
        more = false;
        for (const auto& [name, modifier] : modifiers) {
            // A name standing alone ("Alt") is taken as the key, not as a modifier. A name must be
            // followed by "+" or a blank, so a word that merely starts with a name stays whole.
            if (!rest.startsWith(name, Qt::CaseInsensitive) || rest.size() == name.size())
                continue;
            const QChar after = rest.at(name.size());
            if (after != u'+' && !after.isSpace())
                continue;
            // "Ctrl +" and "Ctrl++" both name the plus key.
            QString key = rest.mid(name.size()).trimmed();
            if (key.size() > 1 && key.startsWith(u'+'))
                key = key.mid(1).trimmed();
            if (key.isEmpty())
                continue;
            held |= modifier;
            rest = key;
            more = true;
            break;
        }
    }
    const QKeySequence key = QKeySequence::fromString(rest, QKeySequence::PortableText);
    // Anything but exactly one key without modifiers of its own gives an empty sequence.
    if (key.count() != 1 || key[0].keyboardModifiers() != Qt::NoModifier || key[0].key() == Qt::Key_unknown)
        return {};
    // Menus call the main Enter key "Enter"; the table calls it Return.
    const Qt::Key pressed = key[0].key() == Qt::Key_Enter ? Qt::Key_Return : key[0].key();
    return QKeySequence(QKeyCombination(held, pressed));
}

namespace {
// Written first in the stored form; a read with either value different is refused.
constexpr quint32 TableMagic = 0x4f4b4559; // "OKEY"
constexpr qint32 TableVersion = 1;
} // namespace

ShortcutManager::ShortcutManager(QObject* parent)
    : QObject(parent)
{
}

void ShortcutManager::setDefaultTable(const QList<Shortcut>& table)
{
    m_defaults = table;
    setTable(table);
}

void ShortcutManager::setTable(const QList<Shortcut>& table)
{
    m_table = table;
    apply();
}

void ShortcutManager::add(const QKeySequence& keys, int commandId)
{
    m_table.append(Shortcut{keys, commandId});
    apply();
}

bool ShortcutManager::removeAt(int index)
{
    if (index < 0 || index >= m_table.size())
        return false;
    m_table.removeAt(index);
    apply();
    return true;
}

QList<int> ShortcutManager::indexesOf(int commandId) const
{
    QList<int> indexes;
    for (int i = 0; i < m_table.size(); ++i) {
        if (m_table.at(i).commandId == commandId)
            indexes.append(i);
    }
    return indexes;
}

QList<QKeySequence> ShortcutManager::keysFor(int commandId) const
{
    QList<QKeySequence> keys;
    for (const Shortcut& entry : m_table) {
        if (entry.commandId == commandId)
            keys.append(entry.keys);
    }
    return keys;
}

int ShortcutManager::commandFor(const QKeySequence& keys) const
{
    for (const Shortcut& entry : m_table) {
        if (entry.keys == keys)
            return entry.commandId;
    }
    return 0;
}

QString ShortcutManager::keyText(int index) const
{
    // An index out of range gives at's default Shortcut, whose empty keys show as empty text.
    return at(index).keys.toString(QKeySequence::NativeText);
}

void ShortcutManager::resetAll()
{
    // An empty default table counts as none, so reset never clears the table.
    if (m_defaults.isEmpty())
        return;
    setTable(m_defaults);
}

QByteArray ShortcutManager::toBinary() const
{
    return tableToBinary(m_table);
}

bool ShortcutManager::fromBinary(const QByteArray& data)
{
    std::optional<QList<Shortcut>> table = tableFromBinary(data);
    if (!table)
        return false;
    setTable(*table);
    return true;
}

QByteArray ShortcutManager::tableToBinary(const QList<Shortcut>& table)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // A fixed stream version keeps the bytes readable whatever Qt the program later runs with.
    // Keys are stored as portable text, not in the user's language.
    out.setVersion(QDataStream::Qt_6_4);
    out << TableMagic << TableVersion << qint32(table.size());
    for (const Shortcut& entry : table)
        out << entry.keys.toString(QKeySequence::PortableText) << qint32(entry.commandId);
    return data;
}

std::optional<QList<Shortcut>> ShortcutManager::tableFromBinary(const QByteArray& data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    qint32 version = 0;
    qint32 count = 0;
    in >> magic >> version >> count;
    // A failed read, a wrong magic or version, or a negative count rejects the whole data. A
    // partly read table is never returned.
    if (in.status() != QDataStream::Ok || magic != TableMagic || version != TableVersion || count < 0)
        return std::nullopt;
    QList<Shortcut> table;
    for (qint32 i = 0; i < count; ++i) {
        QString keys;
        qint32 commandId = 0;
        in >> keys >> commandId;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        table.append(Shortcut{QKeySequence::fromString(keys, QKeySequence::PortableText), commandId});
    }
    return table;
}

void ShortcutManager::install(QWidget* window)
{
    // Actions made for an earlier window are deleted before the new one gets its own. The guarded
    // pointers are null for any that the window already destroyed.
    for (const QPointer<QAction>& action : std::as_const(m_actions))
        delete action.data();
    m_actions.clear();
    m_window = window;
    apply();
}

void ShortcutManager::apply()
{
    if (m_window) {
        // One action per command; keys given to two commands stay with the first entry, so no
        // key is ever ambiguous.
        QHash<int, QList<QKeySequence>> keysByCommand;
        QList<int> order;
        QSet<QKeySequence> taken;
        // Example: entries (Ctrl+S, 5), (Ctrl+S, 7) and (F2, 7) give command 5 Ctrl+S and command
        // 7 only F2. Entries with empty keys are skipped.
        for (const Shortcut& entry : std::as_const(m_table)) {
            if (entry.keys.isEmpty() || taken.contains(entry.keys))
                continue;
            taken.insert(entry.keys);
            if (!keysByCommand.contains(entry.commandId))
                order.append(entry.commandId);
            keysByCommand[entry.commandId].append(entry.keys);
        }
        // Commands left with no keys lose their action.
        for (auto it = m_actions.begin(); it != m_actions.end();) {
            if (!keysByCommand.contains(it.key())) {
                delete it.value().data();
                it = m_actions.erase(it);
            } else {
                ++it;
            }
        }
        for (int commandId : std::as_const(order)) {
            // Existing actions are kept and only get new keys. New actions belong to the window
            // and fire while that window is active.
            QPointer<QAction>& action = m_actions[commandId];
            if (!action) {
                action = new QAction(m_window);
                action->setData(commandId);
                action->setProperty("commandId", commandId);
                action->setShortcutContext(Qt::WindowShortcut);
                connect(action, &QAction::triggered, this, [this, commandId] { emit triggered(commandId); });
                m_window->addAction(action);
            }
            action->setShortcuts(keysByCommand.value(commandId));
        }
    }
    // Sent even with no window installed, so anything showing the table follows every change.
    emit changed();
}

} // namespace orv::toolkit
