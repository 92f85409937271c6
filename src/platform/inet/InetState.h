#pragma once

// The process's connected state: working offline is a switch of this process, honoured by
// every transfer of this layer and by the web profile's request filter.

#include "platform/Win32Types.h"

namespace orv::inet {

inline constexpr DWORD INTERNET_OPTION_CONNECTED_STATE = 50;
inline constexpr DWORD INTERNET_STATE_CONNECTED = 0x1;
inline constexpr DWORD INTERNET_STATE_DISCONNECTED = 0x2;
inline constexpr DWORD INTERNET_STATE_DISCONNECTED_BY_USER = 0x10;
inline constexpr DWORD ISO_FORCE_DISCONNECTED = 0x1;

struct INTERNET_CONNECTED_INFO
{
    DWORD dwConnectedState = INTERNET_STATE_CONNECTED;
    DWORD dwFlags = 0;
};

// The state as last set (connected at start). TRUE: the query always answers here.
BOOL InternetQueryConnectedState(INTERNET_CONNECTED_INFO* info);
// Sets the state; FALSE for a null or unknown state, which changes nothing.
BOOL InternetSetConnectedState(const INTERNET_CONNECTED_INFO& info);
// True while the state holds INTERNET_STATE_DISCONNECTED_BY_USER. Any thread.
bool isWorkingOffline();

} // namespace orv::inet
