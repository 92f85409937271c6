/*
 * Connects the Options dialog to the main frame. CFrameOptionsHost gives the pages access to the
 * frame's address boxes, transparency, theme, skins, folders and new tabs. Each call looks up the
 * main window anew and does nothing when it is missing. RunFrameOptionsDialog loads the pages from
 * a COptionsValues and runs a modal COptionsDialog on the start page. It then reads each page's
 * fields back into the same values and returns the dialog's result.
 */
#include "OptionsDialogRun.h"

#include "MainFrame.h"
#include "Transparency.h"

#include "downloads/DownloadLists.h"
#include "navigation/ComboBoxURL.h"
#include "options/PageCloaking.h"
#include "options/PageKeyboard.h"
#include "options/PageMouse.h"
#include "navigation/PageSearch.h"
#include "updates/PT_UpdaterSettings.h"
#include "safety/PhishingSettingsPage.h"
#include "updates/UpdateRelease.h"
#include "settings/ServiceAddresses.h"
#include "system/FolderHelpers.h"
#include "tabs/TabOpening.h"
#include "videoview/VideoSitesPage.h"

#include "platform/framework/WinApp.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/PathNames.h"
#include "platform/toolkit/CommandBars.h"

#include <QFileDialog>

#include <memory>

namespace {
// Removes the address from the box's history and every matching list entry. Walking backwards
// keeps indices not yet visited valid. Example: entries a, b, a with address a: index 2 goes,
// index 1 stays, index 0 goes.
void removeFromBox(CComboBoxURL* box, const QString& address)
{
    if (!box)
        return;
    box->RemoveHistoryUrl(address);
    for (int i = box->count() - 1; i >= 0; --i) {
        if (box->string(i) == address)
            box->deleteString(i);
    }
}

// Empties both the list and the stored sites; returns false only when there is no box.
bool deleteAllOfBox(CComboBoxURL* box)
{
    if (!box)
        return false;
    box->resetContent();
    box->Sites().DeleteStored();
    return true;
}

QWidget* mainWindow()
{
    // Null when there is no main window, and callers then skip their work.
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

CMainFrame* mainFrame()
{
    // Null when the main window is not a CMainFrame.
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}
} // namespace

QString SkinListFile()
{
    // Without a config folder the result is an empty path rather than a bare file name.
    const QString config = GetConfigFolder();
    return config.isEmpty() ? QString() : orv::os::resolvePath(config + QStringLiteral("themes.ini"));
}

bool CFrameOptionsHost::HasAddressBox() const
{
    return GetAddressCombo() != nullptr;
}

QStringList CFrameOptionsHost::AddressHistory() const
{
    QStringList addresses;
    // Lists addresses in the order of the box's sites. Null entries are skipped, and no box gives
    // an empty list.
    if (CComboBoxURL* box = GetAddressCombo()) {
        for (int i = 0; i < box->Sites().GetCount(); ++i) {
            if (VisitedSitePtr site = box->Sites().GetAt(i))
                addresses.append(site->m_strUrl);
        }
    }
    return addresses;
}

void CFrameOptionsHost::RemoveAddress(const QString& address)
{
    // The address is removed from both the main and the video address box.
    removeFromBox(GetAddressCombo(), address);
    removeFromBox(GetVideoAddressCombo(), address);
}

void CFrameOptionsHost::DeleteAllAddresses()
{
    // Both boxes are emptied before the single question; each call runs even if the other found no
    // box.
    const bool main = deleteAllOfBox(GetAddressCombo());
    const bool video = deleteAllOfBox(GetVideoAddressCombo());
    // One question for both boxes: its answer is about the system browser, not about a box.
    if (main || video)
        CLastVisitedSites::OfferToDeleteSystemHistory();
}

void CFrameOptionsHost::SetWindowTransparency(int percent)
{
    if (QWidget* window = mainWindow())
        ::SetWindowTransparency(window, percent);
}

QString CFrameOptionsHost::GetDesktopFolder() const
{
    return ::GetDesktopFolder();
}

bool CFrameOptionsHost::IsDesktopFolder(const QString& path) const
{
    return ::IsDesktopFolder(path);
}

QString CFrameOptionsHost::BrowseForDownloadFolder(QWidget* owner)
{
    return ::BrowseForDownloadFolder(owner);
}

void CFrameOptionsHost::SetTheme(int theme)
{
    if (CMainFrame* frame = mainFrame())
        frame->SetTheme(theme);
}

void CFrameOptionsHost::SetRibbonStyle(int style)
{
    ::SetRibbonStyle(style);
}

bool CFrameOptionsHost::LoadSkin(const QString& path)
{
    CMainFrame* frame = mainFrame();
    return frame && frame->LoadSkin(path);
}

// The new tab is switched to only when AlwaysSwitch2NewTab is set.
void CFrameOptionsHost::OpenUrlInNewTab(const QString& address)
{
    ::OpenUrlInTab(FALSE, address, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab ? TRUE : FALSE);
}

QString CFrameOptionsHost::ChooseSkinFile(QWidget* owner)
{
    // Each time in the user's pictures, not wherever the last file dialog was.
    QFileDialog dialog(owner, QString(), orv::os::picturesFolder());
    // Only an existing file can be picked; cancel or an empty selection gives an empty string.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Skin file (*.cjstyles *.msstyles)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString CFrameOptionsHost::SystemSkinsFolder() const
{
    // Returns the profile value under MainFrame/SystemSkinsFolder, or the fallback when there is
    // no application or no stored value.
    const QString fallback = QStringLiteral("/usr/share/themes/");
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(QStringLiteral("MainFrame"), QStringLiteral("SystemSkinsFolder"), fallback)
               : fallback;
}

int RunFrameOptionsDialog(COptionsValues& v, int startPage)
{
    // All pages are built before the dialog and outlive it, because their fields are read after it
    // closes.
    CFrameOptionsHost host;
    CPageGeneral general(&host);
    general.ConfirmExit = v.ConfirmExit;
    general.ConfirmCloseAll = v.ConfirmCloseAll;
    general.OneInstance = v.OneInstance;
    general.RestoreWindowPos = v.RestoreWindowPos;
    general.Startup = v.Startup;
    general.DeleteURLsOnExit = v.DeleteURLsOnExit;
    general.TypingSearch = v.TypingSearch;
    general.TestDefaultWebBrowser = v.TestDefaultWebBrowser;
    general.StartupVideoView = v.StartupVideoView;
    general.PromptVideoView = v.PromptVideoView;
    general.PromptVideoView2 = v.PromptVideoView2;

    CPageTabs tabs;
    tabs.AlwaysSwitch2NewTab = v.AlwaysSwitch2NewTab;
    tabs.OpenOnlyFirstHomePage = v.OpenOnlyFirstHomePage;
    tabs.OpenHomePageInstead = v.OpenHomePageInstead;
    tabs.OpenPopups = v.OpenPopups;
    tabs.OpenLinks = v.OpenLinks;
    tabs.TabsAtBottom = v.TabsAtBottom;
    tabs.ShowWebpageSnapshotTooltip = v.ShowWebpageSnapshotTooltip;
    tabs.ShowTabAnimation = v.ShowTabAnimation;

    // The search, video sites and updates pages give their adapters OnInitDialog, OnOK and
    // OnCancel, with the second slot empty. The safety page gives only OnInitDialog and OnApply.
    auto* search = new CPageSearch;
    COptionsPageAdapter searchPage(CPageSearch::IDD, search,
                                   {[search] { search->OnInitDialog(); }, {}, [search] { search->OnOK(); },
                                    [search] { search->OnCancel(); }});

    auto* videoSites = new CVideoSearch;
    COptionsPageAdapter videoSitesPage(CVideoSearch::IDD, videoSites,
                                       {[videoSites] { videoSites->OnInitDialog(); }, {}, [videoSites] { videoSites->OnOK(); },
                                        [videoSites] { videoSites->OnCancel(); }});

    auto* updates = new CPT_UpdaterSettings;
    updates->m_bAutoCheck = v.UpdateCheckOnStart;
    updates->m_nWhatToDo = v.UpdateWhatToDo;
    updates->m_bAlerts = v.DisplayAlerts;
    // An empty version in the values falls back to GetProgramVersion.
    updates->m_strVersion = v.ProgramVersion.isEmpty() ? GetProgramVersion() : v.ProgramVersion;
    COptionsPageAdapter updatesPage(IDD_UPDATER_SETTINGS, updates,
                                    {[updates] { updates->OnInitDialog(); }, {}, [updates] { updates->OnOK(); },
                                     [updates] { updates->OnCancel(); }});

    auto* safety = new CPT_PhishingSettings;
    // The safety page reads its own fields from the values, and StoreTo below writes them back.
    safety->LoadFrom(v);
    COptionsPageAdapter safetyPage(CPT_PhishingSettings::IDD, safety,
                                   {[safety] { safety->OnInitDialog(); }, [safety] { return safety->OnApply(); },
                                    {}, {}});

    // Without a CMainFrame, the keyboard page gets no shortcut manager and neither it nor the
    // mouse page gets a menu bar.
    orv::toolkit::CommandBars* bars = mainFrame() ? mainFrame()->GetCommandBars() : nullptr;
    const orv::toolkit::CommandBar* menuBar = bars ? bars->menuBar() : nullptr;
    CPageKeyboard keyboard(bars ? bars->shortcuts() : nullptr, menuBar);
    CPageMouse mouse(menuBar);
    mouse.MouseGestures = v.MouseGestures;
    CPageTheme theme(&host, SkinListFile(), GetServiceAddress(ServiceAddress::SkinSearch));

    CPageCloaking cloaking(&host);
    CPageDownloads downloads(&host);

    int result = IDCANCEL;
    {
        // The enclosing scope destroys the dialog before the page fields are read back.
        COptionsDialog dialog(mainWindow());
        // Pages are added in this fixed order, and the start page is set only after all of them
        // are in.
        for (COptionsPage* page : {static_cast<COptionsPage*>(&general), static_cast<COptionsPage*>(&tabs),
                                   static_cast<COptionsPage*>(&keyboard), static_cast<COptionsPage*>(&mouse),
                                   static_cast<COptionsPage*>(&searchPage), static_cast<COptionsPage*>(&videoSitesPage),
                                   static_cast<COptionsPage*>(&theme), static_cast<COptionsPage*>(&cloaking),
                                   static_cast<COptionsPage*>(&downloads), static_cast<COptionsPage*>(&safetyPage),
                                   static_cast<COptionsPage*>(&updatesPage)})
            dialog.AddPage(page);
        dialog.SetStartPage(startPage);
        result = int(dialog.DoModal());
    }

    // Values are read back whether the dialog ended with OK or not; only the returned result tells
    // the two apart.
    v.ConfirmExit = general.ConfirmExit;
    v.ConfirmCloseAll = general.ConfirmCloseAll;
    v.OneInstance = general.OneInstance;
    v.RestoreWindowPos = general.RestoreWindowPos;
    v.Startup = general.Startup;
    v.DeleteURLsOnExit = general.DeleteURLsOnExit;
    v.TypingSearch = general.TypingSearch;
    v.TestDefaultWebBrowser = general.TestDefaultWebBrowser;
    v.StartupVideoView = general.StartupVideoView;
    v.PromptVideoView = general.PromptVideoView;
    v.PromptVideoView2 = general.PromptVideoView2;
    v.AlwaysSwitch2NewTab = tabs.AlwaysSwitch2NewTab;
    v.OpenOnlyFirstHomePage = tabs.OpenOnlyFirstHomePage;
    v.OpenHomePageInstead = tabs.OpenHomePageInstead;
    v.OpenPopups = tabs.OpenPopups;
    v.OpenLinks = tabs.OpenLinks;
    v.TabsAtBottom = tabs.TabsAtBottom;
    v.ShowWebpageSnapshotTooltip = tabs.ShowWebpageSnapshotTooltip;
    v.ShowTabAnimation = tabs.ShowTabAnimation;
    v.MouseGestures = mouse.MouseGestures;
    safety->StoreTo(v);
    v.UpdateCheckOnStart = updates->m_bAutoCheck;
    v.UpdateWhatToDo = updates->m_nWhatToDo;
    v.DisplayAlerts = updates->m_bAlerts;
    return result;
}
