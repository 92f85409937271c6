#pragma once

// The base of the three site-list dialogs (Content Filter, Popup Filter, Compatibility View
// Settings): an edit box with Add, a list with Remove and Remove All under the toolkit's edit
// list bar, a help link and Close. Add appends the typed text unless the list holds it
// already (compared ignoring case), each line of a text of several lines as an entry of its
// own; Close keeps the non-empty items in their order; Cancel and the close box keep nothing.
// The subclasses say what happens to the list.

#include "platform/framework/Dialog.h"

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;

namespace orv::toolkit {
class EditListBox;
}

class CFilterListDialog : public CDialog
{
public:
    static constexpr int IDC_ADDRESS = 56046;
    static constexpr int IDC_ADD = 56056;
    static constexpr int IDC_REMOVE = 56050;
    static constexpr int IDC_REMOVE_ALL = 56052;
    static constexpr int IDC_HELP_LINK = 56027;

    ~CFilterListDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnAdd();
    void OnRemove();
    void OnRemoveAll();

    // The entries a text gives: the text itself, or when it holds line breaks, each of its lines
    // that is not empty.
    static QStringList EntriesOfText(const QString& text);
    // The items of the list box in order, empty ones included.
    QStringList Items() const;
    // The list box's exact-string search: the first item equal to the text ignoring case, or -1.
    int FindStringExact(const QString& text) const;
    QListWidget* ListBox() const { return m_pList; }
    QLineEdit* AddressEdit() const { return m_pEdit; }
    orv::toolkit::EditListBox* EditList() const { return m_pEditList; }
    // The local help page the link opens; empty when it is not installed.
    QString HelpPagePath() const;

protected:
    CFilterListDialog(UINT templateId, DialogTemplateSetup setup, int listId, QString helpPage, QString iconName);

    // The entries shown when the dialog opens.
    virtual QStringList InitialEntries() const = 0;
    // After an item was appended, removed, or all were removed.
    virtual void OnItemAdded(const QString&) {}
    virtual void OnItemRemoved(const QString&) {}
    virtual void OnAllRemoved() {}
    // Close: the non-empty items in order.
    virtual void StoreEntries(const QStringList& entries) = 0;

private:
    [[maybe_unused]] int m_nListId;
    QString m_strHelpPage;
    QString m_strIconName;
    QListWidget* m_pList = nullptr;
    QLineEdit* m_pEdit = nullptr;
    QLabel* m_pLink = nullptr;
    orv::toolkit::EditListBox* m_pEditList = nullptr;
};
