// What the user types straight after entering an address, on a real X display with a window
// manager and keys typed through the X server as a person types them (at a person's pace and at
// 20 ms a key), while the program goes on answering its events:
// - typed on before the page opened, every key stays in the address box, in order, and the box
//   keeps the keyboard; the page gets none;
// - Page Down and Space pressed while a slow page loads, or once it opened but before it drew
//   itself, scroll the page once it is in, and the box keeps its address;
// - after an address that brings no page (the server answers 204), what the user types replaces
//   the address the box shows again;
// - keys the X server gave the open list of matches land in the box, in order, also when the
//   program reads them only after a window of its own came up by itself and closed the list.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "PageKeyboard.h"
#include "QuestionKeys.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"

#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "settings/FrameSettings.h"
#include "view/OrvView.h"
#include "platform/os/UnaskedWindows.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

using orvtest::HttpResponse;
using questionkeys::Keys;
using questionkeys::typing;

using pagekeyboard::focusName;
using pagekeyboard::pageHasKeyboard;

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;
const QString kKeys = QStringLiteral("Number(document.documentElement.dataset.keys)");

// A page taller than the window that counts the keys it gets, where the program's own scripts,
// which run apart from the page's, can read it.
QByteArray countingPage(const QByteArray& title)
{
    QByteArray body = "<script>var keys = 0; document.documentElement.dataset.keys = 0;"
                      "document.addEventListener('keydown', function() { document.documentElement.dataset.keys = ++keys; });"
                      "</script>";
    for (int i = 0; i < 80; ++i)
        body += "<p>Line " + QByteArray::number(i) + " of a page taller than the window.</p>";
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body>" + body
        + "</body></html>";
}

int pageNumber(COrvView* view, const QString& expression)
{
    return browsertest::call(*view->GetBrowserApp(), QStringLiteral("return %1;").arg(expression)).toInt();
}

// Page Down, then Space, at the delay.
Keys pageDownAndSpace(int delayMs)
{
    return Keys{{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs), QStringLiteral("Next"),
                 QStringLiteral("space")}};
}

} // namespace

class TestTypeAheadX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/start.html"), countingPage("start"));
        m_server.addPage(QStringLiteral("/fast.html"), countingPage("fast"));
        m_server.route(QStringLiteral("/slow.html"), HttpResponse::ok(countingPage("slow")).answeringAfter(800));
        m_server.addStatus(QStringLiteral("/nothing"), 204);
        // Counts its keys from the start, then keeps its renderer busy before it draws anything.
        m_server.addPage(QStringLiteral("/late.html"),
                         countingPage("late").replace("</script>",
                                                      "var end = Date.now() + 2500; while (Date.now() < end) {}</script>"));
    }

    void init()
    {
        g_Settings = FrameSettings();
        m_run = std::make_unique<mainframe_test::ShownFrame>();
        QVERIFY(m_run->created && m_run->exposed);
        m_run->frame->setGeometry(m_run->frame->screen()->availableGeometry().adjusted(20, 40, -20, -20));
        m_view = mainframe_test::openTab(m_server.url(QStringLiteral("/start.html")));
        QVERIFY(m_view);
        m_box = GetAddressCombo();
        QVERIFY(m_box);
        QLineEdit* edit = m_box->lineEdit();
        QVERIFY(orvtest::clickOnScreen(edit));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::hasKeyboard(m_run->frame) && edit->hasFocus(), kWaitMs);
    }

    void cleanup() { m_run.reset(); }

    // A fast page opens while the user types on: every key is in the box, in order, and the box
    // keeps the keyboard. Typed again and again, as a person does: no run loses a key.
    void keysTypedOnBeforeThePageOpenedStayInTheBox_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("a person's pace") << 120;
        QTest::newRow("fast typing") << 20;
    }

    void keysTypedOnBeforeThePageOpenedStayInTheBox()
    {
        QFETCH(int, delayMs);
        const QString address = m_server.url(QStringLiteral("/fast.html")).toString();
        const QString more = QStringLiteral("?more=letters");
        for (int run = 0; run < 3; ++run) {
            QSignalSpy done(m_view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            QVERIFY(questionkeys::typeWhileRunning(Keys{{QStringLiteral("key"), QStringLiteral("ctrl+a")}}
                                                   + typing(address + u'\n' + more, delayMs)));
            QVERIFY(browsertest::waitForTopLevel(done, QUrl(address)));
            QTRY_COMPARE_WITH_TIMEOUT(m_box->editText(), address + more, kWaitMs);
            QVERIFY2(m_box->lineEdit()->hasFocus(), qPrintable(focusName()));
            QCOMPARE(pageNumber(m_view, kKeys), 0);
        }
    }

    // Page Down and Space pressed while the page is on its way are for the page: once it is in,
    // they scroll it, and the box keeps the address.
    void pageKeysPressedWhileThePageLoadsScrollIt_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("a person's pace") << 120;
        QTest::newRow("fast typing") << 20;
    }

    void pageKeysPressedWhileThePageLoadsScrollIt()
    {
        QFETCH(int, delayMs);
        const QString address = m_server.url(QStringLiteral("/slow.html")).toString();
        QSignalSpy done(m_view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(questionkeys::typeWhileRunning(Keys{{QStringLiteral("key"), QStringLiteral("ctrl+a")}}
                                               + typing(address + u'\n', delayMs) + pageDownAndSpace(delayMs)));
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(address)));
        checkBothKeysScrolledThePage(address);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(pageHasKeyboard(m_view), qPrintable(focusName()));
    }

    // Page Down and Space pressed once the page opened, before it has drawn itself (its script
    // runs on): the engine would drop them; they scroll the page once it shows.
    void pageKeysPressedBeforeThePageDrewScrollIt()
    {
        const QString address = m_server.url(QStringLiteral("/late.html")).toString();
        orv::webcontrol::WebBrowser* browser = m_view->GetBrowserApp();
        QSignalSpy opened(browser, &orv::webcontrol::WebBrowser::NavigateComplete2);
        QSignalSpy done(browser, &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(questionkeys::typeWhileRunning(Keys{{QStringLiteral("key"), QStringLiteral("ctrl+a")}}
                                               + typing(address + u'\n', 20)));
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty() && opened.last().first().toUrl() == QUrl(address), kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(pageHasKeyboard(m_view), qPrintable(focusName()), kWaitMs);
        if (!done.isEmpty())
            qInfo("the page had loaded before the keys came");
        QVERIFY(questionkeys::typeWhileRunning(pageDownAndSpace(20)));
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(address)));
        checkBothKeysScrolledThePage(address);
    }

    // The server answers 204: no page comes, the box shows the tab's address again, and what the
    // user types next replaces it, as after any Enter.
    void typingAfterAnAddressWithoutAPageReplacesTheAddress()
    {
        const QString shown = m_server.url(QStringLiteral("/start.html")).toString();
        const QString nothing = m_server.url(QStringLiteral("/nothing")).toString();
        QVERIFY(questionkeys::typeWhileRunning(Keys{{QStringLiteral("key"), QStringLiteral("ctrl+a")}}
                                               + typing(nothing + u'\n', 20)));
        QVERIFY(m_server.waitForRequestsFor(QStringLiteral("/nothing"), 1));
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->GetBrowserApp()->Busy(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_box->editText(), shown, kWaitMs);
        QVERIFY(questionkeys::typeWhileRunning(typing(QStringLiteral("fresh words"), 20)));
        QTRY_COMPARE_WITH_TIMEOUT(m_box->editText(), QStringLiteral("fresh words"), kWaitMs);
    }

    // An address typed before: the list of its matches is open while the user types it again.
    // The program is slow to read the keys (a busy machine) and, meanwhile, a window of its own
    // comes up by itself and closes the list: the keys the X server gave the list before then land
    // in the box all the same, every one, in order.
    void keysGivenToTheListOfMatchesStayInTheBox_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("a person's pace") << 120;
        QTest::newRow("fast typing") << 20;
    }

    void keysGivenToTheListOfMatchesStayInTheBox()
    {
        QFETCH(int, delayMs);
        const QString typed = m_server.url(QStringLiteral("/fast.html?typed=before")).toString();
        QSignalSpy done(m_view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(questionkeys::typeWhileRunning(Keys{{QStringLiteral("key"), QStringLiteral("ctrl+a")}}
                                               + typing(typed + u'\n', 20)));
        QVERIFY(browsertest::waitForTopLevel(done, QUrl(typed)));
        // The user turns back to the box.
        QLineEdit* edit = m_box->lineEdit();
        QVERIFY(orvtest::clickOnScreen(edit));
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), kWaitMs);

        QWidget* list = m_box->comboBox()->view()->window();
        // Once the user is past the host, the program does not read its keys for a while (they
        // go to the open list meanwhile), then a note comes up by itself.
        const int hostEnd = int(typed.indexOf(QLatin1String("/fast")));
        std::unique_ptr<QDialog> note;
        bool listWasOpen = false;
        QMetaObject::Connection busy = connect(edit, &QLineEdit::textEdited, this, [&](const QString& text) {
            if (note || text.size() < hostEnd)
                return;
            note = std::make_unique<QDialog>(m_run->frame);
            QTimer::singleShot(0, note.get(), [&, delayMs] {
                const orv::os::UnaskedWork unasked;
                listWasOpen = list->isVisible();
                QThread::msleep(4 * delayMs);
                note->setWindowTitle(QStringLiteral("note"));
                note->show();
            });
        });
        QVERIFY(questionkeys::typeWhileRunning(Keys{{QStringLiteral("key"), QStringLiteral("ctrl+a")}} + typing(typed, delayMs)));
        QTRY_VERIFY_WITH_TIMEOUT(note && note->isVisible(), kWaitMs);
        disconnect(busy);
        QVERIFY(listWasOpen);
        QTRY_COMPARE_WITH_TIMEOUT(m_box->editText(), typed, kWaitMs);
    }

private:
    // The page got both keys, which scrolled it, and the box still shows the page's address.
    void checkBothKeysScrolledThePage(const QString& address)
    {
        QVERIFY2(QTest::qWaitFor([this] { return pageNumber(m_view, kKeys) == 2; }, kWaitMs),
                 qPrintable(QStringLiteral("the page got %1 keys").arg(pageNumber(m_view, kKeys))));
        QVERIFY(pageNumber(m_view, QStringLiteral("window.scrollY")) > 0);
        QCOMPARE(m_box->editText(), address);
    }

    orvtest::HttpServer m_server;
    std::unique_ptr<mainframe_test::ShownFrame> m_run;
    COrvView* m_view = nullptr;
    CComboBoxURL* m_box = nullptr;
};

ORV_TEST_MAIN_X11(TestTypeAheadX11)
#include "tst_typeahead_x11.moc"
