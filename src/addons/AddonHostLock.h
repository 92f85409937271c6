#pragma once

#include <QRecursiveMutex>

// The re-entrant lock the toolbar add-on hosts hold around their work; the locked lookup of
// the active view takes it only for the lookup. Lives from load to unload.
extern QRecursiveMutex g_AddonHostLock;
