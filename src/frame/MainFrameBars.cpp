// The command bars' messages to the frame: the tab bar's layout, the toolbar menu, the control
// under the mouse, and the customisation command.

#include "MainFrame.h"

#include "MainFrameIds.h"
#include "Themes.h"

#include "commands/CommandIds.h"
#include "navigation/ComboBoxFind.h"
#include "navigation/ComboBoxSearch.h"
#include "videoview/ComboBoxSearchVideo.h"
#include "tabs/MisWorkspace.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/StringTable.h"
#include "platform/toolkit/AppProfileStore.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/CustomizeDialog.h"
#include "platform/toolkit/TabWorkspace.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>

using orv::toolkit::CommandBar;
using orv::toolkit::Control;
using orv::toolkit::ControlType;

namespace {
// The menu whose popups become the customisation's command categories.
constexpr UINT kCustomizeCategoriesMenu = 190;

// The program's own boxes, so that a saved bar layout re-creates those the user added.
void RegisterSerialisableControls()
{
    Control::registerClass(QString::fromLatin1(CComboBoxSearch::staticMetaObject.className()),
                           [](ControlType, int id) { return new CComboBoxSearch(id); });
    Control::registerClass(QString::fromLatin1(CComboBoxFind::staticMetaObject.className()),
                           [](ControlType, int id) { return new CComboBoxFind(id); });
    Control::registerClass(QString::fromLatin1(CComboBoxFindVideo::staticMetaObject.className()),
                           [](ControlType, int id) { return new CComboBoxFindVideo(id); });
    Control::registerClass(QString::fromLatin1(CComboBoxSearchVideo::staticMetaObject.className()),
                           [](ControlType, int id) { return new CComboBoxSearchVideo(id); });
}
} // namespace

void CMainFrame::MapBarHandlers()
{
    RegisterSerialisableControls();
    for (UINT message : {orv::toolkit::MessageBarLayoutStart, orv::toolkit::MessageBarLayoutEnd})
        MapMessage(message, [this](WPARAM wParam, LPARAM lParam) { return OnTabBarLayout(wParam, lParam); });
    MapMessage(orv::toolkit::MessageToolbarMenu,
               [this](WPARAM wParam, LPARAM lParam) { return OnToolbarContextMenu(wParam, lParam); });
    MapMessage(orv::toolkit::MessageControlHighlighted, [this](WPARAM wParam, LPARAM) {
        const auto* control = reinterpret_cast<const Control*>(wParam);
        m_nHighlightedControl = control ? control->id() : 0;
        return LRESULT(0);
    });
    MapCommand(ID_CUSTOMIZE, [this] { OnCustomize(); });
    MapUpdateCommandUI(ID_CUSTOMIZE, [this](CCmdUI* pCmdUI) { OnUpdateCustomize(pCmdUI); });
}

void CMainFrame::ConnectBarHandlers()
{
    m_pCommandBars->setFrameMessageHandler(
        [this](UINT message, WPARAM wParam, LPARAM lParam) { return SendMessage(message, wParam, lParam); });
    // Popups the toolkit makes by itself (the toolbar menu) bring their entries up to date too;
    // the menus below controls have their own update.
    // So do the menus the user's customisation copied into the bars.
    // So do the menus the frame shows on the spot (a tab's menu); an entry there without an
    // update handler keeps the state its menu gave it, as the caller acts on the entry chosen.
    QObject::connect(m_pCommandBars, &orv::toolkit::CommandBars::popupAboutToShow, this, [this](CommandBar* popup) {
        const Control* opener = popup ? popup->parentControl() : nullptr;
        if (!popup || !popup->menu())
            return;
        if (!opener || opener->isUserAdded())
            UpdateMenuCmdUI(popup->menu(), this);
        else if (m_pCommandBars->isTracked(popup))
            UpdateMenuCmdUI(popup->menu(), this, FALSE);
    });
}

LRESULT CMainFrame::OnTabBarLayout(WPARAM, LPARAM lParam)
{
    auto* bar = reinterpret_cast<CommandBar*>(lParam);
    orv::toolkit::TabWorkspace* workspace = m_pWorkspace ? m_pWorkspace->GetWorkspace() : nullptr;
    QWidget* barWidget = bar ? bar->widget() : nullptr;
    if (!bar || bar != m_pTabBar || !workspace || !barWidget)
        return 0;
    QTabBar* tabs = workspace->tabBar();
    if (!tabs || tabs->parentWidget() != barWidget)
        return 0;

    // R: the last tab, or the panes button when there is no tab; right edges exclusive.
    QRect r;
    int right = 0;
    const int last = tabs->count() - 1;
    if (last >= 0 && !tabs->tabRect(last).isEmpty()) {
        const QRect tab = tabs->tabRect(last);
        r = QRect(tabs->mapTo(barWidget, tab.topLeft()), tab.size());
        // A tab scrolled past the room the bar gave the tabs is cut at that room, so the
        // button never lands on the controls beyond it.
        right = qMin(r.x() + r.width(), tabs->x() + tabs->width());
    } else if (QWidget* panes = m_pTabBarButtons[0] ? m_pTabBarButtons[0]->widget() : nullptr) {
        if (panes->isVisible()) {
            r = panes->geometry();
            right = r.x() + r.width();
        }
    }
    if (r.isNull() || (r.x() == 0 && r.y() == 0 && right == 0 && r.height() == 0))
        return 0;

    if (QWidget* newTab = m_pTabBarButtons[3] ? m_pTabBarButtons[3]->widget() : nullptr) {
        const QRect place = newTab->geometry();
        newTab->setGeometry(QRect(QPoint(right + 3, place.top()), place.size()));
        // The tabs keep the bar's whole stretch (its empty part is the empty tab bar), so the
        // button lies over them.
        newTab->raise();
    }
    const QRect current = tabs->geometry();
    m_pWorkspace->SetRect(QRect(current.topLeft(), QPoint(right - 1, current.bottom())));
    return 0;
}

LRESULT CMainFrame::OnToolbarContextMenu(WPARAM wParam, LPARAM lParam)
{
    const auto* bar = reinterpret_cast<const CommandBar*>(wParam);
    auto* popup = reinterpret_cast<CommandBar*>(lParam);
    if (popup && popup->controlCount() > 3)
        popup->controlAt(3)->setVisible(false);
    const bool tabBarButton = bar && bar->title() == ResString(IDS_TAB_BAR)
        && (m_nHighlightedControl == int(ID_TABBAR_CLOSE) || m_nHighlightedControl == int(ID_TABBAR_NEW));
    const bool favoritesBar = bar && bar == m_pFavoritesBar;
    if (popup && (tabBarButton || favoritesBar))
        popup->removeAll();
    return 1;
}

void CMainFrame::OnUpdateCustomize(CCmdUI* pCmdUI)
{
    // The bar keeps one Customize entry: a second one at its end goes, never the entry itself,
    // which is the only way into the dialog.
    const Control* shown = Control::fromAction(static_cast<const QAction*>(pCmdUI->m_pOther));
    CommandBar* bar = shown ? shown->parentBar() : nullptr;
    Control* lastControl = bar ? bar->controlAt(bar->controlCount() - 1) : nullptr;
    if (lastControl && lastControl != shown && lastControl->id() == int(ID_CUSTOMIZE))
        lastControl->setVisible(false);
}

void CMainFrame::OnCustomize()
{
    // One dialog at a time: the command again brings the open one to the front.
    if (m_pCustomizeDialog) {
        m_pCustomizeDialog->raise();
        m_pCustomizeDialog->activateWindow();
        return;
    }
    if (!m_pCommandBars)
        return;
    // The frame may go while the dialog waits: the dialog goes with it.
    const QPointer<QWidget> self(this);
    auto* dialog = new orv::toolkit::CustomizeDialog(m_pCommandBars, this);
    m_pCustomizeDialog = dialog;
    CommandBar categories(orv::toolkit::BarKind::Popup, QString(), int(kCustomizeCategoriesMenu));
    if (LoadMenuResource(&categories, kCustomizeCategoriesMenu))
        dialog->addCategories(&categories);
    dialog->insertAllCommandsCategory();
    dialog->insertBuiltInMenus();
    dialog->insertNewMenuCategory();
    dialog->addPage(dialog->makeOptionsPage(), QObject::tr("&Options"));
    dialog->exec();
    if (!self)
        return;
    delete m_pCustomizeDialog;
    // What the user changed is kept at once, not only by the close; in full screen the bars
    // it hides for a while would be stored hidden, so leaving it keeps them.
    if (m_bFullScreen || !m_pCommandBars)
        return;
    orv::toolkit::AppProfileStore store(AppProfile());
    if (!m_pCommandBars->saveState(store, QStringLiteral("CommandBarsv2")))
        qWarning("Customize: the bar layout could not be stored");
}
