#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace orv::toolkit {

class CommandBar;
class CommandBars;
class Control;

// The command bars' customisation dialog. Toolbars: each toolbar shown or hidden, and each
// control of the chosen toolbar shown or hidden and moved up or down the bar. Commands: categories of commands; the chosen
// one is copied to the end of a toolbar. Further pages follow (the options page last, where
// the caller puts it). What it changes is saved with the bars' layout.
class CustomizeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CustomizeDialog(CommandBars* bars, QWidget* parent = nullptr);
    ~CustomizeDialog() override;

    void addPage(QWidget* page, const QString& title);
    // The toolkit's options page: screen tips over the bars' buttons, large icons.
    QWidget* makeOptionsPage();

    // Each popup of the menu becomes a category holding the commands of its entries.
    void addCategories(const CommandBar* menu);
    // Every command the bars and their menus carry, once each, by name; commands of one name
    // (the 100% of Zoom and of Transparency) are told apart by the menu or bar that holds them.
    void insertAllCommandsCategory(const QString& title = QStringLiteral("All Commands"));
    // The menus of the menu bar, each copied whole.
    void insertBuiltInMenus(const QString& title = QStringLiteral("Built-in Menus"));
    // An empty menu named "New Menu".
    void insertNewMenuCategory(const QString& title = QStringLiteral("New Menu"));

    QTabWidget* pages() const { return m_pages; }
    QListWidget* barList() const { return m_barList; }
    QListWidget* controlList() const { return m_controlList; }
    QListWidget* categoryList() const { return m_categoryList; }
    QListWidget* commandList() const { return m_commandList; }
    QComboBox* targetBarBox() const { return m_targetBar; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* moveUpButton() const { return m_moveUp; }
    QPushButton* moveDownButton() const { return m_moveDown; }

    // The name a control goes by in the lists: its caption without the mnemonic and key part.
    static QString shownName(const Control* control);

private:
    struct Category
    {
        QString title;
        QList<const Control*> commands;
        QStringList names; // as the list shows them, one per command
    };
    void appendCategory(const QString& title, const QList<const Control*>& commands,
                        const QStringList& names = {});
    QList<CommandBar*> toolBars() const;
    void fillBars();
    void fillControls();
    void fillCommands();
    void addChosenCommand();
    // The chosen control changes places with the one listed before it (-1) or after it (1).
    void moveChosenControl(int step);
    void updateMoveButtons();

    CommandBars* m_bars;
    QTabWidget* m_pages;
    QListWidget* m_barList;
    QListWidget* m_controlList;
    QListWidget* m_categoryList;
    QListWidget* m_commandList;
    QComboBox* m_targetBar;
    QPushButton* m_addButton;
    QPushButton* m_moveUp;
    QPushButton* m_moveDown;
    QList<Category> m_categories;
    std::unique_ptr<Control> m_newMenu;
    bool m_filling = false;
};

} // namespace orv::toolkit
