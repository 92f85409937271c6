#pragma once

// Small operations on the platform's internet services for the frame's commands: the user
// style sheet, working offline, mailing a file, and (system/UrlParts.h) splitting an address.

#include "platform/Win32Types.h"

#include "system/UrlParts.h"

#include <QString>

#include <functional>

class QWidget;

class CInetTools
{
public:
    CInetTools() = delete;

    // Writes "Use My Stylesheet" (and, when used, "User Stylesheet" = the configuration
    // folder's "tables.css") under the current user's "Software\Microsoft\Internet
    // Explorer\Styles". With broadcast, every page loaded from then on gets the style sheet the
    // values name, or none. Nothing happens when a key cannot be opened or created.
    static void SetUserStyleSheet(BOOL bUse, BOOL bBroadcast);

    // Switches the process's offline mode; asked for the current mode it changes nothing and
    // answers whether the state could be read. Otherwise the result of the change.
    static BOOL SetWorkOffline(BOOL bOffline);

    // Opens a new message in the desktop's mail program with the subject, the text (when not
    // empty) and the file attached (when a path is given), no recipients. FALSE without an owner
    // window: nothing starts. Otherwise TRUE, and the mail program's answer comes later, without
    // a wait on the window's thread: done gets TRUE when the mail program ended successfully or
    // still runs after kMailAnswerMs (it then has the message), FALSE when it could not start or
    // failed. done runs once, after the call has returned, and never once the owner is gone.
    static bool SendMailWithMapi(const QString& subject, const QString& text, const QString& attachment,
                                 QWidget* owner, std::function<void(bool taken)> done = {});
    // How long the mail program may take to say whether it took the message.
    static constexpr int kMailAnswerMs = 10000;

    // Gives every page the style sheet the registry values name, or none (what the broadcast
    // of SetUserStyleSheet does).
    static void ApplyUserStyleSheet();
};
