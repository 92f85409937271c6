// Nothing goes to a host the user did not ask for. With the system's proxy set to a proxy that
// logs what reaches it (local addresses bypass it), the program as it starts, with what a fresh
// profile holds, browses local sites whose pages have no icon: the proxy sees no request. Then it
// opens a video site's page, which the proxy stands in for, and shows it in Video View: the proxy
// sees requests for that site alone.

#include "AppRunFixture.h"
#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "ScopedEnv.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "view/SiteIcon.h"

#include "platform/framework/Dialog.h"
#include "platform/registry/AppProfile.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QFile>
#include <QJsonValue>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr int kVideoViewButton = 57545;
constexpr int kBrowserViewButton = 57546;
constexpr int kRemoveNoiseCommand = 57901;

QByteArray page(const QByteArray& title, const QByteArray& body = {})
{
    return "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>";
}

// The program as it starts; dialogs (the start-up dialog) are cancelled as a user may.
struct Run : orvtest::AppRun
{
    CDialogResponder dialogs;

    Run()
    {
        dialogs.setAnswerFunction([](CDialog&) { return int(IDCANCEL); });
        start();
    }
};

QString iconFileOf(const QUrl& page)
{
    return SiteIconCacheFolder() + SiteIconCacheFileName(SiteIconAddress(page.toString()));
}

// The Navigate bar's button of the command, clicked as the user clicks it.
bool clickNavigateButton(CMainFrame* frame, int command)
{
    orv::toolkit::CommandBar* bar = frame ? frame->m_pNavigateBar : nullptr;
    for (int i = 0; bar && i < bar->controlCount(); ++i) {
        orv::toolkit::Control* control = bar->controlAt(i);
        QWidget* button = control && control->id() == command ? control->widget() : nullptr;
        if (button && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// The menu entry of the command anywhere below the bar's menus.
orv::toolkit::Control* menuEntry(orv::toolkit::CommandBar* bar, int command)
{
    for (int i = 0; bar && i < bar->controlCount(); ++i) {
        orv::toolkit::Control* control = bar->controlAt(i);
        if (control && control->id() == command)
            return control;
        if (orv::toolkit::Control* below = control ? menuEntry(control->popupBar(), command) : nullptr)
            return below;
    }
    return nullptr;
}

// The menu entry of the command (View > Video View > Remove Noise), chosen.
bool chooseMenuEntry(CMainFrame* frame, int command)
{
    orv::toolkit::Control* entry = frame ? menuEntry(frame->m_pMenuBar, command) : nullptr;
    if (!entry)
        return false;
    entry->action()->trigger();
    return true;
}

QStringList targets(const QList<orvtest::HttpRequest>& requests)
{
    QStringList seen;
    for (const orvtest::HttpRequest& request : requests)
        seen << QString::fromLatin1(request.method + ' ' + request.target);
    return seen;
}

} // namespace

class TestUnaskedRequests : public QObject
{
    Q_OBJECT

    orvtest::HttpServer m_site;
    orvtest::HttpServer m_otherSite;
    orvtest::HttpServer m_services;
    orvtest::HttpServer m_proxy; // every request that reaches it went through the proxy
    std::vector<std::unique_ptr<orvtest::ScopedEnv>> m_environment;

    // Typed into the address box, Enter; true once the page is in.
    bool visit(Run& run, const QUrl& address)
    {
        COrvView* tab = run.view();
        CComboBoxURL* box = GetAddressCombo();
        if (!tab || !box)
            return false;
        QSignalSpy done(tab->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QLineEdit* edit = box->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, address.toString());
        QTest::keyClick(edit, Qt::Key_Return);
        return browsertest::waitForTopLevel(done, address);
    }

    // The site's icon is settled: in its file, or asked for through the proxy.
    bool iconSettled(const QUrl& page) const { return QFile::exists(iconFileOf(page)) || m_proxy.requestCount() > 0; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_site.isListening() && m_otherSite.isListening() && m_services.isListening() && m_proxy.isListening());
        orvtest::PlaceSupportFiles();
        const QByteArray proxy = "http://" + m_proxy.authority().toLatin1();
        for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                 "FTP_PROXY", "ALL_PROXY"})
            m_environment.push_back(std::make_unique<orvtest::ScopedEnv>(name, proxy));
        for (const char* name : {"no_proxy", "NO_PROXY"})
            m_environment.push_back(std::make_unique<orvtest::ScopedEnv>(name, QByteArray("127.0.0.1")));

        m_site.addPage(QStringLiteral("/one.html"),
                       page("One", "<a id=\"two\" href=\"/two.html\" style=\"display:block;width:200px;height:40px\">two</a>"));
        m_site.addPage(QStringLiteral("/two.html"), page("Two"));
        m_otherSite.addPage(QStringLiteral("/three.html"), page("Three"));
        // The video site's page: what the proxy answers for it.
        m_proxy.addPage(QStringLiteral("/index/clip.html"),
                        page("Clip", "<script>var contentId = \"abc123\";</script><p>a clip</p>"));
        // The services the program offers turned on as a fresh profile holds them (the update and
        // alert checks, the first-run page) are the user's own: they go to a local site here, so
        // the proxy sees only what nobody asked for.
        CAppProfile profile(QStringLiteral("Orvella"));
        profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
        for (const char* service : {"UpdateDescription", "AlertDescription", "FirstRunPage"})
            QVERIFY(profile.WriteProfileString(QStringLiteral("Services"), QString::fromLatin1(service),
                                               m_services.url(QStringLiteral("/%1/").arg(QString::fromLatin1(service))).toString()));
    }

    void browsingLocalSitesWithoutIconsSendsNothingElsewhere()
    {
        Run run;
        QVERIFY(run.started);
        // The start's prompts come first, as a user meets them: the first-run page opens in a tab
        // of its own, and the pages are browsed in the tab shown then.
        QTRY_VERIFY(!g_Settings.bFirstRun.isEmpty());
        QTRY_VERIFY(run.view() && run.view()->GetBrowserApp()->ReadyState() == READYSTATE_COMPLETE);

        const QUrl one = m_site.url(QStringLiteral("/one.html"));
        QVERIFY(visit(run, one));
        QTRY_VERIFY(iconSettled(one));

        // A link clicked to another page of the site.
        orv::webcontrol::WebBrowser& browser = *run.view()->GetBrowserApp();
        QSignalSpy done(&browser, &orv::webcontrol::WebBrowser::DocumentComplete);
        QTest::mouseClick(browsertest::inputWidget(browser), Qt::LeftButton, {},
                          browsertest::centreOf(browser, QStringLiteral("two")));
        QVERIFY(browsertest::waitForTopLevel(done, m_site.url(QStringLiteral("/two.html"))));

        // Another site without an icon.
        const QUrl three = m_otherSite.url(QStringLiteral("/three.html"));
        QVERIFY(visit(run, three));
        QTRY_VERIFY(iconSettled(three));

        QVERIFY2(m_proxy.requestCount() == 0, qPrintable(targets(m_proxy.requests()).join(QStringLiteral(", "))));
        // Each site was asked for its own icon, and the tab shows the icon for sites without one.
        QVERIFY(!m_site.requestsFor(QStringLiteral("/favicon.ico")).isEmpty());
        QVERIFY(!m_otherSite.requestsFor(QStringLiteral("/favicon.ico")).isEmpty());
        COrvView* shown = run.view();
        QCOMPARE(shown->GetBrowserApp()->LocationURL(), three.toString());
        QTRY_VERIFY(!shown->m_hPageIcon.isNull() && shown->m_hPageIcon.cacheKey() != shown->m_hDefaultIcon.cacheKey());

        // A video site's page, which the proxy stands in for, then Video View over it as the user
        // turns to it: the Navigate bar's Video View button and back, Remove Noise and back.
        // Video View's own page shows the site's player, and nothing goes to any host but the
        // site's own.
        const QUrl clip(QStringLiteral("http://www.clipshare.example/index/clip.html"));
        QVERIFY(visit(run, clip));
        COrvView* tab = run.view();
        orv::webcontrol::WebBrowser& clipBrowser = *tab->GetBrowserApp();
        QSignalSpy loads(&clipBrowser, &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(clickNavigateButton(run.frame(), kVideoViewButton));
        QVERIFY(tab->m_bVideoView);
        // The page comes again in Video View, and its video is found.
        QVERIFY(browsertest::waitForTopLevel(loads, clip));
        QCOMPARE(int(tab->m_arrPageVideos.size()), 1);
        loads.clear();
        QVERIFY(clickNavigateButton(run.frame(), kBrowserViewButton));
        QVERIFY(!tab->m_bVideoView);
        QVERIFY(browsertest::waitForTopLevel(loads, clip));
        // View > Video View > Remove Noise shows the video in Video View's own page.
        QVERIFY(chooseMenuEntry(run.frame(), kRemoveNoiseCommand));
        QVERIFY(tab->m_bVideoView);
        QVERIFY(browsertest::waitForScript(clipBrowser, QStringLiteral(
            "var t = document.querySelector('table[style*=\"background-image\"]');"
            "return t !== null && t.style.backgroundImage.indexOf('data:image/png') >= 0"
            "  && document.querySelector('embed[src=\"http://embed.clipshare.example/abc123\"]') !== null;")));
        // And back to Browser View.
        loads.clear();
        QVERIFY(clickNavigateButton(run.frame(), kBrowserViewButton));
        QVERIFY(!tab->m_bVideoView);
        QVERIFY(browsertest::waitForTopLevel(loads, clip));

        // The site's page and icon, and the player of the video, from the site's own player host
        // (which the README names): nothing else.
        QVERIFY(!m_proxy.requestsFor(QStringLiteral("/index/clip.html")).isEmpty());
        const QStringList siteHosts{clip.host(), QStringLiteral("embed.clipshare.example")};
        for (const orvtest::HttpRequest& request : m_proxy.requests())
            QVERIFY2(siteHosts.contains(QUrl(QString::fromLatin1(request.target)).host()),
                     qPrintable(targets(m_proxy.requests()).join(QStringLiteral(", "))));
    }
};

ORV_TEST_MAIN(TestUnaskedRequests)
#include "tst_unaskedrequests_web.moc"
