// The shared profile: where it keeps its data, the request filter, the program's own scheme,
// local files, downloads, the ambient download-control flags and page audio.

#include "BrowserTestKit.h"
#include "RecordingHost.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDir>
#include <QImage>
#include <QtTest>

using namespace orv::webcontrol;
using browsertest::call;
using browsertest::loadAndWait;

namespace {
// The engine takes its schemes before the application object exists, as the program's main does.
const bool g_schemesRegistered = [] {
    // Registers "orvtest" with the engine so that schemeHandlerAnswers can install a handler for
    // it later. Doing it in a namespace-scope initializer makes it run during static
    // initialization, before main.
    RegisterInternalSchemes({QByteArrayLiteral("orvtest")});
    return true;
}();

// Returns true only when the file opened and every byte of data was written, so a short write
// fails the caller's QVERIFY. The file is closed when QFile goes out of scope.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
}

class TestWebProfile : public QObject
{
    Q_OBJECT

private:
    // One local server is shared by every test in the class, and its request log keeps growing
    // across tests until clearRequests. Pages are added in initTestCase, and some tests add more.
    orvtest::HttpServer m_server;

    // Loads a page whose script puts its finding into the title, and returns the title.
    static QString titleAfterScript(WebBrowser& browser, const QUrl& url)
    {
        // The spy is created before the load so that title changes the script makes while the page
        // loads are not missed.
        QSignalSpy titles(&browser, &WebBrowser::TitleChange);
        if (!loadAndWait(browser, url))
            return QStringLiteral("(no load)");
        // The page's own <title> may show first, so only a title starting with "result:" ends the
        // loop. Each TitleChange wakes the loop once. If none arrives within kSlowWorkMs, a
        // readable failure string comes back instead of the wait hanging.
        while (!browser.LocationName().startsWith(QLatin1String("result:"))) {
            if (!titles.wait(orvtest::kSlowWorkMs))
                return QStringLiteral("(no result)");
        }
        // The whole title is returned, "result:" prefix included, and callers compare against it
        // as is.
        return browser.LocationName();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(g_schemesRegistered);
        // The second image's path contains "/ads/", which the filter in
        // requestFilterBlocksAResource matches. Both images are empty bodies typed image/png,
        // since only whether a request reaches the server is checked.
        m_server.addPage(QStringLiteral("/image.html"),
                         "<html><head><title>Images</title></head><body>"
                         "<img id='ok' src='/ok.png'><img id='ad' src='/ads/banner.png'></body></html>");
        m_server.route(QStringLiteral("/ok.png"), orvtest::HttpResponse::ok(QByteArray(), "image/png"));
        m_server.route(QStringLiteral("/ads/banner.png"), orvtest::HttpResponse::ok(QByteArray(), "image/png"));
        // The title becomes "After" only if the page's scripts run.
        // ambientFlagsBecomeEngineSettings relies on this.
        m_server.addPage(QStringLiteral("/script.html"),
                         "<html><head><title>Before</title></head><body>"
                         "<script>document.title = 'After';</script></body></html>");
        // The attachment Content-Disposition makes this response a download whose suggested name
        // is file.bin, as downloadGoesToTheHook checks.
        m_server.route(QStringLiteral("/file.bin"), orvtest::HttpResponse::ok("0123456789", "application/octet-stream")
                                                        .withContentDisposition("attachment; filename=\"file.bin\""));
    }

    void storageLivesInTheUsersFolder()
    {
        const QString expected = orvtest::TestEnvironment::instance()->dataHome()
            + QStringLiteral("/Orvella/WebEngine");
        QCOMPARE(WebProfile::instance().storagePath(), expected);
    }

    void requestFilterBlocksAResource()
    {
        QList<ResourceRequest> seen;
        // The filter is called for each request. It records every request and sets Block only for
        // paths containing "/ads/". Any other request gets a default-constructed verdict, which
        // the server-side counts show lets it through.
        WebProfile::instance().setRequestFilter([&seen](const ResourceRequest& request) {
            seen.append(request);
            RequestVerdict verdict;
            if (request.url.path().contains(QLatin1String("/ads/")))
                verdict.action = RequestVerdict::Block;
            return verdict;
        });
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/image.html"))));
        // The filter is cleared before any assertion, so a failing QCOMPARE, which returns early,
        // cannot leave it on the shared profile still capturing the dead local list.
        WebProfile::instance().setRequestFilter({});

        // The count of exactly 1 relies on no earlier test having loaded image.html, since Qt runs
        // the slots in declaration order and the log is not cleared here.
        QCOMPARE(m_server.requestsFor(QStringLiteral("/ok.png")).size(), 1);
        QVERIFY(m_server.requestsFor(QStringLiteral("/ads/banner.png")).isEmpty());
        auto blocked = std::find_if(seen.begin(), seen.end(), [](const ResourceRequest& r) {
            return r.url.path() == QLatin1String("/ads/banner.png");
        });
        QVERIFY(blocked != seen.end());
        // The blocked request must still have reached the filter, typed as an image and tied to
        // the page that asked for it.
        QCOMPARE(blocked->type, ResourceType::Image);
        QCOMPARE(blocked->firstPartyUrl, m_server.url(QStringLiteral("/image.html")));
        QVERIFY(std::any_of(seen.begin(), seen.end(), [](const ResourceRequest& r) {
            return r.type == ResourceType::MainFrame && r.url.path() == QLatin1String("/image.html");
        }));
    }

    void schemeHandlerAnswers()
    {
        // For the opaque URL "orvtest:hello" the path is "hello", with no slash. Any other path
        // leaves reply.found false.
        WebProfile::instance().installSchemeHandler("orvtest", [](const QUrl& url) {
            SchemeReply reply;
            if (url.path() == QLatin1String("hello")) {
                reply.found = true;
                reply.data = "<html><head><title>Internal answer</title></head><body>hi</body></html>";
            }
            return reply;
        });
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, QUrl(QStringLiteral("orvtest:hello"))));
        QCOMPARE(browser.LocationName(), QStringLiteral("Internal answer"));

        // The spy starts after the first load, so only the second navigation's error counts. A
        // reply with found false gives exactly one NavigateError, while loadAndWait still reports
        // the load as finished.
        QSignalSpy errors(&browser, &WebBrowser::NavigateError);
        QVERIFY(loadAndWait(browser, QUrl(QStringLiteral("orvtest:nothing"))));
        QCOMPARE(errors.count(), 1);
    }

    void filePageCannotReadAnotherFile()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("secret.txt")), "the secret"));
        // The sibling file is requested synchronously. The test passes only if open or send
        // throws; a successful read would set "result:read the secret".
        const QByteArray page =
            "<html><head><title>File</title></head><body><script>"
            "var x = new XMLHttpRequest();"
            "try { x.open('GET', 'secret.txt', false); x.send();"
            "  document.title = 'result:read ' + x.responseText; }"
            "catch (e) { document.title = 'result:refused'; }"
            "</script></body></html>";
        QVERIFY(writeFile(dir.filePath(QStringLiteral("page.html")), page));
        WebBrowser browser;
        QCOMPARE(titleAfterScript(browser, QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.html")))),
                 QStringLiteral("result:refused"));
    }

    // A page opened from disk shows the pictures of its own folder and below it, and none from
    // elsewhere on the disk.
    void filePageShowsThePicturesOfItsOwnFolder()
    {
        // Two separate temporary folders keep other.png outside the page's folder tree. Both are
        // deleted when they go out of scope.
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("own.png"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Temp")));
        QVERIFY(picture.save(dir.filePath(QStringLiteral("Temp/strip.png"))));
        QVERIFY(picture.save(elsewhere.filePath(QStringLiteral("other.png"))));
        // The outside picture is referenced by its absolute file URL, encoded into the page.
        const QByteArray other = QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("other.png"))).toEncoded();
        // naturalWidth is 0 for an image that failed to load. The title is set on window.onload,
        // after every image has settled.
        const QByteArray page = "<html><head><title>File</title></head><body>"
                                "<img id='a' src='own.png'><img id='b' src='Temp/strip.png'>"
                                "<img id='c' src='" + other + "'><script>"
                                "window.onload = function () {"
                                "  document.title = 'result:' + ['a', 'b', 'c'].map(function (id) {"
                                "    return document.getElementById(id).naturalWidth > 0 ? 'shown' : 'broken';"
                                "  }).join(' ');"
                                "};</script></body></html>";
        QVERIFY(writeFile(dir.filePath(QStringLiteral("page.html")), page));
        WebBrowser browser;
        QCOMPARE(titleAfterScript(browser, QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.html")))),
                 QStringLiteral("result:shown shown broken"));
    }

    void remotePageCannotReadALocalFile()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("secret.txt")), "the secret"));
        const QByteArray fileUrl = QUrl::fromLocalFile(dir.filePath(QStringLiteral("secret.txt"))).toEncoded();
        m_server.addPage(QStringLiteral("/remote.html"),
                         "<html><head><title>Remote</title></head><body><script>"
                         "var x = new XMLHttpRequest();"
                         "try { x.open('GET', '" + fileUrl + "', false); x.send();"
                         "  document.title = 'result:read ' + x.responseText; }"
                         "catch (e) { document.title = 'result:refused'; }"
                         "</script></body></html>");
        WebBrowser browser;
        QCOMPARE(titleAfterScript(browser, m_server.url(QStringLiteral("/remote.html"))),
                 QStringLiteral("result:refused"));
    }

    void downloadGoesToTheHook()
    {
        QList<DownloadInfo> hooked;
        WebBrowser* hookOrigin = nullptr;
        // The hook is a plain callback with no signal. Setting relay's objectName in it gives the
        // spy on objectNameChanged something to wait for.
        QObject relay;
        QSignalSpy hookCalled(&relay, &QObject::objectNameChanged);
        WebProfile::instance().setDownloadHook([&](const DownloadInfo& info, WebBrowser* origin) {
            hooked.append(info);
            hookOrigin = origin;
            relay.setObjectName(QStringLiteral("hooked"));
            return true;
        });
        WebBrowser browser;
        QSignalSpy fileDownload(&browser, &WebBrowser::FileDownload);
        // Navigate is used instead of loadAndWait because the wait is on the hook, not on a page.
        browser.Navigate(m_server.url(QStringLiteral("/file.bin")));
        QVERIFY(hookCalled.wait(orvtest::kSlowWorkMs));
        // The hook is cleared before the assertions so that a failing check cannot leave it on the
        // shared profile.
        WebProfile::instance().setDownloadHook({});
        // A single download both emits FileDownload on the tab and calls the hook, each exactly
        // once.
        QCOMPARE(fileDownload.count(), 1);
        QCOMPARE(hooked.size(), 1);
        QCOMPARE(hookOrigin, &browser);
        QCOMPARE(hooked.first().url, m_server.url(QStringLiteral("/file.bin")));
        QCOMPARE(hooked.first().suggestedFileName, QStringLiteral("file.bin"));
    }

    void ambientFlagsBecomeEngineSettings()
    {
        browsertest::RecordingHost host;
        host.flags = DLCTL_NO_SCRIPTS;  // no images, no scripts
        WebBrowser browser(&host);
        // The browser reads the host's flags when it is constructed and reports them unchanged.
        QCOMPARE(browser.DownloadControlFlags(), DWORD(DLCTL_NO_SCRIPTS));
        // Clears the log so the ok.png request from requestFilterBlocksAResource does not count
        // here.
        m_server.clearRequests();
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/image.html"))));
        // Without DLCTL_DLIMAGES, the image is never requested from the server.
        QVERIFY(m_server.requestsFor(QStringLiteral("/ok.png")).isEmpty());
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/script.html"))));
        QCOMPARE(browser.LocationName(), QStringLiteral("Before"));
        // The program's own document access still works with the page's scripts off.
        QCOMPARE(call(browser, QStringLiteral("return document.title;")), QJsonValue(QStringLiteral("Before")));

        // Changing host.flags alone does nothing. The browser picks up the new value only when
        // told that DISPID_AMBIENT_DLCONTROL changed.
        host.flags = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
        browser.OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/script.html"))));
        QSignalSpy titles(&browser, &WebBrowser::TitleChange);
        // The script may not have set the title yet when loadAndWait returns, so the test waits
        // for one TitleChange only when the title is not yet "After".
        if (browser.LocationName() != QLatin1String("After"))
            QVERIFY(titles.wait(orvtest::kSlowWorkMs));
        QCOMPARE(browser.LocationName(), QStringLiteral("After"));
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/image.html"))));
        // Exactly one request is expected, since the log was cleared above and the first load of
        // the image page made none.
        QCOMPARE(m_server.requestsFor(QStringLiteral("/ok.png")).size(), 1);
    }

    void programMuteCoversEveryTab()
    {
        // first exists before the profile is muted, showing that the profile-wide mute reaches
        // tabs already open as well as new ones.
        WebBrowser first;
        QVERIFY(!first.IsAudioMuted());
        WebProfile::instance().setAudioMuted(true);
        WebBrowser second;
        QVERIFY(first.IsAudioMuted());
        QVERIFY(second.IsAudioMuted());
        WebProfile::instance().setAudioMuted(false);
        QVERIFY(!first.IsAudioMuted());
        // Once the profile is unmuted, a tab's own mute affects only that tab.
        first.SetAudioMuted(true);
        QVERIFY(first.IsAudioMuted());
        QVERIFY(!second.IsAudioMuted());
    }
};

ORV_TEST_MAIN(TestWebProfile)
#include "tst_webprofile.moc"
