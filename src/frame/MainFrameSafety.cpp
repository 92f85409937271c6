// The Safety Filter menu's commands in the main frame, and the frame's side of them.

#include "MainFrame.h"
#include "PT_StatusBar.h"

#include "safety/SafetyFilterCommands.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "navigation/ComboBoxURL.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/StringTable.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"

#include <QPointer>

namespace {

constexpr UINT IDS_PHISHING_WEBSITE = 57068;

// Adapter that lets CSafetyFilterCommands act on the frame: each callback reaches the active tab
// as a COrvView through dynamic_cast and does nothing when the tab is another kind of object.
class FrameSafetyHost : public CSafetyFilterHost
{
public:
    explicit FrameSafetyHost(CMainFrame* frame) : m_frame(frame) {}

    // Expects a non-null address. When the active tab is not a COrvView it returns null and leaves
    // address unchanged; otherwise address gets the document's URL, or an empty string when there
    // is no document.
    QObject* ActiveSafetyTab(QString* address) override
    {
        auto* view = dynamic_cast<COrvView*>(m_frame->GetActiveTabView());
        if (!view)
            return nullptr;
        COrvDoc* doc = view->GetOrvDoc();
        *address = doc ? doc->GetUrl() : QString();
        return view;
    }
    void ShowReportedLabel(QObject* tab) override
    {
        if (auto* view = dynamic_cast<COrvView*>(tab)) {
            view->m_strSecurityLabel = ResString(IDS_PHISHING_WEBSITE) + QStringLiteral("  ");
            view->m_nPhishingState = 2;
            // The view's label and state are set first so that the layout, address box and status
            // panes all redraw with the new values.
            m_frame->RefreshLayout();
            m_frame->RepaintAddressBox();
            m_frame->RefreshStatusPanes();
        }
    }
    void LeaveReportedSite(QObject* tab, const QString& address) override
    {
        auto* view = dynamic_cast<COrvView*>(tab);
        if (!view)
            return;
        view->m_nPhishingState = 1;
        // The address is removed from the address box history before the tab goes home.
        if (CComboBoxURL* box = GetAddressCombo())
            box->RemoveHistoryUrl(address);
        view->GoHome();
    }
    void OpenInNewTab(const QString& address) override
    {
        OpenUrlInTab(FALSE, address, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
    }
    void ShowOptionsDialog(int page) override { m_frame->ShowOptionsDialog(page); }
    // Hidden controls for ID_SAFETY_ON_OFF are skipped, so only the visible ones get the new
    // caption and check.
    void SafetyFilterSwitched() override
    {
        if (CPT_StatusBar* bar = m_frame->GetStatusBar())
            bar->RefreshPanes();
        if (orv::toolkit::CommandBars* bars = m_frame->GetCommandBars()) {
            for (orv::toolkit::Control* control : bars->controls(ID_SAFETY_ON_OFF)) {
                if (!control->isVisible())
                    continue;
                control->setCaption(CSafetyFilterCommands::OnOffCaption());
                control->setChecked(g_Settings.m_bEnableSafetyFilter != 0);
            }
        }
    }
    QWidget* SafetyDialogParent() override { return m_frame; }

private:
    CMainFrame* m_frame;
};

} // namespace

void CMainFrame::MapSafetyCommands()
{
    m_pSafetyHost = new FrameSafetyHost(this);
    // The host must exist first because the commands object takes it in its constructor; the frame
    // keeps both pointers.
    m_pSafetyCommands = new CSafetyFilterCommands(m_pSafetyHost);
    // Both pump and then tell the frame.
    MapCommand(ID_SAFETY_CHECK_SITE, [this] {
        const CloseHold checking(*this);
        m_pSafetyCommands->OnCheckThisWebsite();
    });
    MapCommand(ID_SAFETY_ON_OFF, [this] { m_pSafetyCommands->OnSafetyFilterOnOff(); });
    MapCommand(ID_SAFETY_REPORT_SITE, [this] { m_pSafetyCommands->OnReportUnsafeWebsite(); });
    MapCommand(ID_SAFETY_SETTINGS, [this] {
        const CloseHold setting(*this);
        m_pSafetyCommands->OnSafetyFilterSettings();
    });
    // Sets the same caption and check as SafetyFilterSwitched, so menu refreshes and the direct
    // control update agree with the setting.
    MapUpdateCommandUI(ID_SAFETY_ON_OFF, [](CCmdUI* ui) {
        ui->SetText(CSafetyFilterCommands::OnOffCaption());
        ui->SetCheck(g_Settings.m_bEnableSafetyFilter ? 1 : 0);
    });
}
