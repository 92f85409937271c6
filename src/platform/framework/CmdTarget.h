#pragma once

// Command targets: handlers registered per command id or id range, message-map style, and
// the routing entry OnCmdMsg that frames, views, documents and the application chain.

#include "WindowMessages.h"

#include <QString>

#include <functional>
#include <vector>

class QObject;
class CCmdUI;

// Routing codes: a command, a command-update request, or a WM_NOTIFY notification code made
// with NotifyCode(). Control notifications carried by WM_COMMAND use their own code (0..0xFFFF).
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr int NotifyCode(UINT code) { return int((code & 0xFFFF) | (WM_NOTIFY << 16)); }

// Header of every WM_NOTIFY notification; lParam points at it (or at a larger record
// starting with it).
struct NMHDR
{
    QObject* hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// What OnCmdMsg receives as pExtra for a notification.
struct AFX_NOTIFY
{
    LRESULT* pResult = nullptr;
    NMHDR* pNMHDR = nullptr;
};

// Given to OnCmdMsg to ask only whether a handler exists; the target that has one is filled in.
struct AFX_CMDHANDLERINFO
{
    class CCmdTarget* pTarget = nullptr;
};

class CCmdTarget
{
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget();
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Offers a command, update request or notification to this target's handlers; TRUE when
    // one handled it. Frames, views and documents override it to pass it along their chain.
    // With pHandlerInfo, nothing runs: the answer says whether a handler exists.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // Handlers, looked up in registration order (the first that matches wins).
    void MapCommand(UINT id, std::function<void()> handler);
    void MapCommandRange(UINT first, UINT last, std::function<void(UINT id)> handler);
    // A handler that answers FALSE lets the command go on to the next target.
    void MapCommandEx(UINT id, std::function<BOOL(UINT id)> handler);
    void MapCommandRangeEx(UINT first, UINT last, std::function<BOOL(UINT id)> handler);
    void MapUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler);
    void MapUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);
    // A control's notification carried by WM_COMMAND (code in the high word of wParam).
    void MapControl(UINT code, UINT id, std::function<void()> handler);
    // WM_NOTIFY notifications with their code from control id (or ids first..last).
    void MapNotify(UINT code, UINT id, std::function<void(NMHDR*, LRESULT*)> handler);
    void MapNotifyRange(UINT code, UINT first, UINT last, std::function<void(UINT id, NMHDR*, LRESULT*)> handler);

private:
    struct Entry
    {
        UINT first;
        UINT last;
        int code;
        std::function<BOOL(UINT)> command;
        std::function<void(CCmdUI*)> update;
        std::function<void(UINT, NMHDR*, LRESULT*)> notify;
    };
    std::vector<Entry> m_entries;
};
