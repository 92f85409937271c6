#include "MainFrame.h"

#include "addons/NewAddonsDlg.h"
#include "process/SelfRestart.h"

#include "settings/FrameSettings.h"
#include "StartupDlgs.h"
#include "tabs/TabOpening.h"

#include "addons/NewAddons.h"
#include "settings/ServiceAddresses.h"
#include "view/OrvView.h"
#include "VideoViewMode.h"

#include "platform/framework/MessagePump.h"
#include "platform/framework/SafeOwner.h"
#include "platform/registry/AppProfile.h"

namespace {
const QString kFirstRunSection = QStringLiteral("MainFrame");
const QString kFirstRunValue = QStringLiteral("bFirstRun");
} // namespace

void CMainFrame::ShowStartupDialog()
{
    // The first-run page opens after a pump.
    const CloseHold showing(*this);
    // A tab in Video View has its own introduction; start-up is over for it.
    if (auto* view = dynamic_cast<COrvView*>(GetActiveTabView()); view && view->m_bVideoView) {
        g_bStartupPhase = false;
        return;
    }
    if (!bShowStartup || g_bRestarted || bAddonsEnabled)
        return;

    auto* dialog = new CStartupDlg;
    dialog->m_bAlwaysShow = bShowStartup;
    dialog->Create(GetSafeHwnd());
    KeepCentredOnOwner(dialog);
    // Modeless: it goes when it ends, or with the frame.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->ShowWindow(SW_SHOW);
    // Drawn before the first-run page and the add-on prompt keep this thread busy.
    BringAboveOwner(dialog);
    DrawShownWindowNow(dialog);
    // Video View's welcome no longer comes at its first entry.
    g_bStartupPhase = false;

    const QString version = GetFirstRunVersion();
    if (g_Settings.bFirstRun != version) {
        PumpPendingMessages();
        OpenUrlInTab(FALSE, GetServiceAddress(ServiceAddress::FirstRunPage) + version + QLatin1Char('/'), FALSE, FALSE,
                     g_Settings.AlwaysSwitch2NewTab);
        g_Settings.bFirstRun = version;
        // Stored now: a second copy started before this one closes (New Window) finds the
        // first run done.
        if (!AppProfile().WriteProfileString(kFirstRunSection, kFirstRunValue, version))
            qWarning("First run: the marker could not be stored");
    }
}

void CMainFrame::PromptNewAddons()
{
    if (!bAddonsEnabled || !bPromptNewAddons || !DetectNewAddons())
        return;
    CNewAddons prompt(this, this);
    prompt.m_bAlwaysShow = bPromptNewAddons;
    if (prompt.DoModal() != IDOK)
        return;
    bPromptNewAddons = prompt.m_bAlwaysShow;
    SetControlIcons();
}
