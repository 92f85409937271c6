// The Safety Filter menu's commands in the main frame, and the frame's side of them.

#include "MainFrame.h"
#include "PT_StatusBar.h"

#include "safety/PhishingSettingsPage.h"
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

#include <QHBoxLayout>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr UINT IDS_PHISHING_WEBSITE = 57068;

class FrameSafetyHost : public CSafetyFilterHost
{
public:
    explicit FrameSafetyHost(CMainFrame* frame) : m_frame(frame) {}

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
        if (CComboBoxURL* box = GetAddressCombo())
            box->RemoveHistoryUrl(address);
        view->GoHome();
    }
    void OpenInNewTab(const QString& address) override
    {
        OpenUrlInTab(FALSE, address, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
    }
    void ShowOptionsDialog(int page) override { m_frame->ShowOptionsDialog(page); }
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

// Until the Options dialog exists its Safety Filter page stands alone, with OK and Cancel.
class SafetyOptionsDialog : public CDialog
{
public:
    explicit SafetyOptionsDialog(QWidget* parent)
        : CDialog(0, &Setup, parent)
    {
    }
    CPT_PhishingSettings* Page() const { return findChild<CPT_PhishingSettings*>(); }
    void OnOK() override
    {
        if (Page()->OnApply())
            CDialog::OnOK();
    }

private:
    static void Setup(QDialog* dialog)
    {
        dialog->setWindowTitle(QStringLiteral("Options"));
        auto* layout = new QVBoxLayout(dialog);
        auto* page = new CPT_PhishingSettings(dialog);
        page->setMinimumSize(page->size());
        layout->addWidget(page);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        for (const auto& [id, text] : {std::pair{IDOK, "OK"}, std::pair{IDCANCEL, "Cancel"}}) {
            auto* button = new QPushButton(QString::fromLatin1(text), dialog);
            button->setProperty(kControlIdProperty, id);
            button->setDefault(id == IDOK);
            buttons->addWidget(button);
        }
        layout->addLayout(buttons);
    }
};

} // namespace

void CMainFrame::MapSafetyCommands()
{
    m_pSafetyHost = new FrameSafetyHost(this);
    m_pSafetyCommands = new CSafetyFilterCommands(m_pSafetyHost);
    MapCommand(ID_SAFETY_CHECK_SITE, [this] { m_pSafetyCommands->OnCheckThisWebsite(); });
    MapCommand(ID_SAFETY_ON_OFF, [this] { m_pSafetyCommands->OnSafetyFilterOnOff(); });
    MapCommand(ID_SAFETY_REPORT_SITE, [this] { m_pSafetyCommands->OnReportUnsafeWebsite(); });
    MapCommand(ID_SAFETY_SETTINGS, [this] { m_pSafetyCommands->OnSafetyFilterSettings(); });
    MapUpdateCommandUI(ID_SAFETY_ON_OFF, [](CCmdUI* ui) {
        ui->SetText(CSafetyFilterCommands::OnOffCaption());
        ui->SetCheck(g_Settings.m_bEnableSafetyFilter ? 1 : 0);
    });
}

void CMainFrame::ShowOptionsDialog(int startPage)
{
    if (startPage != CPT_PhishingSettings::kOptionsPageIndex)
        return;
    SafetyOptionsDialog dialog(this);
    CPT_PhishingSettings* page = dialog.Page();
    page->LoadFrom(g_Settings);
    page->Create(&dialog);
    page->show();
    if (dialog.DoModal() != IDOK)
        return;
    page->StoreTo(g_Settings);
    SaveFrameSettings();
    if (m_wndStatusBar)
        m_wndStatusBar->RefreshPanes();
}
