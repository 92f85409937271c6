/*
 * Always lets start-up continue; both arguments are ignored.
 */
#include "SingleInstance.h"

BOOL CheckSingleInstance(CWinApp*, const CCommandLineInfo&)
{
    return TRUE;
}
