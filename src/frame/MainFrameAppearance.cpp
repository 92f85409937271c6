// The main frame's look: paint themes, colour styles, skins and transparency, and their
// commands.

#include "MainFrame.h"

#include "MisXTPPopupControl.h"
#include "PT_StatusBar.h"
#include "Themes.h"
#include "Transparency.h"

#include "settings/FrameSettings.h"
#include "addons/NewAddons.h"
#include "platform/framework/CmdUI.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/DockingPaneManager.h"

#include <QApplication>
#include <QStyle>
#include <QToolButton>
#include <QStyleFactory>

namespace {

// The widget style the desktop gave the program, for the native theme.
QString desktopStyleName()
{
    // The name is read once, on the first call, and kept for the process. An empty wanted name
    // therefore goes back to the style the program started with, even after applyStyle has swapped
    // QApplication's style.
    static const QString name = QApplication::style() ? QApplication::style()->name() : QString();
    return name;
}

void applyStyle(const QString& wanted)
{
    // Returns early when the name is still empty, there is no application style, or the current
    // style already has that name, compared ignoring case. A name QStyleFactory cannot create
    // leaves the style as it is.
    const QString name = wanted.isEmpty() ? desktopStyleName() : wanted;
    if (name.isEmpty() || !QApplication::style() || QApplication::style()->name().compare(name, Qt::CaseInsensitive) == 0)
        return;
    if (QStyle* style = QStyleFactory::create(name))
        QApplication::setStyle(style);
}

} // namespace

void CMainFrame::MapAppearanceCommands()
{
    MapCommandRange(ID_THEME_DEFAULT, ID_THEME_LAST, [this](UINT id) { OnThemeCommand(id); });
    MapUpdateCommandUIRange(ID_THEME_DEFAULT, ID_THEME_LAST, [](CCmdUI* ui) {
        // Theme ids run in order from ID_THEME_DEFAULT, so stored theme 2 checks ID_THEME_DEFAULT
        // + 2. While ThemesSkin is set, no theme entry is checked.
        ui->SetCheck(!g_Settings.ThemesSkin && int(ui->m_nID) == ID_THEME_DEFAULT + g_Settings.Theme ? 1 : 0);
    });
    MapCommand(ID_THEME_CYCLE, [this] { OnThemeCycle(); });
    // Skins and Transparency have no command of their own: their button opens their menu.
    for (UINT popup : {700u, 701u}) {
        MapCommand(popup, [this, popup] {
            // Each command looks up its own button by its captured id. It does nothing without the
            // appearance bar, the control or a visible tool button.
            orv::toolkit::Control* control = m_pAppearanceBar ? m_pAppearanceBar->findControl(int(popup)) : nullptr;
            if (auto* button = control ? qobject_cast<QToolButton*>(control->widget()) : nullptr; button && button->isVisible())
                button->showMenu();
        });
    }
    for (int style : {ID_STYLE_BLUE, ID_STYLE_BLACK, ID_STYLE_AQUA, ID_STYLE_SILVER, ID_STYLE_SCENIC, ID_STYLE_WHITE}) {
        MapCommand(UINT(style), [this, style] { OnRibbonStyle(UINT(style)); });
        MapUpdateCommandUI(UINT(style), [style](CCmdUI* ui) { ui->SetCheck(g_Settings.RibbonStyle == style ? 1 : 0); });
    }
    MapCommandRange(ID_SKIN_FIRST, ID_SKIN_LAST, [this](UINT id) { OnSkin(id); });
    MapCommandRange(ID_TRANSPARENCY_DISABLE, ID_TRANSPARENCY_100, [this](UINT id) { OnTransparency(id); });
    MapCommand(ID_TOGGLE_TRANSPARENCY, [this] { OnToggleTransparency(); });
    // The toggle id is handled here. Every system command, that one included, still goes on to
    // default processing, whose result is returned.
    MapMessage(WM_SYSCOMMAND, [this](WPARAM wParam, LPARAM lParam) {
        if (wParam == IDM_TOGGLE_TRANSPARENCY)
            OnToggleTransparency();
        return DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
    });
}

void SetRibbonStyle(int style)
{
    // Only stores the style; nothing changes on screen until SetTheme runs again, as OnRibbonStyle
    // does.
    g_Settings.RibbonStyle = style;
}

void CMainFrame::SetTheme(int theme)
{
    // Only a paint theme 0-6 is stored; anything else is drawn as the docking table's default.
    if (theme >= ThemeOffice2000 && theme <= ThemeRibbon) {
        iTheme = theme;
        g_Settings.Theme = theme;
    }
    // m_nTheme and the docking theme always take the value given, even one that is not stored.
    m_nTheme = theme;
    m_nDockingTheme = DockingPaneTheme(theme);
    // A value outside 0-6 gets the Native XP look, combined with the current ribbon style.
    const ThemeLook look = LookOfTheme(theme >= 0 && theme <= 6 ? theme : ThemeNativeXP, g_Settings.RibbonStyle);
    applyStyle(look.styleName);
    setPalette(look.palette);
    if (m_pAlertPopup) {
        // The alert popup follows the stored theme, which after an out-of-range value is still the
        // last stored one.
        m_pAlertPopup->SetTheme(AlertPopupTheme(g_Settings.Theme));
        m_pAlertPopup->update();
    }
    RefreshFrame();
}

BOOL CMainFrame::LoadSkin(const QString& path)
{
    // The skin is drawn over the Native XP theme: a skin that does not load leaves that look.
    SetTheme(ThemeNativeXP);
    // Skin files need a skin engine this platform does not have, so none loads; it is still
    // remembered as the chosen skin, as a skin the engine could not load would be.
    const bool loaded = LoadSkinFile(path);
    // The status message appears only for a non-empty path and a status bar with at least one
    // pane.
    if (!loaded && !path.isEmpty() && m_wndStatusBar && m_wndStatusBar->paneCount() > 0)
        m_wndStatusBar->setPaneText(0, QStringLiteral("The skin \"%1\" was not loaded.").arg(path));
    const QString name = SkinNameOfPath(path);
    if (!name.isEmpty()) {
        g_Settings.ThemesLastSkinName = name;
        g_Settings.ThemesLastSkinPath = path;
        // A set ThemesSkin clears every check on the theme entries; m_strSkinPath is set only for
        // a skin that loaded.
        g_Settings.ThemesSkin = 1;
    }
    if (loaded)
        m_strSkinPath = path;
    return loaded ? TRUE : FALSE;
}

void CMainFrame::RefreshFrame()
{
    // Only asks each bar widget, the central widget and the frame to re-layout and repaint; the
    // drawing itself happens later.
    if (m_pCommandBars) {
        for (int i = 0; i < m_pCommandBars->count(); ++i) {
            if (QWidget* widget = m_pCommandBars->bar(i)->widget()) {
                widget->updateGeometry();
                widget->update();
            }
        }
    }
    if (QWidget* central = centralWidget())
        central->updateGeometry();
    update();
}

void CMainFrame::OnThemeCommand(UINT nID)
{
    // The default theme also resets the ribbon style to blue. ThemesSkin is cleared after
    // SetTheme, so the theme entries show checks again.
    if (int(nID) == ID_THEME_DEFAULT)
        g_Settings.RibbonStyle = ID_STYLE_BLUE;
    SetTheme(ThemeOfCommand(int(nID)));
    g_Settings.ThemesSkin = 0;
}

void CMainFrame::OnThemeCycle()
{
    SetTheme(NextTheme(g_Settings.Theme));
}

void CMainFrame::OnRibbonStyle(UINT nID)
{
    g_Settings.RibbonStyle = int(nID);
    // The style is stored first, then the stored theme is applied again so the look picks up the
    // new style.
    SetTheme(g_Settings.Theme);
}

void CMainFrame::OnSkin(UINT nID)
{
    // A skin button carries its skin file path as its parameter. An id with no control does
    // nothing.
    orv::toolkit::Control* button = m_pCommandBars ? m_pCommandBars->findControl(int(nID)) : nullptr;
    if (!button)
        return;
    LoadSkin(button->parameter());
}

void CMainFrame::OnTransparency(UINT nID)
{
    const int percent = TransparencyOfCommand(int(nID));
    // A negative percent means the id is not a transparency level and is ignored. Zero disables
    // but keeps the last value: choose 80, then disable, and a later toggle turns transparency
    // back on at 80.
    if (percent < 0)
        return;
    if (percent == 0) {
        g_Settings.CloakingDeviceEnable = 0;
    } else {
        g_Settings.CloakingTransparencyValue = percent;
        g_Settings.CloakingDeviceEnable = 1;
    }
    SetWindowTransparency(this, percent);
}

void CMainFrame::OnToggleTransparency()
{
    // Only the value 1 counts as enabled; any other value toggles on.
    if (g_Settings.CloakingDeviceEnable == 1) {
        g_Settings.CloakingDeviceEnable = 0;
        SetWindowTransparency(this, 0);
    } else {
        g_Settings.CloakingDeviceEnable = 1;
        SetWindowTransparency(this, g_Settings.CloakingTransparencyValue);
    }
}
