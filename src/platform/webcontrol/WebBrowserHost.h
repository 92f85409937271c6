#pragma once

// What the web browser control asks of the window that hosts it (the document host's role).
// The browser view implements it; every answer has the control's default, so a host
// overrides only what it customises.

#include "WebControlTypes.h"

#include <functional>

class QDialog;
class QEvent;

namespace orv::webcontrol {

class WebBrowser;

class WebBrowserHost
{
public:
    // ShowContextMenu: true when the host showed its own menu; false lets the control show its own.
    virtual bool ShowContextMenu(WebBrowser& browser, const ContextMenuInfo& context)
    {
        (void)browser; (void)context;
        return false;
    }

    // A script error of the page. The control never shows a dialog of its own.
    virtual void ScriptError(WebBrowser& browser, const ScriptErrorInfo& error)
    {
        (void)browser; (void)error;
    }

    // The ambient download-control flags (DLCTL_*), read when the control is made and again
    // at OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL).
    virtual DWORD AmbientDownloadControl(WebBrowser& browser)
    {
        (void)browser;
        return DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
    }

    // A window the page opens and NewWindow3 let through: the host makes a new tab and returns
    // its browser, into which the request is opened; null drops the window.
    virtual WebBrowser* CreateNewWindow(WebBrowser& opener, const NewWindowInfo& info)
    {
        (void)opener; (void)info;
        return nullptr;
    }

    // A dialog the host made to ask for a login, not yet shown; on OK, typed() gives what was
    // typed.
    struct LoginDialog
    {
        QDialog* dialog = nullptr;
        std::function<void(QString& user, QString& password)> typed;
    };
    // A server or a proxy asks the page for a login: the host makes its login dialog, owned by
    // the window it must stay above; the control shows it and waits for its answer without
    // blocking the window. No dialog: the control's own.
    virtual LoginDialog MakeLoginDialog(WebBrowser& browser, const LoginRequest& request)
    {
        (void)browser; (void)request;
        return {};
    }

    // The page the control shows in place of the engine's own after a top-level navigation
    // failed, as a whole HTML document; empty keeps the engine's page. It stands for the failed
    // address: a Refresh asks for that address again.
    virtual QString NavigateErrorPage(WebBrowser& browser, const NavigateErrorInfo& error)
    {
        (void)browser; (void)error;
        return {};
    }

    // Mouse and key input on its way into the page (mouse presses, double clicks, wheel, key
    // presses and releases); true keeps it from the page.
    virtual bool PreTranslateInput(WebBrowser& browser, QEvent* event)
    {
        (void)browser; (void)event;
        return false;
    }

protected:
    ~WebBrowserHost() = default;
};

} // namespace orv::webcontrol
