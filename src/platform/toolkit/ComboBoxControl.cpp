#include "ComboBoxControl.h"

#include "CommandBars.h"
#include "ImageManager.h"

#include "platform/os/DroppedData.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QWheelEvent>

namespace orv::toolkit {

namespace {
bool isEnterKey(QEvent* event)
{
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The edit field as the user left it: its text, caret and selection.
struct EditField
{
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;
};

EditField editFieldOf(const QComboBox* combo)
{
    EditField field{combo->currentText()};
    if (const QLineEdit* edit = combo->lineEdit()) {
        field.cursor = edit->cursorPosition();
        field.selectionStart = edit->selectionStart();
        field.selectionLength = edit->selectionLength();
    }
    return field;
}

// Setting the text anew moves the caret to its end and drops the selection: both are put back,
// so a change of the list under the user's typing (or under a new tab's selected address,
// waiting to be typed over) goes unnoticed.
void restoreEditField(QComboBox* combo, const EditField& field)
{
    combo->setEditText(field.text);
    QLineEdit* edit = combo->lineEdit();
    if (!edit)
        return;
    if (field.selectionStart < 0)
        edit->setCursorPosition(field.cursor);
    else if (field.cursor == field.selectionStart)
        edit->setSelection(field.selectionStart + field.selectionLength, -field.selectionLength);
    else
        edit->setSelection(field.selectionStart, field.selectionLength);
}
} // namespace

// The combo box widget: hands the drop button and the edit field's keys to its control.
class ControlComboWidget : public QComboBox
{
public:
    explicit ControlComboWidget(ComboBoxControl* control)
        : m_control(control)
    {
        setInsertPolicy(QComboBox::NoInsert);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(8);
    }

    void showPopup() override { m_control->dropButtonPressed(); }
    void openList()
    {
        // A modal window over this one takes the keys meanwhile (one that came up by itself
        // passes the typing on to here): a list opened now would take them from it.
        if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal != window())
            return;
        QComboBox::showPopup();
        // Nothing is highlighted until the user moves to an entry: Enter then runs the text as
        // typed, not the entry the list happens to start on.
        m_userHighlight = false;
        m_openedAt = QCursor::pos();
        if (QAbstractItemView* list = view()) {
            list->selectionModel()->clear();
            list->setCurrentIndex(QModelIndex());
        }
    }
    bool isListOpen() const { return view() && view()->isVisible(); }
    // The box reports a row as picked while a key or the wheel moves through its closed list:
    // that only chooses the row, it runs nothing.
    bool isStepping() const { return m_stepping; }

    // Watches the list for the user's own moves; installed after the box's own list handling,
    // so it sees the list's keys first.
    void watchList()
    {
        view()->installEventFilter(this);
        view()->viewport()->installEventFilter(this);
    }

    void watchLineEdit()
    {
        if (QLineEdit* edit = lineEdit()) {
            edit->installEventFilter(this);
            // The box itself would choose the entry that matches the text and report it as
            // picked whenever the field loses the focus (the list opening takes it): the box
            // would run without the user asking.
            QObject::disconnect(edit, SIGNAL(editingFinished()), this, nullptr);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (view() && (watched == view() || watched == view()->viewport()))
            return listEvent(watched, event);
        if (watched == lineEdit() && event->type() == QEvent::ShortcutOverride && isEnterKey(event)) {
            // Enter with any modifier belongs to the box while it has the focus, not to the
            // window's shortcuts.
            event->accept();
            return false;
        }
        if (watched == lineEdit() && isDragEvent(event))
            return dragEvent(event);
        if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (m_control->keyPressed(key))
                return true;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                m_control->execute();
                return true;
            }
        }
        return QComboBox::eventFilter(watched, event);
    }

    bool event(QEvent* event) override
    {
        // The edit field's focus goes to the box (its focus proxy), so typed keys arrive here
        // first: Enter belongs to the box, not to the window's shortcuts.
        if (event->type() == QEvent::ShortcutOverride && isEnterKey(event)) {
            event->accept();
            return true;
        }
        return QComboBox::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // The box hands keys to its edit field without the field's event filters, so the
        // control sees them here; a drop-list box executes on Enter as well.
        if (m_control->keyPressed(event))
            return;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_control->execute();
            return;
        }
        const QScopedValueRollback stepping(m_stepping, true);
        QComboBox::keyPressEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override
    {
        const QScopedValueRollback stepping(m_stepping, true);
        QComboBox::wheelEvent(event);
    }

private:
    static bool isDragEvent(const QEvent* event)
    {
        return event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop;
    }

    // Drops are the control's, never the line edit's own insertion at the drop point.
    bool dragEvent(QEvent* event)
    {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!m_control->canTakeDrop(drag->mimeData())) {
            drag->ignore();
            return true;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        if (event->type() == QEvent::Drop)
            m_control->dropped(drag->mimeData());
        return true;
    }

    bool listEvent(QObject* watched, QEvent* event)
    {
        if (event->type() == QEvent::MouseMove && watched == view()->viewport()) {
            if (static_cast<QMouseEvent*>(event)->globalPosition().toPoint() != m_openedAt)
                m_userHighlight = true;
            return false;
        }
        if (watched != view() || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            m_userHighlight = true;
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // An entry the user moved to is picked by the list; otherwise Enter is the edit
            // field's, never lost.
            if (m_userHighlight && view()->currentIndex().isValid())
                return false;
            hidePopup();
            if (!m_control->keyPressed(key))
                m_control->execute();
            return true;
        default:
            return false;
        }
    }

    ComboBoxControl* m_control;
    bool m_stepping = false;
    bool m_userHighlight = false;
    QPoint m_openedAt;
};

ComboBoxControl::ComboBoxControl(int id, QObject* parent)
    : Control(ControlType::ComboBox, id, parent)
    , m_combo(new ControlComboWidget(this))
{
    setControlWidget(m_combo);
    m_combo->watchList();
    setEditable(true);
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        selectionChanged(index);
        // Only a row picked from the open list is executed, as Enter is.
        if (!m_combo->isStepping())
            execute();
    });
}

bool ComboBoxControl::canTakeDrop(const QMimeData* data) const
{
    return isEditable() && !orv::os::ReadDrop(data).text.isEmpty();
}

void ComboBoxControl::dropped(const QMimeData* data)
{
    setEditText(orv::os::ReadDrop(data).text);
    if (QLineEdit* edit = lineEdit())
        edit->setFocus(Qt::OtherFocusReason);
}

void ComboBoxControl::setEditable(bool editable)
{
    m_combo->setEditable(editable);
    if (editable) {
        m_combo->setInsertPolicy(QComboBox::NoInsert);
        m_combo->watchLineEdit();
        m_editIcon = nullptr;
        refreshEditIcon();
    }
}

bool ComboBoxControl::isEditable() const
{
    return m_combo->isEditable();
}

int ComboBoxControl::addString(const QString& text, const QVariant& data)
{
    insertString(m_combo->count(), text, data);
    return m_combo->count() - 1;
}

void ComboBoxControl::insertString(int index, const QString& text, const QVariant& data)
{
    // Filling the list leaves the edit field and the selection as they are.
    const EditField typed = editFieldOf(m_combo);
    const int selected = m_combo->currentIndex();
    const QSignalBlocker quiet(m_combo);
    m_combo->insertItem(index, text, data);
    m_combo->setCurrentIndex(selected < 0 ? -1 : (selected >= index ? selected + 1 : selected));
    if (isEditable())
        restoreEditField(m_combo, typed);
}

void ComboBoxControl::deleteString(int index)
{
    m_combo->removeItem(index);
}

void ComboBoxControl::resetContent()
{
    const EditField field = editFieldOf(m_combo);
    m_combo->clear();
    if (isEditable())
        restoreEditField(m_combo, field);
}

int ComboBoxControl::count() const
{
    return m_combo->count();
}

QString ComboBoxControl::string(int index) const
{
    return m_combo->itemText(index);
}

QVariant ComboBoxControl::itemData(int index) const
{
    return m_combo->itemData(index);
}

void ComboBoxControl::setItemData(int index, const QVariant& data)
{
    m_combo->setItemData(index, data);
}

int ComboBoxControl::curSel() const
{
    return m_combo->currentIndex();
}

void ComboBoxControl::setCurSel(int index)
{
    m_combo->setCurrentIndex(index);
}

QString ComboBoxControl::editText() const
{
    return m_combo->currentText();
}

void ComboBoxControl::setEditText(const QString& text)
{
    if (isEditable())
        m_combo->setEditText(text);
}

QString ComboBoxControl::hint() const
{
    return m_combo->placeholderText();
}

void ComboBoxControl::setHint(const QString& hint)
{
    m_combo->setPlaceholderText(hint);
    if (QLineEdit* edit = m_combo->lineEdit())
        edit->setPlaceholderText(hint);
}

void ComboBoxControl::setEditIconId(int iconId)
{
    m_editIconId = iconId;
    refreshEditIcon();
}

void ComboBoxControl::refreshEditIcon()
{
    QLineEdit* edit = m_combo->lineEdit();
    if (!edit)
        return;
    if (m_editIconId == 0) {
        delete m_editIcon;
        m_editIcon = nullptr;
        return;
    }
    ImageManager* images = commandBars() ? commandBars()->imageManager() : &ImageManager::shared();
    if (!m_editIcon) {
        m_editIcon = edit->addAction(QIcon(), QLineEdit::LeadingPosition);
        connect(images, &ImageManager::iconChanged, m_editIcon, [this](int changed) {
            if (changed == m_editIconId)
                refreshEditIcon();
        });
    }
    m_editIcon->setIcon(images->icon(m_editIconId, 16));
}

void ComboBoxControl::attached()
{
    // The bars may use an image manager of their own.
    delete m_editIcon;
    m_editIcon = nullptr;
    refreshEditIcon();
}

void ComboBoxControl::setDropDownItemCount(int rows)
{
    m_combo->setMaxVisibleItems(qMax(1, rows));
}

int ComboBoxControl::dropDownItemCount() const
{
    return m_combo->maxVisibleItems();
}

void ComboBoxControl::setDropDownWidth(int width)
{
    m_combo->view()->setMinimumWidth(width);
}

bool ComboBoxControl::isDroppedDown() const
{
    return m_combo->isListOpen();
}

void ComboBoxControl::showDropDown(bool show)
{
    if (show)
        m_combo->openList();
    else
        m_combo->hidePopup();
}

QComboBox* ComboBoxControl::comboBox() const
{
    return m_combo;
}

QLineEdit* ComboBoxControl::lineEdit() const
{
    return m_combo->lineEdit();
}

void ComboBoxControl::dropButtonPressed()
{
    notify(NotifyDropButton);
    showDropDown(true);
}

bool ComboBoxControl::keyPressed(QKeyEvent*)
{
    return false;
}

void ComboBoxControl::selectionChanged(int)
{
}

void ComboBoxControl::copyFrom(const Control& other)
{
    Control::copyFrom(other);
    const auto* box = qobject_cast<const ComboBoxControl*>(&other);
    if (!box)
        return;
    setEditable(box->isEditable());
    resetContent();
    for (int i = 0; i < box->count(); ++i)
        addString(box->string(i), box->itemData(i));
    setDropDownItemCount(box->dropDownItemCount());
    m_combo->view()->setMinimumWidth(box->m_combo->view()->minimumWidth());
    // Quietly: the copy is no user's choice.
    m_combo->setCurrentIndex(box->curSel());
    setHint(box->hint());
    if (isEditable())
        setEditText(box->editText());
    setEditIconId(box->editIconId());
}

} // namespace orv::toolkit
