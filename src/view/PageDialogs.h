#pragma once

// The windows a tab's page asks for through its control: the message of a script error, when
// the setting shows them, and the login dialog of a site or a proxy.

#include "platform/webcontrol/WebBrowserHost.h"
#include "platform/webcontrol/WebControlTypes.h"

class QObject;
class QWidget;

// 1 when a page's script errors are shown in a dialog (the system browser's "Error Dlg Displayed
// On Every Error"); 0 keeps them silent. Read by the frame at its creation.
extern int g_nScriptErrorDialog;

// Shows the script error once the engine's signal is over, unless the setting keeps them silent;
// nothing shows once the view (context) is gone.
void ShowScriptErrorLater(QObject* context, const orv::webcontrol::ScriptErrorInfo& error);

// The system's login window, as the downloads ask, not yet shown: owned by the host's question
// owner, else by the view's window.
orv::webcontrol::WebBrowserHost::LoginDialog MakePageLoginDialog(QWidget* view,
                                                                 const orv::webcontrol::LoginRequest& request);
