#pragma once

#include "Control.h"

#include <QVariant>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QMimeData;

namespace orv::toolkit {

class ControlComboWidget;

// A combo box in a command bar. Enter in its edit field and picking an entry from the open list
// execute it (notification 100); a key or the wheel moving through the closed list only chooses
// the entry (selectionChanged). Pressing its drop button runs dropButtonPressed(), which by
// default sends the drop-button notification and opens the list. Derived controls change those
// steps.
class ComboBoxControl : public Control
{
    Q_OBJECT
public:
    explicit ComboBoxControl(int id, QObject* parent = nullptr);

    // Drop-down style (an edit field with a list) or drop-list style (a list only).
    void setEditable(bool editable);
    bool isEditable() const;

    int addString(const QString& text, const QVariant& data = {});
    void insertString(int index, const QString& text, const QVariant& data = {});
    void deleteString(int index);
    void resetContent();
    int count() const;
    QString string(int index) const;
    QVariant itemData(int index) const;
    void setItemData(int index, const QVariant& data);
    int curSel() const;
    void setCurSel(int index);

    QString editText() const;
    void setEditText(const QString& text);
    // The grey text of an empty field.
    QString hint() const;
    void setHint(const QString& hint);
    // The image manager's id of the icon shown at the left of the edit field; 0 for none.
    int editIconId() const { return m_editIconId; }
    void setEditIconId(int iconId);

    void setDropDownItemCount(int rows);
    int dropDownItemCount() const;
    void setDropDownWidth(int width);
    bool isDroppedDown() const;
    // Opens or closes the list without the drop-button steps.
    void showDropDown(bool show);

    QComboBox* comboBox() const;
    QLineEdit* lineEdit() const;

    // Also the style, the list with its data, the selection, the texts and the edit icon.
    void copyFrom(const Control& other) override;

protected:
    // Drop button or F4: the drop-button notification, then the list opens.
    virtual void dropButtonPressed();
    // Every key pressed in the edit field, before the control's own handling; true eats it.
    virtual bool keyPressed(QKeyEvent* event);
    // A drag over the edit field: true when a drop of this data is taken (the cursor shows a
    // copy), false when it is refused (the cursor says no). By default text is taken.
    virtual bool canTakeDrop(const QMimeData* data) const;
    // A drop the field takes: by default its text replaces the field's text (line breaks become
    // blanks), never inserted into the text already there; the field gets the keyboard.
    virtual void dropped(const QMimeData* data);
    // The user chose an entry: picked from the open list (the control executes next) or moved
    // to with a key or the wheel on the closed box (nothing runs).
    virtual void selectionChanged(int index);
    void attached() override;

private:
    friend class ControlComboWidget;
    void refreshEditIcon();

    ControlComboWidget* m_combo;
    int m_editIconId = 0;
    QAction* m_editIcon = nullptr;
};

} // namespace orv::toolkit
