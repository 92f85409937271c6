/*
 * Builds the customisation dialog over a CommandBars object. It has a Toolbars tab (a checkable
 * list of toolbars and a checkable, reorderable list of the chosen toolbar's controls) and a
 * Commands tab (categories of commands and an Add button that copies one onto a toolbar). Every
 * edit goes straight to the live bars and controls; there is no apply step. The list rows map back
 * to toolbars through toolBars(), to categories through m_categories, and to controls through the
 * pointer stored under ControlRole. m_filling mutes the item-changed handlers while lists are
 * rebuilt.
 */
#include "CustomizeDialog.h"

#include "CommandBar.h"
#include "CommandBars.h"
#include "Control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orv::toolkit {

namespace {
// Item data slot holding the Control a row of the controls list stands for, stored as a QObject
// pointer.
constexpr int ControlRole = Qt::UserRole;

// The name a control goes by: its caption without the mnemonic and key part, else the first
// line of its tooltip; empty when it has neither.
QString nameOf(const Control* control)
{
    // Drops whatever follows a tab, so "&Open\tCtrl+O" yields "&Open"; a caption with no tab is
    // kept whole.
    QString name = control->caption().section(u'\t', 0, 0);
    if (name.isEmpty())
        name = control->tooltip().section(u'\n', 0, 0);
    return shownText(name).trimmed();
}

// Entries the lists offer: commands and menus, not separators, run-time entries, placed
// widgets or the blank place holders of a bar, which have no name to be known by.
bool isOffered(const Control* control)
{
    // Popups may have id 0 and still be offered, so nested sub-menus appear as entries of a
    // category; a nameless control is left out even when it has an id.
    return !control->isTemporary() && control->type() != ControlType::Custom
        && (control->id() != 0 || control->isPopupType()) && !nameOf(control).isEmpty();
}

constexpr int ListIconSize = 16;

// The menu or bar a control stands in, by name: where two commands share one.
QString placeName(const Control* control)
{
    const CommandBar* bar = control->parentBar();
    if (!bar)
        return {};
    // An entry of a popup is placed by that popup's name; a control directly on a bar is placed by
    // the bar's title.
    if (const Control* popup = bar->parentControl())
        return CustomizeDialog::shownName(popup);
    return bar->title();
}

// A control's icon for the lists; one without keeps the room, so the names stay in line.
QIcon listIcon(const Control* control)
{
    const QIcon own = control->icon();
    if (!own.isNull())
        return own;
    // A 16 by 16 transparent pixmap, the same size as the lists' icon size, so rows without an
    // icon indent like rows with one.
    QPixmap blank(ListIconSize, ListIconSize);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}
} // namespace

// All child widgets are created without a parent and are reparented when they are added to layouts
// and tabs.
CustomizeDialog::CustomizeDialog(CommandBars* bars, QWidget* parent)
    : QDialog(parent)
    , m_bars(bars)
    , m_pages(new QTabWidget)
    , m_barList(new QListWidget)
    , m_controlList(new QListWidget)
    , m_categoryList(new QListWidget)
    , m_commandList(new QListWidget)
    , m_targetBar(new QComboBox)
    , m_addButton(new QPushButton(tr("&Add")))
    , m_moveUp(new QPushButton(tr("Move &Up")))
    , m_moveDown(new QPushButton(tr("Move Do&wn")))
{
    setWindowTitle(tr("Customize"));
    m_controlList->setIconSize(QSize(ListIconSize, ListIconSize));
    m_commandList->setIconSize(QSize(ListIconSize, ListIconSize));

    auto* toolbarsPage = new QWidget;
    auto* toolbarsLayout = new QHBoxLayout(toolbarsPage);
    auto* barsColumn = new QVBoxLayout;
    const auto label = [](const QString& text, QWidget* buddy) {
        auto* made = new QLabel(text);
        made->setBuddy(buddy);
        return made;
    };
    barsColumn->addWidget(label(tr("Toolb&ars:"), m_barList));
    barsColumn->addWidget(m_barList);
    auto* controlsColumn = new QVBoxLayout;
    controlsColumn->addWidget(label(tr("&Buttons of the toolbar:"), m_controlList));
    controlsColumn->addWidget(m_controlList);
    auto* moveColumn = new QVBoxLayout;
    moveColumn->addStretch();
    moveColumn->addWidget(m_moveUp);
    moveColumn->addWidget(m_moveDown);
    moveColumn->addStretch();
    toolbarsLayout->addLayout(barsColumn);
    toolbarsLayout->addLayout(controlsColumn);
    toolbarsLayout->addLayout(moveColumn);
    m_pages->addTab(toolbarsPage, tr("&Toolbars"));

    auto* commandsPage = new QWidget;
    auto* commandsLayout = new QVBoxLayout(commandsPage);
    auto* lists = new QHBoxLayout;
    auto* categoriesColumn = new QVBoxLayout;
    categoriesColumn->addWidget(label(tr("Cate&gories:"), m_categoryList));
    categoriesColumn->addWidget(m_categoryList);
    auto* commandsColumn = new QVBoxLayout;
    commandsColumn->addWidget(label(tr("Comman&ds:"), m_commandList));
    commandsColumn->addWidget(m_commandList);
    lists->addLayout(categoriesColumn);
    lists->addLayout(commandsColumn);
    commandsLayout->addLayout(lists);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(label(tr("To the &end of:"), m_targetBar));
    addRow->addWidget(m_targetBar, 1);
    addRow->addWidget(m_addButton);
    commandsLayout->addLayout(addRow);
    m_pages->addTab(commandsPage, tr("&Commands"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);

    // Choosing another toolbar rebuilds the controls list.
    connect(m_barList, &QListWidget::currentRowChanged, this, [this] { fillControls(); });
    // Row numbers match toolBars() because fillBars adds rows in that order; value() gives null
    // for a row outside it.
    connect(m_barList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_filling)
            return;
        if (CommandBar* bar = toolBars().value(m_barList->row(item)))
            bar->setVisible(item->checkState() == Qt::Checked);
    });
    // Unchecking sets the customise hide flag through setUserHidden, so the change is kept with
    // the layout. A row whose data is not a Control is ignored.
    connect(m_controlList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_filling)
            return;
        if (auto* control = qobject_cast<Control*>(item->data(ControlRole).value<QObject*>()))
            control->setUserHidden(item->checkState() != Qt::Checked);
    });
    connect(m_controlList, &QListWidget::currentRowChanged, this, [this] { updateMoveButtons(); });
    connect(m_moveUp, &QPushButton::clicked, this, [this] { moveChosenControl(-1); });
    connect(m_moveDown, &QPushButton::clicked, this, [this] { moveChosenControl(1); });
    connect(m_categoryList, &QListWidget::currentRowChanged, this, [this] { fillCommands(); });
    // Add needs both a chosen command and at least one toolbar to add it to.
    connect(m_commandList, &QListWidget::currentRowChanged, this,
            [this](int row) { m_addButton->setEnabled(row >= 0 && m_targetBar->count() > 0); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { addChosenCommand(); });
    m_addButton->setEnabled(false);
    // Filling the bars selects a first row, and the row-changed signal then fills the controls
    // list.
    fillBars();
}

CustomizeDialog::~CustomizeDialog() = default;

void CustomizeDialog::addPage(QWidget* page, const QString& title)
{
    m_pages->addTab(page, title);
}

QWidget* CustomizeDialog::makeOptionsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Not "T": the Toolbars tab, always shown, has it.
    auto* tips = new QCheckBox(tr("Show ScreenT&ips on toolbars"));
    // Each box changes the bars as soon as it is toggled.
    tips->setChecked(m_bars->showsScreenTips());
    connect(tips, &QCheckBox::toggled, this, [this](bool on) { m_bars->setShowScreenTips(on); });
    auto* large = new QCheckBox(tr("&Large icons"));
    large->setChecked(m_bars->largeIcons());
    connect(large, &QCheckBox::toggled, this, [this](bool on) { m_bars->setLargeIcons(on); });
    layout->addWidget(tips);
    layout->addWidget(large);
    layout->addStretch();
    return page;
}

QString CustomizeDialog::shownName(const Control* control)
{
    const QString name = nameOf(control);
    // Falls back to the command id, so a control with no caption or tooltip and id 57 is listed as
    // "57".
    return name.isEmpty() ? QString::number(control->id()) : name;
}

void CustomizeDialog::appendCategory(const QString& title, const QList<const Control*>& commands,
                                     const QStringList& names)
{
    Category category{title, commands, names};
    if (category.names.isEmpty()) {
        for (const Control* command : commands)
            category.names.append(shownName(command));
    }
    // The category is appended to m_categories and to m_categoryList together, so a category-list
    // row is also its index in m_categories; fillCommands and addChosenCommand rely on this.
    m_categories.append(category);
    m_categoryList->addItem(title);
}

void CustomizeDialog::addCategories(const CommandBar* menu)
{
    if (!menu)
        return;
    for (const Control* popup : menu->controls()) {
        // Only entries that open a popup become categories; plain commands on the menu bar itself
        // are skipped.
        if (!popup->popupBar())
            continue;
        QList<const Control*> commands;
        for (const Control* entry : popup->popupBar()->controls()) {
            if (isOffered(entry))
                commands.append(entry);
        }
        appendCategory(shownName(popup), commands);
    }
}

void CustomizeDialog::insertAllCommandsCategory(const QString& title)
{
    QList<const Control*> commands;
    QSet<int> seen;
    QHash<QString, int> ofName;
    for (const Control* control : m_bars->allControls()) {
        // The first control met with a given id wins, so a menu entry and its toolbar button are
        // listed once. Popups are left out of this category.
        if (!isOffered(control) || control->isPopupType() || seen.contains(control->id()))
            continue;
        seen.insert(control->id());
        commands.append(control);
        // Counts names only among the commands kept, so two controls with the same id never make a
        // name count as shared.
        ++ofName[shownName(control)];
    }
    QList<std::pair<QString, const Control*>> named;
    for (const Control* command : std::as_const(commands)) {
        QString name = shownName(command);
        // For example, two "100%" commands held by different menus become "100% (Zoom)" and "100%
        // (Transparency)". A command with no place keeps its bare name, so that name can still
        // appear twice.
        if (ofName.value(name) > 1) {
            if (const QString place = placeName(command); !place.isEmpty())
                name = QStringLiteral("%1 (%2)").arg(name, place);
        }
        named.append({name, command});
    }
    // Case-insensitive order; the stable sort keeps equal names in the order allControls gave
    // them.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    commands.clear();
    QStringList names;
    for (const auto& [name, command] : std::as_const(named)) {
        names.append(name);
        commands.append(command);
    }
    appendCategory(title, commands, names);
}

void CustomizeDialog::insertBuiltInMenus(const QString& title)
{
    QList<const Control*> menus;
    if (const CommandBar* menuBar = m_bars->menuBar()) {
        for (const Control* control : menuBar->controls()) {
            // These menus are not filtered by isOffered, so a menu without a name is still listed,
            // under its shownName.
            if (control->popupBar() && !control->isTemporary())
                menus.append(control);
        }
    }
    appendCategory(title, menus);
}

void CustomizeDialog::insertNewMenuCategory(const QString& title)
{
    // Created once and owned by the dialog. Calling this again lists the same control, and each
    // Add copies it.
    if (!m_newMenu) {
        m_newMenu = std::make_unique<Control>(ControlType::Popup, 0);
        m_newMenu->setCaption(tr("New Menu"));
    }
    appendCategory(title, {m_newMenu.get()});
}

QList<CommandBar*> CustomizeDialog::toolBars() const
{
    QList<CommandBar*> bars;
    // Rebuilt on every call; row indexes stay valid only while the set of toolbars does not change
    // between filling and use.
    for (int i = 0; i < m_bars->count(); ++i) {
        if (m_bars->bar(i)->kind() == BarKind::ToolBar)
            bars.append(m_bars->bar(i));
    }
    return bars;
}

void CustomizeDialog::fillBars()
{
    // The chosen rows are remembered before the lists are cleared and restored afterwards.
    const int current = m_barList->currentRow();
    const int target = m_targetBar->currentIndex();
    {
        // The lists' own signals while they are filled change nothing.
        const QScopedValueRollback<bool> filling(m_filling, true);
        m_barList->clear();
        m_targetBar->clear();
        for (CommandBar* bar : toolBars()) {
            auto* item = new QListWidgetItem(bar->title());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(bar->isVisible() ? Qt::Checked : Qt::Unchecked);
            m_barList->addItem(item);
            m_targetBar->addItem(bar->title());
        }
    }
    // Clamped, so if the list became shorter the last row is chosen. This selection runs after
    // m_filling is reset, so its signal still fills the controls list.
    if (m_barList->count() > 0)
        m_barList->setCurrentRow(qBound(0, current, m_barList->count() - 1));
    if (target >= 0 && target < m_targetBar->count())
        m_targetBar->setCurrentIndex(target);
}

void CustomizeDialog::fillControls()
{
    const QScopedValueRollback<bool> filling(m_filling, true);
    m_controlList->clear();
    if (CommandBar* bar = toolBars().value(m_barList->currentRow())) {
        for (Control* control : bar->controls()) {
            // Placed widgets are not listed, so list rows do not line up with bar indexes;
            // moveChosenControl works from the bar's own indexes.
            if (control->type() == ControlType::Custom)
                continue;
            // The icon tells apart buttons of one name (a command and the menu of the same name).
            auto* item = new QListWidgetItem(listIcon(control), shownName(control));
            item->setData(ControlRole, QVariant::fromValue<QObject*>(control));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Only the customise flag sets the check; a control hidden through HideGeneric is
            // still shown checked.
            item->setCheckState((control->hideFlags() & HideCustomize) ? Qt::Unchecked : Qt::Checked);
            m_controlList->addItem(item);
        }
    }
    updateMoveButtons();
}

void CustomizeDialog::updateMoveButtons()
{
    const int row = m_controlList->currentRow();
    // Up is disabled on the first row and Down on the last; both are disabled when no row is
    // chosen.
    m_moveUp->setEnabled(row > 0);
    m_moveDown->setEnabled(row >= 0 && row < m_controlList->count() - 1);
}

void CustomizeDialog::moveChosenControl(int step)
{
    const int row = m_controlList->currentRow();
    const int other = row + step;
    if (row < 0 || other < 0 || other >= m_controlList->count())
        return;
    // Yields null when the row's data is not a Control.
    const auto controlOf = [this](int listRow) {
        return qobject_cast<Control*>(m_controlList->item(listRow)->data(ControlRole).value<QObject*>());
    };
    Control* chosen = controlOf(row);
    Control* neighbour = controlOf(other);
    CommandBar* bar = chosen ? chosen->parentBar() : nullptr;
    if (!bar || !neighbour || neighbour->parentBar() != bar)
        return;
    // The chosen control takes the neighbour's place; controls the list leaves out stay put.
    const int from = bar->indexOf(chosen);
    const int to = bar->indexOf(neighbour);
    // For a bar [A, W, B] where W is a placed widget, moving B up gives from 2 and to 0. B moves
    // to index 0, then A moves to index 2, so W keeps its index.
    m_bars->moveControl(chosen, to);
    m_bars->moveControl(neighbour, from);
    fillControls();
    // After the swap the chosen control sits at row other, so it stays selected.
    m_controlList->setCurrentRow(other);
}

void CustomizeDialog::fillCommands()
{
    m_commandList->clear();
    const int row = m_categoryList->currentRow();
    if (row >= 0 && row < m_categories.size()) {
        const Category& category = m_categories.at(row);
        for (qsizetype i = 0; i < category.commands.size(); ++i)
            m_commandList->addItem(new QListWidgetItem(listIcon(category.commands.at(i)), category.names.value(i)));
    }
    // Clearing the list drops the chosen command, so Add waits for a new pick.
    m_addButton->setEnabled(false);
}

void CustomizeDialog::addChosenCommand()
{
    const int category = m_categoryList->currentRow();
    const int command = m_commandList->currentRow();
    CommandBar* bar = toolBars().value(m_targetBar->currentIndex());
    if (!bar || category < 0 || category >= m_categories.size() || command < 0
        || command >= m_categories.at(category).commands.size())
        return;
    // A copy is inserted so the category's source control stays where it is; marking it user-added
    // saves it with the layout.
    Control* added = m_categories.at(category).commands.at(command)->copy();
    added->setUserAdded(true);
    bar->insertControl(added);
    // A hidden target bar is shown, so the added control can be seen.
    bar->setVisible(true);
    // The bar's check and, when it is the one listed, its controls.
    fillBars();
    // Called explicitly because fillBars fires no row change when the same toolbar stays chosen.
    fillControls();
}

} // namespace orv::toolkit
