/*
 * Translates the theme numbers kept in settings into what other parts and Qt use: docking-pane and
 * alert pop-up theme numbers, colour-style resource names, command-to-theme and
 * command-to-transparency mappings, and a widget style name with a palette per theme. LookOfTheme
 * sends themes 5 and 6 through colourStylePalette, which picks colours by the resource name that
 * RibbonStyleResource gives. Colour styles that share a resource therefore also share a palette.
 * The functions keep no state and can be called in any order.
 */
#include "Themes.h"

#include "options/PageTheme.h"


#include <algorithm>

int DockingPaneTheme(int theme)
{
    // Negative and unknown themes fall to 3, the same number that theme 3 maps to.
    switch (theme) {
    case 0:
    case 1:
    case 2:
    case 3:
        return theme;
    case 4:
        return 9;
    case 5:
    case 6:
        return 10;
    default:
        return 3;
    }
}

int AlertPopupTheme(int theme)
{
    // Negative themes give 0 through the max, and themes 0 to 2 keep their number.
    if (theme <= 2)
        return std::max(theme, 0);
    if (theme <= 4)
        return 3;
    if (theme <= 7)
        return 4;
    return 5;
}

QString RibbonStyleResource(int style)
{
    switch (style) {
    case ID_STYLE_BLACK:
        return QStringLiteral("OFFICE2007BLACK.INI");
    case ID_STYLE_AQUA:
    case ID_STYLE_SCENIC:
        return QStringLiteral("OFFICE2007AQUA.INI");
    case ID_STYLE_SILVER:
    case ID_STYLE_WHITE:
        return QStringLiteral("OFFICE2007SILVER.INI");
    default:
        return QStringLiteral("OFFICE2007BLUE.INI");
    }
}

int ThemeOfCommand(int id)
{
    // Ids 4001 to 4006 map to 1 to 6 by subtraction, so both 4000 and 4006 give the Ribbon theme
    // (6). Ids such as 3999 or 4007 give -1.
    if (id == ID_THEME_DEFAULT)
        return ThemeRibbon;
    if (id > ID_THEME_DEFAULT && id <= ID_THEME_LAST)
        return id - ID_THEME_DEFAULT;
    return -1;
}

int NextTheme(int theme)
{
    // A negative or out-of-range theme also restarts the cycle at Office 2000: 6 gives 0 and -3
    // gives 0.
    return theme >= ThemeRibbon || theme < 0 ? ThemeOffice2000 : theme + 1;
}

int TransparencyOfCommand(int id)
{
    // The levels go up in steps of 25 percent, so 705 gives 25 and 707 gives 75. Ids outside 704
    // to 708 give -1, which the caller can tell apart from any level.
    switch (id) {
    case 704:
        return 0;
    case 705:
        return 25;
    case 706:
        return 50;
    case 707:
        return 75;
    case 708:
        return 100;
    default:
        return -1;
    }
}

int TransparencyAlpha(int percent)
{
    // Worked: 25 percent gives 255 - 6375/100 = 255 - 63 = 192, and 50 gives 128. 150 is clamped
    // to 100 and gives 0. Integer division truncates before the subtraction.
    const int clamped = std::clamp(percent, 0, 100);
    return 255 - clamped * 255 / 100;
}

QString SkinNameOfPath(const QString& path)
{
    // One rule for the frame, the Skins menu's list file and the Themes page.
    return SkinNameOf(path);
}

namespace {

// Builds a palette from four colours. The text colour serves as both window text and button text,
// and highlighted text is white for every theme.
QPalette paletteOf(QColor window, QColor button, QColor highlight, QColor text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    return palette;
}

QPalette colourStylePalette(int style)
{
    // Matching on the resource name instead of the style id keeps aqua and scenic on one palette,
    // and silver and white on another. Any other name, including the blue default, falls to the
    // last return.
    const QString resource = RibbonStyleResource(style);
    if (resource == QLatin1String("OFFICE2007BLACK.INI"))
        return paletteOf(QColor(0x53, 0x53, 0x53), QColor(0x6a, 0x6a, 0x6a), QColor(0xf5, 0xc3, 0x5c), QColor(Qt::white));
    if (resource == QLatin1String("OFFICE2007AQUA.INI"))
        return paletteOf(QColor(0xd6, 0xe8, 0xec), QColor(0xe4, 0xf0, 0xf2), QColor(0x3b, 0x8e, 0xa5), QColor(Qt::black));
    if (resource == QLatin1String("OFFICE2007SILVER.INI"))
        return paletteOf(QColor(0xe6, 0xe8, 0xed), QColor(0xf0, 0xf1, 0xf4), QColor(0x7a, 0x8b, 0x9e), QColor(Qt::black));
    return paletteOf(QColor(0xc5, 0xd9, 0xf1), QColor(0xdb, 0xe6, 0xf4), QColor(0x3d, 0x6f, 0xb5), QColor(0x15, 0x42, 0x8b));
}

} // namespace

ThemeLook LookOfTheme(int theme, int ribbonStyle)
{
    // Office 2000 alone uses the "Windows" widget style; the other drawn themes use Fusion with a
    // palette of their own.
    const QString fusion = QStringLiteral("Fusion");
    switch (theme) {
    case ThemeOffice2000:
        return {QStringLiteral("Windows"), paletteOf(QColor(0xd4, 0xd0, 0xc8), QColor(0xd4, 0xd0, 0xc8),
                                                      QColor(0x0a, 0x24, 0x6a), QColor(Qt::black))};
    case ThemeOfficeXP:
        return {fusion, paletteOf(QColor(0xf6, 0xf6, 0xf6), QColor(0xee, 0xed, 0xe8), QColor(0xb6, 0xbd, 0xd2),
                                  QColor(Qt::black))};
    case ThemeOffice2003:
        return {fusion, paletteOf(QColor(0xc3, 0xda, 0xf9), QColor(0xdd, 0xec, 0xfe), QColor(0xff, 0xd5, 0x8c),
                                  QColor(Qt::black))};
    case ThemeWhidbey:
        return {fusion, paletteOf(QColor(0xec, 0xe9, 0xd8), QColor(0xf5, 0xf4, 0xee), QColor(0xc1, 0xd2, 0xee),
                                  QColor(Qt::black))};
    case ThemeOffice2007:
    case ThemeRibbon:
        // Only these two themes read ribbonStyle; every other theme ignores it.
        return {fusion, colourStylePalette(ribbonStyle)};
    default:
        // Native XP and anything unknown: the desktop's own style and colours.
        return {QString(), QPalette()};
    }
}

bool LoadSkinFile(const QString&)
{
    return false;
}
