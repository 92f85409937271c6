/*
 * Keeps one flat list of handler entries, each with an inclusive id range, a routing code and one
 * handler of three kinds (command, update or notify). The Map functions only append to the list;
 * OnCmdMsg scans it in order and stops at the first entry that takes the message.
 */
#include "CmdTarget.h"

#include "CmdUI.h"

CCmdTarget::~CCmdTarget() = default;

// An entry matches when its code is equal and first <= nID <= last. When an update handler calls
// ContinueRouting, or a command handler answers FALSE, the scan goes on to later entries and
// finally answers FALSE. A null pExtra gives a notify handler null pointers.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    for (const Entry& entry : m_entries) {
        if (entry.code != nCode || nID < entry.first || nID > entry.last)
            continue;
        if (pHandlerInfo) {
            pHandlerInfo->pTarget = this;
            return TRUE;
        }
        if (entry.update) {
            auto* cmdUI = static_cast<CCmdUI*>(pExtra);
            cmdUI->m_bContinueRouting = false;
            entry.update(cmdUI);
            if (!cmdUI->m_bContinueRouting)
                return TRUE;
        } else if (entry.notify) {
            auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
            entry.notify(nID, notify ? notify->pNMHDR : nullptr, notify ? notify->pResult : nullptr);
            return TRUE;
        } else if (entry.command(nID)) {
            return TRUE;
        }
    }
    return FALSE;
}

void CCmdTarget::MapCommand(UINT id, std::function<void()> handler)
{
    // The handler is wrapped to answer TRUE, so a plain command always ends routing.
    m_entries.push_back({id, id, CN_COMMAND, [h = std::move(handler)](UINT) { h(); return TRUE; }, {}, {}});
}

void CCmdTarget::MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
{
    m_entries.push_back(
        {first, last, CN_COMMAND, [h = std::move(handler)](UINT id) { h(id); return TRUE; }, {}, {}});
}

void CCmdTarget::MapCommandEx(UINT id, std::function<BOOL(UINT)> handler)
{
    m_entries.push_back({id, id, CN_COMMAND, std::move(handler), {}, {}});
}

void CCmdTarget::MapCommandRangeEx(UINT first, UINT last, std::function<BOOL(UINT)> handler)
{
    m_entries.push_back({first, last, CN_COMMAND, std::move(handler), {}, {}});
}

void CCmdTarget::MapUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler)
{
    m_entries.push_back({id, id, CN_UPDATE_COMMAND_UI, {}, std::move(handler), {}});
}

void CCmdTarget::MapUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler)
{
    m_entries.push_back({first, last, CN_UPDATE_COMMAND_UI, {}, std::move(handler), {}});
}

void CCmdTarget::MapControl(UINT code, UINT id, std::function<void()> handler)
{
    // Only the low 16 bits are kept, the size of the notification code in WM_COMMAND's high word;
    // for example 0x10005 is stored as 5.
    m_entries.push_back(
        {id, id, int(code & 0xFFFF), [h = std::move(handler)](UINT) { h(); return TRUE; }, {}, {}});
}

void CCmdTarget::MapNotify(UINT code, UINT id, std::function<void(NMHDR*, LRESULT*)> handler)
{
    // NotifyCode puts WM_NOTIFY into the high half, so a notification never matches a WM_COMMAND
    // control code that has the same low word.
    m_entries.push_back({id, id, NotifyCode(code), {}, {},
                         [h = std::move(handler)](UINT, NMHDR* header, LRESULT* result) { h(header, result); }});
}

void CCmdTarget::MapNotifyRange(UINT code, UINT first, UINT last,
                                std::function<void(UINT, NMHDR*, LRESULT*)> handler)
{
    m_entries.push_back({first, last, NotifyCode(code), {}, {}, std::move(handler)});
}
