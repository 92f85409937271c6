/*
 * Each CCmdUI records in optional fields what update handlers asked for. CActionCmdUI also applies
 * each request to its QAction at once. DoUpdate routes one update request and can then ask whether
 * a command handler exists at all. The free functions keep a command id on each QAction as a
 * dynamic property and turn a triggered action into WM_COMMAND. They also run the updates over a
 * menu's entries each time the menu is about to show.
 */
#include "CmdUI.h"

#include "CmdTarget.h"
#include "Messages.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidgetAction>

namespace {
const char* const kCommandIdProperty = "commandId";
}

CCmdUI::~CCmdUI() = default;

// m_bEnableChanged tells DoUpdate that a handler decided the enabled state itself.
void CCmdUI::Enable(BOOL bOn)
{
    m_enabled = bOn != FALSE;
    m_bEnableChanged = true;
}

void CCmdUI::SetCheck(int nCheck)
{
    m_check = nCheck;
}

void CCmdUI::SetRadio(BOOL bOn)
{
    m_radio = bOn != FALSE;
}

void CCmdUI::SetText(const QString& text)
{
    m_text = text;
}

void CCmdUI::SetVisible(BOOL bVisible)
{
    m_visible = bVisible != FALSE;
}

// When no update handler called Enable and bDisableIfNoHndler is set, a second query passes
// AFX_CMDHANDLERINFO, so no handler runs. The command is then enabled when a CN_COMMAND handler
// exists and disabled when none does. The return value still reports only the update pass.
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget)
        return FALSE;
    m_bEnableChanged = false;
    const BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

CActionCmdUI::CActionCmdUI(QAction* action, UINT index) : m_action(action)
{
    m_nID = GetCommandId(action);
    m_nIndex = index;
    m_pOther = action;
}

void CActionCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    m_action->setEnabled(bOn != FALSE);
}

namespace {

// setChecked has no effect on an action that is not checkable, so both radio and check state are
// drawn as a plain check. SetCheck(2), the indeterminate state, shows as checked.
void showCheck(QAction* action, bool on)
{
    action->setCheckable(true);
    action->setChecked(on);
    // A menu draws an entry's icon where its check goes: the check must be seen there.
    action->setIconVisibleInMenu(false);
}

} // namespace

void CActionCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    showCheck(m_action, nCheck != 0);
}

void CActionCmdUI::SetRadio(BOOL bOn)
{
    CCmdUI::SetRadio(bOn);
    showCheck(m_action, bOn != FALSE);
}


void CActionCmdUI::SetText(const QString& text)
{
    CCmdUI::SetText(text);
    m_action->setText(text);
}

void CActionCmdUI::SetVisible(BOOL bVisible)
{
    CCmdUI::SetVisible(bVisible);
    m_action->setVisible(bVisible != FALSE);
}

void SetCommandId(QAction* action, UINT id)
{
    action->setProperty(kCommandIdProperty, id);
}

UINT GetCommandId(const QAction* action)
{
    return action ? action->property(kCommandIdProperty).toUInt() : 0;
}

void ConnectCommandAction(QAction* action, QObject* target)
{
    // The id is read when the action triggers, so a later SetCommandId still applies. Only its low
    // 16 bits go into wParam, with a notification code of 0.
    QObject::connect(action, &QAction::triggered, action, [action, target] {
        // Looked up at trigger time: a window that is gone simply gets nothing.
        SendMessage(target, WM_COMMAND, MAKEWPARAM(WORD(GetCommandId(action)), 0), 0);
    });
}

void UpdateActionsCmdUI(const QList<QAction*>& actions, CCmdTarget* target, BOOL bDisableIfNoHndler)
{
    // index counts every action, separators and id-less ones included, so m_nIndex is the action's
    // position in the list.
    UINT index = 0;
    for (QAction* action : actions) {
        const UINT id = GetCommandId(action);
        if (id != 0 && !action->isSeparator()) {
            // Popups and embedded controls (boxes) work without a command handler of their
            // own; only their update handlers apply to them.
            const bool control = action->menu() || qobject_cast<QWidgetAction*>(action);
            CActionCmdUI cmdUI(action, index);
            cmdUI.DoUpdate(target, bDisableIfNoHndler && !control);
        }
        ++index;
    }
}

void UpdateMenuCmdUI(QMenu* menu, CCmdTarget* target, BOOL bDisableIfNoHndler)
{
    UpdateActionsCmdUI(menu->actions(), target, bDisableIfNoHndler);
}

void ConnectMenuCmdUI(QMenu* menu, CCmdTarget* target)
{
    // Sub-menus are connected recursively only for those present now; each one updates itself when
    // it opens.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, target] { UpdateMenuCmdUI(menu, target); });
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu())
            ConnectMenuCmdUI(sub, target);
    }
}
