// A page that cannot be loaded says in the tab what happened, in place of the engine's own page:
// working offline and how to go online, a certificate that is not trusted and why, a server that
// refuses the connection, a name nobody knows, a site that redirects without end.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "TlsIdentity.h"

#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "view/ContentFilter.h"
#include "view/OrvView.h"

#include "platform/inet/InetState.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Command id that pickWorkOffline looks up in the frame's menu bar; the menu entry has to carry
// this id for the tests to reach Work Offline at all.
constexpr UINT ID_WORK_OFFLINE = 131;
// No name service is asked for it: the engine is told it does not exist.
const QString kUnknownHost = QStringLiteral("unknown-site.test");

// Runs a script in the tab's page and returns the text of the element with the given id, or an
// empty string when the page has no such element yet, so the QTRY checks can poll it until the
// error page is in place.
QString shownText(COrvView* view, const QString& id)
{
    return browsertest::call(*view->GetBrowserApp(),
                             QStringLiteral("var e = document.getElementById('%1'); return e ? e.textContent : '';").arg(id))
        .toString();
}

// File > Work Offline, as the menu runs it.
bool pickWorkOffline(mainframe_test::ShownFrame& run)
{
    // A null result means the menu bar has no entry with that id; returning false lets the
    // caller's QVERIFY fail instead of dereferencing null.
    orv::toolkit::Control* entry = run.frame->m_pMenuBar->findControl(ID_WORK_OFFLINE, true);
    if (!entry)
        return false;
    // Triggering the action runs what choosing the entry runs, so a second call switches back, as
    // offlinePageTellsHowToGoOnline checks with isWorkingOffline.
    entry->action()->trigger();
    return true;
}

// Typed into the address box, Enter; true once the tab's page is done with, loaded or not.
bool typeAddress(COrvView* view, const QUrl& address)
{
    // The spy exists before Enter is pressed, so a DocumentComplete raised while the keys are
    // still being handled is not lost.
    QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
    QLineEdit* edit = GetAddressCombo()->lineEdit();
    edit->setFocus();
    // With the old address selected, the typed text replaces it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, address.toString());
    QTest::keyClick(edit, Qt::Key_Return);
    return browsertest::waitForTopLevel(done);
}

} // namespace

class TestErrorPages : public QObject
{
    Q_OBJECT

    orvtest::HttpServer m_server;
    // Made in initTestCase, because the server needs the certificate and key files that
    // makeSelfSignedIdentity writes first.
    std::unique_ptr<orvtest::HttpServer> m_secure;
    QTemporaryDir m_identityFolder;
    // Port of a server that lived only inside initTestCase; the "connection refused" row sends its
    // request there once that server is gone.
    quint16 m_closedPort = 0;
    // Held for the whole test object, so the resolver rule set in initTestCase stays in the
    // environment while the tabs load.
    std::optional<orvtest::ScopedEnv> m_engineFlags;

private slots:
    void initTestCase()
    {
        // Before the engine starts.
        m_engineFlags.emplace("QTWEBENGINE_CHROMIUM_FLAGS",
                              QByteArray("--host-resolver-rules=MAP ") + kUnknownHost.toLatin1() + " ~NOTFOUND");
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/one.html"), "<html><head><title>One</title></head><body>one</body></html>");
        m_server.addPage(QStringLiteral("/two.html"), "<html><head><title>Two</title></head><body>two</body></html>");
        m_server.addPage(QStringLiteral("/ads/one.html"), "<html><head><title>Ads</title></head><body>ads</body></html>");
        // The address redirects to itself, so following it never reaches a page; this feeds the
        // "redirects without end" row.
        m_server.addRedirect(QStringLiteral("/loop"), 302, "/loop");
        const orvtest::TlsIdentity identity = orvtest::makeSelfSignedIdentity(m_identityFolder.path());
        QVERIFY2(identity.ok(), qPrintable(identity.error));
        m_secure = std::make_unique<orvtest::HttpServer>(identity.certificateFile, identity.keyFile);
        QVERIFY(m_secure->isListening());
        m_secure->addPage(QStringLiteral("/secret.html"), "<html><body>secret</body></html>");
        // Only its port is kept: the server is destroyed when initTestCase returns, and the
        // address built from the port is then expected to be refused.
        orvtest::HttpServer closed;
        m_closedPort = closed.port();
    }

    void failedPageSaysWhatHappened_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("detail");
        // Empty in every row but the content filter one; the test turns it into g_UrlFilterList,
        // so the other rows load with no filter entries.
        QTest::addColumn<QString>("filterEntry");
        QTest::newRow("self-signed certificate")
            << m_secure->url(QStringLiteral("/secret.html")) << QStringLiteral("The certificate of 127.0.0.1 is not trusted.")
            << QStringLiteral("It is not signed by a certificate authority this computer trusts") << QString();
        QTest::newRow("connection refused")
            << QUrl(QStringLiteral("http://127.0.0.1:%1/page.html").arg(m_closedPort))
            << QStringLiteral("The server at 127.0.0.1 refused the connection.")
            << QStringLiteral("No program there takes connections on port %1.").arg(m_closedPort) << QString();
        QTest::newRow("name not found") << QUrl(QStringLiteral("http://%1/page.html").arg(kUnknownHost))
                                        << QStringLiteral("The server name %1 could not be found.").arg(kUnknownHost)
                                        << QStringLiteral("Check the address for a typing error.") << QString();
        QTest::newRow("redirects without end") << m_server.url(QStringLiteral("/loop"))
                                               << QStringLiteral("127.0.0.1 sends the page on without end.")
                                               << QStringLiteral("too many times") << QString();
        // "/ads/" is part of the path "/ads/one.html", so with it as the filter's only entry the
        // page is blocked before it loads.
        QTest::newRow("blocked by the content filter")
            << m_server.url(QStringLiteral("/ads/one.html")) << QStringLiteral("This page is blocked by the content filter.")
            << QStringLiteral("Its address holds \"/ads/\", an entry of the content filter's list.")
            << QStringLiteral("/ads/");
    }
    void failedPageSaysWhatHappened()
    {
        QFETCH(QUrl, address);
        QFETCH(QString, headline);
        QFETCH(QString, detail);
        QFETCH(QString, filterEntry);
        // The list as the Content Filter dialog leaves it.
        g_UrlFilterList = filterEntry.isEmpty() ? QStringList() : QStringList{filterEntry};
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        // A page is loaded first so that the failing address is typed over a working tab, as a
        // person would do it.
        COrvView* view = mainframe_test::openTab(m_server.url(QStringLiteral("/one.html")));
        QVERIFY(view);
        QVERIFY(typeAddress(view, address));
        // QTRY, because the error text can appear after typeAddress has returned.
        QTRY_COMPARE(shownText(view, QStringLiteral("headline")), headline);
        // Checked with contains, so the detail may carry more text than the row gives; on failure
        // the message shows what was actually there.
        QVERIFY2(shownText(view, QStringLiteral("detail")).contains(detail), qPrintable(shownText(view, QStringLiteral("detail"))));
        // The page stands for the address that failed, and says nothing of a site that moved.
        QCOMPARE(view->GetBrowserApp()->LocationURL(), address.toString());
        // Headline and detail are searched together, so the words are absent from both; this
        // matters most for the redirect row.
        const QString all = shownText(view, QStringLiteral("headline")) + shownText(view, QStringLiteral("detail"));
        QVERIFY(!all.contains(QLatin1String("moved")) && !all.contains(QLatin1String("temporarily")));
    }

    // Offline, a page says it is not there while working offline and how to go online; online
    // again, its reload brings it.
    void offlinePageTellsHowToGoOnline()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = mainframe_test::openTab(m_server.url(QStringLiteral("/one.html")));
        QVERIFY(view);
        QVERIFY(pickWorkOffline(run));
        QVERIFY(orv::inet::isWorkingOffline());
        // The request list is emptied so the later counts hold only what was asked for after going
        // offline.
        m_server.clearRequests();
        const QUrl two = m_server.url(QStringLiteral("/two.html"));
        QVERIFY(typeAddress(view, two));
        QTRY_COMPARE(shownText(view, QStringLiteral("headline")),
                     QStringLiteral("This page is not available while working offline."));
        QVERIFY2(shownText(view, QStringLiteral("retry")).contains(QLatin1String("untick Work Offline in the File menu")),
                 qPrintable(shownText(view, QStringLiteral("retry"))));
        // No request reached the server, so the offline text came from the program and not from
        // the site.
        QCOMPARE(m_server.requestsFor(QStringLiteral("/two.html")).size(), 0);

        QVERIFY(pickWorkOffline(run));
        QVERIFY(!orv::inet::isWorkingOffline());
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        QSignalSpy done(&browser, &orv::webcontrol::WebBrowser::DocumentComplete);
        // The click lands on the centre of the page's element with id "reload".
        QTest::mouseClick(browsertest::inputWidget(browser), Qt::LeftButton, {},
                          browsertest::centreOf(browser, QStringLiteral("reload")));
        QVERIFY(browsertest::waitForTopLevel(done, two));
        QTRY_COMPARE(browser.LocationName(), QStringLiteral("Two"));
        // Exactly one request: the reload fetched the page once, now that the program is online
        // again.
        QCOMPARE(m_server.requestsFor(QStringLiteral("/two.html")).size(), 1);
    }
};

ORV_TEST_MAIN(TestErrorPages)
#include "tst_errorpages_web.moc"
