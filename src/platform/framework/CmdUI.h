#pragma once

// Command update: an update handler receives a CCmdUI for one command and enables, checks,
// renames or hides what shows that command. QActions carry their command id.

#include "platform/Win32Types.h"

#include <QString>

#include <optional>

class QAction;
class QMenu;
class QObject;
class QWidget;
class CCmdTarget;

class CCmdUI
{
public:
    virtual ~CCmdUI();

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1); // 0 unchecked, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(const QString& text);
    virtual void SetVisible(BOOL bVisible = TRUE);
    void ContinueRouting() { m_bContinueRouting = true; }

    // Routes the update request from pTarget; when no handler changed the enabled state and
    // bDisableIfNoHndler is set, the command is enabled exactly when some target handles it.
    // TRUE when an update handler ran.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    void* m_pOther = nullptr; // the control being updated, for bars that need it
    bool m_bEnableChanged = false;
    bool m_bContinueRouting = false;

    // What the handlers asked for, for callers that apply it themselves.
    std::optional<bool> m_enabled;
    std::optional<int> m_check;
    std::optional<bool> m_radio;
    std::optional<QString> m_text;
    std::optional<bool> m_visible;
};

// Applies the update to a QAction (and so to every menu entry and tool button showing it).
class CActionCmdUI : public CCmdUI
{
public:
    explicit CActionCmdUI(QAction* action, UINT index = 0);

    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetRadio(BOOL bOn = TRUE) override;
    void SetText(const QString& text) override;
    void SetVisible(BOOL bVisible = TRUE) override;

private:
    QAction* m_action;
};

// The command id an action stands for (property "commandId"); 0 when none.
void SetCommandId(QAction* action, UINT id);
UINT GetCommandId(const QAction* action);

// Triggering the action sends WM_COMMAND with its id to target (a window with a receiver).
void ConnectCommandAction(QAction* action, QObject* target);

// Runs the update handlers for every command action of the list, routed from target. Plain
// commands without any handler are disabled (with bDisableIfNoHndler); actions that open a
// popup or embed a widget are left enabled unless an update handler says otherwise.
void UpdateActionsCmdUI(const QList<QAction*>& actions, CCmdTarget* target, BOOL bDisableIfNoHndler = TRUE);
// The same for a menu's entries.
void UpdateMenuCmdUI(QMenu* menu, CCmdTarget* target, BOOL bDisableIfNoHndler = TRUE);
// Updates the menu (and its sub-menus, each when it opens) every time before it shows.
void ConnectMenuCmdUI(QMenu* menu, CCmdTarget* target);
