// The login a page's server asks for, in a real tab of the frame: the Login window is answered
// with keys sent to the field the window gives its keyboard to, and Enter. Asked again after a
// refusal, that field is the password; the requests of one page that meet the same question
// while it is asked take its answer, and only a login the server refused is said to be refused.
// The keys go straight to the window's field once the window is active, so whether it has the
// display's keyboard is not shown here: tst_questionkeys_x11 types the logins through a real
// display.
//
// The engine remembers a login for its server for the whole run: each case has a server of its
// own.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "TestImages.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "settings/FrameSettings.h"
#include "view/OrvView.h"
#include "platform/os/UnaskedWindows.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using orvtest::HttpRequest;
using orvtest::HttpResponse;

namespace {

const QByteArray kSecretPage = "<html><head><title>Secret</title></head><body>secret</body></html>";
const QByteArray kRightLogin = "Basic " + QByteArray("user:pass").toBase64();

// The Login window on screen, if any.
QDialog* shownLogin()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == QLatin1String("Login"))
            return dialog;
    }
    return nullptr;
}

// What the Login window shows and holds as it opens.
struct Asked
{
    QString text;
    QString user;
};

// Answers each Login window as a person does: the keys of the next answer go to the field that
// has the keyboard; "\t" moves to the next field, "\n" presses Enter, "cancel" presses Escape.
// Answers used up, Escape.
class LoginAnswerer
{
public:
    LoginAnswerer(orv::webcontrol::WebBrowser& browser, const QStringList& answers) : m_answers(answers)
    {
        QObject::connect(&browser, &orv::webcontrol::WebBrowser::PageDialogOpened, &m_context, [this] {
            QDialog* dialog = shownLogin();
            QVERIFY(dialog);
            asked << Asked{dialog->findChild<QLabel*>()->text(), dialog->findChild<QLineEdit*>(QStringLiteral("user"))->text()};
            const QString keys = m_answers.value(asked.size() - 1, QStringLiteral("cancel"));
            QTimer::singleShot(0, dialog, [dialog, keys] { type(QPointer<QDialog>(dialog), keys); });
        });
    }

    QList<Asked> asked;

private:
    static void type(QPointer<QDialog> dialog, const QString& keys)
    {
        // The user types into the window once it has the keyboard, never clicking it first: a
        // window the program asks by itself takes no key pressed before the person could have
        // seen it.
        if (!QTest::qWaitFor([&dialog] { return !dialog || (dialog->isActiveWindow() && !orv::os::holdsKeysFrom(dialog)); }, orvtest::kSlowWorkMs) || !dialog)
            return;
        if (keys == QLatin1String("cancel")) {
            QTest::keyClick(keyTarget(dialog), Qt::Key_Escape);
            return;
        }
        for (const QChar key : keys) {
            if (key == u'\t')
                QTest::keyClick(keyTarget(dialog), Qt::Key_Tab);
            else if (key == u'\n')
                QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
            else
                QTest::keyClicks(keyTarget(dialog), QString(key));
        }
    }

    // The field that has the keyboard in the dialog.
    static QWidget* keyTarget(QDialog* dialog)
    {
        QWidget* focus = dialog->focusWidget();
        return focus ? focus : dialog;
    }

    QStringList m_answers;
    QObject m_context;
};

} // namespace

using mainframe_test::openTab;

class TestMainFramePageLoginWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        mainframe_test::appWithTabs();
        g_Settings = FrameSettings();
        QVERIFY(m_start.isListening());
        m_start.addPage(QStringLiteral("/start.html"), "<html><head><title>Start</title></head><body>start</body></html>");
    }

    // Refused, the Login window comes again with the user name in place, and what the user types
    // next is the password: it is sent as the password, never shown in the user name's field.
    void askedAgainTheKeysGoToThePassword()
    {
        orvtest::HttpServer server;
        server.route(QStringLiteral("/secret.html"), HttpResponse::ok(kSecretPage).requiringBasicAuth("user", "pass", "Staff"));
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_start.url(QStringLiteral("/start.html")));
        QVERIFY(view);
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();

        LoginAnswerer answerer(browser, {QStringLiteral("user\twrong\n"), QStringLiteral("pass\n")});
        QSignalSpy complete(&browser, &orv::webcontrol::WebBrowser::DocumentComplete);
        browser.Navigate(server.url(QStringLiteral("/secret.html")));
        QVERIFY(browsertest::waitForTopLevel(complete));
        QCOMPARE(browser.LocationName(), QStringLiteral("Secret"));

        QCOMPARE(answerer.asked.size(), 2);
        QVERIFY(!answerer.asked.at(0).text.contains(QStringLiteral("refused")));
        QCOMPARE(answerer.asked.at(0).user, QString());
        QVERIFY2(answerer.asked.at(1).text.startsWith(QStringLiteral("The user name or password was refused.")),
                 qPrintable(answerer.asked.at(1).text));
        QCOMPARE(answerer.asked.at(1).user, QStringLiteral("user"));
        const QList<HttpRequest> requests = server.requestsFor(QStringLiteral("/secret.html"));
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(1).header("Authorization"), "Basic " + QByteArray("user:wrong").toBase64());
        QCOMPARE(requests.at(2).header("Authorization"), kRightLogin);
    }

    // A page with three images behind one realm asks once; a login the server refused is asked
    // for again, saying so; Cancel is the answer of every image that waited for it.
    void oneQuestionForTheImagesOfOneRealm_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("shown");
        QTest::newRow("right login") << QStringList{"user\tpass\n"} << true;
        QTest::newRow("wrong password, then right") << QStringList{"user\twrong\n", "pass\n"} << true;
        QTest::newRow("Cancel") << QStringList{"cancel"} << false;
    }

    void oneQuestionForTheImagesOfOneRealm()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, shown);
        orvtest::HttpServer server;
        const QStringList images{QStringLiteral("/a.png"), QStringLiteral("/b.png"), QStringLiteral("/c.png")};
        server.addPage(QStringLiteral("/images.html"),
                       "<html><head><title>Images</title></head><body>"
                       "<img src=\"/a.png\"><img src=\"/b.png\"><img src=\"/c.png\"></body></html>");
        for (const QString& image : images)
            server.route(image, HttpResponse::ok(orvtest::redPng(4, 4), "image/png").requiringBasicAuth("user", "pass", "Pictures"));
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_start.url(QStringLiteral("/start.html")));
        QVERIFY(view);
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();

        LoginAnswerer answerer(browser, answers);
        QSignalSpy complete(&browser, &orv::webcontrol::WebBrowser::DocumentComplete);
        browser.Navigate(server.url(QStringLiteral("/images.html")));
        QVERIFY(browsertest::waitForTopLevel(complete));

        QCOMPARE(answerer.asked.size(), answers.size());
        for (qsizetype i = 0; i < answerer.asked.size(); ++i)
            QCOMPARE(answerer.asked.at(i).text.contains(QStringLiteral("refused")), i > 0);
        const QJsonValue drawn = browsertest::call(
            browser, QStringLiteral("return Array.from(document.images).filter(i => i.naturalWidth > 0).length;"));
        QCOMPARE(drawn.toInt(), shown ? 3 : 0);
        for (const QString& image : images) {
            const QList<HttpRequest> requests = server.requestsFor(image);
            QVERIFY(!requests.isEmpty());
            QCOMPARE(requests.last().header("Authorization"), shown ? kRightLogin : QByteArray());
        }
        QVERIFY(!shownLogin());
    }

private:
    orvtest::HttpServer m_start;
};

ORV_TEST_MAIN(TestMainFramePageLoginWeb)
#include "tst_mainframe_pagelogin_web.moc"
