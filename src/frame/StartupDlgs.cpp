/*
 * Runs the first-run dialogs: the start-up dialog that picks a theme, the home page and the
 * favorites bar; notices that carry only an "always show" box; and the video view welcome with its
 * help link. Each dialog fills its controls from settings or its flags in OnInitDialog. Both OK
 * and Cancel read the "always show" box back, so closing either way keeps the choice. The theme
 * combo lists kThemeList in order, so a combo index is a table index for ApplyThemeListEntry, and
 * ThemeListIndex maps the saved settings back to one.
 */
#include "StartupDlgs.h"

#include "CommandIcons.h"
#include "system/FolderHelpers.h"
#include "settings/FrameSettings.h"
#include "MainFrame.h"

#include "addons/NewAddons.h"
#include "view/OrvView.h"

#include "platform/os/HelpPages.h"
#include "platform/framework/MessagePump.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "platform/toolkit/CommandBar.h"

#include "ui_2014.h"
#include "ui_50004.h"
#include "ui_57162.h"
#include "ui_57909.h"
#include "ui_57910.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

#include <array>

namespace {

constexpr int IDC_ALWAYS_SHOW = 41029;
constexpr int IDC_THEME_LIST = 41030;
constexpr int IDC_FAVORITES_BAR = 1002;
constexpr int IDC_IMPORT_HOME_PAGE = 57513;
constexpr int IDC_SEARCH_HOME_PAGE = 57514;
constexpr int IDC_HEADING = 56027;
constexpr int IDC_HELP_LINK = 1070;

// The theme number shared by the default entry and every ribbon entry; ribbon entries differ only
// in their colour style.
constexpr int kRibbonTheme = 6;

struct ThemeListEntry
{
    UINT stringId;
    int itemNumber;  // kept with the entry; nothing reads it
    int theme;
    int ribbonStyle; // 0: the entry sets no colour style
};

// Order matters: the combo's rows are added in this order, and ThemeListIndex answers positions in
// it.
constexpr std::array<ThemeListEntry, 12> kThemeList{{
    {40166, 6, kRibbonTheme, 57509}, // Default
    {40167, 0, 1, 0},                // Office
    {40168, 2, 2, 0},                // Office 2003
    {40169, 3, 3, 0},                // NativeXP
    {40170, 4, 4, 0},                // Whidbey
    {40173, 5, 5, 0},                // Office 2007
    {50068, 6, kRibbonTheme, 57511}, // Ribbon - Aqua
    {50067, 6, kRibbonTheme, 57510}, // Ribbon - Black
    {50066, 6, kRibbonTheme, 57509}, // Ribbon - Blue
    {57517, 6, kRibbonTheme, 57519}, // Ribbon - Scenic
    {50069, 6, kRibbonTheme, 57512}, // Ribbon - Silver
    {57518, 6, kRibbonTheme, 57520}, // Ribbon - White
}};

// The icon labels of a template name their icon resource in the property "iconId".
void SetTemplateIcons(QWidget* dialog)
{
    // Labels without the property are left as the template made them.
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        const QVariant iconId = label->property("iconId");
        if (!iconId.isValid())
            continue;
        const QIcon icon = ResourceIcon(iconId.toUInt());
        // A missing icon keeps the label's current content.
        if (!icon.isNull())
            label->setPixmap(icon.pixmap(32, 32));
    }
}

} // namespace

QString GetFirstRunVersion()
{
    return QStringLiteral("3.2");
}

// --- Start-up dialog ---------------------------------------------------------------------------

CStartupDlg::CStartupDlg() : CDialog(50004, &SetupDialogTemplate<Ui::Dialog50004>)
{
    MapControl(CBN_SELCHANGE, IDC_THEME_LIST, [this] { OnThemeSelected(); });
    MapCommand(IDC_SEARCH_HOME_PAGE, [this] { OnHomePageChoice(true); });
    MapCommand(IDC_IMPORT_HOME_PAGE, [this] { OnHomePageChoice(false); });
    MapCommand(IDC_FAVORITES_BAR, [this] { OnFavoritesBar(); });
}

CMainFrame* CStartupDlg::Frame() const
{
    // The parent window's frame when the dialog has one, else the application's main window; the
    // result may be null.
    if (auto* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandle(parentWidget())))
        return frame;
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

int CStartupDlg::ThemeListIndex(int theme, int ribbonStyle)
{
    // Themes 2 to 5 sit at the same positions in the table. Any theme or ribbon style not listed
    // answers -1, which leaves the combo with no current row.
    switch (theme) {
    case 0:
        return 1;
    case 2:
    case 3:
    case 4:
    case 5:
        return theme;
    case kRibbonTheme:
        switch (ribbonStyle) {
        // Style 57509 shows entry 8, not the default entry 0 that has the same style.
        case 57509:
            return 8;
        case 57510:
            return 7;
        case 57511:
            return 6;
        case 57512:
            return 10;
        case 57519:
            return 9;
        case 57520:
            return 11;
        default:
            return -1;
        }
    default:
        return -1;
    }
}

void CStartupDlg::ApplyThemeListEntry(CMainFrame* frame, int index)
{
    // Index -1, from an empty selection or from ThemeListIndex, does nothing.
    if (!frame || index < 0 || index >= int(kThemeList.size()))
        return;
    const ThemeListEntry& entry = kThemeList[size_t(index)];
    // Entries with style 0 keep the current ribbon style; the style is set before the theme.
    if (entry.ribbonStyle)
        SetRibbonStyle(entry.ribbonStyle);
    frame->SetTheme(entry.theme);
}

BOOL CStartupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTemplateIcons(this);

    auto* themes = qobject_cast<QComboBox*>(GetDlgItem(IDC_THEME_LIST));
    if (themes) {
        themes->clear();
        // Each row carries the entry's item number as its data.
        for (const ThemeListEntry& entry : kThemeList)
            themes->addItem(ResString(entry.stringId), entry.itemNumber);
        themes->setCurrentIndex(ThemeListIndex(g_Settings.Theme, g_Settings.RibbonStyle));
    }

    // Startup 4 is what OnHomePageChoice stores for the search page; any other value checks the
    // import choice.
    CheckDlgButton(g_Settings.Startup == 4 ? IDC_SEARCH_HOME_PAGE : IDC_IMPORT_HOME_PAGE, BST_CHECKED);

    CMainFrame* frame = Frame();
    // The box starts from the bar's actual visibility, not from a saved setting.
    m_bFavoritesBar = frame && frame->m_pFavoritesBar && frame->m_pFavoritesBar->isVisible();
    CheckDlgButton(IDC_FAVORITES_BAR, m_bFavoritesBar ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ALWAYS_SHOW, m_bAlwaysShow ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CStartupDlg::OnThemeSelected()
{
    if (auto* themes = qobject_cast<QComboBox*>(GetDlgItem(IDC_THEME_LIST)))
        ApplyThemeListEntry(Frame(), themes->currentIndex());
}

void CStartupDlg::OnHomePageChoice(bool useSearchPage)
{
    // Both settings change together: the flag 1 with start-up 4, or 0 with start-up 1.
    g_Settings.bUseFennickHomePage = useSearchPage ? 1 : 0;
    g_Settings.Startup = useSearchPage ? 4 : 1;
    // No first view of the program is recorded, so the active view goes home.
    CMainFrame* frame = Frame();
    auto* view = frame ? dynamic_cast<COrvView*>(frame->GetActiveTabView()) : nullptr;
    if (!view)
        return;
    view->GoHome();
    // Lets queued events run before control returns to the dialog.
    PumpPendingMessages();
}

void CStartupDlg::OnFavoritesBar()
{
    m_bFavoritesBar = IsDlgButtonChecked(IDC_FAVORITES_BAR) == BST_CHECKED;
    CMainFrame* frame = Frame();
    // The bar follows the box at once, while the dialog is still open.
    if (frame && frame->m_pFavoritesBar)
        frame->m_pFavoritesBar->setVisible(m_bFavoritesBar);
}

void CStartupDlg::StoreSwitches()
{
    m_bAlwaysShow = IsDlgButtonChecked(IDC_ALWAYS_SHOW) == BST_CHECKED;
    // bShowStartup takes the same value as the box.
    bShowStartup = m_bAlwaysShow;
    // Applies the favorites box once more, so the bar matches its final state however the dialog
    // closes.
    OnFavoritesBar();
}

void CStartupDlg::OnOK()
{
    StoreSwitches();
    CDialog::OnOK();
}

void CStartupDlg::OnCancel()
{
    StoreSwitches();
    CDialog::OnCancel();
}

// --- Notices -----------------------------------------------------------------------------------

CStartupNoticeDlg::CStartupNoticeDlg(UINT nIDTemplate, DialogTemplateSetup setup) : CDialog(nIDTemplate, setup)
{
}

BOOL CStartupNoticeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTemplateIcons(this);
    CheckDlgButton(IDC_ALWAYS_SHOW, m_bAlwaysShow ? BST_CHECKED : BST_UNCHECKED);

    // The heading in the classic bold 12-pixel sans serif; the desktop's sans serif stands in
    // where that face is missing.
    if (QWidget* heading = GetDlgItem(IDC_HEADING)) {
        m_fontHeading = heading->font();
        m_fontHeading.setFamilies({QStringLiteral("MS Sans Serif"), heading->font().family()});
        m_fontHeading.setStyleHint(QFont::SansSerif);
        m_fontHeading.setPixelSize(12);
        m_fontHeading.setWeight(QFont::Bold);
        heading->setFont(m_fontHeading);
    }
    return TRUE;
}

void CStartupNoticeDlg::OnOK()
{
    // The notice without a check box keeps its flag.
    if (GetDlgItem(IDC_ALWAYS_SHOW))
        m_bAlwaysShow = IsDlgButtonChecked(IDC_ALWAYS_SHOW) == BST_CHECKED;
    CDialog::OnOK();
}

void CStartupNoticeDlg::OnCancel()
{
    if (GetDlgItem(IDC_ALWAYS_SHOW))
        m_bAlwaysShow = IsDlgButtonChecked(IDC_ALWAYS_SHOW) == BST_CHECKED;
    CDialog::OnCancel();
}

// The remove-noise prompt, the remove-noise forbidden notice and the video prompt share
// CStartupNoticeDlg and differ only in their templates.
CStartupDlgRemoveNoisePromptDlg::CStartupDlgRemoveNoisePromptDlg()
    : CStartupNoticeDlg(57909, &SetupDialogTemplate<Ui::Dialog57909>)
{
}

CStartupDlgRemoveNoiseForbiddenDlg::CStartupDlgRemoveNoiseForbiddenDlg()
    : CStartupNoticeDlg(57910, &SetupDialogTemplate<Ui::Dialog57910>)
{
}

CStartupVideoPromptDlg::CStartupVideoPromptDlg() : CStartupNoticeDlg(57162, &SetupDialogTemplate<Ui::Dialog57162>)
{
}

// --- Welcome to Video View ---------------------------------------------------------------------

CStartupVideoDlg::CStartupVideoDlg() : CDialog(2014, &SetupDialogTemplate<Ui::Dialog2014>)
{
}

QString CStartupVideoDlg::HelpPagePath()
{
    const QString folder = GetProgramFolder();
    if (folder.isEmpty())
        return {};
    // The folder is used as a prefix with no separator added, so it must end in one; an empty
    // folder gives an empty path.
    return folder + QStringLiteral("FennickHelp/videoview.htm");
}

BOOL CStartupVideoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTemplateIcons(this);
    CheckDlgButton(IDC_ALWAYS_SHOW, m_bAlwaysShow ? BST_CHECKED : BST_UNCHECKED);

    if (auto* link = qobject_cast<QLabel*>(GetDlgItem(IDC_HELP_LINK))) {
        const QString page = HelpPagePath();
        // Without the page file the link is disabled.
        if (!page.isEmpty() && QFileInfo(page).isFile()) {
            // The address is percent-encoded and then HTML-escaped so it fits inside the href
            // attribute.
            const QString target = QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded);
            link->setText(QStringLiteral("<a href=\"%1\">Help</a>").arg(target.toHtmlEscaped()));
            link->setTextFormat(Qt::RichText);
            link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            // Clicks go to the handler below, which opens the local path rather than the address.
            link->setOpenExternalLinks(false);
            link->setEnabled(true);
            connect(link, &QLabel::linkActivated, this, [page] { ShowHelpPage(page); });
        } else {
            link->setEnabled(false);
        }
    }
    return TRUE;
}

void CStartupVideoDlg::OnOK()
{
    m_bAlwaysShow = IsDlgButtonChecked(IDC_ALWAYS_SHOW) == BST_CHECKED;
    CDialog::OnOK();
}

void CStartupVideoDlg::OnCancel()
{
    m_bAlwaysShow = IsDlgButtonChecked(IDC_ALWAYS_SHOW) == BST_CHECKED;
    CDialog::OnCancel();
}
