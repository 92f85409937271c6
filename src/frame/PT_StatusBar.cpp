#include "PT_StatusBar.h"

#include "CommandIcons.h"

#include "MainFrame.h"

#include "settings/FrameSettings.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "view/OrvView.h"
#include "view/ViewSettings.h"

namespace {
constexpr int PaneProgress = 56001;
}

CPT_StatusBar::CPT_StatusBar(QWidget* parent) : orv::toolkit::StatusBar(parent) {}

CPT_StatusBar::~CPT_StatusBar() = default;

void CPT_StatusBar::RegisterImages()
{
    // Images by the bar's image numbers, from the icon theme.
    const struct
    {
        int image;
        const char* icon;
    } images[] = {
        {0, "action-unavailable"},  {1, "dialog-warning"},        {2, "action-unavailable"},
        {3, "application-x-addon"}, {4, "security-medium"},        {5, "security-high"},
        {6, "network-workgroup"},   {7, "pan-down"},               {8, "zoom-in"},
        {9, "network-server"},      {10, "dialog-information"},   {11, "network-wired"},
        {12, "channel-secure"},     {15, "security-high"},         {16, "security-low"},
        {17, "security-high"},      {18, "dialog-question"},       {20, "computer"},
        {21, "security-low"},       {22, "action-unavailable"},    {23, "view-fullscreen"},
        {24, "audio-volume-high"},  {1001, "text-html"},
    };
    for (const auto& entry : images)
        setImage(entry.image, ThemeIcon(QString::fromLatin1(entry.icon)));
}

orv::toolkit::StatusBarPane* CPT_StatusBar::AddIconPane(int id, int image, UINT tooltipId)
{
    orv::toolkit::StatusBarPane* pane = addPane(id);
    pane->setWidth(20);
    pane->setButton(true);
    pane->setMargins(QMargins(1, 0, 0, 0));
    if (image >= 0)
        pane->setImageIndex(image);
    if (tooltipId)
        pane->setTooltip(ResString(tooltipId));
    return pane;
}

void CPT_StatusBar::SetupPanes()
{
    // Pane 0: the page's status text.
    if (paneCount() == 0)
        addPane(0);
    orv::toolkit::StatusBarPane* text = paneAt(0);
    text->setMinimumWidth(10);
    text->setStretched(true);

    // Pane 1: the progress bar; made under the indicator id, then given its own.
    orv::toolkit::ProgressPane* progress = insertProgressPane(1, 101);
    progress->setId(PaneProgress);
    progress->setWidth(95);
    progress->setMargins(QMargins(1, 0, 5, 0));
    progress->setRange(0, 100);
    progress->setVisible(false);
    // The indicators beyond the two panes are not kept.
    while (paneCount() > 2)
        removePane(paneCount() - 1);

    RegisterImages();
    AddIconPane(57516, 24, 154);
    AddIconPane(54111, 0, 57092);
    AddIconPane(54112, 3, 57110);
    AddIconPane(54113, 4, 57101);
    AddIconPane(54114, -1, 0);
    AddIconPane(54115, 5, 57112);

    orv::toolkit::StatusBarPane* zone = addPane(54116);
    zone->setText(ResString(57113));
    zone->setWidth(126);
    zone->setImageIndex(13);
    zone->setMargins(QMargins(2, 0, 5, 0));
    zone->setTooltip(ResString(57114));
    zone->setButton(true);

    AddIconPane(145, 23, 145);

    orv::toolkit::StatusBarPane* zoom = addPane(54117);
    zoom->setText(QStringLiteral("100%"));
    zoom->setWidth(50);
    zoom->setImageIndex(8);
    zoom->setMargins(QMargins(2, 0, 2, 0));
    zoom->setTooltip(ResString(57115));
    zoom->setButton(true);

    orv::toolkit::StatusBarPane* zoomMenu = addPane(54118);
    zoomMenu->setWidth(16);
    zoomMenu->setImageIndex(7);
    zoomMenu->setMargins(QMargins(2, 0, 2, 0));
    zoomMenu->setButton(true);
}

void CPT_StatusBar::RefreshPanes()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    auto* view = frame ? dynamic_cast<COrvView*>(frame->GetActiveTabView()) : nullptr;
    if (!isVisible() || !view || paneCount() < 12)
        return;
    const auto set = [this](int index, int image, UINT tooltipId) {
        orv::toolkit::StatusBarPane* pane = paneAt(index);
        pane->setImageIndex(image);
        pane->setTooltip(tooltipId ? ResString(tooltipId) : QString());
    };
    // Pop-up blocker.
    if (g_ViewSettings.FilterAll)
        set(3, 0, 57090);
    else
        set(3, 1, 57092);
    // Privacy.
    paneAt(5)->setImageIndex(4);
    // Certificate.
    if (!view->m_strSecurityLabel.isEmpty())
        set(6, 12, 57116);
    else
        set(6, -1, 57117);
    // Safety Filter.
    switch (view->m_nPhishingState) {
    case 1:
        set(7, 5, 57119);
        break;
    case 2:
        set(7, 21, 57120);
        break;
    case 3:
        set(7, 15, 57118);
        break;
    default:
        set(7, 5, g_Settings.m_bEnableSafetyFilter ? 57121 : 57122);
        break;
    }
    // Zoom and zoom menu.
    paneAt(10)->setImageIndex(8);
    paneAt(11)->setImageIndex(7);
}
