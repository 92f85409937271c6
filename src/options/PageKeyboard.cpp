/*
 * Builds the Keyboard options page, where the user finds a menu command by name and edits its
 * shortcuts in the ShortcutManager directly. OnInitDialog flattens the menu bar into m_arrInfo, a
 * list of dotted names with command ids, and FillCommandList filters that list into the list
 * widget. When the selection changes, the command's shortcuts appear in a combo box whose item
 * data are ShortcutManager indexes. Changes in KeyCaptureEdit enable Assign and list the commands
 * that already use the captured key. Assign, Remove and ResetAll change the manager at once and
 * then rebuild the shortcut combo box.
 */
#include "PageKeyboard.h"

#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/KeyCaptureEdit.h"
#include "platform/toolkit/ShortcutManager.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace optionsui;
using orv::toolkit::CommandBar;
using orv::toolkit::Control;
using orv::toolkit::ControlType;
using orv::toolkit::KeyCaptureEdit;

namespace {
// Command ids that never enter the list. Because 0 is among them, 0 can stand for "no command" in
// selectedCommand.
bool leftOutOfWalk(int id)
{
    switch (id) {
    case 0:
    case 1500:
    case 1501:
    case 32777:
    case 32778:
    case 32815:
        return true;
    default:
        return id >= 65280 && id <= 65289;
    }
}

// A depth-first walk in which each popup adds its caption as a prefix: an "Open" item inside a
// "File" popup becomes "File.Open". Popups themselves are never listed. A control whose cleaned
// caption is empty is skipped, and so is any submenu under it.
void walk(const CommandBar* bar, const QString& prefix, QList<LISTINFO>& out)
{
    if (!bar)
        return;
    for (const Control* control : bar->controls()) {
        const QString caption = CleanCommandCaption(control->caption());
        if (caption.isEmpty())
            continue;
        const ControlType type = control->type();
        if (type == ControlType::Popup || type == ControlType::ButtonPopup || type == ControlType::SplitButtonPopup) {
            walk(control->popupBar(), prefix + caption + QLatin1Char('.'), out);
            continue;
        }
        if (!leftOutOfWalk(control->id()))
            out.append(LISTINFO{prefix + caption, UINT(control->id())});
    }
}

// With autoDefault off, a button does not become the dialog's default button when it takes focus.
QPushButton* addButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty(kControlIdProperty, id);
    button->setAutoDefault(false);
    return button;
}

// The buddy lets the label's & mnemonic move focus to that control.
QLabel* addLabel(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

void setupKeyboard(QDialog* page)
{
    auto* grid = new QGridLayout(page);
    auto* filter = new QLineEdit(page);
    filter->setProperty(kControlIdProperty, CPageKeyboard::kFilterId);
    grid->addWidget(addLabel(page, QStringLiteral("Show &commands containing:"), filter), 0, 0, 1, 2);
    grid->addWidget(filter, 1, 0, 1, 2);
    auto* commands = new QListWidget(page);
    commands->setProperty(kControlIdProperty, CPageKeyboard::kCommandListId);
    // With sorting on, the list is alphabetical whatever the order of m_arrInfo.
    commands->setSortingEnabled(true);
    grid->addWidget(commands, 2, 0, 1, 2);
    auto* shortcuts = new QComboBox(page);
    shortcuts->setProperty(kControlIdProperty, CPageKeyboard::kShortcutListId);
    grid->addWidget(addLabel(page, QStringLiteral("Shor&tcut(s) for selected command:"), shortcuts), 3, 0, 1, 2);
    grid->addWidget(shortcuts, 4, 0);
    grid->addWidget(addButton(page, CPageKeyboard::kRemoveId, QStringLiteral("&Remove")), 4, 1);
    auto* key = new KeyCaptureEdit(page);
    key->setProperty(kControlIdProperty, CPageKeyboard::kKeyEditId);
    grid->addWidget(addLabel(page, QStringLiteral("&Press shortcut key:"), key), 5, 0, 1, 2);
    grid->addWidget(key, 6, 0);
    grid->addWidget(addButton(page, CPageKeyboard::kAssignId, QStringLiteral("&Assign")), 6, 1);
    auto* usedBy = new QComboBox(page);
    usedBy->setProperty(kControlIdProperty, CPageKeyboard::kUsedByListId);
    grid->addWidget(new QLabel(QStringLiteral("Shortcut currently used by:"), page), 7, 0, 1, 2);
    grid->addWidget(usedBy, 8, 0);
    grid->addWidget(addButton(page, CPageKeyboard::kResetAllId, QStringLiteral("ResetAll")), 8, 1);
    grid->setColumnStretch(0, 1);
}
} // namespace

// Returns an empty list for a null menu bar.
QList<LISTINFO> BuildCommandList(const CommandBar* menuBar)
{
    QList<LISTINFO> list;
    walk(menuBar, QString(), list);
    return list;
}

CPageKeyboard::CPageKeyboard(orv::toolkit::ShortcutManager* shortcuts, const CommandBar* menuBar, QWidget* parent)
    : COptionsPage(IDD, &setupKeyboard, parent), m_shortcuts(shortcuts), m_menuBar(menuBar)
{
    MapCommand(kAssignId, [this] { OnAssign(); });
    MapCommand(kRemoveId, [this] { OnRemove(); });
    MapCommand(kResetAllId, [this] { OnResetAll(); });
    // The command list is rebuilt on every change to the filter text.
    connect(FilterEdit(), &QLineEdit::textChanged, this, [this] { FillCommandList(); });
    // The selection, not the current row: a click makes the row current before it selects it.
    connect(CommandList(), &QListWidget::itemSelectionChanged, this, [this] { OnSelChangeCommand(); });
    connect(KeyEdit(), &KeyCaptureEdit::captureChanged, this, [this] { OnKeyChanged(); });
}

QLineEdit* CPageKeyboard::FilterEdit() const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(kFilterId));
}

QListWidget* CPageKeyboard::CommandList() const
{
    return qobject_cast<QListWidget*>(GetDlgItem(kCommandListId));
}

QComboBox* CPageKeyboard::ShortcutList() const
{
    return qobject_cast<QComboBox*>(GetDlgItem(kShortcutListId));
}

QComboBox* CPageKeyboard::UsedByList() const
{
    return qobject_cast<QComboBox*>(GetDlgItem(kUsedByListId));
}

KeyCaptureEdit* CPageKeyboard::KeyEdit() const
{
    return qobject_cast<KeyCaptureEdit*>(GetDlgItem(kKeyEditId));
}

// Assign stays disabled until OnKeyChanged sees a captured key. FillCommandList has already set
// Remove for the empty selection.
BOOL CPageKeyboard::OnInitDialog()
{
    m_arrInfo = BuildCommandList(m_menuBar);
    FillCommandList();
    GetDlgItem(kAssignId)->setEnabled(false);
    GetDlgItem(kRemoveId)->setEnabled(false);
    return TRUE;
}

// The filter is a case-insensitive substring match on the dotted name; an empty filter keeps every
// command. Signals are blocked while the list is rebuilt, and OnSelChangeCommand is then called
// once with nothing selected. That call empties the shortcut combo box and disables Remove.
void CPageKeyboard::FillCommandList()
{
    const QString filter = FilterEdit()->text().toLower();
    QListWidget* list = CommandList();
    {
        const QSignalBlocker block(list);
        list->clear();
        for (const LISTINFO& info : std::as_const(m_arrInfo)) {
            if (!info.name.toLower().contains(filter))
                continue;
            auto* item = new QListWidgetItem(info.name);
            item->setData(Qt::UserRole, info.id);
            list->addItem(item);
        }
        list->setCurrentRow(-1);
    }
    OnSelChangeCommand();
}

UINT CPageKeyboard::selectedCommand() const
{
    const QList<QListWidgetItem*> selected = CommandList()->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(Qt::UserRole).toUInt();
}

// Each item's data is its ShortcutManager index, which OnRemove relies on. selectIndex chooses the
// current item by that index; when it is not found, as with -1, the first item in sorted order is
// chosen. Remove is enabled only when the command has at least one shortcut.
void CPageKeyboard::showShortcutsOf(UINT id, int selectIndex)
{
    QComboBox* shortcuts = ShortcutList();
    shortcuts->clear();
    bool any = false;
    if (id != 0 && m_shortcuts) {
        for (int index : m_shortcuts->indexesOf(int(id))) {
            AddSortedItem(shortcuts, m_shortcuts->keyText(index), index);
            any = true;
        }
    }
    if (any) {
        const int wanted = shortcuts->findData(selectIndex);
        shortcuts->setCurrentIndex(wanted >= 0 ? wanted : 0);
    }
    GetDlgItem(kRemoveId)->setEnabled(any);
}

void CPageKeyboard::OnSelChangeCommand()
{
    showShortcutsOf(selectedCommand(), -1);
}

// Lists every command whose shortcut equals the captured key, with the command id as item data.
// Each match is made current, so the last one found is shown. Commands that are not in m_arrInfo
// are not listed.
void CPageKeyboard::OnKeyChanged()
{
    KeyCaptureEdit* key = KeyEdit();
    GetDlgItem(kAssignId)->setEnabled(key->hasCapture());
    QComboBox* usedBy = UsedByList();
    usedBy->clear();
    if (!key->hasCapture() || !m_shortcuts)
        return;
    for (int i = 0; i < m_shortcuts->count(); ++i) {
        if (m_shortcuts->at(i).keys != key->keys())
            continue;
        const UINT id = UINT(m_shortcuts->at(i).commandId);
        for (const LISTINFO& info : std::as_const(m_arrInfo)) {
            if (info.id == id) {
                usedBy->setCurrentIndex(AddSortedItem(usedBy, info.name, int(id)));
                break;
            }
        }
    }
}

// At most the first entry holding these keys is removed before the new one is appended. The new
// entry is last, so count - 1 is its index and it becomes the selected shortcut.
void CPageKeyboard::OnAssign()
{
    const UINT id = selectedCommand();
    KeyCaptureEdit* key = KeyEdit();
    if (id == 0 || !key->hasCapture() || !m_shortcuts)
        return;
    const QKeySequence keys = key->keys();
    // The key leaves the command that had it: one key, one command.
    for (int i = 0; i < m_shortcuts->count(); ++i) {
        if (m_shortcuts->at(i).keys == keys) {
            m_shortcuts->removeAt(i);
            break;
        }
    }
    m_shortcuts->add(keys, int(id));
    showShortcutsOf(id, m_shortcuts->count() - 1);
    key->clearCapture();
}

void CPageKeyboard::OnRemove()
{
    QComboBox* shortcuts = ShortcutList();
    if (!m_shortcuts || shortcuts->currentIndex() < 0)
        return;
    // The item data is a manager index, and the bounds check skips an index that no longer exists.
    // Removing an entry shifts the indexes after it, so the combo box is rebuilt afterwards.
    const int index = shortcuts->currentData().toInt();
    if (index >= 0 && index < m_shortcuts->count())
        m_shortcuts->removeAt(index);
    OnSelChangeCommand();
}

// Afterwards the shortcut combo box is rebuilt from the reset manager.
void CPageKeyboard::OnResetAll()
{
    if (m_shortcuts)
        m_shortcuts->resetAll();
    OnSelChangeCommand();
}
