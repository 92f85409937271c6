/*
 * Puts a table of visual-style functions behind a process-wide loader. Each wrapper resolves its
 * function once through resolve, which caches either the library's export or a fallback that
 * reports failure. The free functions forward to the global ThemeLoader. IsThemed combines the
 * common-controls version, the current colour scheme and the library's own answer, and caches its
 * result on the first call.
 */
#include "ThemeLoader.h"

CThemeLoader ThemeLoader;

namespace {

template <class Slot, class F>
const F& resolve(std::optional<Slot>& slot, const CThemeLoader& loader, F UxThemeLibrary::*name, F fallback)
{
    // The slot is filled on first use and never changed afterwards, so whatever the library held
    // at that moment stays in use.
    if (!slot)
        slot = loader.GetProc(name, std::move(fallback));
    return *slot;
}

} // namespace

// The query returns no version, so IsThemed stops at its first check and answers 0.
CThemeLoader::CThemeLoader() : CThemeLoader(std::nullopt, [] { return std::optional<CommonControlsVersion>(); })
{
}

CThemeLoader::CThemeLoader(std::optional<UxThemeLibrary> library, CommonControlsQuery commonControls)
    : m_hModule(std::move(library)), m_commonControls(std::move(commonControls))
{
}

CThemeLoader::~CThemeLoader()
{
    m_hModule.reset();
}

HTHEME CThemeLoader::OpenThemeData(QWidget* window, const QString& classList)
{
    // With no library, the fallback answers a null theme; the other wrappers' fallbacks answer
    // E_FAIL or FALSE.
    return resolve(m_pOpenThemeData, *this, &UxThemeLibrary::OpenThemeData,
                   std::function<HTHEME(QWidget*, const QString&)>([](QWidget*, const QString&) -> HTHEME { return nullptr; }))(window, classList);
}

HRESULT CThemeLoader::CloseThemeData(HTHEME theme)
{
    return resolve(m_pCloseThemeData, *this, &UxThemeLibrary::CloseThemeData,
                   std::function<HRESULT(HTHEME)>([](HTHEME) { return E_FAIL; }))(theme);
}

HRESULT CThemeLoader::DrawThemeBackground(HTHEME theme, QPainter* dc, int part, int state, const CRect* rect, const CRect* clip)
{
    return resolve(m_pDrawThemeBackground, *this, &UxThemeLibrary::DrawThemeBackground,
                   std::function<HRESULT(HTHEME, QPainter*, int, int, const CRect*, const CRect*)>(
                       [](HTHEME, QPainter*, int, int, const CRect*, const CRect*) { return E_FAIL; }))(theme, dc, part, state, rect, clip);
}

HRESULT CThemeLoader::GetThemeColor(HTHEME theme, int part, int state, int property, QColor* color)
{
    return resolve(m_pGetThemeColor, *this, &UxThemeLibrary::GetThemeColor,
                   std::function<HRESULT(HTHEME, int, int, int, QColor*)>([](HTHEME, int, int, int, QColor*) { return E_FAIL; }))(
        theme, part, state, property, color);
}

BOOL CThemeLoader::IsAppThemed()
{
    return resolve(m_pIsAppThemed, *this, &UxThemeLibrary::IsAppThemed, std::function<BOOL()>([] { return BOOL(FALSE); }))();
}

HRESULT CThemeLoader::GetCurrentThemeName(QString* themeFile, int maxFile, QString* colorName, int maxColor, QString* sizeName, int maxSize)
{
    return resolve(m_pGetCurrentThemeName, *this, &UxThemeLibrary::GetCurrentThemeName,
                   std::function<HRESULT(QString*, int, QString*, int, QString*, int)>(
                       [](QString*, int, QString*, int, QString*, int) { return E_FAIL; }))(
        themeFile, maxFile, colorName, maxColor, sizeName, maxSize);
}

int CThemeLoader::IsThemed()
{
    // -1 means not yet decided; once set, 0 or 1 is kept for the loader's life.
    if (m_nThemed != -1)
        return m_nThemed;
    // Set to 0 first, so every early return below both answers and caches 0.
    m_nThemed = 0;
    // An empty query function counts as no version. Only version 6.0 exactly passes, so 6.1 gives
    // 0.
    const std::optional<CommonControlsVersion> version = m_commonControls ? m_commonControls() : std::nullopt;
    if (!version || version->major != 6 || version->minor != 0)
        return m_nThemed;
    QString themeFile, colorName;
    if (GetCurrentThemeName(&themeFile, 255, &colorName, 255, nullptr, 0) != S_OK)
        return m_nThemed;
    // The colour scheme is compared in lower case, so "NormalColor" matches.
    const QString scheme = colorName.toLower();
    if (scheme != u"normalcolor" && scheme != u"homestead" && scheme != u"metallic")
        return m_nThemed;
    // A 1 needs both the library's own answer and the library being present.
    m_nThemed = IsAppThemed() && IsLoaded() ? 1 : 0;
    return m_nThemed;
}

// These forward to the process-wide loader, so they share its cached slots and its single
// decision.
HTHEME OpenThemeData(QWidget* window, const QString& classList) { return ThemeLoader.OpenThemeData(window, classList); }
HRESULT CloseThemeData(HTHEME theme) { return ThemeLoader.CloseThemeData(theme); }
HRESULT DrawThemeBackground(HTHEME theme, QPainter* dc, int part, int state, const CRect* rect, const CRect* clip)
{
    return ThemeLoader.DrawThemeBackground(theme, dc, part, state, rect, clip);
}
HRESULT GetThemeColor(HTHEME theme, int part, int state, int property, QColor* color)
{
    return ThemeLoader.GetThemeColor(theme, part, state, property, color);
}
BOOL IsAppThemed() { return ThemeLoader.IsAppThemed(); }
HRESULT GetCurrentThemeName(QString* themeFile, int maxFile, QString* colorName, int maxColor, QString* sizeName, int maxSize)
{
    return ThemeLoader.GetCurrentThemeName(themeFile, maxFile, colorName, maxColor, sizeName, maxSize);
}
int IsThemed() { return ThemeLoader.IsThemed(); }
