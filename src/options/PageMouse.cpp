/*
 * Builds the Mouse options page and edits the global mouse command table g_MouseClicks through it.
 * setupMouse creates the controls, each tagged with kControlIdProperty so GetDlgItem, List and
 * MapCommand find them by id; OnInitDialog then fills the command map and drop-downs before
 * FillRowList draws the table. OnAdd turns the chosen event, held modifiers, area and command into
 * a MOUSECLICKS row and appends it, OnRemove deletes the selected rows, and both redraw the list
 * after a change. DoDataExchange moves the gesture switch and the mode between the controls and
 * MouseGestures and m_nMode.
 */
#include "PageMouse.h"

#include "MouseClicks.h"
#include "PageKeyboard.h"

#include "platform/framework/MessageBox.h"
#include "platform/toolkit/KeyCaptureEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace optionsui;
using orv::toolkit::KeyCaptureEdit;

namespace {
constexpr UINT kLockCommand = 32801;
// The gesture list holds every id from kFirstGesture to kLastGesture inclusive, ten entries, in id
// order.
constexpr UINT kFirstGesture = 520;
constexpr UINT kLastGesture = 529;

// A name's position is the area number kept in a row's nArea and in the area list's item data, so
// FillRowList and SetMode use area numbers as list indexes.
const QStringList& areaNames()
{
    static const QStringList names{QStringLiteral("Tab"), QStringLiteral("Tabbar"), QStringLiteral("WebBrowser")};
    return names;
}

CComboBoxData* addList(QWidget* parent, int id)
{
    auto* box = new CComboBoxData(parent);
    box->setProperty(kControlIdProperty, id);
    return box;
}

QPushButton* addButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty(kControlIdProperty, id);
    // Not auto-default: the button never takes over Enter as the dialog's default when it gets
    // focus.
    button->setAutoDefault(false);
    return button;
}

// Lays the controls out on a three-column grid, one row per line of the page; column 1 stretches
// so the drop-downs and key edit take the spare width.
void setupMouse(QDialog* page)
{
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Current commands:"), page), 0, 0, 1, 3);
    auto* rows = new QTreeWidget(page);
    rows->setProperty(kControlIdProperty, CPageMouse::kRowListId);
    grid->addWidget(rows, 1, 0, 1, 3);
    auto* button = new QRadioButton(QStringLiteral("&Mouse button:"), page);
    button->setProperty(kControlIdProperty, CPageMouse::kButtonRadioId);
    grid->addWidget(button, 2, 0);
    grid->addWidget(addList(page, CPageMouse::kButtonListId), 2, 1, 1, 2);
    auto* gesture = new QRadioButton(QStringLiteral("Mouse &gesture:"), page);
    gesture->setProperty(kControlIdProperty, CPageMouse::kGestureRadioId);
    grid->addWidget(gesture, 3, 0);
    grid->addWidget(addList(page, CPageMouse::kGestureListId), 3, 1, 1, 2);
    auto* key = new KeyCaptureEdit(page);
    key->setProperty(kControlIdProperty, CPageMouse::kKeyEditId);
    auto* keyLabel = new QLabel(QStringLiteral("&Holding key:"), page);
    keyLabel->setBuddy(key);
    grid->addWidget(keyLabel, 4, 0);
    grid->addWidget(key, 4, 1, 1, 2);
    CComboBoxData* area = addList(page, CPageMouse::kAreaListId);
    auto* areaLabel = new QLabel(QStringLiteral("&Use new command in:"), page);
    areaLabel->setBuddy(area);
    grid->addWidget(areaLabel, 5, 0);
    grid->addWidget(area, 5, 1, 1, 2);
    CComboBoxData* command = addList(page, CPageMouse::kCommandListId);
    auto* commandLabel = new QLabel(QStringLiteral("&New command:"), page);
    commandLabel->setBuddy(command);
    grid->addWidget(commandLabel, 6, 0);
    grid->addWidget(command, 6, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(addButton(page, CPageMouse::kAddId, QStringLiteral("Add")));
    buttons->addWidget(addButton(page, CPageMouse::kRemoveId, QStringLiteral("Remove")));
    grid->addLayout(buttons, 7, 0, 1, 3);
    auto* gestures = new QCheckBox(QStringLiteral("Use Mouse Gestures"), page);
    gestures->setProperty(kControlIdProperty, CPageMouse::kGesturesCheckId);
    grid->addWidget(gestures, 8, 0, 1, 3);
    grid->setColumnStretch(1, 1);
}

// Meta is added as kMouseWindowsKey here, so a held Meta key stays in the row's flags and
// AppendMouseClick can refuse the row.
BYTE flagsOf(Qt::KeyboardModifiers modifiers)
{
    BYTE flags = MouseModifierFlags(modifiers);
    if (modifiers.testFlag(Qt::MetaModifier))
        flags |= kMouseWindowsKey;
    return flags;
}

// The inverse, for display: only the Shift, Control, Alt and Windows bits become modifiers; any
// other bit of fVirt is ignored.
Qt::KeyboardModifiers modifiersOf(BYTE flags)
{
    Qt::KeyboardModifiers modifiers;
    if (flags & kMouseShift)
        modifiers |= Qt::ShiftModifier;
    if (flags & kMouseControl)
        modifiers |= Qt::ControlModifier;
    if (flags & kMouseAlt)
        modifiers |= Qt::AltModifier;
    if (flags & kMouseWindowsKey)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}
} // namespace

const QList<UINT>& CPageMouse::ButtonEvents()
{
    static const QList<UINT> events{513, 516, 519, 515, 518};
    return events;
}

CPageMouse::CPageMouse(const orv::toolkit::CommandBar* menuBar, QWidget* parent)
    : COptionsPage(IDD, &setupMouse, parent), m_menuBar(menuBar)
{
    // MapCommand routes each control's click to its handler; the two radio buttons switch the mode
    // directly.
    MapCommand(kAddId, [this] { OnAdd(); });
    MapCommand(kRemoveId, [this] { OnRemove(); });
    MapCommand(kButtonRadioId, [this] { SetMode(0); });
    MapCommand(kGestureRadioId, [this] { SetMode(1); });
}

QTreeWidget* CPageMouse::RowList() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItem(kRowListId));
}

CComboBoxData* CPageMouse::List(int id) const
{
    // dynamic_cast because CComboBoxData declares no Q_OBJECT, which qobject_cast needs; the
    // result is null when the id names no such list.
    return dynamic_cast<CComboBoxData*>(GetDlgItem(id));
}

KeyCaptureEdit* CPageMouse::KeyEdit() const
{
    return qobject_cast<KeyCaptureEdit*>(GetDlgItem(kKeyEditId));
}

BOOL CPageMouse::OnInitDialog()
{
    // QHash::insert replaces, so when the menu walk yields an id more than once the last path
    // wins, and the lock entry below overrides any menu entry with its id.
    for (const LISTINFO& info : BuildCommandList(m_menuBar))
        m_mapCommands.insert(info.id, info.name);
    m_mapCommands.insert(kLockCommand, QStringLiteral("View.Lock"));
    CComboBoxData* commands = List(kCommandListId);
    for (auto it = m_mapCommands.cbegin(); it != m_mapCommands.cend(); ++it)
        AddSortedItem(commands, it.value(), int(it.key()));
    // Nothing is preselected in the lists, so Add stays greyed until the user has chosen.
    commands->setCurrentIndex(-1);

    CComboBoxData* buttons = List(kButtonListId);
    for (UINT event : ButtonEvents())
        AddSortedItem(buttons, LoadCachedString(event), int(event));
    buttons->setCurrentIndex(-1);
    CComboBoxData* areas = List(kAreaListId);
    for (int area = 0; area < areaNames().size(); ++area)
        areas->addItem(areaNames().at(area), area);
    areas->setCurrentIndex(-1);

    QTreeWidget* rows = RowList();
    rows->setRootIsDecorated(false);
    rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    rows->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rows->setHeaderLabels({QStringLiteral("Mouse"), QStringLiteral("Key"), QStringLiteral("Area"), QStringLiteral("Command")});
    const int widths[] = {100, 60, 50, 123};
    for (int column = 0; column < 4; ++column)
        rows->setColumnWidth(column, widths[column]);
    KeyEdit()->setMode(KeyCaptureEdit::Mode::ModifiersOnly);
    // Called after the area list and the command map are filled, since each row's Area and Command
    // texts are looked up in them.
    FillRowList();

    CComboBoxData* gestures = List(kGestureListId);
    for (UINT event = kFirstGesture; event <= kLastGesture; ++event)
        gestures->addItem(LoadCachedString(event), int(event));
    gestures->setCurrentIndex(-1);
    m_nMode = 0;
    // Pushes MouseGestures to the check box and checks the button radio; SetMode then enables the
    // lists to match.
    DoDataExchange(false);
    SetMode(m_nMode);
    // Connected only after the lists are set up, so each later change of event, area or command
    // rechecks Add; the call below sets its first state.
    for (int id : {kButtonListId, kGestureListId, kAreaListId, kCommandListId})
        connect(List(id), &QComboBox::currentIndexChanged, this, [this] { UpdateAddButton(); });
    UpdateAddButton();
    return TRUE;
}

void CPageMouse::UpdateAddButton()
{
    const bool gesture = m_nMode == 1;
    // Example: in button mode with an event and a command chosen but no area, complete is false
    // and Add is greyed; in gesture mode the area is not needed, as SetMode sets it.
    const bool complete = List(gesture ? kGestureListId : kButtonListId)->currentIndex() >= 0
                          && (gesture || List(kAreaListId)->currentIndex() >= 0)
                          && List(kCommandListId)->currentIndex() >= 0;
    GetDlgItem(kAddId)->setEnabled(complete);
}

bool CPageMouse::DoDataExchange(bool save)
{
    QAbstractButton* gestures = Button(this, kGesturesCheckId);
    if (save) {
        MouseGestures = gestures->isChecked() ? 1 : 0;
        const int mode = CheckedIndex(this, {kButtonRadioId, kGestureRadioId});
        // A negative index leaves m_nMode as it was.
        if (mode >= 0)
            m_nMode = mode;
    } else {
        gestures->setChecked(MouseGestures != 0);
        CheckIndex(this, {kButtonRadioId, kGestureRadioId}, m_nMode);
    }
    return true;
}

void CPageMouse::SetMode(int mode)
{
    m_nMode = mode;
    CheckIndex(this, {kButtonRadioId, kGestureRadioId}, mode);
    // In mode 0 the event comes from the button list and the area from the area list; in mode 1
    // only the gesture list is open.
    List(kButtonListId)->setEnabled(mode == 0);
    List(kAreaListId)->setEnabled(mode == 0);
    List(kGestureListId)->setEnabled(mode == 1);
    // A gesture is always made in the page.
    if (mode == 1)
        List(kAreaListId)->setCurrentIndex(kMouseAreaWebBrowser);
    UpdateAddButton();
}

void CPageMouse::FillRowList()
{
    QTreeWidget* rows = RowList();
    rows->clear();
    CComboBoxData* areas = List(kAreaListId);
    for (int i = 0; i < g_MouseClicks.size(); ++i) {
        const MOUSECLICKS& row = g_MouseClicks.at(i);
        // Every modifier of the row is named ("Ctrl+Shift").
        QString key = orv::toolkit::modifiersText(modifiersOf(row.accel.fVirt));
        if (key.size() < 2)
            key.clear();
        // An id missing from m_mapCommands and an area outside the list both give an empty cell.
        auto* item = new QTreeWidgetItem(QStringList{LoadCachedString(row.nEvent), key,
                                                     areas->itemText(row.nArea),
                                                     m_mapCommands.value(UINT(row.accel.cmd))});
        item->setData(0, Qt::UserRole, i);
        // Inserting each row at the top shows the table newest first: rows 0, 1, 2 read 2, 1, 0;
        // the index kept in UserRole maps an item back to its row for OnRemove.
        rows->insertTopLevelItem(0, item);
    }
    // The columns before the last grow to their texts ("Middle Button Click"); the last one
    // takes what is left.
    for (int column = 0; column + 1 < rows->columnCount(); ++column) {
        // sizeHintForColumn is protected in QTreeView, so it is called through the public
        // base-class interface.
        const QAbstractItemView* cells = rows;
        const int needed = qMax(cells->sizeHintForColumn(column), rows->header()->sectionSizeHint(column));
        if (needed > rows->columnWidth(column))
            rows->setColumnWidth(column, needed);
    }
}

void CPageMouse::OnAdd()
{
    // In gesture mode the event comes from the gesture list, otherwise from the button list; each
    // check below returns without touching the table when its list has no choice.
    CComboBoxData* events = List(m_nMode == 1 ? kGestureListId : kButtonListId);
    if (events->currentIndex() < 0)
        return;
    MOUSECLICKS row;
    row.nEvent = events->currentData().toUInt();
    row.accel.fVirt = flagsOf(KeyEdit()->capturedModifiers());
    CComboBoxData* commands = List(kCommandListId);
    if (commands->currentIndex() < 0)
        return;
    row.accel.cmd = WORD(commands->currentData().toUInt());
    CComboBoxData* areas = List(kAreaListId);
    if (areas->currentIndex() < 0)
        return;
    // In gesture mode the area is the web browser area whatever the area list shows.
    row.nArea = m_nMode == 1 ? kMouseAreaWebBrowser : areas->currentData().toInt();
    // A row with the Windows key would never match: the lookup sees only Shift, Ctrl and Alt.
    if (!AppendMouseClick(row)) {
        AfxMessageBox(QStringLiteral("The Windows (Super) key cannot be held for a mouse command. Choose Shift, Ctrl or Alt."),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    FillRowList();
}

void CPageMouse::OnRemove()
{
    QTreeWidget* rows = RowList();
    // The list shows the newest row first: from the top the indexes fall, so the rows still
    // to be removed keep theirs.
    QList<int> indexes;
    for (int i = 0; i < rows->topLevelItemCount(); ++i) {
        if (rows->topLevelItem(i)->isSelected())
            indexes.append(rows->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    }
    if (indexes.isEmpty())
        return;
    // Example: with rows 0, 1, 2 and rows 2 and 0 selected, indexes is {2, 0}; row 2 goes first,
    // so row 0 is still at 0 when removed, leaving the old row 1. Out-of-range indexes are passed
    // over.
    for (int index : std::as_const(indexes)) {
        if (index >= 0 && index < g_MouseClicks.size())
            g_MouseClicks.removeAt(index);
    }
    FillRowList();
}
