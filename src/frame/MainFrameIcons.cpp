// The main frame's command icons and the icons of a few popup entries.

#include "MainFrame.h"

#include "CommandIcons.h"

#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/ImageManager.h"

namespace {

// Loaded on the first SetControlIcons call and kept at namespace scope, so any frame in the
// process shares it.
QIcon g_hPageIcon;

constexpr int ImageOptionIcons = 161;

} // namespace

void CMainFrame::RegisterCommandIcons()
{
    UseInstalledIconTheme();
    orv::toolkit::ImageManager* images = m_pCommandBars->imageManager();
    images->setOption(ImageOptionIcons, 1);
    for (const CommandIconEntry& entry : CommandIconTable()) {
        const QIcon icon = ThemeIcon(QString::fromLatin1(entry.icon));
        // Entries whose theme icon is missing are skipped, leaving whatever icon the manager
        // already holds for that command.
        if (!icon.isNull())
            images->setIcon(int(entry.commandId), icon, entry.size, entry.state);
    }
}

void CMainFrame::SetControlIcons()
{
    // Loads each resource icon into its fixed m_hIcons slot once; later calls return the stored
    // icon.
    const auto cached = [this](int slot, UINT iconId) -> QIcon {
        if (m_hIcons[size_t(slot)].isNull())
            m_hIcons[size_t(slot)] = ResourceIcon(iconId);
        return m_hIcons[size_t(slot)];
    };
    const auto setItemIcon = [](orv::toolkit::Control* control, int item, const QIcon& icon) {
        orv::toolkit::CommandBar* popup = control->popupBar();
        // Controls without a popup and item indexes at or past the popup's count are ignored.
        if (popup && item < popup->controlCount())
            popup->controlAt(item)->setIcon(icon);
    };
    if (g_hPageIcon.isNull())
        g_hPageIcon = ResourceIcon(56084);

    orv::toolkit::Control* control = m_pCommandBars->findControl(164);
    // Each failed lookup ends the method, so the controls after it in the sequence get no icons
    // either.
    if (!control)
        return;
    setItemIcon(control, 2, cached(0, 50244));
    setItemIcon(control, 0, ResourceIcon(56017));

    control = m_pCommandBars->findControl(34014);
    if (!control)
        return;
    setItemIcon(control, 2, ResourceIcon(268));
    setItemIcon(control, 7, cached(1, 50252));

    control = m_pCommandBars->findControl(57040);
    if (!control)
        return;
    setItemIcon(control, 3, cached(2, 914));

    control = m_pCommandBars->findControl(57048);
    if (!control)
        return;
    control->setWidth(10);
    control->setIcon(cached(3, 57015));

    control = m_pCommandBars->findControl(57040);
    // This entry additionally needs at least nine popup items, unlike the earlier change to the
    // same control.
    if (control && control->popupBar() && control->popupBar()->controlCount() >= 9)
        setItemIcon(control, 1, cached(4, 50242));
}
