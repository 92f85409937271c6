#pragma once

// The Keyboard page: finds a command by name, shows its keys, assigns and removes keys and
// resets them all. It works on the frame's shortcut table itself, so every change takes
// effect at once and neither OK nor Cancel undoes it; the table is saved with the bars.

#include "OptionsDialog.h"

#include <QList>
#include <QString>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace orv::toolkit {
class CommandBar;
class KeyCaptureEdit;
class ShortcutManager;
} // namespace orv::toolkit

// One command of the menu walk: its menu path ("File.CloseAll") and id.
struct LISTINFO
{
    QString name;
    UINT id = 0;
    bool operator==(const LISTINFO&) const = default;
};

// The commands of a menu bar in menu order: popups are walked with their cleaned caption and
// "." added to the prefix; entries whose caption cleans to nothing, with all below them, and
// the ids the walk leaves out yield nothing. The same id may occur more than once.
QList<LISTINFO> BuildCommandList(const orv::toolkit::CommandBar* menuBar);

class CPageKeyboard : public COptionsPage
{
public:
    static constexpr UINT IDD = 2003;
    static constexpr int kFilterId = 2008;
    static constexpr int kCommandListId = 2009;
    static constexpr int kShortcutListId = 2010;
    static constexpr int kRemoveId = 2011;
    static constexpr int kKeyEditId = 2012;
    static constexpr int kAssignId = 2013;
    static constexpr int kUsedByListId = 2014;
    static constexpr int kResetAllId = 2015;

    CPageKeyboard(orv::toolkit::ShortcutManager* shortcuts, const orv::toolkit::CommandBar* menuBar,
                  QWidget* parent = nullptr);

    BOOL OnInitDialog() override;

    void FillCommandList();
    void OnSelChangeCommand();
    void OnKeyChanged();
    void OnAssign();
    void OnRemove();
    void OnResetAll();

    QLineEdit* FilterEdit() const;
    QListWidget* CommandList() const;
    QComboBox* ShortcutList() const;
    QComboBox* UsedByList() const;
    orv::toolkit::KeyCaptureEdit* KeyEdit() const;

    QList<LISTINFO> m_arrInfo;

private:
    // The selected command's id, 0 when none is selected.
    UINT selectedCommand() const;
    void showShortcutsOf(UINT id, int selectIndex);

    orv::toolkit::ShortcutManager* m_shortcuts;
    const orv::toolkit::CommandBar* m_menuBar;
};
