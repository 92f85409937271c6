/*
 * Opens the start page chosen by g_Settings.Startup and shows the main window. The window is
 * maximised when no usable stored placement exists.
 */
#include "MainFrame.h"

#include "FrameSettings.h"
#include "TabOpening.h"

#include "platform/framework/MessagePump.h"
#include "platform/framework/WinApp.h"
#include "view/OrvView.h"

void CMainFrame::SaveSession()
{
}

void CMainFrame::RestoreSession()
{
}

void CMainFrame::OpenStartPages()
{
    // 1 opens a new tab and sends it home; 4 opens the search start page; 0 opens a blank page.
    // Any other value returns without pumping messages. Case 1 pumps messages twice.
    switch (g_Settings.Startup) {
    case 1:
        if (COrvView* view = OpenUrlInTab(FALSE, QString(), FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab))
            view->GoHome();
        PumpPendingMessages();
        break;
    case 4:
        OpenUrlInTab(FALSE, QString::fromLatin1(kSearchStartPage), FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
        break;
    case 0:
        OpenUrlInTab(FALSE, QStringLiteral("about:blank"), FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
        break;
    default:
        return;
    }
    PumpPendingMessages();
}

void CMainFrame::LoadWindowPlacement(int nCmdShow, BOOL bRestore)
{
    // Without a stored placement the window starts maximised.
    if (bRestore) {
        QByteArray placement;
        CWinApp* app = AfxGetApp();
        // A stored placement must be exactly 44 bytes. A failed read, any other size or no
        // application object forces a maximised window. It is checked only when bRestore is set.
        if (!app || !app->GetProfileBinary(QStringLiteral("MainFrame"), QStringLiteral("WndPlacement"), &placement)
            || placement.size() != 44)
            nCmdShow = SW_SHOWMAXIMIZED;
    }
    ShowWindow(nCmdShow);
}

void CMainFrame::SaveWindowPlacement()
{
}
