#pragma once

// The Mouse page: the rows of the mouse command table, newest first, and the gesture switch.
// Rows are added to and removed from the table at once (they survive Cancel); the switch is a
// copy the frame takes back after the dialog.

#include "OptionsDialog.h"

#include <QComboBox>
#include <QHash>

class QTreeWidget;

namespace orv::toolkit {
class CommandBar;
class KeyCaptureEdit;
} // namespace orv::toolkit

// The page's drop-down lists.
class CComboBoxData : public QComboBox
{
public:
    using QComboBox::QComboBox;
};

class CPageMouse : public COptionsPage
{
public:
    static constexpr UINT IDD = 175;
    static constexpr int kRowListId = 1014;
    static constexpr int kButtonRadioId = 1041;
    static constexpr int kGestureRadioId = 1042;
    static constexpr int kButtonListId = 1015;
    static constexpr int kGestureListId = 1020;
    static constexpr int kKeyEditId = 2012;
    static constexpr int kAreaListId = 1018;
    static constexpr int kCommandListId = 1016;
    static constexpr int kAddId = 1017;
    static constexpr int kRemoveId = 2011;
    static constexpr int kGesturesCheckId = 41029;
    // The click events of the button list, in the order they are added.
    static const QList<UINT>& ButtonEvents();

    explicit CPageMouse(const orv::toolkit::CommandBar* menuBar, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    bool DoDataExchange(bool bSaveAndValidate) override;

    // Mode 0: a mouse button event; 1: a gesture.
    void SetMode(int mode);
    void FillRowList();
    void OnAdd();
    void OnRemove();
    // Add is greyed until a row can be made: the event, the area (for a button) and the command.
    void UpdateAddButton();

    QTreeWidget* RowList() const;
    CComboBoxData* List(int id) const;
    orv::toolkit::KeyCaptureEdit* KeyEdit() const;

    // The copy of the gesture switch.
    int MouseGestures = 0;
    int m_nMode = 0;
    // Command id to its menu path.
    QHash<UINT, QString> m_mapCommands;

private:
    const orv::toolkit::CommandBar* m_menuBar;
};
