#pragma once

// Values and event records of the web browser control, under the control's own names where
// it has them. Nothing here touches the web engine.

#include "platform/Win32Types.h"

#include <QList>
#include <functional>
#include <QMetaType>
#include <QPoint>
#include <QString>
#include <QUrl>

// Ready state of the page (READYSTATE).
enum READYSTATE {
    READYSTATE_UNINITIALIZED = 0,
    READYSTATE_LOADING = 1,
    READYSTATE_LOADED = 2,
    READYSTATE_INTERACTIVE = 3,
    READYSTATE_COMPLETE = 4
};

// Commands of CommandStateChange.
inline constexpr LONG CSC_UPDATECOMMANDS = -1;
inline constexpr LONG CSC_NAVIGATEFORWARD = 1;
inline constexpr LONG CSC_NAVIGATEBACK = 2;

// Flags of Navigate.
inline constexpr DWORD navOpenInNewWindow = 0x1;
inline constexpr DWORD navNoHistory = 0x2;
inline constexpr DWORD navNoReadFromCache = 0x4;
inline constexpr DWORD navNoWriteToCache = 0x8;

// Levels of Refresh2.
inline constexpr int REFRESH_NORMAL = 0;
inline constexpr int REFRESH_IFEXPIRED = 1;
inline constexpr int REFRESH_COMPLETELY = 3;

// Values of SetSecureLockIcon.
inline constexpr LONG secureLockIconUnsecure = 0;
inline constexpr LONG secureLockIconMixed = 1;
inline constexpr LONG secureLockIconSecureUnknownBits = 2;

// Ambient download-control flags (the ambient property DISPID_AMBIENT_DLCONTROL).
inline constexpr LONG DISPID_AMBIENT_DLCONTROL = -5512;
inline constexpr DWORD DLCTL_DLIMAGES = 0x10;
inline constexpr DWORD DLCTL_VIDEOS = 0x20;
inline constexpr DWORD DLCTL_BGSOUNDS = 0x40;
inline constexpr DWORD DLCTL_NO_SCRIPTS = 0x80;
inline constexpr DWORD DLCTL_NO_JAVA = 0x100;
inline constexpr DWORD DLCTL_NO_RUNACTIVEXCTLS = 0x200;
inline constexpr DWORD DLCTL_NO_DLACTIVEXCTLS = 0x400;

namespace orv::webcontrol {

class WebBrowser;

// How a navigation came about.
enum class NavigationKind { LinkClicked, Typed, FormSubmitted, BackForward, Reload, Redirect, Other };

// How the process that ran a page ended (PageProcessEnded): it crashed, something ended it (a
// kill, the system), or it ran out of memory.
enum class PageEnd { Crashed, Killed, OutOfMemory };

// What BeforeNavigate2 knows of a navigation.
struct NavigationInfo
{
    QUrl url;
    bool topLevel = true;        // false for a frame's navigation
    NavigationKind kind = NavigationKind::Other;
    bool userInitiated = false;  // a link the user clicked or an address given to Navigate
    bool postsData = false;      // a form submission (the engine does not tell GET from POST)
};

// What NewWindow3 knows of a window a page wants to open.
struct NewWindowInfo
{
    QUrl url;                    // the address the new window is to show
    QUrl openerUrl;              // the address of the page that asked
    bool userInitiated = false;  // the page asked while handling a user's action
};

// Why a navigation failed, in the kinds a user is told apart.
enum class NavigateFailure {
    Other,
    HttpStatus,              // the server answered with an error status and no page of its own
    Blocked,                 // the profile's request filter refused it (working offline)
    NameNotResolved,         // the host's name is unknown
    ConnectionRefused,       // nothing takes connections at the host's port
    TimedOut,                // the server did not answer in time
    ConnectionLost,          // the connection closed or broke before the page came
    Unreachable,             // no route to the host, or no network
    ProxyFailed,             // the proxy server could not be reached or refused
    SecureConnectionFailed,  // no secure connection could be agreed
    CertificateUntrusted,    // the certificate is signed by no authority the system trusts
    CertificateExpired,      // the certificate is expired or not yet valid
    CertificateWrongName,    // the certificate is for another name
    CertificateRevoked,      // its authority revoked the certificate
    CertificateInvalid,      // the certificate is malformed or too weak
    TooManyRedirects,        // the server sends the request on without end
    FileNotFound,            // a local file that does not exist
    FileAccessDenied,        // a local file that may not be read
};

// NavigateError: the failed address and why.
struct NavigateErrorInfo
{
    QUrl url;
    bool topLevel = true;
    int statusCode = 0;          // the HTTP status for an HTTP error, else the engine's error code
    bool httpStatus = false;     // statusCode is an HTTP status
    QString errorText;
    NavigateFailure failure = NavigateFailure::Other;
};

// The context of a context menu (ShowContextMenu).
struct ContextMenuInfo
{
    enum Kind { Default, Image, Control, Table, TextSelection, Anchor };
    Kind kind = Default;         // the control's menu kinds (CONTEXT_MENU_*)
    QPoint screenPos;
    QPoint clientPos;
    QUrl linkUrl;
    QString linkText;
    QUrl mediaUrl;               // image, video or audio under the pointer
    bool image = false;          // an image is under the pointer (also inside a link)
    QString selectedText;
    bool editable = false;
    // What the editing commands can do at the element, as the engine tells it.
    enum EditFlag { CanUndo = 0x1, CanCut = 0x2, CanCopy = 0x4, CanPaste = 0x8, CanDelete = 0x10, CanSelectAll = 0x20 };
    int editFlags = 0;
};

// A script error of the page (console error).
struct ScriptErrorInfo
{
    QString message;
    int line = 0;
    QString source;
};

// A login a server (401) or a proxy (407) asks the page for.
struct LoginRequest
{
    QString who;   // the server's address, or the proxy's host
    QString realm; // as the server names it; may be empty
    bool proxy = false;
    bool refused = false; // the last login given for this question was refused
    QString user;         // the user name to show first
};

// A download the page starts.
struct DownloadInfo
{
    QUrl url;
    QString suggestedFileName;
    QString mimeType;
    qint64 totalBytes = -1;
};

// An element of the page as the document helpers describe it.
struct ElementInfo
{
    bool valid = false;
    QString tagName;             // upper case for HTML elements ("A", "INPUT")
    QString id;
    QString type;                // the type attribute (inputs)
    QString href;                // links: the resolved address
    QString text;                // the element's text, cut to a sensible length
};

// A <link> or <a> element of the page.
struct DocumentLink
{
    QString tagName;             // "LINK" or "A"
    QString href;                // resolved address
    QString text;                // text of an anchor; empty for LINK
    QString rel;
    QString type;
    QString title;
};

// What the engine made of a response (GetSummary).
struct DocumentSummary
{
    QString contentType;         // the document's media type as the engine took it
    QString sourceRoot;          // XML the engine shows as a tree of its source: its root element
    QString bodyStart;           // the start of the body's inner HTML
};

// How a download's figures read in the program's own windows, for the windows of the downloads
// the control keeps. A function not given leaves its figures in bytes, without a rate line.
struct DownloadFigureTexts
{
    // Bytes done and in all: "1.00 MB of 3.00 MB".
    std::function<QString(qint64 done, qint64 total)> doneOfTotal;
    // Bytes done while the total is unknown: "512 Bytes".
    std::function<QString(qint64 bytes)> size;
    // The rate in bytes per millisecond and the seconds left, below 0 while unknown.
    std::function<QString(double rate, qint64 secondsLeft)> rateAndTimeLeft;
};

} // namespace orv::webcontrol

Q_DECLARE_METATYPE(orv::webcontrol::NavigationInfo)
Q_DECLARE_METATYPE(orv::webcontrol::NewWindowInfo)
Q_DECLARE_METATYPE(orv::webcontrol::NavigateErrorInfo)
Q_DECLARE_METATYPE(orv::webcontrol::ContextMenuInfo)
Q_DECLARE_METATYPE(orv::webcontrol::ScriptErrorInfo)
Q_DECLARE_METATYPE(orv::webcontrol::DownloadInfo)
Q_DECLARE_METATYPE(orv::webcontrol::ElementInfo)
Q_DECLARE_METATYPE(orv::webcontrol::DocumentLink)
