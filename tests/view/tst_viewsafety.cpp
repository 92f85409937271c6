// The Safety Filter on the real engine: a tab checks its own address against the lookup service
// (a local HTTPS server) while the page loads, and acts on the verdict when it arrives.

#include "ViewTestKit.h"

#include "platform/framework/Dialog.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "safety/PhishingCache.h"
#include "safety/PhishingLookup.h"
#include "safety/SafetyDialogs.h"
#include "updates/UpdateFlags.h"
#include "settings/FrameSettings.h"
#include "settings/ServiceAddresses.h"

#include "HttpServer.h"
#include "TestEnvironment.h"
#include "TlsIdentity.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

QByteArray page(const QByteArray& title)
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body>" + title
           + "</body></html>";
}

} // namespace

class TestViewSafety : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_pages;
    QTemporaryDir m_certificates;
    std::unique_ptr<orvtest::HttpServer> m_lookup;
    std::unique_ptr<viewtest::TabsFixture> m_tabs;

    QString docUrl(COrvView* view) const { return view->GetOrvDoc() ? view->GetOrvDoc()->GetUrl() : QString(); }

private slots:
    void initTestCase()
    {
        const orvtest::TlsIdentity identity = orvtest::makeSelfSignedIdentity(m_certificates.path());
        QVERIFY2(identity.ok(), qPrintable(identity.error));
        SetPhishingLookupCaFileForTests(identity.certificateFile);
        m_lookup = std::make_unique<orvtest::HttpServer>(identity.certificateFile, identity.keyFile);
        // Addresses holding "bad" are reported; the rest are not in the database.
        m_lookup->route(QStringLiteral("/checkurl/*"), [](const orvtest::HttpRequest& request) {
            const QByteArray encoded = request.target.mid(int(qstrlen("/checkurl/")));
            const QByteArray address = QByteArray::fromBase64(QByteArray::fromPercentEncoding(encoded));
            return orvtest::HttpResponse::ok(address.contains("bad")
                                                 ? "<in_database>true</in_database><verified>true</verified>"
                                                   "<phish_id>9</phish_id>"
                                                 : "<in_database>false</in_database>");
        });
        QVERIFY(SetServiceAddress(ServiceAddress::PhishingLookup, m_lookup->url("/checkurl/").toString()));
        m_pages.addPage(QStringLiteral("/home.html"), page("Home"));
        m_pages.addPage(QStringLiteral("/bad.html"), page("Bad"));
        m_pages.addPage(QStringLiteral("/good.html"), page("Good"));
        HKEY key = nullptr;
        QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"), 0,
                                QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                 ERROR_SUCCESS);
        orv::registry::values::writeString(key, QStringLiteral("Start Page"), m_pages.url("/home.html").toString());
        RegCloseKey(key);
    }

    void init()
    {
        g_Settings = FrameSettings();
        g_Settings.Startup = 1;
        g_bInternetConnected = 1;
        g_Settings.m_bEnableSafetyFilter = 1;
        g_Settings.m_bCheckWebSites = 1;
        g_Settings.m_bEnableCaching = 1;
        g_Settings.m_iUpdateDays = 5;
        g_Settings.m_iMaxSize = 4000;
        PhishingCacheText().clear();
        m_lookup->clearRequests();
        m_tabs = std::make_unique<viewtest::TabsFixture>();
        QVERIFY(m_tabs->exposed);
    }
    void cleanup() { m_tabs.reset(); }

    // Deny access: the reported page is left for the home page once the answer is in.
    void reportedSiteIsLeftForHome()
    {
        g_Settings.m_bPrefferedActions = 2;
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_pages.url("/good.html")));
        QSignalSpy pages(&viewtest::browserOf(view), &orv::webcontrol::WebBrowser::DocumentComplete);
        OpenUrlInTab(TRUE, m_pages.url("/bad.html").toString(), FALSE, FALSE, TRUE);
        QVERIFY(browsertest::waitForTopLevel(pages, m_pages.url("/home.html")));
        QVERIFY(!m_pages.requestsFor(QStringLiteral("/home.html")).isEmpty());
        QVERIFY(PhishingCacheText().contains(PhishingCacheKey(m_pages.url("/bad.html").toString())));
    }

    void warning_data()
    {
        QTest::addColumn<bool>("continueToSite");
        QTest::newRow("close the page") << false;
        QTest::newRow("continue to the site") << true;
    }
    // Warn: the warning shows the address; closing sends the tab home, continuing keeps the page
    // with its red label, and the completion does not check it again.
    void warning()
    {
        QFETCH(bool, continueToSite);
        g_Settings.m_bPrefferedActions = 3;
        CDialogResponder responder;
        QString shown;
        responder.setAnswerFunction([&](CDialog& dialog) {
            if (auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CPT_PhishingFound::IDC_ADDRESS)))
                shown = edit->text();
            if (continueToSite)
                qobject_cast<QRadioButton*>(dialog.GetDlgItem(CPT_PhishingFound::IDC_CONTINUE))->click();
            return IDOK;
        });
        COrvView* view = nullptr;
        const QString bad = m_pages.url("/bad.html").toString();
        QVERIFY(viewtest::openAndWait(view, FALSE, m_pages.url("/good.html")));
        QTRY_COMPARE_WITH_TIMEOUT(view->m_nPhishingState, 1, orvtest::kSlowWorkMs);
        QSignalSpy pages(&viewtest::browserOf(view), &orv::webcontrol::WebBrowser::DocumentComplete);
        OpenUrlInTab(TRUE, bad, FALSE, FALSE, TRUE);
        if (continueToSite) {
            QTRY_COMPARE_WITH_TIMEOUT(responder.templates(), QList<UINT>{CPT_PhishingFound::IDD}, orvtest::kSlowWorkMs);
            QCOMPARE(view->m_nPhishingState, 2);
            QCOMPARE(docUrl(view), bad);
            // The completion (before or after the answer) neither asks again nor warns again.
            QVERIFY(pages.count() > 0 || pages.wait(orvtest::kSlowWorkMs));
            QCOMPARE(view->m_nPhishingState, 2);
            QCOMPARE(responder.templates(), QList<UINT>{CPT_PhishingFound::IDD});
            QCOMPARE(m_lookup->requestCount(), 2);
        } else {
            QVERIFY(browsertest::waitForTopLevel(pages, m_pages.url("/home.html")));
            QCOMPARE(responder.templates(), QList<UINT>{CPT_PhishingFound::IDD});
        }
        QCOMPARE(shown, bad);
    }

    // The label of a secure page: the server's name by the address's port 443, shown only for a page
    // the engine shows over https with a certificate it accepted.
    void certificateOwner_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("shownSecure");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("text");
        QTest::newRow("https") << "https://www.example.com/a" << true << "Example.com"
                               << "Secure connection to Example.com";
        QTest::newRow("explicit 443") << "https://shop.example.org:443/" << true << "Shop.example.org"
                                      << "Secure connection to Shop.example.org";
        QTest::newRow("every www. goes, 25 characters")
            << "https://www.accounts.www.very-long-example-name.com/" << true << "Accounts.very-long-exampl"
            << "Secure connection to Accounts.very-long-exampl";
        QTest::newRow("other port") << "https://www.example.com:8443/" << true << "" << "";
        QTest::newRow("certificate not accepted") << "https://www.example.com/" << false << "" << "";
        QTest::newRow("plain http on 443") << "http://www.example.com:443/" << true << "" << "";
        QTest::newRow("plain http") << "http://www.example.com/" << false << "" << "";
        QTest::newRow("not an address") << "www.example.com" << true << "" << "";
    }
    void certificateOwner()
    {
        QFETCH(QString, address);
        QFETCH(bool, shownSecure);
        QFETCH(QString, owner);
        QFETCH(QString, text);
        QCOMPARE(PageSafety::SecureServerOwner(address, shownSecure), owner);
        QCOMPARE(PageSafety::SecurityTextOf(owner), text);
    }

    void securityTextMarksWhatIsNotAccessible()
    {
        QCOMPARE(PageSafety::SecurityTextOf(QStringLiteral("A\tB (null)")),
                 QStringLiteral("Secure connection to A B [not accessible]"));
    }

    // Without an internet connection at start no page gets a label, not even one whose owner was
    // already found during its navigation; a plain page gets none either way.
    void noLabelWithoutConnectionAtStart_data()
    {
        QTest::addColumn<int>("connected");
        QTest::addColumn<QString>("owner");
        QTest::newRow("connected") << 1 << "Example.com";
        QTest::newRow("not connected") << 0 << "";
    }
    void noLabelWithoutConnectionAtStart()
    {
        QFETCH(int, connected);
        QFETCH(QString, owner);
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_pages.url("/good.html")));
        g_bInternetConnected = connected;
        view->UpdateCertificate(m_pages.url("/good.html").toString());
        QVERIFY(view->m_strSecurityLabel.isEmpty());
        QVERIFY(view->m_strSecurityText.isEmpty());
        // The owner found earlier in this navigation.
        view->m_strCertCache = QStringLiteral("Example.com");
        view->m_strSecurityText = QStringLiteral("Secure connection to Example.com");
        view->UpdateCertificate(QStringLiteral("https://www.example.com/"));
        QCOMPARE(view->m_strSecurityLabel, owner);
        QCOMPARE(view->m_strSecurityText, PageSafety::SecurityTextOf(owner));
    }

    // A page not in the database keeps loading; its verdict is kept, so the next visit asks
    // the cache only.
    void notReportedIsAskedOnce()
    {
        g_Settings.m_bPrefferedActions = 3;
        CDialogResponder responder;
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_pages.url("/good.html")));
        QTRY_COMPARE_WITH_TIMEOUT(view->m_nPhishingState, 1, orvtest::kSlowWorkMs);
        QCOMPARE(m_lookup->requestCount(), 1);
        QVERIFY(viewtest::openAndWait(view, TRUE, m_pages.url("/good.html")));
        QCOMPARE(view->m_nPhishingState, 1);
        QCOMPARE(m_lookup->requestCount(), 1);
        QVERIFY(responder.templates().isEmpty());
    }
};

ORV_TEST_MAIN(TestViewSafety)
#include "tst_viewsafety.moc"
