/*
 * Logs each callback the control makes and answers from public fields that a test sets beforehand.
 * It emits a signal after each record, so a test can wait on it with QSignalSpy.
 */
#pragma once

// A host for the web control tests that records what the control asked of it, with switches
// for the answers.

#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebBrowserHost.h"

#include <QEvent>
#include <QObject>

#include <memory>
#include <vector>

namespace browsertest {

class RecordingHost : public QObject, public orv::webcontrol::WebBrowserHost
{
    Q_OBJECT
public:
    DWORD flags = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
    // Only mouse presses can be swallowed; all other input passes through.
    bool swallowInput = false;
    bool handleMenus = true;
    QList<orv::webcontrol::NewWindowInfo> windowsAsked;
    QList<orv::webcontrol::ContextMenuInfo> menus;
    QList<orv::webcontrol::ScriptErrorInfo> scriptErrors;
    // Presses are counted whether or not they are swallowed.
    int mousePresses = 0;
    // Owns each browser made for a page's new window; these browsers live as long as the host and
    // use it as their host too.
    std::vector<std::unique_ptr<orv::webcontrol::WebBrowser>> opened;

    bool ShowContextMenu(orv::webcontrol::WebBrowser&, const orv::webcontrol::ContextMenuInfo& context) override
    {
        menus.append(context);
        emit menuShown();
        return handleMenus;
    }
    void ScriptError(orv::webcontrol::WebBrowser&, const orv::webcontrol::ScriptErrorInfo& error) override
    {
        scriptErrors.append(error);
        emit scriptErrorSeen();
    }
    DWORD AmbientDownloadControl(orv::webcontrol::WebBrowser&) override { return flags; }
    orv::webcontrol::WebBrowser* CreateNewWindow(orv::webcontrol::WebBrowser&, const orv::webcontrol::NewWindowInfo& info) override
    {
        windowsAsked.append(info);
        opened.push_back(std::make_unique<orv::webcontrol::WebBrowser>(this));
        // The signal is emitted before returning, so a slot sees the new browser before the
        // control receives it.
        emit windowCreated(opened.back().get());
        return opened.back().get();
    }
    bool PreTranslateInput(orv::webcontrol::WebBrowser&, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++mousePresses;
        return swallowInput && event->type() == QEvent::MouseButtonPress;
    }

signals:
    void menuShown();
    void scriptErrorSeen();
    void windowCreated(orv::webcontrol::WebBrowser* browser);
};

} // namespace browsertest
