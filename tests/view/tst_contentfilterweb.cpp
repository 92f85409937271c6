// The content filter, the user style sheet and offline mode on the real engine with a local
// server: a blocked image shows as the transparent pixel and never reaches the server, an
// unblocked one loads as itself, frames' images are filtered too.

#include "view/ContentFilter.h"
#include "view/InetTools.h"

#include "platform/webcontrol/WebBrowser.h"
#include "platform/registry/Registry.h"
#include "system/FolderHelpers.h"

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "TestImages.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using orv::webcontrol::WebBrowser;
using browsertest::call;
using browsertest::loadAndWait;

namespace {
// The engine takes the program's schemes before the application object exists.
const bool g_schemeRegistered = [] {
    // Runs during static initialization, before main creates the application object; the lambda's
    // result only records that the call was made.
    RegisterContentFilterScheme();
    return true;
}();

// Script run in the page: it maps each image id to its natural size as "WxH", first for the top
// document and then for the images inside the frame with id f; a frame whose document the script
// cannot reach adds nothing.
const QString kSizes = QStringLiteral(
    "var out = {}; var doc = document;"
    "for (var img of doc.images) out[img.id] = img.naturalWidth + 'x' + img.naturalHeight;"
    "var f = doc.getElementById('f');"
    "if (f && f.contentDocument) for (var img of f.contentDocument.images)"
    "  out[img.id] = img.naturalWidth + 'x' + img.naturalHeight;"
    "return out;");
} // namespace

class TestContentFilterWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    CFilterContent m_filter;

private slots:
    void initTestCase()
    {
        // Reading the flag ties this test to the registration that ran during static
        // initialization.
        QVERIFY(g_schemeRegistered);
        m_server.addPage(QStringLiteral("/page.html"),
                         "<html><head><link rel='icon' href='data:,'><title>Images</title></head><body>"
                         "<img id='blocked' src='/ads/banner.png'><img id='ok' src='/img/ok.png'>"
                         "<img id='caseDiffers' src='/ADS/upper.png'>"
                         "<iframe id='f' src='/frame.html'></iframe></body></html>");
        m_server.addPage(QStringLiteral("/frame.html"),
                         "<html><body><img id='inner' src='/ads/inner.png'><img id='innerOk' src='/img/inner.png'>"
                         "</body></html>");
        // Every image path serves the same 2x3 red PNG, so "2x3" means the server's image loaded
        // and "1x1" means the filter put its pixel in its place.
        for (const char* path : {"/ads/banner.png", "/img/ok.png", "/ADS/upper.png", "/ads/inner.png", "/img/inner.png"})
            m_server.route(QString::fromLatin1(path), orvtest::HttpResponse::ok(orvtest::redPng(2, 3), "image/png"));
        m_server.addPage(QStringLiteral("/styled.html"),
                         "<html><head><link rel='icon' href='data:,'><title>Styled</title></head>"
                         "<body><p id='p'>text</p></body></html>");
        // The filter stays registered for every test in the class and is unregistered in
        // cleanupTestCase, before the member it points to is destroyed.
        RegisterContentFilter(&m_filter);
    }

    void cleanupTestCase()
    {
        UnregisterContentFilter(&m_filter);
    }

    void blockedImagesShowThePixel()
    {
        // The filter list is process-wide, so each test sets it before loading; "/ads/" matches
        // banner.png and the frame's inner.png, but the caseDiffers check expects /ADS/upper.png
        // to load.
        g_UrlFilterList = {QStringLiteral("/ads/")};
        // Cleared so that the request counts below cover only this load.
        m_server.clearRequests();
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/page.html"))));
        const QJsonObject sizes = call(browser, kSizes).toObject();
        QCOMPARE(sizes.value(QStringLiteral("blocked")).toString(), QStringLiteral("1x1"));
        QCOMPARE(sizes.value(QStringLiteral("ok")).toString(), QStringLiteral("2x3"));
        QCOMPARE(sizes.value(QStringLiteral("caseDiffers")).toString(), QStringLiteral("2x3"));
        QCOMPARE(sizes.value(QStringLiteral("inner")).toString(), QStringLiteral("1x1"));
        QCOMPARE(sizes.value(QStringLiteral("innerOk")).toString(), QStringLiteral("2x3"));
        // A blocked address must not be fetched at all; replacing it in the page is not enough.
        QVERIFY(m_server.requestsFor(QStringLiteral("/ads/banner.png")).isEmpty());
        QVERIFY(m_server.requestsFor(QStringLiteral("/ads/inner.png")).isEmpty());
        QCOMPARE(m_server.requestsFor(QStringLiteral("/img/ok.png")).size(), 1);
    }

    void emptyListLetsEverythingThrough()
    {
        // With no entries even the /ads/ paths load, and banner.png is fetched exactly once.
        g_UrlFilterList.clear();
        m_server.clearRequests();
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/page.html"))));
        const QJsonObject sizes = call(browser, kSizes).toObject();
        QCOMPARE(sizes.value(QStringLiteral("blocked")).toString(), QStringLiteral("2x3"));
        QCOMPARE(sizes.value(QStringLiteral("inner")).toString(), QStringLiteral("2x3"));
        QCOMPARE(m_server.requestsFor(QStringLiteral("/ads/banner.png")).size(), 1);
    }

    void userStyleSheetReachesPages()
    {
        HKEY key = nullptr;
        // The key is created first and must succeed; the style sheet calls below run with it in
        // place.
        QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer"), 0,
                                QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                 ERROR_SUCCESS);
        RegCloseKey(key);
        QDir().mkpath(GetConfigFolder());
        QFile css(GetConfigFolder() + QStringLiteral("tables.css"));
        QVERIFY(css.open(QIODevice::WriteOnly));
        // The comment in the sheet holds an apostrophe, a double quote and a closing style tag, so
        // the rule must still apply when the sheet's text carries characters that could end a
        // string or a style element.
        css.write("p { color: rgb(1, 2, 3) !important; } /* '</style>\" */\n");
        css.close();

        const QString colour = QStringLiteral("return getComputedStyle(document.getElementById('p')).color;");
        CInetTools::SetUserStyleSheet(TRUE, TRUE);
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/styled.html"))));
        // Polls instead of reading once, so the check passes as soon as the sheet has applied and
        // fails only when the wait runs out.
        QVERIFY(browsertest::waitForScript(
            browser, QStringLiteral("return getComputedStyle(document.getElementById('p')).color === 'rgb(1, 2, 3)';")));

        // With the sheet turned off, a reload must give back the page's own black text.
        CInetTools::SetUserStyleSheet(FALSE, TRUE);
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/styled.html"))));
        QCOMPARE(call(browser, colour).toString(), QStringLiteral("rgb(0, 0, 0)"));
    }

    void offlineSendsNothing()
    {
        m_server.clearRequests();
        QVERIFY(CInetTools::SetWorkOffline(TRUE));
        WebBrowser browser;
        QSignalSpy errors(&browser, &WebBrowser::NavigateError);
        browser.Navigate(m_server.url(QStringLiteral("/styled.html")));
        // The result is stored so offline mode can be turned off before any check; a failing
        // QVERIFY returns from the test at once and would leave the following tests offline.
        const bool failed = errors.wait(orvtest::kSlowWorkMs);
        QVERIFY(CInetTools::SetWorkOffline(FALSE));
        QVERIFY(failed);
        // While offline the navigation must not reach the server at all.
        QVERIFY(m_server.requestsFor(QStringLiteral("/styled.html")).isEmpty());
        // Back online, the same address loads and is fetched exactly once.
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/styled.html"))));
        QCOMPARE(m_server.requestsFor(QStringLiteral("/styled.html")).size(), 1);
    }
};

ORV_TEST_MAIN(TestContentFilterWeb)
#include "tst_contentfilterweb.moc"
