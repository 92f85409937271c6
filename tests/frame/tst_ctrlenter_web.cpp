// Ctrl+Enter in the main frame's address box, pressed as a user presses it: a bare word opens
// "www." + word + ".com", an address with a scheme or a dot opens as it stands. The program's
// proxy is the test's server, so a name no one can look up reaches it too.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include <QLineEdit>
#include <QNetworkProxy>
#include <QtTest>

namespace {

QByteArray titledPage(const char* title)
{
    return QByteArray("<html><head><link rel=\"icon\" href=\"data:,\"><title>") + title + "</title></head><body>"
           + title + "</body></html>";
}

} // namespace

class TestCtrlEnterWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;

    // The request the server had for the host (through the proxy) or for the path, if any.
    bool seen(const QString& host, const QString& path) const
    {
        for (const orvtest::HttpRequest& request : m_server.requestsFor(path)) {
            if (host.isEmpty() || request.header("Host") == host.toLatin1())
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/page.html"), titledPage("Start"));
        m_server.addPage(QStringLiteral("/other.html"), titledPage("Other"));
        m_server.setFallback([](const orvtest::HttpRequest&) { return orvtest::HttpResponse::ok(titledPage("Site")); });
        // The engine takes the program's proxy once, when it starts.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.port()));
    }

    void ctrlEnter_data()
    {
        QTest::addColumn<QString>("typed");       // empty: the page's own address stays in the box
        QTest::addColumn<bool>("ctrlPressedFirst"); // else Enter comes with Ctrl held, without its press
        QTest::addColumn<QString>("opened");       // %1 the server's host and port
        QTest::addColumn<QString>("host");         // the name asked for through the proxy
        QTest::addColumn<QString>("path");

        QTest::newRow("bare word") << "harbour" << true << "http://www.harbour.com"
                                   << "www.harbour.com" << "/";
        QTest::newRow("bare word, Ctrl already down") << "lighthouse" << false << "http://www.lighthouse.com"
                                                      << "www.lighthouse.com" << "/";
        QTest::newRow("the page's address") << "" << true << "http://%1/page.html" << "" << "/page.html";
        // Opened as Enter opens it, which leaves the address as typed.
        QTest::newRow("host with a dot") << "%1/other.html" << true << "%1/other.html" << "" << "/other.html";
    }

    void ctrlEnter()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ctrlPressedFirst);
        QFETCH(QString, opened);
        QFETCH(QString, host);
        QFETCH(QString, path);
        const QString server = QStringLiteral("127.0.0.1:") + QString::number(m_server.port());
        typed = typed.arg(server);
        opened = opened.arg(server);

        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = mainframe_test::openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(view);
        run.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run.frame));
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QLineEdit* edit = box->lineEdit();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        const QString shown = box->editText();
        if (!typed.isEmpty()) {
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        m_server.clearRequests();

        // Through the window, as the keyboard sends them: the window's own keys see them first.
        // Without the Ctrl press the Enter comes as a program sends a key whole, or as it comes
        // when Ctrl went down before the window had the keyboard.
        QWindow* window = run.frame->windowHandle();
        if (ctrlPressedFirst) {
            QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        } else {
            QTest::simulateEvent(window, true, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"), false);
            QTest::simulateEvent(window, false, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"), false);
        }

        QCOMPARE(run.frame->MDIGetChildren().size(), 1);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), opened);
        if (typed.isEmpty())
            QCOMPARE(box->editText(), shown);
        QTRY_VERIFY_WITH_TIMEOUT(seen(host, path), 20000);
    }
};

ORV_TEST_MAIN(TestCtrlEnterWeb)
#include "tst_ctrlenter_web.moc"
