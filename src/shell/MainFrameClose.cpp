/*
 * Closing the main frame goes straight to the framework's default close handling.
 */
#include "MainFrame.h"

void CMainFrame::OnClose()
{
    CMDIFrameWnd::OnClose();
}
