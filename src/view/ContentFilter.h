#pragma once

// The content filter: a user-edited list of address fragments. Every "http" request of every
// page, frame and image passes the filter; one whose address contains an entry (case-sensitive)
// is answered with a transparent 1 by 1 GIF instead of being loaded. "https" and other schemes
// are never filtered.
//
// On this engine the filter is the profile's request filter: a blocked request is redirected
// to the program's own scheme, whose handler answers the image. The same request filter keeps
// every network request from leaving while the program works offline.
//
// The list is kept in "urlfilter.ini" of the configuration folder, section "Filter", keys url0,
// url1, ... The file is written whole through a temporary file; a file that could not be read
// at load is never replaced.

#include "platform/Win32Types.h"
#include "platform/webcontrol/WebProfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The addresses the content filter blocks; process-wide.
extern QStringList g_UrlFilterList;

// Appends the entries of "urlfilter.ini"; called once by start-up.
void LoadUrlFilterList();
// Writes "urlfilter.ini" from g_UrlFilterList. FALSE when the file was left as it was (a
// failed write, or a file that could not be read at load).
BOOL SaveUrlFilterList();

// True when the file system reports the path.
bool FileExists(const QString& path);

// The numbered INI lists (content filter, pop-up sites). Load: the values of prefix0,
// prefix1, ... of the section, each cut to its first 99 characters, up to the first key that
// gives no text. Save: the whole file anew with the keys numbered from 0; an entry holding line
// breaks is written as its non-empty lines, one entry each, and an empty one not at all.
QStringList LoadNumberedList(const QString& fileName, const QString& section, const QString& keyPrefix);
BOOL SaveNumberedList(const QString& fileName, const QString& section, const QString& keyPrefix,
                      const QStringList& entries);

using HRESULT = LONG;
using ULONG = DWORD;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
inline constexpr HRESULT INET_E_USE_DEFAULT_PROTOCOLHANDLER = HRESULT(0x800C0011u);
inline constexpr DWORD BSCF_FIRSTDATANOTIFICATION = 1;

// The answer to a blocked request: a 42-byte GIF89a of one transparent pixel.
inline constexpr int kBlockedImageSize = 42;
QByteArray BlockedImage();

// Where the filter reports a blocked request.
class CProtocolSink
{
public:
    virtual ~CProtocolSink() = default;
    virtual void ReportData(DWORD flags, ULONG progress, ULONG progressMax) = 0;
    virtual void ReportResult(HRESULT result, DWORD error, const QString& text) = 0;
};

// The filter's protocol object. It holds no state: Start decides on one address, Read hands
// out the image. The frame holds the one object while it is registered.
class CFilterContent
{
public:
    // S_OK when the address is blocked (the sink has been told); otherwise
    // INET_E_USE_DEFAULT_PROTOCOLHANDLER, the request goes on as it was.
    HRESULT Start(const QString& address, CProtocolSink* sink);
    HRESULT Continue() { return S_OK; }
    HRESULT Abort() { return E_NOTIMPL; }
    HRESULT Terminate() { return S_OK; }
    HRESULT Suspend() { return E_NOTIMPL; }
    HRESULT Resume() { return E_NOTIMPL; }
    // The image when the buffer takes 42 bytes, otherwise nothing; S_FALSE either way.
    HRESULT Read(BYTE* buffer, ULONG size, ULONG* read);
    HRESULT Seek() { return E_NOTIMPL; }
    HRESULT LockRequest() { return S_OK; }
    HRESULT UnlockRequest() { return S_OK; }
    HRESULT LockServer() { return E_NOTIMPL; }
};

// The program's scheme that answers blocked requests. RegisterContentFilterScheme declares it
// to the engine and must run before the application object exists.
inline constexpr char kContentFilterScheme[] = "orvfilter";
void RegisterContentFilterScheme();

// Makes the object the filter of every request of the process's profile; Unregister ends it.
// Only one filter stands at a time.
void RegisterContentFilter(CFilterContent* filter);
void UnregisterContentFilter(CFilterContent* filter);

// What the registered filter answers for one request: blocked while working offline when it
// would leave the process; an "http" address the object blocks goes to the blocked image, or is
// blocked when it is a page itself (its tab then says why); anything else passes.
orv::webcontrol::RequestVerdict ContentFilterVerdict(const orv::webcontrol::ResourceRequest& request);
