/*
 * The startup dialog and new add-on prompt entry points take no action.
 */
#include "MainFrame.h"

void CMainFrame::ShowStartupDialog()
{
}

void CMainFrame::PromptNewAddons()
{
}
