#pragma once

// The single-instance check of start-up.
//
// Stand-in: every copy goes on starting. Still missing: the semaphore named after the
// application, finding the running main window, the hand-over of the argument through the shared
// block "ORVELLASHARE" under the mutex "OrvellaMutex", and bringing the running window to the front.

#include "platform/Win32Types.h"

class CWinApp;
class CCommandLineInfo;

// TRUE when this copy goes on starting; FALSE when a running copy has taken over.
BOOL CheckSingleInstance(CWinApp* app, const CCommandLineInfo& cmdInfo);
