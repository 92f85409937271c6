#pragma once

// The interface between Orvella and an add-on library. An add-on class is registered in the
// machine's registry hive under Software\Classes\CLSID\{class id}; its InprocServer32 value is
// the absolute path of a shared library that exports one C function, OrvAddonGetClassObject.
// The objects behind it are reference-counted C++ objects with abstract interfaces asked for by
// name, as below. Plain C++ with no Qt types, so an add-on needs only this header; a window
// handed over (GetWindow) is a QWidget* of the Qt the program runs with.
//
// Rules every object keeps:
// - QueryInterface answers ADDON_S_OK with an added reference, or ADDON_E_NOINTERFACE and null.
// - Texts are UTF-8 and zero-terminated. A text answer is copied into the caller's buffer, cut at
//   the buffer's size, and the full length (without the zero) is returned through `length`.
// - Every call comes on the program's user-interface thread.

#include <cstdint>

// The interface version this header describes; OrvAddonGetClassObject is called with it.
#define ORV_ADDON_INTERFACE_VERSION 1
#define ORV_ADDON_FACTORY_SYMBOL "OrvAddonGetClassObject"

using AddonResult = std::int32_t;

inline constexpr AddonResult ADDON_S_OK = 0;
inline constexpr AddonResult ADDON_S_FALSE = 1;
inline constexpr AddonResult ADDON_E_FAIL = -1;
inline constexpr AddonResult ADDON_E_NOINTERFACE = -2;
inline constexpr AddonResult ADDON_E_INVALIDARG = -3;
inline constexpr AddonResult ADDON_E_CLASSNOTAVAILABLE = -4;
inline constexpr AddonResult ADDON_E_VERSION = -5;
inline constexpr AddonResult ADDON_E_NOAGGREGATION = -6;
inline constexpr AddonResult ADDON_E_NOTIMPL = -7;

inline constexpr bool AddonSucceeded(AddonResult result) { return result >= 0; }

// Interface names for QueryInterface and CreateInstance.
#define IID_IAddonUnknown "IAddonUnknown"
#define IID_IAddonClassFactory "IAddonClassFactory"
#define IID_IAddonObjectWithSite "IAddonObjectWithSite"
#define IID_IAddonCommandTarget "IAddonCommandTarget"
#define IID_IAddonOleWindow "IAddonOleWindow"
#define IID_IAddonDockingWindow "IAddonDockingWindow"
#define IID_IAddonDeskBand "IAddonDeskBand"
#define IID_IAddonInputObjectSite "IAddonInputObjectSite"
#define IID_IAddonServiceProvider "IAddonServiceProvider"
#define IID_IAddonWebBrowser "IAddonWebBrowser"
#define IID_IAddonDockingWindowFrame "IAddonDockingWindowFrame"
#define IID_IAddonDockingWindowSite "IAddonDockingWindowSite"

// The service an add-on asks its site for to reach the browser (any name gives the same).
#define SID_SAddonWebBrowserApp "SAddonWebBrowserApp"

struct IAddonUnknown
{
    virtual AddonResult QueryInterface(const char* iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IAddonUnknown() = default;
};

struct IAddonClassFactory : IAddonUnknown
{
    // outer must be null (no aggregation).
    virtual AddonResult CreateInstance(IAddonUnknown* outer, const char* iid, void** object) = 0;
    virtual AddonResult LockServer(bool lock) = 0;

protected:
    ~IAddonClassFactory() = default;
};

// Kept by the program for every created add-on; the site is the add-on's way to the browser.
struct IAddonObjectWithSite : IAddonUnknown
{
    // site null: let go of the previous site.
    virtual AddonResult SetSite(IAddonUnknown* site) = 0;
    virtual AddonResult GetSite(const char* iid, void** site) = 0;

protected:
    ~IAddonObjectWithSite() = default;
};

struct IAddonCommandTarget : IAddonUnknown
{
    // group null: the standard command group. Answers the command's state flags (1 supported,
    // 2 enabled) through flags.
    virtual AddonResult QueryStatus(const char* group, std::uint32_t command, std::uint32_t* flags) = 0;
    // Command 0 of the standard group with option 0 is an extension's default command.
    virtual AddonResult Exec(const char* group, std::uint32_t command, std::uint32_t option) = 0;

protected:
    ~IAddonCommandTarget() = default;
};

struct IAddonOleWindow : IAddonUnknown
{
    // window: a QWidget*.
    virtual AddonResult GetWindow(void** window) = 0;
    virtual AddonResult ContextSensitiveHelp(bool enter) = 0;

protected:
    ~IAddonOleWindow() = default;
};

struct IAddonDockingWindow : IAddonOleWindow
{
    virtual AddonResult ShowDW(bool show) = 0;
    virtual AddonResult CloseDW(std::uint32_t reserved) = 0;

protected:
    ~IAddonDockingWindow() = default;
};

// What a band reports about itself; mask says which fields the caller wants.
inline constexpr std::uint32_t ADDON_DBIM_MINSIZE = 0x1;
inline constexpr std::uint32_t ADDON_DBIM_MAXSIZE = 0x2;
inline constexpr std::uint32_t ADDON_DBIM_ACTUAL = 0x8;
inline constexpr std::uint32_t ADDON_DBIM_TITLE = 0x10;
inline constexpr std::uint32_t ADDON_DBIF_VIEWMODE_NORMAL = 0;

struct AddonBandInfo
{
    std::uint32_t mask = 0;
    std::int32_t minWidth = 0, minHeight = 0;
    std::int32_t maxWidth = 0, maxHeight = 0;
    std::int32_t actualWidth = 0, actualHeight = 0;
    char title[256] = {};
};

struct IAddonDeskBand : IAddonDockingWindow
{
    virtual AddonResult GetBandInfo(std::uint32_t bandId, std::uint32_t viewMode, AddonBandInfo* info) = 0;

protected:
    ~IAddonDeskBand() = default;
};

// The site's side.

struct IAddonInputObjectSite : IAddonUnknown
{
    virtual AddonResult OnFocusChangeIS(IAddonUnknown* object, bool focus) = 0;

protected:
    ~IAddonInputObjectSite() = default;
};

struct IAddonServiceProvider : IAddonUnknown
{
    virtual AddonResult QueryService(const char* service, const char* iid, void** object) = 0;

protected:
    ~IAddonServiceProvider() = default;
};

// The browser as an add-on sees it: every call goes to the tab active at that moment. Without
// an active tab every call answers ADDON_S_FALSE.
struct IAddonWebBrowser : IAddonUnknown
{
    virtual AddonResult Navigate(const char* url) = 0;
    virtual AddonResult GoBack() = 0;
    virtual AddonResult GoForward() = 0;
    virtual AddonResult Refresh() = 0;
    virtual AddonResult Stop() = 0;
    // The page's address and title.
    virtual AddonResult GetLocationURL(char* buffer, std::uint32_t size, std::uint32_t* length) = 0;
    virtual AddonResult GetLocationName(char* buffer, std::uint32_t size, std::uint32_t* length) = 0;
    // Accepted and ignored.
    virtual AddonResult PutStatusText(const char* text) = 0;
    virtual AddonResult ShowBrowserBar(const char* clsid, bool show) = 0;

protected:
    ~IAddonWebBrowser() = default;
};

struct IAddonDockingWindowFrame : IAddonOleWindow
{
    virtual AddonResult AddToolbar(IAddonUnknown* toolbar, const char* name, std::uint32_t flags) = 0;
    virtual AddonResult RemoveToolbar(IAddonUnknown* toolbar, std::uint32_t flags) = 0;
    virtual AddonResult FindToolbar(const char* name, const char* iid, void** object) = 0;

protected:
    ~IAddonDockingWindowFrame() = default;
};

struct IAddonDockingWindowSite : IAddonOleWindow
{
    virtual AddonResult GetBorderDW(IAddonUnknown* object, std::int32_t* border) = 0;
    virtual AddonResult RequestBorderSpaceDW(IAddonUnknown* object, const std::int32_t* border) = 0;
    virtual AddonResult SetBorderSpaceDW(IAddonUnknown* object, const std::int32_t* border) = 0;

protected:
    ~IAddonDockingWindowSite() = default;
};

// The one function an add-on library exports. version is ORV_ADDON_INTERFACE_VERSION of the
// program; a library that does not speak it answers ADDON_E_VERSION. An unknown class answers
// ADDON_E_CLASSNOTAVAILABLE. iid is IID_IAddonClassFactory.
extern "C" {
typedef AddonResult (*OrvAddonGetClassObjectFn)(std::int32_t version, const char* clsid, const char* iid,
                                                void** object);
}
