#include "PageSafety.h"

#include "BrowserViewHost.h"
#include "OrvDoc.h"

#include "platform/framework/MessagePump.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/View.h"
#include "platform/os/UnaskedWindows.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebControlTypes.h"
#include "safety/PhishingLookup.h"
#include "safety/SafetyDialogs.h"
#include "settings/FrameSettings.h"
#include "system/UrlParts.h"
#include "updates/UpdateFlags.h"

#include <QPointer>

PageSafety::PageSafety(CView& view, orv::webcontrol::WebBrowser& browser, PageSafetyHost& host, State state)
    : m_view(view), m_browser(browser), m_host(host), m_state(state)
{
}

bool PageSafety::ShowsAddress(const QString& url) const
{
    const auto* doc = dynamic_cast<const COrvDoc*>(m_view.GetDocument());
    return doc && doc->GetUrl().trimmed().compare(url.trimmed(), Qt::CaseInsensitive) == 0;
}

// ---- Reported sites -------------------------------------------------------------------------

void PageSafety::CheckReportedSite(const QString& url)
{
    // The page the user has just been sent away from may still complete: it is not warned of again.
    if (!m_strLeftReportedUrl.isEmpty()) {
        if (m_strLeftReportedUrl == url) {
            m_state.phishingState = 1;
            return;
        }
        m_strLeftReportedUrl.clear();
    }
    // The completion's check of an address whose online answer is still on the way waits for it.
    if (!m_strPendingSafetyUrl.isEmpty() && m_strPendingSafetyUrl == url) {
        m_state.phishingState = 0;
        return;
    }
    m_strPendingSafetyUrl.clear();
    m_state.phishingState = LookupPhishingCache(url);
    if (m_state.phishingState == 0) {
        // The lookup runs on a worker; the navigation goes on and the verdict is acted on when it
        // arrives, as long as the tab still shows that address and nothing reset its state.
        QPointer<PageSafety> self(this);
        m_state.phishingState = StartUrlCheckOnline(url, this, [self, url](int verdict) {
            if (!self || self->m_strPendingSafetyUrl != url)
                return;
            self->m_strPendingSafetyUrl.clear();
            if (self->m_state.phishingState != 0)
                return;
            if (!self->ShowsAddress(url))
                return;
            // A navigation started while the reported page is still on its way can be overtaken
            // by it; the page's completion acts on the verdict instead (it is in the cache now).
            if (verdict == 2 && self->m_browser.ReadyState() != READYSTATE_COMPLETE
                && g_Settings.m_bEnableCaching)
                return;
            self->m_state.phishingState = verdict;
            if (CBrowserViewHost* host = BrowserViewHost())
                host->RefreshStatusPanes();
            if (verdict == 2)
                self->ActOnReportedSite(url);
        });
        if (m_state.phishingState == 0)
            m_strPendingSafetyUrl = url;
    }
    if (m_state.phishingState != 2)
        return;
    // Called from the engine's navigation events: the warning is modal, so it runs after them.
    QPointer<PageSafety> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, url] {
            // The engine's navigation events come when the page gets to them.
            const orv::os::UnaskedWork unasked;
            if (self && self->m_state.phishingState == 2)
                self->ActOnReportedSite(url);
        },
        Qt::QueuedConnection);
}

void PageSafety::ActOnReportedSite(const QString& url)
{
    CBrowserViewHost* host = BrowserViewHost();
    switch (g_Settings.m_bPrefferedActions) {
    case 2:
        m_state.phishingState = 1;
        if (host)
            host->RemoveAddressHistory(url);
        m_host.GoHome();
        m_strLeftReportedUrl = url;
        break;
    case 3: {
        m_state.securityLabel = ResString(57068) + QStringLiteral("  ");
        if (host) {
            host->RefreshLayout();
            host->RedrawNavigateBar();
            host->RepaintAddressBox();
            host->RefreshStatusPanes();
        }
        // The check goes with its view, which may close in the pump.
        const QPointer<PageSafety> alive(this);
        PumpPendingMessages();
        if (!alive || m_view.IsDestroyed())
            return;
        CPT_PhishingFound warning(m_view.window());
        warning.m_strUrl = url;
        warning.m_nChoice = 0;
        const bool leave = warning.DoModal() == IDOK && warning.m_nChoice == 0;
        if (leave && alive && !m_view.IsDestroyed()) {
            m_state.phishingState = 1;
            if (CBrowserViewHost* after = BrowserViewHost())
                after->RemoveAddressHistory(url);
            m_host.GoHome();
            m_strLeftReportedUrl = url;
        }
        break;
    }
    default:
        break;
    }
}

// ---- Secure connection ----------------------------------------------------------------------

QString PageSafety::CertificateOwner(const QString& url) const
{
    if (url.isEmpty() || url.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0
        || url.compare(QLatin1String("http://localhost"), Qt::CaseInsensitive) == 0)
        return {};
    if (!g_bInternetConnected.load())
        return {};
    if (!m_state.securityText.isEmpty())
        return m_state.certificateCache;
    return SecureServerOwner(url, m_browser.IsSecure());
}

QString PageSafety::SecureServerOwner(const QString& url, bool shownSecure)
{
    const UrlParts parts(url);
    if (parts.m_strHost.isEmpty() || parts.m_nPort != 443)
        return {};
    // Port 443 alone is no secure connection: only a page the engine shows over https with a
    // certificate it accepted.
    if (parts.m_strScheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || !shownSecure)
        return {};
    QString owner = parts.m_strHost;
    owner.remove(QStringLiteral("www."));
    if (!owner.isEmpty())
        owner[0] = owner[0].toUpper();
    return owner.left(25);
}

QString PageSafety::SecurityTextOf(const QString& owner)
{
    if (owner.isEmpty())
        return {};
    QString text = QStringLiteral("Secure connection to ") + owner;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QStringLiteral("(null)"), ResString(57069));
    return text;
}

void PageSafety::UpdateCertificate(const QString& location)
{
    const QString owner = CertificateOwner(location);
    m_state.certificateCache = owner;
    m_state.securityLabel = owner;
    m_state.securityText = owner.isEmpty() ? owner : SecurityTextOf(owner);
}
