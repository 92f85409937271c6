/*
 * Defines the one shared re-entrant lock the add-on hosts use.
 */
#include "AddonHostLock.h"

QRecursiveMutex g_AddonHostLock;
