/*
 * Keeps the process-wide connected state in one atomic word that any thread may query or set.
 * perform in InetTransfer.cpp reads it through isWorkingOffline before a transfer starts.
 */
#include "InetState.h"

#include <atomic>

namespace orv::inet {

namespace {
std::atomic<DWORD> g_connectedState{INTERNET_STATE_CONNECTED};
}

BOOL InternetQueryConnectedState(INTERNET_CONNECTED_INFO* info)
{
    if (!info)
        return FALSE;
    info->dwConnectedState = g_connectedState.load(std::memory_order_acquire);
    info->dwFlags = 0;
    return TRUE;
}

BOOL InternetSetConnectedState(const INTERNET_CONNECTED_INFO& info)
{
    constexpr DWORD known = INTERNET_STATE_CONNECTED | INTERNET_STATE_DISCONNECTED | INTERNET_STATE_DISCONNECTED_BY_USER;
    // The state must be nonzero and use only the three known bits. For example, 0x12 passes, while
    // 0 or 0x4 is refused and the stored state stays as it was.
    if (info.dwConnectedState == 0 || (info.dwConnectedState & ~known) != 0)
        return FALSE;
    g_connectedState.store(info.dwConnectedState, std::memory_order_release);
    return TRUE;
}

bool isWorkingOffline()
{
    return (g_connectedState.load(std::memory_order_acquire) & INTERNET_STATE_DISCONNECTED_BY_USER) != 0;
}

} // namespace orv::inet
