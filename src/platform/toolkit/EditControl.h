#pragma once

#include "Control.h"

class QKeyEvent;
class QLineEdit;
class QMimeData;

namespace orv::toolkit {

class ControlEditWidget;

// An edit field in a command bar; Enter executes it (notification 100).
class EditControl : public Control
{
    Q_OBJECT
public:
    explicit EditControl(int id, QObject* parent = nullptr);

    QString editText() const;
    void setEditText(const QString& text);
    QString hint() const;
    void setHint(const QString& hint);
    QLineEdit* lineEdit() const;

    // Also the text and the hint.
    void copyFrom(const Control& other) override;

protected:
    // Every key pressed in the field, before the control's own handling; true eats it.
    virtual bool keyPressed(QKeyEvent* event);
    // The user changed the text.
    virtual void textChanged(const QString& text);
    // The field lost the keyboard focus.
    virtual void focusLost();
    // A drag over the field: true when a drop of this data is taken (the cursor shows a copy),
    // false when it is refused. By default text is taken.
    virtual bool canTakeDrop(const QMimeData* data) const;
    // A drop the field takes: by default its text replaces the field's text (line breaks become
    // blanks), as if typed; the field gets the keyboard.
    virtual void dropped(const QMimeData* data);

private:
    friend class ControlEditWidget;
    ControlEditWidget* m_edit;
};

} // namespace orv::toolkit
