#pragma once

// The look of the main frame: paint themes 0-6, the Office 2007 colour styles and window
// transparency, as tables from the numbers the settings keep to what this platform draws with
// (a Qt widget style and a palette of our own per theme and colour style).

#include <QColor>
#include <QPalette>
#include <QString>

// Paint themes.
enum PaintTheme {
    ThemeOffice2000 = 0,
    ThemeOfficeXP = 1,
    ThemeOffice2003 = 2,
    ThemeNativeXP = 3,
    ThemeWhidbey = 4,
    ThemeOffice2007 = 5,
    ThemeRibbon = 6,
};

// Theme commands 4000-4006 and the theme cycle button.
inline constexpr int ID_THEME_DEFAULT = 4000;
inline constexpr int ID_THEME_LAST = 4006;
inline constexpr int ID_THEME_CYCLE = 4010;
// Office 2007 colour styles.
inline constexpr int ID_STYLE_BLUE = 57509;
inline constexpr int ID_STYLE_BLACK = 57510;
inline constexpr int ID_STYLE_AQUA = 57511;
inline constexpr int ID_STYLE_SILVER = 57512;
inline constexpr int ID_STYLE_SCENIC = 57519;
inline constexpr int ID_STYLE_WHITE = 57520;
// Skin buttons of the Skins menu.
inline constexpr int ID_SKIN_FIRST = 800;
inline constexpr int ID_SKIN_LAST = 900;
// Transparency levels, the toggle and customisation.
inline constexpr int ID_TRANSPARENCY_DISABLE = 704;
inline constexpr int ID_TRANSPARENCY_100 = 708;
inline constexpr int ID_TOGGLE_TRANSPARENCY = 731;
inline constexpr int ID_CUSTOMIZE = 35001;

// The docking panes' theme for a paint theme (4 -> 9, 5 and 6 -> 10, unknown -> 3).
int DockingPaneTheme(int theme);
// The alert pop-up's theme for a paint theme (3 and 4 -> 3, 5 to 7 -> 4, larger -> 5).
int AlertPopupTheme(int theme);
// The colour style's description: "OFFICE2007BLUE.INI" and its siblings; unknown styles are blue.
QString RibbonStyleResource(int style);
// The paint theme a theme command applies (4000 -> 6), or -1 for other ids.
int ThemeOfCommand(int id);
// The theme the cycle button goes to from the given one: the next, 0 after 6.
int NextTheme(int theme);
// The transparency percent of a level command 704-708 (0 for Disable), or -1.
int TransparencyOfCommand(int id);
// The whole-window alpha for a transparency percent (0 opaque, 100 invisible), clamped to 0-100:
// 255 - trunc(percent * 255 / 100).
int TransparencyAlpha(int percent);
// The skin file's name without its 9-character ".msstyles" or ".cjstyles" extension (any case),
// or an empty string for any other file.
QString SkinNameOfPath(const QString& path);

// What the platform draws a theme with: the Qt widget style's name and the palette.
struct ThemeLook
{
    QString styleName;
    QPalette palette;
};
// The look of a paint theme with a colour style (the colour style counts for themes 5 and 6).
ThemeLook LookOfTheme(int theme, int ribbonStyle);

// Loads a skin file into the skin engine; FALSE when it cannot. This platform has no engine for
// ".msstyles" and ".cjstyles" files, so no skin loads.
bool LoadSkinFile(const QString& path);
