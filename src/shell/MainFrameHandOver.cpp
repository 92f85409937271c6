/*
 * The forwarded-open message handler returns 0 and takes no other action.
 */
#include "MainFrame.h"

LRESULT CMainFrame::OnOpenForwarded(WPARAM, LPARAM)
{
    return 0;
}
