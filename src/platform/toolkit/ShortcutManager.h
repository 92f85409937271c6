#pragma once

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class QWidget;

namespace orv::toolkit {

struct Shortcut
{
    QKeySequence keys;
    int commandId = 0;
    bool operator==(const Shortcut&) const = default;
};

// The keys a menu text's key part names, written as menus write them ("Ctrl +", "CTRL+B",
// "Ctrl+Enter" for the main Enter key): one key with its modifiers, empty when the text names none.
QKeySequence keysOfMenuText(const QString& text);

// The shortcut table: keys per command id. Its entries are edited in place (the Keyboard
// options page works on them directly); the table the program started with is kept for
// "reset all". Installed on a window, each command with keys gets one action there.
class ShortcutManager : public QObject
{
    Q_OBJECT
public:
    explicit ShortcutManager(QObject* parent = nullptr);

    // The program's own table: becomes the current one and the one reset returns to.
    void setDefaultTable(const QList<Shortcut>& table);
    QList<Shortcut> defaultTable() const { return m_defaults; }
    QList<Shortcut> table() const { return m_table; }
    void setTable(const QList<Shortcut>& table);

    int count() const { return int(m_table.size()); }
    Shortcut at(int index) const { return m_table.value(index); }
    void add(const QKeySequence& keys, int commandId);
    bool removeAt(int index);
    // Indexes of the command's entries, in table order.
    QList<int> indexesOf(int commandId) const;
    QList<QKeySequence> keysFor(int commandId) const;
    // The command of the first entry with these keys, 0 when none.
    int commandFor(const QKeySequence& keys) const;
    // The entry's keys as shown to the user ("Ctrl+T").
    QString keyText(int index) const;
    // Copies the kept first table over the current one; nothing when none was kept.
    void resetAll();

    QByteArray toBinary() const;
    // False (table unchanged) when the data is not a table this manager wrote.
    bool fromBinary(const QByteArray& data);
    // The stored form of any table, and the table of a stored form (none when it is not one).
    static QByteArray tableToBinary(const QList<Shortcut>& table);
    static std::optional<QList<Shortcut>> tableFromBinary(const QByteArray& data);

    // Makes the keys work in the window; kept up to date with every change of the table.
    void install(QWidget* window);
    // The action carrying a command's keys in the installed window, null when it has none.
    QAction* actionFor(int commandId) const { return m_actions.value(commandId); }

signals:
    void changed();
    void triggered(int commandId);

private:
    void apply();

    QList<Shortcut> m_table;
    QList<Shortcut> m_defaults;
    QPointer<QWidget> m_window;
    QHash<int, QPointer<QAction>> m_actions;
};

} // namespace orv::toolkit
