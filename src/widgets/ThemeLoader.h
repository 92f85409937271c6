#pragma once

// The visual-style library the advanced combo box draws with when styles are active. The library
// is looked up at start-up and its functions resolved by name on first use, with harmless
// fallbacks when it is missing. This platform has no such library: the program's loader finds
// none, every wrapper answers with its fallback and IsThemed answers 0, so the combo box takes
// its classic drawing path. The decision logic runs over a table that tests can fill.

#include "SysColors.h"
#include "platform/Win32Types.h"

#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

using HTHEME = void*;
using HRESULT = LONG;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005u);

// Theme parts, states and properties the combo box uses.
inline constexpr int CP_DROPDOWNBUTTON = 1;
inline constexpr int CBXS_NORMAL = 1, CBXS_HOT = 2, CBXS_PRESSED = 3, CBXS_DISABLED = 4;
inline constexpr int SBP_LOWERTRACKVERT = 6;
inline constexpr int SBP_SIZEBOX = 10;
inline constexpr int SZB_RIGHTALIGN = 1;
inline constexpr int TMT_BORDERCOLOR = 3801;
inline constexpr int TMT_FILLCOLOR = 3802;

// The exports of the visual-style library, by their names.
struct UxThemeLibrary
{
    std::function<HTHEME(QWidget*, const QString&)> OpenThemeData;
    std::function<HRESULT(HTHEME)> CloseThemeData;
    std::function<HRESULT(HTHEME, QPainter*, int, int, const CRect*, const CRect*)> DrawThemeBackground;
    std::function<HRESULT(HTHEME, int, int, int, QColor*)> GetThemeColor;
    std::function<BOOL()> IsAppThemed;
    std::function<HRESULT(QString*, int, QString*, int, QString*, int)> GetCurrentThemeName;
};

// What the system answers about its common-controls library: the version it reports through
// "DllGetVersion", or nothing when the library or the export is missing.
struct CommonControlsVersion
{
    DWORD major = 0;
    DWORD minor = 0;
};
using CommonControlsQuery = std::function<std::optional<CommonControlsVersion>()>;

class CThemeLoader
{
public:
    // The program's loader: no visual-style library and no common-controls version here.
    CThemeLoader();
    // A loader over a given library (none for a missing one) and common-controls answer.
    CThemeLoader(std::optional<UxThemeLibrary> library, CommonControlsQuery commonControls);
    ~CThemeLoader();

    bool IsLoaded() const { return m_hModule.has_value(); }

    // The library's export of that name, or the fallback when the library or export is missing.
    template <class F>
    F GetProc(F UxThemeLibrary::*name, F fallback) const
    {
        if (m_hModule && (*m_hModule).*name)
            return (*m_hModule).*name;
        return fallback;
    }

    HTHEME OpenThemeData(QWidget* window, const QString& classList);
    HRESULT CloseThemeData(HTHEME theme);
    HRESULT DrawThemeBackground(HTHEME theme, QPainter* dc, int part, int state, const CRect* rect, const CRect* clip);
    HRESULT GetThemeColor(HTHEME theme, int part, int state, int property, QColor* color);
    BOOL IsAppThemed();
    HRESULT GetCurrentThemeName(QString* themeFile, int maxFile, QString* colorName, int maxColor, QString* sizeName, int maxSize);

    // 1 when visual-style drawing is to be used, else 0; decided once for the loader's life.
    int IsThemed();

private:
    std::optional<UxThemeLibrary> m_hModule;
    CommonControlsQuery m_commonControls;
    // Function slots, filled on first use and kept.
    std::optional<decltype(UxThemeLibrary::OpenThemeData)> m_pOpenThemeData;
    std::optional<decltype(UxThemeLibrary::CloseThemeData)> m_pCloseThemeData;
    std::optional<decltype(UxThemeLibrary::DrawThemeBackground)> m_pDrawThemeBackground;
    std::optional<decltype(UxThemeLibrary::GetThemeColor)> m_pGetThemeColor;
    std::optional<decltype(UxThemeLibrary::IsAppThemed)> m_pIsAppThemed;
    std::optional<decltype(UxThemeLibrary::GetCurrentThemeName)> m_pGetCurrentThemeName;
    int m_nThemed = -1;
};

// The process-wide loader and its wrappers.
extern CThemeLoader ThemeLoader;
HTHEME OpenThemeData(QWidget* window, const QString& classList);
HRESULT CloseThemeData(HTHEME theme);
HRESULT DrawThemeBackground(HTHEME theme, QPainter* dc, int part, int state, const CRect* rect, const CRect* clip);
HRESULT GetThemeColor(HTHEME theme, int part, int state, int property, QColor* color);
BOOL IsAppThemed();
HRESULT GetCurrentThemeName(QString* themeFile, int maxFile, QString* colorName, int maxColor, QString* sizeName, int maxSize);
int IsThemed();
