/*
 * Adds a bar with a title and four tool buttons above an existing QListWidget, taking the bar's
 * height from the top of the list's place. The buttons call NewItem, DeleteItem, MoveItemUp and
 * MoveItemDown. Row insertions, removals and current-row changes call UpdateButtons, so the
 * enabled state always follows the current row. m_pNewItem remembers the item NewItem made until
 * the next editor close, when OnEditorClosed removes it if its text is still empty.
 */
#include "EditListBox.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>

namespace orv::toolkit {

namespace {
// Bar height in pixels. For a list at (10,20) sized 200x150, the bar gets (10,20,200,22) and the
// list (10,42,200,128); a list shorter than the bar is left with height 0.
constexpr int kBarHeight = 22;

// Uses the style's icon, or the text fallback when the style has none. NoFocus keeps the keyboard
// focus, and so the current row, in the list when a button is clicked.
QToolButton* makeButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& fallback,
                        const QString& tip)
{
    auto* button = new QToolButton(parent);
    const QIcon standard = parent->style()->standardIcon(icon);
    if (standard.isNull())
        button->setText(fallback);
    else
        button->setIcon(standard);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

EditListBox* EditListBox::Subclass(QListWidget* list, const QString& title)
{
    // A null list makes nothing and gives null.
    if (!list)
        return nullptr;
    return new EditListBox(list, title);
}

EditListBox::EditListBox(QListWidget* list, const QString& title)
    : QWidget(list->parentWidget()), m_list(list)
{
    setObjectName(QStringLiteral("editListBar"));
    const QRect place = list->geometry();
    setGeometry(place.x(), place.y(), place.width(), kBarHeight);
    list->setGeometry(place.x(), place.y() + kBarHeight, place.width(), qMax(0, place.height() - kBarHeight));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(1);
    m_title = new QLabel(title, this);
    // The title's mnemonic moves the focus to the list.
    m_title->setBuddy(list);
    layout->addWidget(m_title, 1);
    m_new = makeButton(this, QStyle::SP_FileDialogNewFolder, QStringLiteral("+"), tr("New (Insert)"));
    m_delete = makeButton(this, QStyle::SP_DialogDiscardButton, QStringLiteral("x"), tr("Delete (Delete)"));
    m_up = makeButton(this, QStyle::SP_ArrowUp, QStringLiteral("^"), tr("Move Item Up (Alt+Up Arrow)"));
    m_down = makeButton(this, QStyle::SP_ArrowDown, QStringLiteral("v"), tr("Move Item Down (Alt+Down Arrow)"));
    for (QToolButton* button : {m_new, m_delete, m_up, m_down})
        layout->addWidget(button);

    // Makes the items already present editable; items added later are made editable in the
    // rowsInserted handler below.
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setFlags(list->item(row)->flags() | Qt::ItemIsEditable);
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    connect(list->model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (QListWidgetItem* item = m_list->item(row))
                item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        UpdateButtons();
    });
    connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &EditListBox::UpdateButtons);
    connect(list, &QListWidget::currentRowChanged, this, &EditListBox::UpdateButtons);
    // closeEditor fires at the end of any in-place edit, not just a new item's; OnEditorClosed
    // acts only on m_pNewItem.
    connect(list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, &EditListBox::OnEditorClosed);
    connect(m_new, &QToolButton::clicked, this, &EditListBox::NewItem);
    connect(m_delete, &QToolButton::clicked, this, &EditListBox::DeleteItem);
    connect(m_up, &QToolButton::clicked, this, &EditListBox::MoveItemUp);
    connect(m_down, &QToolButton::clicked, this, &EditListBox::MoveItemDown);
    show();
    UpdateButtons();
}

// Appends at the end, makes the item current and opens its editor at once.
void EditListBox::NewItem()
{
    auto* item = new QListWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_list->addItem(item);
    m_list->setCurrentItem(item);
    m_pNewItem = item;
    m_list->editItem(item);
}

void EditListBox::DeleteItem()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // m_pNewItem is cleared below so OnEditorClosed never touches the deleted item.
    QListWidgetItem* item = m_list->takeItem(row);
    if (item == m_pNewItem)
        m_pNewItem = nullptr;
    delete item;
}

// Row 0, or no current row, does nothing. Row 3 becomes row 2, and the reinsertion fires
// rowsInserted, which sets the editable flag again.
void EditListBox::MoveItemUp()
{
    const int row = m_list->currentRow();
    if (row <= 0)
        return;
    QListWidgetItem* item = m_list->takeItem(row);
    m_list->insertItem(row - 1, item);
    m_list->setCurrentRow(row - 1);
}

void EditListBox::MoveItemDown()
{
    const int row = m_list->currentRow();
    // With 5 items, row 4 is already last and nothing moves.
    if (row < 0 || row >= m_list->count() - 1)
        return;
    QListWidgetItem* item = m_list->takeItem(row);
    m_list->insertItem(row + 1, item);
    m_list->setCurrentRow(row + 1);
}

void EditListBox::OnEditorClosed()
{
    // Cleared first so only the first editor close after NewItem counts; row() >= 0 checks the
    // item is still in the list.
    QListWidgetItem* item = m_pNewItem;
    m_pNewItem = nullptr;
    if (item && m_list->row(item) >= 0 && item->text().isEmpty())
        delete m_list->takeItem(m_list->row(item));
}

// With 3 items, row 0 enables Delete and Down, row 2 enables Delete and Up, and no current row
// disables all three.
void EditListBox::UpdateButtons()
{
    const int row = m_list->currentRow();
    m_delete->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row < m_list->count() - 1);
}

} // namespace orv::toolkit
