/*
 * Wraps a QLineEdit subclass as the control's widget and routes its keys, drags, drops and focus
 * loss to EditControl's virtual hooks, so subclasses change behaviour by overriding those hooks
 * alone. A key press goes first to keyPressed, then Enter runs execute(), and anything else is
 * normal editing. A drag asks canTakeDrop, and an accepted drop calls dropped. User edits, which
 * come through textEdited, call textChanged.
 */
#include "EditControl.h"

#include "platform/os/DroppedData.h"

#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

namespace orv::toolkit {

class ControlEditWidget : public QLineEdit
{
public:
    explicit ControlEditWidget(EditControl* control)
        : m_control(control)
    {
        setMinimumWidth(60);
    }

protected:
    // Accepting ShortcutOverride for Enter makes Qt deliver it as a key press to this field, so a
    // window shortcut bound to Enter does not fire while the field has the focus.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter with any modifier belongs to the field while it has the focus.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        }
        return QLineEdit::event(event);
    }

    // The subclass hook runs first so it can take Enter too, and Enter that reaches execute()
    // never gets to QLineEdit.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_control->keyPressed(event))
            return;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_control->execute();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    // Drops are the control's, never the line edit's own insertion at the drop point.
    void dragEnterEvent(QDragEnterEvent* event) override { dragOver(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { dragOver(event); }
    // The check is repeated here so that a drop on a read-only field, or of data the control
    // refuses, changes nothing.
    void dropEvent(QDropEvent* event) override
    {
        if (!dragOver(event))
            return;
        m_control->dropped(event->mimeData());
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        m_control->focusLost();
    }

private:
    // Read-only fields refuse every drop; an accepted drop is always a copy, so the source keeps
    // its data.
    bool dragOver(QDropEvent* event)
    {
        if (isReadOnly() || !m_control->canTakeDrop(event->mimeData())) {
            event->ignore();
            return false;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }

    EditControl* m_control;
};

EditControl::EditControl(int id, QObject* parent)
    : Control(ControlType::Edit, id, parent)
    , m_edit(new ControlEditWidget(this))
{
    setControlWidget(m_edit);
    // textEdited fires only for user edits, not for setText, so setEditText and copyFrom never
    // reach textChanged.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { textChanged(text); });
}

QString EditControl::editText() const
{
    return m_edit->text();
}

void EditControl::setEditText(const QString& text)
{
    m_edit->setText(text);
}

QString EditControl::hint() const
{
    return m_edit->placeholderText();
}

void EditControl::setHint(const QString& hint)
{
    m_edit->setPlaceholderText(hint);
}

QLineEdit* EditControl::lineEdit() const
{
    return m_edit;
}

bool EditControl::keyPressed(QKeyEvent*)
{
    return false;
}

void EditControl::textChanged(const QString&)
{
}

bool EditControl::canTakeDrop(const QMimeData* data) const
{
    return !orv::os::ReadDrop(data).text.isEmpty();
}

void EditControl::dropped(const QMimeData* data)
{
    const QString text = orv::os::ReadDrop(data).text;
    // setText emits no textEdited, which is why textChanged is called by hand below.
    m_edit->setText(text);
    m_edit->setFocus(Qt::OtherFocusReason);
    // As if the user typed it: a field that acts on typing acts on it.
    textChanged(text);
}

void EditControl::focusLost()
{
}

// The hint and text are copied only when the other control is also an EditControl; otherwise only
// the base part is copied.
void EditControl::copyFrom(const Control& other)
{
    Control::copyFrom(other);
    if (const auto* edit = qobject_cast<const EditControl*>(&other)) {
        setHint(edit->hint());
        setEditText(edit->editText());
    }
}

} // namespace orv::toolkit
