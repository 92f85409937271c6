#pragma once

// The toolkit's edit list box: a list box of a dialog gains a bar above it with a title and
// the buttons New, Delete, Move Up and Move Down; items are edited in place (New, a double
// click or F2). A new item left empty when its editing ends is taken away again.

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace orv::toolkit {

class EditListBox : public QWidget
{
    Q_OBJECT
public:
    // Takes over the list where it stands: the bar takes the top of its place and the list
    // the rest. The bar belongs to the list's parent.
    static EditListBox* Subclass(QListWidget* list, const QString& title);

    QListWidget* list() const { return m_list; }
    QToolButton* newButton() const { return m_new; }
    QToolButton* deleteButton() const { return m_delete; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

    void NewItem();
    void DeleteItem();
    void MoveItemUp();
    void MoveItemDown();

private:
    EditListBox(QListWidget* list, const QString& title);
    void OnEditorClosed();
    void UpdateButtons();

    QListWidget* m_list;
    QLabel* m_title = nullptr;
    QToolButton* m_new = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QListWidgetItem* m_pNewItem = nullptr;
};

} // namespace orv::toolkit
