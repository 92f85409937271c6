/*
 * Timer events go to the framework's default handler; the startup-prompt handler returns 0.
 */
#include "MainFrame.h"

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    CMDIFrameWnd::OnTimer(nIDEvent);
}

LRESULT CMainFrame::OnStartupPrompts(WPARAM, LPARAM)
{
    return 0;
}

void CMainFrame::RestartInReloadMode()
{
}
