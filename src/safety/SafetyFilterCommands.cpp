/*
 * Carries out the Safety Filter menu's commands through a host that owns the tabs, the dialogs'
 * parent and the frame's updates. A check of the active site may first show a notice, then opens a
 * progress dialog and pumps pending messages. It then asks the verdict source's cache and, when
 * that has nothing, starts an online lookup whose callback acts on the verdict later. ActOnVerdict
 * shows the dialog for each verdict. The other commands switch the setting, open the report page
 * in a new tab, or open the options page.
 */
#include "SafetyFilterCommands.h"

#include "PhishingLookup.h"
#include "PhishingSettingsPage.h"
#include "SafetyDialogs.h"

#include "settings/FrameSettings.h"
#include "settings/ServiceAddresses.h"

#include "platform/framework/MessagePump.h"

#include <QUrl>

int CPhishingVerdictSource::LookupCache(const QString& url)
{
    return LookupPhishingCache(url);
}

int CPhishingVerdictSource::StartOnline(const QString& url, QObject* context, std::function<void(int)> done)
{
    return StartUrlCheckOnline(url, context, std::move(done));
}

CSafetyFilterCommands::CSafetyFilterCommands(CSafetyFilterHost* host, QObject* parent)
    : QObject(parent)
    , m_pHost(host)
    , m_pSource(&m_realSource)
{
}

CSafetyFilterCommands::~CSafetyFilterCommands()
{
    // The QPointer is already null when the dialog deleted itself after finishing, so this deletes
    // nothing then.
    delete m_pProgress.data();
}

void CSafetyFilterCommands::SetVerdictSource(CPhishingVerdictSource* source)
{
    // Null falls back to the built-in source, so m_pSource is never null.
    m_pSource = source ? source : &m_realSource;
}

QString CSafetyFilterCommands::OnOffCaption()
{
    return g_Settings.m_bEnableSafetyFilter ? QStringLiteral("Turn Off Safety Filter...")
                                            : QStringLiteral("Turn On Safety Filter...");
}

QString CSafetyFilterCommands::ReportAddressFor(const QString& address)
{
    QString rest = address;
    rest.remove(QStringLiteral("https://"));
    rest.remove(QStringLiteral("http://"));
    // The whole address is one query value: its own "&", "#" and "=" must not end it.
    return GetServiceAddress(ServiceAddress::PhishingReport)
           + QString::fromLatin1(QUrl::toPercentEncoding(rest));
}

void CSafetyFilterCommands::OnCheckThisWebsite()
{
    QString url;
    QObject* tab = m_pHost->ActiveSafetyTab(&url);
    // Blank, empty and localhost pages are not checked.
    if (!tab || url.isEmpty() || url == QLatin1String("about:blank") || url == QLatin1String("http://localhost"))
        return;
    QWidget* parent = m_pHost->SafetyDialogParent();
    {
        CPT_SafetyBeforeDlg notice(parent);
        // Preset to 1, so when the notice is not shown the welcome flag below becomes 0.
        notice.m_bDontShow = 1;
        if (g_Settings.m_bShowWelcome == 1 && notice.DoModal() != IDOK)
            return;
        g_Settings.m_bShowWelcome = notice.m_bDontShow ? 0 : 1;
    }
    // The progress dialog closes itself after its 20 ticks; the check does not wait for it.
    delete m_pProgress.data();
    m_pProgress = new CPT_PhishingProgress(parent);
    // Deletion happens only through finished and deleteLater, which clears m_pProgress.
    m_pProgress->setAttribute(Qt::WA_DeleteOnClose, false);
    QObject::connect(m_pProgress.data(), &QDialog::finished, m_pProgress.data(), &QObject::deleteLater);
    m_pProgress->Create(parent);
    m_pProgress->ShowWindow(SW_SHOW);
    // The tab may close in the pump.
    QPointer<QObject> guard(tab);
    PumpPendingMessages();
    if (!guard)
        return;

    // A verdict of 0 from the cache means it has none.
    int verdict = m_pSource->LookupCache(url);
    if (verdict == 0) {
        // A result of 0 means the lookup started, and the callback acts later only if the tab
        // still exists. Any other result is the verdict now.
        verdict = m_pSource->StartOnline(url, this, [this, guard, url](int online) {
            if (guard)
                ActOnVerdict(guard, url, online);
        });
        if (verdict == 0)
            return;
    }
    ActOnVerdict(tab, url, verdict);
}

void CSafetyFilterCommands::ActOnVerdict(QObject* tab, const QString& url, int verdict)
{
    QWidget* parent = m_pHost->SafetyDialogParent();
    // Verdicts other than 1, 2 and 3 show nothing.
    switch (verdict) {
    case 1: {
        CPT_PhishingDB page(parent);
        page.DoModal();
        break;
    }
    case 3: {
        CPT_PhishingFree page(parent);
        page.DoModal();
        break;
    }
    case 2: {
        m_pHost->ShowReportedLabel(tab);
        CPT_PhishingFound warning(parent);
        warning.m_strUrl = url;
        warning.m_nChoice = 0;
        // The host leaves the site only when OK was pressed with the preset choice 0 still
        // selected.
        if (warning.DoModal() == IDOK && warning.m_nChoice == 0)
            m_pHost->LeaveReportedSite(tab, url);
        break;
    }
    default:
        break;
    }
}

void CSafetyFilterCommands::OnSafetyFilterOnOff()
{
    CSafetyFilterSettings dialog(m_pHost->SafetyDialogParent());
    // The dialog proposes the opposite of the current setting.
    dialog.m_bOn = g_Settings.m_bEnableSafetyFilter ? 0 : 1;
    if (dialog.DoModal() != IDOK)
        return;
    g_Settings.m_bEnableSafetyFilter = dialog.m_bOn;
    // Pending messages are handled before the host updates the status bar and button.
    PumpPendingMessages();
    m_pHost->SafetyFilterSwitched();
}

void CSafetyFilterCommands::OnReportUnsafeWebsite()
{
    QString url;
    if (!m_pHost->ActiveSafetyTab(&url))
        return;
    m_pHost->OpenInNewTab(ReportAddressFor(url));
}

void CSafetyFilterCommands::OnSafetyFilterSettings()
{
    m_pHost->ShowOptionsDialog(CPT_PhishingSettings::kOptionsPageIndex);
}
