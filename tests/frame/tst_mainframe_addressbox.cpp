// The address boxes in the main frame, driven as a user drives them: an address typed into the
// box and Enter load the page in the tab; the visited page is offered by the box of the next
// frame; the frame's commands on the search box and the address history.

#include "BrowserTestKit.h"
#include "CommandReach.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "TestImages.h"
#include "TestEnvironment.h"

#include "navigation/ComboBoxURL.h"
#include "tabs/ChildFrame.h"
#include "settings/FrameSettings.h"
#include "settings/ServiceAddresses.h"
#include "frame/MainFrame.h"
#include "view/OrvDoc.h"
#include "tabs/TabOpening.h"
#include "view/OrvView.h"
#include "view/SiteIcon.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WinApp.h"
#include "platform/os/UnaskedWindows.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>

namespace {

QByteArray page(const char* title)
{
    return QByteArray("<html><head><title>") + title + "</title></head><body><p>" + title + "</p></body></html>";
}

// A main frame made and shown as start-up makes it, the application's main window while it lives.
class FrameRun : public mainframe_test::ShownFrame
{
public:
    // The user comes to the window: it is the active one.
    bool activate()
    {
        frame->activateWindow();
        return QTest::qWaitForWindowActive(frame);
    }

    // Where the user starts: the window shown (and made the active one), a tab of it that shows
    // the page at the address, and the address box. False, with the step that failed told, where
    // it did not come so.
    bool showPage(const QString& address, bool makeActive = true)
    {
        if (!created || !exposed)
            return failed("the window did not show");
        if (makeActive && !activate())
            return failed("the window did not become the active one");
        view = OpenUrlInTab(FALSE, address, FALSE, FALSE, TRUE);
        if (!view)
            return failed("no tab opened");
        done.emplace(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        if (!browsertest::waitForTopLevel(*done, QUrl(address)))
            return failed("the page did not load");
        box = GetAddressCombo();
        return box || failed("no address box");
    }

    COrvView* view = nullptr;
    // The tab's page loads, from before its first page came.
    std::optional<QSignalSpy> done;
    CComboBoxURL* box = nullptr;

private:
    static bool failed(const char* step)
    {
        qWarning("%s", step);
        return false;
    }
};

QStringList listEntries(const orv::toolkit::ComboBoxControl* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->string(i);
    return entries;
}

void typeAndEnter(orv::toolkit::ComboBoxControl* box, const QString& text)
{
    QLineEdit* edit = box->lineEdit();
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The text of the "icon" element of the stored site with the address.
QString storedIconName(const QString& address)
{
    QFile file(CLastVisitedSites::DefaultFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no file)");
    const QString text = QString::fromUtf8(file.readAll());
    int pos = 0;
    const QString body = CLastVisitedSites::ExtractXmlTag(text, QStringLiteral("lastvisited"), pos);
    int sitePos = 0;
    for (QString site; !(site = CLastVisitedSites::ExtractXmlTag(body, QStringLiteral("site"), sitePos)).isEmpty();) {
        int p = 0;
        if (CLastVisitedSites::ExtractXmlTag(site, QStringLiteral("url"), p) != address)
            continue;
        p = 0;
        return CLastVisitedSites::ExtractXmlTag(site, QStringLiteral("icon"), p);
    }
    return QStringLiteral("(not listed)");
}


// A later request the server must see, made by the page now: a page the keys before it would
// have asked for has reached the server by then.
bool pageFetches(orvtest::HttpServer& server, COrvView* view, const QString& path)
{
    const int before = int(server.requestsFor(path).size());
    browsertest::call(*view->GetBrowserApp(), QStringLiteral("fetch('%1'); return true;").arg(path));
    return server.waitForRequestsFor(path, before + 1);
}

// A page with a sidebar of links to its sections, far enough apart that a jump moves the page.
QByteArray sidebarPage()
{
    QByteArray sections;
    for (int i = 1; i <= 6; ++i)
        sections += "<h2 id=s" + QByteArray::number(i) + " style='margin-top:1500px'>Section " + QByteArray::number(i)
                    + "</h2>";
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>Sidebar</title></head><body>"
           "<div style='position:fixed;top:0;left:0'><a id=s4link href='#s4' style='font-size:40px'>Part four</a>"
           "</div>"
           + sections + "</body></html>";
}

// The Navigate toolbar's button of a command, clicked as the user clicks it.
bool clickNavigateButton(CMainFrame* frame, int id)
{
    orv::toolkit::Control* control = frame->m_pNavigateBar->findControl(id);
    QWidget* button = control ? control->widget() : nullptr;
    // A button the bar shows again appears with the bar's next layout.
    if (!button || !control->isVisible() || !QTest::qWaitFor([button] { return button->isVisible(); }))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// The address box clicked, all of it selected and typed over, as the user starts an address.
void startTyping(CComboBoxURL* box, const QString& text)
{
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box->lineEdit(), text);
}
} // namespace

class TestMainFrameAddressBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/a.html"), page("Page A"));
        m_server.addPage(QStringLiteral("/b.html"), page("Page B"));
        m_server.addPage(QStringLiteral("/gallery.html"), page("Gallery"));
        m_server.addPage(QStringLiteral("/home.html"), page("Home"));
    }

    void init()
    {
        g_Settings = FrameSettings();
        QFile::remove(CLastVisitedSites::DefaultFilePath());
    }

    void typedAddressLoadsAndIsOfferedByTheNextFrame()
    {
        const QString address = m_server.url(QStringLiteral("/a.html")).toString();
        {
            FrameRun run;
            QVERIFY(run.created);
            QVERIFY(run.exposed);
            CComboBoxURL* box = GetAddressCombo();
            QVERIFY(box);
            QVERIFY(GetVideoAddressCombo());
            QCOMPARE(box->Sites().Find(address), -1);

            // A tab with another page first, so that its page loads can be watched.
            COrvView* view = OpenUrlInTab(FALSE, m_server.url(QStringLiteral("/b.html")).toString(), FALSE, FALSE, TRUE);
            QVERIFY(view);
            QSignalSpy pages(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            QVERIFY(browsertest::waitForTopLevel(pages));
            pages.clear();

            typeAndEnter(box, address);
            QVERIFY(browsertest::waitForTopLevel(pages));
            QCOMPARE(run.frame->MDIGetChildren().size(), 1);
            QCOMPARE(run.activeView(), view);
            QCOMPARE(view->GetOrvDoc()->GetUrl(), address);
            QCOMPARE(view->GetDocument()->GetTitle(), QStringLiteral("Page A"));
            QCOMPARE(run.frame->GetWindowText(), QStringLiteral("Page A - Orvella"));
            auto* workspace = run.frame->findChild<orv::toolkit::TabWorkspace*>();
            QVERIFY(workspace);
            QCOMPARE(workspace->tabText(workspace->indexOf(view->GetParentFrame()->GetSafeHwnd())),
                     QStringLiteral("Page A"));
            QCOMPARE(box->editText(), address);
            QCOMPARE(GetVideoAddressCombo()->editText(), address);
            // The loaded page went into both boxes' stores, with its title.
            QVERIFY(box->Sites().Find(address) >= 0);
            QCOMPARE(box->Sites().GetAt(box->Sites().Find(address))->m_strDesc, QStringLiteral("Page A"));
            QVERIFY(GetVideoAddressCombo()->Sites().Find(address) >= 0);

            // The frame's close writes the main box's store.
            CMessageBoxResponder answers;
            answers.setAnswerFunction(
                [](const MessageBoxRequest& request) { return (request.type & 0xF) == MB_OKCANCEL ? IDOK : IDYES; });
            run.frame->SendMessage(WM_CLOSE);
            QVERIFY(QFile::exists(CLastVisitedSites::DefaultFilePath()));
        }

        FrameRun next;
        QVERIFY(next.created);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QVERIFY(box->Sites().Find(address) >= 0);
        // The drop button offers the site.
        QTest::mouseClick(box->comboBox(), Qt::LeftButton, {}, QPoint(box->comboBox()->width() - 5, 5));
        QVERIFY(listEntries(box).contains(address));
        box->showDropDown(false);
        // So does typing a part of its title.
        box->lineEdit()->setFocus();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("page a"));
        QCOMPARE(listEntries(box), QStringList{address});
        box->showDropDown(false);
    }

    // A visited site's icon is stored by its name in the icon folder and shows in the next
    // frame's list; a site without an icon is stored with the program's image for such sites.
    void siteIconComesBackAfterARestart_data()
    {
        QTest::addColumn<bool>("hasIcon");
        QTest::newRow("site icon") << true;
        QTest::newRow("favicon missing") << false;
    }
    void siteIconComesBackAfterARestart()
    {
        QFETCH(bool, hasIcon);
        orvtest::HttpServer server;
        QVERIFY(server.isListening());
        server.addPage(QStringLiteral("/page.html"), page("Iconic"));
        if (hasIcon)
            server.route(QStringLiteral("/favicon.ico"), orvtest::HttpResponse::ok(orvtest::redPng(16, 16), "image/x-icon"));
        const QString address = server.url(QStringLiteral("/page.html")).toString();
        const QString iconFile = SiteIconCacheFolder() + SiteIconCacheFileName(SiteIconAddress(address));
        QFile::remove(iconFile);
        {
            FrameRun run;
            QVERIFY(run.created && run.exposed);
            CComboBoxURL* box = GetAddressCombo();
            QVERIFY(box);
            COrvView* view = OpenUrlInTab(FALSE, m_server.url(QStringLiteral("/b.html")).toString(), FALSE, FALSE, TRUE);
            QVERIFY(view);
            QSignalSpy pages(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            QVERIFY(browsertest::waitForTopLevel(pages));
            pages.clear();
            QSignalSpy fetched(&SiteIconFetcher::instance(), &SiteIconFetcher::fetched);
            typeAndEnter(box, address);
            QVERIFY(browsertest::waitForTopLevel(pages));
            QVERIFY(box->Sites().Find(address) >= 0);
            // The icon arrives after the page.
            while (SiteIconFetcher::instance().IsFetching(iconFile))
                QVERIFY(fetched.wait(orvtest::kSlowWorkMs));
            QVERIFY(QFile::exists(iconFile));
            if (!hasIcon) {
                QFile stored(iconFile);
                QVERIFY(stored.open(QIODevice::ReadOnly));
                QCOMPARE(stored.readAll(), SiteWithoutIconImage());
            }

            CMessageBoxResponder answers;
            answers.setAnswerFunction(
                [](const MessageBoxRequest& request) { return (request.type & 0xF) == MB_OKCANCEL ? IDOK : IDYES; });
            run.frame->SendMessage(WM_CLOSE);
        }
        QCOMPARE(storedIconName(address), SiteIconCacheFileName(SiteIconAddress(address)));

        FrameRun next;
        QVERIFY(next.created && next.exposed);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QTest::mouseClick(box->comboBox(), Qt::LeftButton, {}, QPoint(box->comboBox()->width() - 5, 5));
        const int row = int(listEntries(box).indexOf(address));
        QVERIFY(row >= 0);
        QAbstractItemView* list = box->comboBox()->view();
        QVERIFY(list);
        const QRect place = list->visualRect(list->model()->index(row, 0));
        const QImage shown = list->viewport()->grab().toImage();
        const QColor iconPixel = shown.pixelColor(place.left() + 10, place.top() + 10);
        box->showDropDown(false);
        const bool red = iconPixel.red() > 200 && iconPixel.green() < 60 && iconPixel.blue() < 60;
        QVERIFY2(red == hasIcon, qPrintable(iconPixel.name()));
        QFile::remove(iconFile);
    }

    void enterOpensTheActiveTabOrANewOne_data()
    {
        QTest::addColumn<bool>("withTab");
        QTest::newRow("active tab") << true;
        QTest::newRow("no tab") << false;
    }

    void enterOpensTheActiveTabOrANewOne()
    {
        QFETCH(bool, withTab);
        FrameRun run;
        QVERIFY(run.created);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        COrvView* first = nullptr;
        if (withTab) {
            first = OpenUrlInTab(FALSE, QString(), FALSE, TRUE, TRUE);
            QVERIFY(first);
        }
        // A host with a trailing slash: the tab gets the slash, the list the address without it.
        const QString typed = QStringLiteral("www.orvella.test/");
        typeAndEnter(box, typed);
        QCOMPARE(run.frame->MDIGetChildren().size(), 1);
        COrvView* view = run.activeView();
        QVERIFY(view);
        if (withTab)
            QCOMPARE(view, first);
        const QString opened = QStringLiteral("http://") + typed;
        QCOMPARE(view->GetOrvDoc()->GetUrl(), opened);
        QCOMPARE(listEntries(box).value(0), opened.chopped(1));

        // The same address in other letters is not listed twice; a blank text opens nothing.
        typeAndEnter(box, QStringLiteral("HTTP://") + typed);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), QStringLiteral("HTTP://") + typed);
        QCOMPARE(listEntries(box).filter(opened.chopped(1), Qt::CaseInsensitive).size(), 1);
        typeAndEnter(box, QStringLiteral("   "));
        QCOMPARE(run.frame->MDIGetChildren().size(), 1);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), QStringLiteral("HTTP://") + typed);
    }

    void videoBoxEnterOpensToo()
    {
        FrameRun run;
        QVERIFY(run.created);
        COrvView* view = OpenUrlInTab(FALSE, QString(), FALSE, TRUE, TRUE);
        QVERIFY(view);
        const QString address = m_server.url(QStringLiteral("/b.html")).toString();
        QSignalSpy pages(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // The box shows while the tab is in Video View.
        GetVideoAddressCombo()->setVisible(true);
        typeAndEnter(GetVideoAddressCombo(), address);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), address);
        QVERIFY(browsertest::waitForTopLevel(pages));
        QCOMPARE(GetAddressCombo()->editText(), address);
    }

    void altEnterOpensANewTab()
    {
        FrameRun run;
        QVERIFY(run.created);
        const QString first = m_server.url(QStringLiteral("/b.html")).toString();
        COrvView* view = OpenUrlInTab(FALSE, first, FALSE, FALSE, TRUE);
        QVERIFY(view);
        const QString address = m_server.url(QStringLiteral("/a.html")).toString();
        QLineEdit* edit = GetAddressCombo()->lineEdit();
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, address);
        QTest::keyPress(edit, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(edit, Qt::Key_Return, Qt::AltModifier);
        QTest::keyRelease(edit, Qt::Key_Alt);
        QCOMPARE(run.frame->MDIGetChildren().size(), 2);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), first);
        COrvView* opened = run.activeView();
        QVERIFY(opened && opened != view);
        QCOMPARE(opened->GetOrvDoc()->GetUrl(), address);
        QCOMPARE(GetAddressCombo()->editText(), address);
    }

    void goToSearchFocusesTheSearchBox()
    {
        FrameRun run;
        QVERIFY(run.created);
        QVERIFY(run.exposed);
        QVERIFY(run.activate());
        GetAddressCombo()->lineEdit()->setFocus();
        run.frame->SendMessage(WM_COMMAND, 57532);
        orv::toolkit::ComboBoxControl* search = nullptr;
        for (orv::toolkit::Control* control : run.frame->GetCommandBars()->controls(32775))
            search = search ? search : qobject_cast<orv::toolkit::ComboBoxControl*>(control);
        QVERIFY(search);
        // The edit field's focus is its box's.
        QVERIFY(search->comboBox()->hasFocus() || search->lineEdit()->hasFocus());
    }

    void deleteBrowserHistoryEmptiesTheMainStore()
    {
        FrameRun run;
        QVERIFY(run.created);
        CComboBoxURL* box = GetAddressCombo();
        box->AddHistoryUrl(QStringLiteral("http://one.example/"), QStringLiteral("One"), {}, {});
        GetVideoAddressCombo()->AddHistoryUrl(QStringLiteral("http://one.example/"), QStringLiteral("One"), {}, {});
        box->SaveHistory();
        QVERIFY(QFile::exists(CLastVisitedSites::DefaultFilePath()));
        box->AddHistoryUrl(QStringLiteral("http://one.example/"), QStringLiteral("One"), {}, {});

        CMessageBoxResponder answers;
        answers.queueAnswer(IDNO);
        run.frame->SendMessage(WM_COMMAND, 57535);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(box->Sites().GetCount(), 0);
        QCOMPARE(box->Sites().Find(QStringLiteral("http://one.example/")), -1);
        QVERIFY(!QFile::exists(CLastVisitedSites::DefaultFilePath()));
        // Only the main box's store.
        QVERIFY(GetVideoAddressCombo()->Sites().Find(QStringLiteral("http://one.example/")) >= 0);
    }

    // What the user typed and did not enter goes when a command loads a page in the tab: the
    // box shows the page's address at once, as it does for a page the box itself opened, and
    // keeps it whether the page loads or not.
    void commandLoadReplacesUnenteredText_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("Find More Add-ons") << 42828 << true;
        QTest::newRow("Find More Add-ons, no server") << 42828 << false;
        QTest::newRow("Home Page") << 32772 << true;
    }
    void commandLoadReplacesUnenteredText()
    {
        QFETCH(int, command);
        QFETCH(bool, reachable);
        // Port 1 on this machine: nothing answers there.
        const QUrl gallery = reachable ? m_server.url(QStringLiteral("/gallery.html"))
                                       : QUrl(QStringLiteral("http://127.0.0.1:1/gallery.html"));
        const QUrl home = m_server.url(QStringLiteral("/home.html"));
        QVERIFY(SetServiceAddress(ServiceAddress::AddonGallery, gallery.toString()));
        writeHomePage(home.toString());
        const QString address = (command == 42828 ? gallery : home).toString();
        FrameRun run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(run.activate());
        // New Tab: the box takes the keys.
        run.frame->SendMessage(WM_COMMAND, 34019);
        COrvView* view = run.activeView();
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        QTRY_VERIFY(box->lineEdit()->hasFocus());
        QTest::keyClicks(box->lineEdit(), QStringLiteral("xyz"));
        QCOMPARE(box->editText(), QStringLiteral("xyz"));

        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QSignalSpy failed(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::NavigateError);
        run.frame->SendMessage(WM_COMMAND, WPARAM(command));
        QCOMPARE(run.activeView(), view);
        QCOMPARE(box->editText(), address);
        if (reachable)
            QVERIFY(browsertest::waitForTopLevel(done, QUrl(address)));
        else
            QVERIFY(failed.count() > 0 || failed.wait(orvtest::kSlowWorkMs));
        QCOMPARE(view->GetOrvDoc()->GetUrl(), address);
        QCOMPARE(box->editText(), address);
    }

    // Ctrl+T opens the home page in a new tab with the address box waiting for an address: once
    // the page is in, loaded or failed (the box's list is refilled then), the keys the user
    // types replace its address, not follow it.
    void newTabHomePageIsTypedOver_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("page loads") << true;
        QTest::newRow("page fails") << false;
    }
    void newTabHomePageIsTypedOver()
    {
        QFETCH(bool, reachable);
        QUrl refused;
        {
            orvtest::HttpServer closed;
            refused = closed.url(QStringLiteral("/home.html"));
        }
        const QString home = (reachable ? m_server.url(QStringLiteral("/home.html")) : refused).toString();
        writeHomePage(home);
        g_Settings.OpenHomePageInstead = 1;
        FrameRun run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(run.activate());
        QTest::keyClick(run.frame, Qt::Key_T, Qt::ControlModifier);
        COrvView* view = run.activeView();
        QVERIFY(view);
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(view->m_nLoadStage == 3 || browsertest::waitForTopLevel(done));
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QCOMPARE(box->editText(), home);
        QVERIFY(QApplication::focusWidget());
        const QString typed = QStringLiteral("127.0.0.1:8775/news.html");
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QCOMPARE(box->editText(), typed);
    }

    // Ctrl+T with the home page still on its way, and the address typed at once: what was typed
    // before the page came in and what follows it stay as typed, and Enter opens that address.
    void addressTypedAtOnceInANewTab()
    {
        const QString path = QStringLiteral("/slowhome.html");
        m_server.route(path, orvtest::HttpResponse::ok(page("Slow home")).answeringOnRelease());
        const QString home = m_server.url(path).toString();
        writeHomePage(home);
        g_Settings.OpenHomePageInstead = 1;
        FrameRun run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(run.activate());
        QSignalSpy requests(&m_server, &orvtest::HttpServer::requestReceived);
        QTest::keyClick(run.frame, Qt::Key_T, Qt::ControlModifier);
        COrvView* view = run.activeView();
        QVERIFY(view);
        const QString typed = m_server.url(QStringLiteral("/a.html")).toString().mid(int(qstrlen("http://")));
        const qsizetype split = typed.indexOf(QLatin1Char('/'));
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), typed.left(split));

        // The home page comes in while the user types.
        while (m_server.requestsFor(path).isEmpty())
            QVERIFY(requests.wait(20000));
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        m_server.releaseStalled();
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(home)));
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QCOMPARE(box->editText(), typed.left(split));
        QTest::keyClicks(QApplication::focusWidget(), typed.mid(split));
        QCOMPARE(box->editText(), typed);

        done.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(QStringLiteral("http://") + typed)));
        QCOMPARE(view->GetDocument()->GetTitle(), QStringLiteral("Page A"));
        QCOMPARE(box->editText(), QStringLiteral("http://") + typed);
    }

    // "Always switch to new tabs" off and the window emptied: Ctrl+T opens the window's only tab,
    // and the address entered there opens in it. The box follows that tab as any other: its page,
    // and the page a link of it leads to.
    void firstTabOfAnEmptyWindowFollowsItsPages()
    {
        g_Settings.AlwaysSwitch2NewTab = 0;
        m_server.addPage(QStringLiteral("/links.html"),
                         "<html><head><title>Links</title></head><body><a id=next href='/b.html'>B</a></body></html>");
        FrameRun run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(run.activate());
        QVERIFY(run.frame->MDIGetChildren().isEmpty());
        QTest::keyClick(run.frame, Qt::Key_T, Qt::ControlModifier);
        COrvView* view = run.activeView();
        QVERIFY(view);
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        const QString address = m_server.url(QStringLiteral("/links.html")).toString();
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), address.mid(int(qstrlen("http://"))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(address)));
        QCOMPARE(box->editText(), address);

        done.clear();
        const QUrl next = m_server.url(QStringLiteral("/b.html"));
        browsertest::call(*view->GetBrowserApp(), QStringLiteral("document.getElementById('next').click(); return true;"));
        QVERIFY(browsertest::waitForTopLevel(done, next));
        QCOMPARE(view->GetDocument()->GetTitle(), QStringLiteral("Page B"));
        QCOMPARE(box->editText(), next.toString());
    }

    // A page that moves on by itself (a meta refresh) while the user types an address: the typed
    // text stays in the box. Enter opens it; Esc, or leaving the box as it was, shows the page's
    // new address.
    // A page opens by itself (another copy's hand-over, a timer's page) while the user types an
    // address: in the tab shown, in a new tab that comes to the front, or in one behind it. The
    // box keeps the typing, and Enter opens what was typed.
    void tabOpenedByItselfKeepsTheTyping_data()
    {
        QTest::addColumn<bool>("reuse");
        QTest::addColumn<bool>("activate");
        QTest::newRow("the tab shown") << true << true;
        QTest::newRow("a new tab in front") << false << true;
        QTest::newRow("a new tab behind") << false << false;
    }
    void tabOpenedByItselfKeepsTheTyping()
    {
        QFETCH(bool, reuse);
        QFETCH(bool, activate);
        const QString first = m_server.url(QStringLiteral("/a.html")).toString();
        const QString handed = m_server.url(QStringLiteral("/gallery.html")).toString();
        const QString typed = m_server.url(QStringLiteral("/b.html")).toString();
        FrameRun run;
        QVERIFY(run.showPage(first));
        CComboBoxURL* box = run.box;
        startTyping(box, typed.left(typed.size() / 2));

        COrvView* opened = nullptr;
        {
            // As the hand-over's handler and the frame's timers run it.
            const orv::os::UnaskedWork unasked;
            opened = OpenUrlInTab(reuse, handed, FALSE, FALSE, activate);
        }
        QVERIFY(opened);
        QSignalSpy openedDone(opened->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(browsertest::waitForTopLevel(openedDone, QUrl(handed)));
        QCOMPARE(box->editText(), typed.left(typed.size() / 2));
        // The rest goes where the keyboard is: the box, or the list of matches it opened.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), typed.mid(typed.size() / 2));
        QCOMPARE(box->editText(), typed);
        COrvView* shown = run.activeView();
        QVERIFY(shown);
        QSignalSpy shownDone(shown->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(browsertest::waitForTopLevel(shownDone, QUrl(typed)));
        QCOMPARE(box->editText(), typed);
    }

    void pageMovingOnKeepsTheTyping_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("Enter") << QStringLiteral("Enter");
        QTest::newRow("Esc") << QStringLiteral("Esc");
        QTest::newRow("left as it was") << QStringLiteral("leave");
    }
    void pageMovingOnKeepsTheTyping()
    {
        QFETCH(QString, then);
        // Paths of the row's own: no request of an earlier row counts.
        static int row = 0;
        ++row;
        const QString livePath = QStringLiteral("/live%1.html").arg(row);
        const QString nextPath = QStringLiteral("/next%1.html").arg(row);
        m_server.addPage(livePath, "<html><head><meta http-equiv=\"refresh\" content=\"0;url=" + nextPath.toLatin1()
                                       + "\"><title>Live</title></head><body>Live</body></html>");
        m_server.route(nextPath, orvtest::HttpResponse::ok(page("Next")).answeringOnRelease());
        const QString live = m_server.url(livePath).toString();
        const QString next = m_server.url(nextPath).toString();
        const QString typed = m_server.url(QStringLiteral("/b.html")).toString();
        QSignalSpy requests(&m_server, &orvtest::HttpServer::requestReceived);
        FrameRun run;
        QVERIFY(run.showPage(live));
        COrvView* view = run.view;
        QSignalSpy& done = *run.done;
        CComboBoxURL* box = run.box;
        QCOMPARE(box->editText(), live);

        box->lineEdit()->setFocus();
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QString kept = typed;
        if (then == QLatin1String("leave")) {
            // A key that changes the text, and one that puts it back as it was.
            QTest::keyClick(focus, Qt::Key_End);
            QTest::keyClick(focus, Qt::Key_X);
            QCOMPARE(box->editText(), live + QLatin1Char('x'));
            kept = live + QLatin1Char('x');
        } else {
            QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focus, typed);
        }
        QCOMPARE(box->editText(), kept);
        // The page moves on while the text is in the box.
        while (m_server.requestsFor(nextPath).isEmpty())
            QVERIFY(requests.wait(20000));
        m_server.releaseStalled();
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(next)));
        QCOMPARE(view->GetOrvDoc()->GetUrl(), next);
        QCOMPARE(box->editText(), kept);
        // On a busy display the window manager may have moved the activation meanwhile: the user
        // comes back to the window, and the box has the focus it had.
        QVERIFY(run.activate());
        QTRY_VERIFY(box->lineEdit()->hasFocus());

        if (then == QLatin1String("Enter")) {
            done.clear();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(browsertest::waitForTopLevel(done, QUrl(typed)));
            QCOMPARE(view->GetDocument()->GetTitle(), QStringLiteral("Page B"));
            QCOMPARE(box->editText(), typed);
        } else if (then == QLatin1String("Esc")) {
            // Addresses visited before match the typing: an open list of them goes first.
            if (box->isDroppedDown()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                QVERIFY(!box->isDroppedDown());
                QCOMPARE(box->editText(), kept);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(box->editText(), next);
            QCOMPARE(box->lineEdit()->selectedText(), next);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            QWidget* page = browsertest::inputWidget(*view->GetBrowserApp());
            QVERIFY(page);
            QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(20, 20));
            QTRY_VERIFY(!box->lineEdit()->hasFocus());
            QCOMPARE(box->editText(), next);
        }
    }

    // While the user types an address the tab moves on by itself, and whatever ends that (no
    // content, a file, an error, a redirect, a Back, a jump to an anchor) the typing stays in the
    // box and the rest of it follows; Esc then shows the address the tab holds.
    void pageAnswerKeepsTheTyping_data()
    {
        QTest::addColumn<QString>("move");      // the page's own script, or "Back": the user's button,
                                                // to a page that answers no content, or a file
        QTest::addColumn<QString>("heldPath");  // answered once the user typed half the address
        QTest::addColumn<QString>("end");       // what ends the move: "load", "document" or "jump"
        QTest::addColumn<QString>("shownPath"); // the tab's address after it
        QTest::newRow("204 No Content") << "location.href = '/nocontent';" << "/nocontent" << "load" << "/sidebar.html";
        QTest::newRow("redirect to 204") << "location.href = '/tonocontent';" << "/nocontent" << "load"
                                         << "/sidebar.html";
        QTest::newRow("a file") << "location.href = '/file.bin';" << "/file.bin" << "load" << "/sidebar.html";
        // The tab names the address that failed, as the error page in it does.
        QTest::newRow("server error") << "location.href = '/broken';" << "/broken" << "load" << "/broken";
        QTest::newRow("no server") << "location.href = 'http://127.0.0.1:1/';" << "" << "load"
                                   << "http://127.0.0.1:1/";
        QTest::newRow("redirect") << "location.href = '/toanother';" << "/another.html" << "document"
                                  << "/another.html";
        QTest::newRow("Back to no content") << "Back" << "/earlier.html" << "load" << "/sidebar.html";
        QTest::newRow("Back to a file") << "Back, file" << "/earlier.html" << "load" << "/sidebar.html";
        QTest::newRow("anchor") << "document.getElementById('s4link').click();" << "" << "jump"
                                << "/sidebar.html#s4";
    }
    void pageAnswerKeepsTheTyping()
    {
        QFETCH(QString, move);
        QFETCH(QString, heldPath);
        QFETCH(QString, end);
        QFETCH(QString, shownPath);
        m_server.addPage(QStringLiteral("/sidebar.html"), sidebarPage());
        m_server.route(QStringLiteral("/nocontent"), orvtest::HttpResponse::withStatus(204).answeringOnRelease());
        m_server.addRedirect(QStringLiteral("/tonocontent"), 302, "/nocontent");
        m_server.route(QStringLiteral("/file.bin"), orvtest::HttpResponse::generated(4096)
                                                        .withContentDisposition("attachment; filename=\"file.bin\"")
                                                        .answeringOnRelease());
        m_server.route(QStringLiteral("/broken"), orvtest::HttpResponse::withStatus(500).answeringOnRelease());
        m_server.route(QStringLiteral("/another.html"), orvtest::HttpResponse::ok(page("Another")).answeringOnRelease());
        m_server.addRedirect(QStringLiteral("/toanother"), 302, "/another.html");
        // A page that answered once, and has no content, or is a file, when it is asked for again.
        const bool fileLater = move == QLatin1String("Back, file");
        auto asked = std::make_shared<std::atomic<int>>(0);
        m_server.route(QStringLiteral("/earlier.html"), [asked, fileLater](const orvtest::HttpRequest&) {
            if (asked->fetch_add(1) == 0)
                return orvtest::HttpResponse::ok(page("Earlier"));
            if (fileLater)
                return orvtest::HttpResponse::generated(4096)
                    .withContentDisposition("attachment; filename=\"earlier.bin\"")
                    .answeringOnRelease();
            return orvtest::HttpResponse::withStatus(204).answeringOnRelease();
        });
        // The file is not saved: the question where to is answered with no folder.
        g_Settings.DownloadsUseDM = 0;
        orv::webcontrol::WebProfile::instance().setSavePathChooser([](const QString&) { return QString(); });
        const auto noChooser = qScopeGuard([] { orv::webcontrol::WebProfile::instance().setSavePathChooser({}); });

        const QString sidebar = m_server.url(QStringLiteral("/sidebar.html")).toString();
        const QString typed = m_server.url(QStringLiteral("/b.html")).toString();
        const qsizetype half = typed.lastIndexOf(QLatin1Char('/')) + 2;
        const bool back = move.startsWith(QLatin1String("Back"));
        FrameRun run;
        QVERIFY(run.showPage(back ? m_server.url(QStringLiteral("/earlier.html")).toString() : sidebar));
        COrvView* view = run.view;
        orv::webcontrol::WebBrowser* browser = view->GetBrowserApp();
        QSignalSpy& done = *run.done;
        CComboBoxURL* box = run.box;
        if (back) {
            view->Navigate2(sidebar);
            QVERIFY(browsertest::waitForTopLevel(done, QUrl(sidebar)));
        }
        QCOMPARE(box->editText(), sidebar);

        QSignalSpy loadEnded(browser, &orv::webcontrol::WebBrowser::DownloadComplete);
        QSignalSpy moved(browser, &orv::webcontrol::WebBrowser::NavigateComplete2);
        const bool held = !heldPath.isEmpty();
        const int heldAsked = int(m_server.requestsFor(heldPath).size());
        const int position = view->m_history.m_nHistoryPos;
        const auto startMove = [&] {
            if (back)
                QVERIFY(clickNavigateButton(run.frame, ID_GO_BACK));
            else
                browsertest::call(*browser, move + QStringLiteral(" return true;"));
        };
        if (held) {
            // The tab is on its way when the user starts typing; its answer waits for the server.
            startMove();
            QVERIFY(m_server.waitForRequestsFor(heldPath, heldAsked + 1));
            QVERIFY(view->m_nLoadStage < 3);
        }
        loadEnded.clear();
        done.clear();
        moved.clear();
        startTyping(box, typed.left(half));
        QCOMPARE(box->editText(), typed.left(half));
        if (held)
            m_server.releaseStalled();
        else
            startMove();
        const QString shown = shownPath.startsWith(QLatin1String("http")) ? shownPath : m_server.url(shownPath).toString();
        // The page's script may have run its course before the call that ran it returned.
        if (end == QLatin1String("load"))
            QVERIFY(!loadEnded.isEmpty() || loadEnded.wait(orvtest::kSlowWorkMs));
        else if (end == QLatin1String("document"))
            QVERIFY(browsertest::waitForTopLevel(done, QUrl(shown)));
        else
            QVERIFY(!moved.isEmpty() || moved.wait(orvtest::kSlowWorkMs));
        QTRY_COMPARE(view->m_nLoadStage, 3);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), shown);
        QCOMPARE(box->editText(), typed.left(half));
        // A tab that kept its page keeps its place in its history: Back goes where it went before.
        if (shown == sidebar)
            QCOMPARE(view->m_history.m_nHistoryPos, position);

        // The user goes on typing where they were.
        QVERIFY(run.activate());
        QTRY_VERIFY(box->lineEdit()->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), typed.mid(half));
        QCOMPARE(box->editText(), typed);
        // Addresses visited before match the typing: an open list of them goes first.
        if (box->isDroppedDown()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!box->isDroppedDown());
            QCOMPARE(box->editText(), typed);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(box->editText(), shown);
    }

    // A click on a link to a part of the page: the box, the tab's address and its history follow
    // the engine's address with the part's name; Back returns to the page without it.
    void anchorJumpShowsInTheBox()
    {
        m_server.addPage(QStringLiteral("/sidebar.html"), sidebarPage());
        const QString sidebar = m_server.url(QStringLiteral("/sidebar.html")).toString();
        const QString part = sidebar + QStringLiteral("#s4");
        FrameRun run;
        QVERIFY(run.showPage(sidebar, false));
        COrvView* view = run.view;
        orv::webcontrol::WebBrowser* browser = view->GetBrowserApp();
        QSignalSpy& done = *run.done;
        CComboBoxURL* box = run.box;
        const QString caption = run.frame->windowTitle();

        QSignalSpy moved(browser, &orv::webcontrol::WebBrowser::NavigateComplete2);
        QTest::mouseClick(browsertest::inputWidget(*browser), Qt::LeftButton, {},
                          browsertest::centreOf(*browser, QStringLiteral("s4link")));
        QVERIFY(moved.wait(orvtest::kSlowWorkMs));
        QCOMPARE(browser->LocationURL(), part);
        QCOMPARE(box->editText(), part);
        QCOMPARE(GetVideoAddressCombo()->editText(), part);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), part);
        QCOMPARE(view->m_history.m_arrHistory, (QStringList{sidebar, part}));
        QCOMPARE(run.frame->windowTitle(), caption);

        done.clear();
        QVERIFY(clickNavigateButton(run.frame, ID_GO_BACK));
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(sidebar)));
        QCOMPARE(box->editText(), sidebar);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), sidebar);
    }

    // Refresh reloads the page the tab shows, also when an address typed after it, or a Back,
    // was stopped on its way or is still on it: that page is not asked for, and the tab keeps
    // its place in its history.
    void refreshReloadsThePageShown_data()
    {
        QTest::addColumn<bool>("back");    // Back to an earlier page instead of a typed address
        QTest::addColumn<bool>("stopped"); // Stop before Refresh
        QTest::addColumn<QString>("how");  // "F5", "button" or "menu"
        QTest::newRow("typed, stopped, F5") << false << true << "F5";
        QTest::newRow("typed, stopped, button") << false << true << "button";
        QTest::newRow("typed, stopped, menu") << false << true << "menu";
        QTest::newRow("typed, on its way, F5") << false << false << "F5";
        QTest::newRow("Back, stopped, F5") << true << true << "F5";
    }
    void refreshReloadsThePageShown()
    {
        QFETCH(bool, back);
        QFETCH(bool, stopped);
        QFETCH(QString, how);
        // Paths of the row's own: no request of an earlier row counts.
        static int row = 0;
        ++row;
        const QString shownPath = QStringLiteral("/shown%1.html").arg(row);
        const QString slowPath = QStringLiteral("/slow%1.html").arg(row);
        m_server.addPage(shownPath, page("Shown"));
        // Slow when asked for again: the first answer of a page Back returns to is at once.
        auto asked = std::make_shared<std::atomic<int>>(0);
        m_server.route(slowPath, [asked, back](const orvtest::HttpRequest&) {
            if (back && asked->fetch_add(1) == 0)
                return orvtest::HttpResponse::ok(page("Earlier"));
            return orvtest::HttpResponse::ok(page("Slow")).answeringOnRelease();
        });
        const QString shown = m_server.url(shownPath).toString();
        const QString slow = m_server.url(slowPath).toString();
        FrameRun run;
        QVERIFY(run.showPage(back ? slow : shown));
        COrvView* view = run.view;
        orv::webcontrol::WebBrowser* browser = view->GetBrowserApp();
        QSignalSpy& done = *run.done;
        CComboBoxURL* box = run.box;
        if (back) {
            view->Navigate2(shown);
            QVERIFY(browsertest::waitForTopLevel(done, QUrl(shown)));
        }
        const QStringList history = view->m_history.m_arrHistory;
        const int position = view->m_history.m_nHistoryPos;

        QSignalSpy requests(&m_server, &orvtest::HttpServer::requestReceived);
        const qsizetype slowAsked = m_server.requestsFor(slowPath).size();
        if (back) {
            QVERIFY(clickNavigateButton(run.frame, ID_GO_BACK));
        } else {
            // The address is pasted into the box (typed, it would open the list of the sites it
            // matches on the way), then entered.
            QApplication::clipboard()->setText(slow);
            QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
            QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box->lineEdit(), Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(box->editText(), slow);
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        }
        while (m_server.requestsFor(slowPath).size() == slowAsked)
            QVERIFY(requests.wait(orvtest::kSlowWorkMs));
        if (stopped) {
            QVERIFY(clickNavigateButton(run.frame, ID_VIEW_STOP));
            QTRY_COMPARE(view->m_nLoadStage, 3);
        }

        const qsizetype shownAsked = m_server.requestsFor(shownPath).size();
        done.clear();
        if (how == QLatin1String("F5")) {
            QVERIFY(run.activate());
            QTest::keyClick(run.frame->windowHandle(), Qt::Key_F5);
        } else if (how == QLatin1String("button")) {
            QVERIFY(clickNavigateButton(run.frame, ID_VIEW_REFRESH));
        } else {
            QVERIFY(commandreach::clickMenuEntry(run.frame, ID_VIEW_REFRESH));
        }
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(shown)));
        QCOMPARE(m_server.requestsFor(shownPath).size(), shownAsked + 1);
        QCOMPARE(m_server.requestsFor(slowPath).size(), slowAsked + 1);
        QCOMPARE(browsertest::call(*browser, QStringLiteral("return document.title;")).toString(),
                 QStringLiteral("Shown"));
        QCOMPARE(browser->LocationURL(), shown);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), shown);
        QCOMPARE(box->editText(), shown);
        QCOMPARE(view->m_history.m_arrHistory, history);
        QCOMPARE(view->m_history.m_nHistoryPos, position);
        m_server.releaseStalled();
    }

    // A Back whose page began to show when the user stopped it: the tab shows that page, and
    // its place in its history stays there.
    void stopAfterTheBackPageCameKeepsItsPlace()
    {
        const QString firstPath = QStringLiteral("/cameslowly.html");
        m_server.addPage(QStringLiteral("/later.html"), page("Later"));
        // Whole at first; asked for again, its start comes and the rest waits.
        auto asked = std::make_shared<std::atomic<int>>(0);
        m_server.route(firstPath, [asked](const orvtest::HttpRequest&) {
            if (asked->fetch_add(1) == 0)
                return orvtest::HttpResponse::ok(page("Earlier"));
            return orvtest::HttpResponse::ok(page("Earlier") + QByteArray(8192, ' ')).stallingAfter(4096);
        });
        const QString first = m_server.url(firstPath).toString();
        const QString later = m_server.url(QStringLiteral("/later.html")).toString();
        FrameRun run;
        QVERIFY(run.showPage(first, false));
        COrvView* view = run.view;
        orv::webcontrol::WebBrowser* browser = view->GetBrowserApp();
        QSignalSpy& done = *run.done;
        view->Navigate2(later);
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(later)));
        QCOMPARE(view->m_history.m_nHistoryPos, 1);

        QSignalSpy came(browser, &orv::webcontrol::WebBrowser::NavigateComplete2);
        QSignalSpy stalled(&m_server, &orvtest::HttpServer::bodyStalled);
        QVERIFY(clickNavigateButton(run.frame, ID_GO_BACK));
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        QVERIFY(!came.isEmpty() || came.wait(orvtest::kSlowWorkMs));
        QCOMPARE(browser->LocationURL(), first);
        QVERIFY(clickNavigateButton(run.frame, ID_VIEW_STOP));
        QTRY_COMPARE(view->m_nLoadStage, 3);
        QCOMPARE(browser->LocationURL(), first);
        QCOMPARE(view->m_history.m_nHistoryPos, 0);
        QVERIFY(!view->m_history.CanGoBack());
        m_server.releaseStalled();
    }

    // Back, Back again while the first is on its way, then Stop: the tab shows the page it
    // showed before the first Back, keeps that place in its history, and its next Back asks for
    // the first Back's page.
    void stopAfterTwoBacksKeepsThePlaceBeforeThem()
    {
        // Whole when first asked for; asked for again, each waits.
        const auto slowOnReturn = [](const char* title) {
            auto asked = std::make_shared<std::atomic<int>>(0);
            return [asked, title](const orvtest::HttpRequest&) {
                if (asked->fetch_add(1) == 0)
                    return orvtest::HttpResponse::ok(page(title));
                return orvtest::HttpResponse::ok(page(title)).answeringOnRelease();
            };
        };
        const QString firstPath = QStringLiteral("/twobacks1.html");
        const QString secondPath = QStringLiteral("/twobacks2.html");
        m_server.route(firstPath, slowOnReturn("First"));
        m_server.route(secondPath, slowOnReturn("Second"));
        m_server.addPage(QStringLiteral("/twobacks3.html"), page("Third"));
        const QString first = m_server.url(firstPath).toString();
        const QString second = m_server.url(secondPath).toString();
        const QString third = m_server.url(QStringLiteral("/twobacks3.html")).toString();
        FrameRun run;
        QVERIFY(run.showPage(first, false));
        COrvView* view = run.view;
        orv::webcontrol::WebBrowser* browser = view->GetBrowserApp();
        QSignalSpy& done = *run.done;
        for (const QString& next : {second, third}) {
            view->Navigate2(next);
            QVERIFY(browsertest::waitForTopLevel(done, QUrl(next)));
        }
        QCOMPARE(view->m_history.m_arrHistory, (QStringList{first, second, third}));
        QCOMPARE(view->m_history.m_nHistoryPos, 2);

        QSignalSpy requests(&m_server, &orvtest::HttpServer::requestReceived);
        const auto waitForAsk = [&](const QString& path, qsizetype before) {
            while (m_server.requestsFor(path).size() == before) {
                if (!requests.wait(orvtest::kSlowWorkMs))
                    return false;
            }
            return true;
        };
        QVERIFY(clickNavigateButton(run.frame, ID_GO_BACK));
        QVERIFY(waitForAsk(secondPath, 1));
        QVERIFY(clickNavigateButton(run.frame, ID_GO_BACK));
        QVERIFY(waitForAsk(firstPath, 1));
        QVERIFY(clickNavigateButton(run.frame, ID_VIEW_STOP));
        QTRY_COMPARE(view->m_nLoadStage, 3);
        QCOMPARE(browser->LocationURL(), third);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), third);
        QCOMPARE(view->m_history.m_arrHistory, (QStringList{first, second, third}));
        QCOMPARE(view->m_history.m_nHistoryPos, 2);
        orv::toolkit::Control* forward = run.frame->m_pNavigateBar->findControl(ID_GO_FORWARD);
        QVERIFY(forward);
        // The idle step brings the bars' buttons up to date.
        run.frame->OnIdleUpdateCmdUI();
        QVERIFY(!forward->isEnabled());

        QVERIFY(clickNavigateButton(run.frame, ID_GO_BACK));
        QVERIFY(waitForAsk(secondPath, 2));
        QCOMPARE(m_server.requestsFor(firstPath).size(), 2);
        QCOMPARE(view->m_history.m_nHistoryPos, 1);
        m_server.releaseStalled();
    }

    // A page that fails while the user types: the open list keeps the visited pages that match
    // the typing, and the typing stays.
    void failedPageKeepsTheListOfMatches()
    {
        m_server.addPage(QStringLiteral("/sidebar.html"), sidebarPage());
        const QString sidebar = m_server.url(QStringLiteral("/sidebar.html")).toString();
        const QString typed = sidebar.left(sidebar.lastIndexOf(QLatin1Char('/')) + 3);
        FrameRun run;
        QVERIFY(run.showPage(sidebar));
        COrvView* view = run.view;
        orv::webcontrol::WebBrowser* browser = view->GetBrowserApp();
        QSignalSpy& done = *run.done;
        CComboBoxURL* box = run.box;

        startTyping(box, typed);
        QTRY_VERIFY(box->isDroppedDown());
        QStringList matches;
        for (int i = 0; i < box->count(); ++i)
            matches << box->string(i);
        QVERIFY(matches.contains(sidebar));

        done.clear();
        browsertest::call(*browser, QStringLiteral("location.href = 'http://127.0.0.1:1/'; return true;"));
        QVERIFY(browsertest::waitForTopLevel(done));
        QTRY_COMPARE(view->m_nLoadStage, 3);
        QVERIFY(!view->m_bNavigationOk);
        QCOMPARE(box->editText(), typed);
        QVERIFY(box->isDroppedDown());
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->string(i);
        QCOMPARE(shown, matches);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }

    // Full screen hides the address box, not its text: what the user typed comes back with the
    // box, and a page the tab moved on to meanwhile shows there instead of the one before.
    void fullScreenKeepsTheTypingAndTheTabsAddress_data()
    {
        QTest::addColumn<bool>("typing");
        QTest::addColumn<bool>("moveOn");
        QTest::newRow("typing kept") << true << false;
        QTest::newRow("typing kept, tab moved on") << true << true;
        QTest::newRow("tab moved on") << false << true;
    }
    void fullScreenKeepsTheTypingAndTheTabsAddress()
    {
        QFETCH(bool, typing);
        QFETCH(bool, moveOn);
        const QString a = m_server.url(QStringLiteral("/a.html")).toString();
        const QString b = m_server.url(QStringLiteral("/b.html")).toString();
        const QString typed = QStringLiteral("somewhere.example");
        FrameRun run;
        QVERIFY(run.showPage(a));
        COrvView* view = run.view;
        QSignalSpy& done = *run.done;
        CComboBoxURL* box = run.box;
        if (typing) {
            startTyping(box, typed);
            QCOMPARE(box->editText(), typed);
        }

        QTest::keyClick(run.frame->windowHandle(), Qt::Key_F11);
        QVERIFY(run.frame->m_bFullScreen);
        if (moveOn) {
            browsertest::call(*view->GetBrowserApp(), QStringLiteral("location.href = '%1'; return true;").arg(b));
            QVERIFY(browsertest::waitForTopLevel(done, QUrl(b)));
        }
        QVERIFY(run.activate());
        QTest::keyClick(run.frame->windowHandle(), Qt::Key_F11);
        QVERIFY(!run.frame->m_bFullScreen);
        QCOMPARE(box->editText(), typing ? typed : moveOn ? b : a);
        if (typing) {
            QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
            QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
            QCOMPARE(box->editText(), moveOn ? b : a);
        }
    }

    // Down on the closed address box only brings the next listed address (here the system
    // browser's typed addresses) into the box: nothing is opened until Enter, which opens what
    // the box holds then.
    void arrowOnTheClosedBoxOpensNothing()
    {
        const QString a = m_server.url(QStringLiteral("/a.html")).toString();
        const QString b = m_server.url(QStringLiteral("/b.html")).toString();
        const QString gallery = m_server.url(QStringLiteral("/gallery.html")).toString();
        writeTypedAddresses({b, gallery});
        FrameRun run;
        QVERIFY(run.showPage(a));
        COrvView* view = run.view;
        QSignalSpy& done = *run.done;
        CComboBoxURL* box = run.box;
        QCOMPARE(listEntries(box), QStringList({b, gallery}));
        const qsizetype askedB = m_server.requestsFor(QStringLiteral("/b.html")).size();
        const qsizetype askedGallery = m_server.requestsFor(QStringLiteral("/gallery.html")).size();

        box->lineEdit()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(box->editText(), b);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), a);
        QVERIFY(pageFetches(m_server, view, QStringLiteral("/ping")));
        QCOMPARE(m_server.requestsFor(QStringLiteral("/b.html")).size(), askedB);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(box->editText(), gallery);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), a);
        QVERIFY(pageFetches(m_server, view, QStringLiteral("/ping")));
        QCOMPARE(m_server.requestsFor(QStringLiteral("/gallery.html")).size(), askedGallery);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(gallery)));
        QCOMPARE(m_server.requestsFor(QStringLiteral("/b.html")).size(), askedB);
        QCOMPARE(m_server.requestsFor(QStringLiteral("/gallery.html")).size(), askedGallery + 1);
        RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\TypedUrls"));
    }

private:
    static void writeHomePage(const QString& address)
    {
        HKEY key = nullptr;
        QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"), 0,
                                QString(), 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                 LONG(ERROR_SUCCESS));
        QCOMPARE(orv::registry::values::writeString(key, QStringLiteral("Start Page"), address), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The system browser's typed addresses, which the box lists when it is made.
    static void writeTypedAddresses(const QStringList& addresses)
    {
        HKEY key = nullptr;
        QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\TypedUrls"), 0,
                                QString(), 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                 LONG(ERROR_SUCCESS));
        for (int i = 0; i < addresses.size(); ++i)
            QCOMPARE(orv::registry::values::writeString(key, QStringLiteral("url%1").arg(i + 1), addresses.at(i)),
                     ERROR_SUCCESS);
        RegCloseKey(key);
    }

    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN(TestMainFrameAddressBox)
#include "tst_mainframe_addressbox.moc"
