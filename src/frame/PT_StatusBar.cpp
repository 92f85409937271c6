#include "PT_StatusBar.h"

#include "CommandIcons.h"

#include "MainFrame.h"

#include "SecurityZones.h"

#include "settings/FrameSettings.h"
#include "system/RegistryKey.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "view/ViewSettings.h"

BYTE g_bBrowserVersion7 = 0;

namespace {
constexpr int PaneProgress = 56001;
constexpr int PaneZone = 8;
constexpr int ImageZone = 13;
// Status-bar images of the zones 0 to 4.
constexpr int kZoneImages[5] = {20, 11, 9, 6, 22};
// Set while a zone lookup runs; a nested refresh answers the intranet meanwhile.
bool g_bZoneLookupRunning = false;

// Icon names of the zones 0 to 4, from the icon theme.
constexpr const char* kZoneIconNames[5] = {"computer", "network-wired", "network-server", "network-workgroup",
                                           "action-unavailable"};
} // namespace

CPT_StatusBar::CPT_StatusBar(QWidget* parent) : orv::toolkit::StatusBar(parent)
{
    CRegistryKey key;
    QString version;
    if (key.Open(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer"), KEY_READ))
        version = key.ReadString(QStringLiteral("Version"), QString());
    // No system browser records its version here; the web control itself zooms the whole page,
    // as the system browser does from version 7 on, so a missing value counts as 7.
    if (version.isEmpty())
        version = QStringLiteral("7");
    g_bBrowserVersion7 = version.at(0) > u'6' ? 1 : 0;
    // A finished name lookup shows its zone at once.
    connect(&CZoneResolver::Instance(), &CZoneResolver::zoneResolved, this, [this] { RefreshPanes(); });
}

CPT_StatusBar::~CPT_StatusBar() = default;

namespace {

// Images by the bar's image numbers, from the icon theme.
const struct
{
    int image;
    const char* icon;
} kImages[] = {
    {0, "action-unavailable"},  {1, "dialog-warning"},        {2, "action-unavailable"},
    {3, "application-x-addon"}, {4, "security-medium"},        {5, "security-high"},
    {6, "network-workgroup"},   {7, "pan-down"},               {8, "zoom-in"},
    {9, "network-server"},      {10, "dialog-information"},   {11, "network-wired"},
    {12, "channel-secure"},     {15, "security-high"},         {16, "security-low"},
    {17, "security-high"},      {18, "dialog-question"},       {20, "computer"},
    {21, "security-low"},       {22, "action-unavailable"},    {23, "view-fullscreen"},
    {24, "audio-volume-high"},  {1001, "text-html"},
};

} // namespace

QList<const char*> CPT_StatusBar::ThemeIconNames()
{
    QList<const char*> names;
    for (const auto& entry : kImages)
        names << entry.icon;
    for (const char* name : kZoneIconNames)
        names << name;
    return names;
}

void CPT_StatusBar::RegisterImages()
{
    for (const auto& entry : kImages)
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
    for (int zone = 0; zone < 5; ++zone)
        LoadZoneInfo(zone);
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
    // Security zone: the page's own, from its address. A connection check that failed (the
    // update check clears the connection flag when the maker's server does not answer) says
    // nothing of where the page lives, so a web page is never shown as a local file.
    orv::toolkit::StatusBarPane* zonePane = paneAt(PaneZone);
    const int zone = GetZone();
    if (zone >= 0 && zone < 5) {
        zonePane->setText(m_zoneNames[size_t(zone)].left(18));
        zonePane->setImageIndex(kZoneImages[zone]);
    }
    // Zoom and zoom menu.
    paneAt(10)->setImageIndex(8);
    paneAt(11)->setImageIndex(7);
    UpdateProgressPane();
}

void CPT_StatusBar::LoadZoneInfo(int index)
{
    if (index < 0 || index >= 5)
        return;
    m_zoneNames[size_t(index)] = ZoneDisplayName(index);
    m_zoneIcons[size_t(index)] = ThemeIcon(QString::fromLatin1(kZoneIconNames[index]));
}

int CPT_StatusBar::GetZone()
{
    if (g_bZoneLookupRunning)
        return ZoneIntranet;
    g_bZoneLookupRunning = true;
    struct Clear
    {
        ~Clear() { g_bZoneLookupRunning = false; }
    } clear;
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    auto* view = frame ? dynamic_cast<COrvView*>(frame->GetActiveTabView()) : nullptr;
    COrvDoc* doc = view ? view->GetOrvDoc() : nullptr;
    if (!doc)
        return ZoneLocalMachine;
    const QString url = doc->GetUrl();
    if (url.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return ZoneLocalMachine;
    const int zone = CZoneResolver::Instance().ZoneOf(url);
    setImage(ImageZone, m_zoneIcons[size_t(zone)]);
    return zone;
}

void CPT_StatusBar::SetProgress(int percent)
{
    if (percent == m_nProgress)
        return;
    m_nProgress = percent;
    // The progress pane draws itself; the other panes stay as they are.
    UpdateProgressPane();
}

bool CPT_StatusBar::IsProgressShown() const
{
    if (m_nProgress <= 0 || m_nProgress > 99)
        return false;
    if (g_bCapturing)
        return true;
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    auto* view = frame ? dynamic_cast<COrvView*>(frame->GetActiveTabView()) : nullptr;
    return view && view->m_nLoadStage <= 2;
}

void CPT_StatusBar::UpdateProgressPane()
{
    auto* progress = dynamic_cast<orv::toolkit::ProgressPane*>(findPane(PaneProgress));
    if (!progress)
        return;
    const bool shown = IsProgressShown();
    if (progress->isVisible() != shown)
        progress->setVisible(shown);
    if (shown && progress->pos() != m_nProgress)
        progress->setPos(m_nProgress);
}

void CPT_StatusBar::paintEvent(QPaintEvent* event)
{
    // The progress pane follows the load state at every repaint, as the pane drawing did.
    UpdateProgressPane();
    orv::toolkit::StatusBar::paintEvent(event);
}
