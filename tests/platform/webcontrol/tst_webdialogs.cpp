// The page's own dialogs (alert, confirm, prompt) and the login a server or proxy asks for: what
// they answer the page, that they do not block the window, and that a closing window ends them
// and refuses new ones.
//
// A page dialog waits in a loop of its own, above whatever waits below it, so the tests act on
// it from slots and timers that run inside that wait, as a person's clicks would.

#include "BrowserTestKit.h"
#include "PageDialogKit.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace orv::webcontrol;
using namespace pagedialogs;

namespace {

// The message every test page shows: markup in it must show as it stands.
const QString kMessage = QStringLiteral("<b>bold</b> & more");

QByteArray dialogPage(const QByteArray& call)
{
    return "<html><head><title>Waiting</title><script>"
           "onload = function() { setTimeout(function() { var r = " + call + "; document.title = 'answer ' + r; }, 0); };"
           "</script></head><body>page</body></html>";
}

// Answers as a person would: types the text (prompt), then OK or Cancel.
void answer(QDialog* dialog, bool ok, const QString& text)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        QAbstractButton* button = box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        QVERIFY(button);
        button->click();
        return;
    }
    auto* input = dialog->findChild<QLineEdit*>();
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(input && buttons);
    input->setText(text);
    buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
}

} // namespace

class TestWebDialogs : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        const QByteArray message = "'" + kMessage.toUtf8() + "'";
        m_server.addPage(QStringLiteral("/alert.html"), dialogPage("alert(" + message + ")"));
        m_server.addPage(QStringLiteral("/confirm.html"), dialogPage("confirm(" + message + ")"));
        m_server.addPage(QStringLiteral("/prompt.html"), dialogPage("prompt(" + message + ", 'suggested')"));
        m_server.addPage(QStringLiteral("/again.html"),
                         "<html><head><title>Again</title><script>"
                         "onload = function() { setTimeout(function() {"
                         "  for (var i = 1; i <= 20; i++) alert('again ' + i);"
                         "  var c = confirm('sure?');"
                         "  var p = prompt('name?', 'x');"
                         "  document.title = 'done ' + c + ' ' + p;"
                         "}, 0); };"
                         "</script></head><body>again</body></html>");
        m_server.addPage(QStringLiteral("/plain.html"), "<html><head><title>Plain</title></head><body>plain</body></html>");
        // Nobody ever logs in here: the engine keeps no login of this server.
        m_server.route(QStringLiteral("/login.html"), orvtest::HttpResponse::ok(kSecretPage).requiringBasicAuth("user", "pass"));
    }

    // A server's login is asked for over the tab; a refused login is asked again, saying so, and
    // never sent again unasked; Cancel shows the server's own answer.
    void loginAsksTheUser_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("shows");
        QTest::newRow("right login") << QStringList{"user:pass"} << "secret";
        QTest::newRow("Cancel") << QStringList{"cancel"} << "Authorization required";
        QTest::newRow("wrong password, then right") << QStringList{"user:wrong", "user:pass"} << "secret";
        QTest::newRow("wrong user, then Cancel") << QStringList{"nobody:pass", "cancel"} << "Authorization required";
    }

    void loginAsksTheUser()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, shows);
        // A server of its own: the engine remembers a login for its server.
        orvtest::HttpServer server;
        server.route(QStringLiteral("/secret.html"),
                     orvtest::HttpResponse::ok(kSecretPage).requiringBasicAuth("user", "pass", "Staff <b>only</b>"));

        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        QStringList texts;
        QStringList usersShown;
        QStringList keysTo;
        bool windowBlocked = false;
        connect(&browser, &WebBrowser::PageDialogOpened, this, [&] {
            QDialog* dialog = openPageDialog();
            QVERIFY(dialog);
            texts << shownText(dialog);
            usersShown << dialog->findChild<QLineEdit*>(QStringLiteral("user"))->text();
            keysTo << (dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString());
            windowBlocked = windowBlocked || QApplication::activeModalWidget() || QGuiApplication::modalWindow();
            const QString typed = answers.value(texts.size() - 1, QStringLiteral("cancel"));
            QTimer::singleShot(0, dialog, [dialog, typed] { answerLogin(dialog, typed); });
        });
        browser.Navigate(server.url(QStringLiteral("/secret.html")));
        QVERIFY(waitForBodyText(browser, shows));
        if (shows == QLatin1String("secret"))
            QCOMPARE(browser.LocationName(), QStringLiteral("Secret"));

        QCOMPARE(texts.size(), answers.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QVERIFY2(texts.at(i).contains(QStringLiteral("http://") + server.authority()), qPrintable(texts.at(i)));
            QVERIFY2(texts.at(i).contains(QStringLiteral("\"Staff <b>only</b>\"")), qPrintable(texts.at(i)));
            // The first asks; each later one says that the last login was refused.
            QCOMPARE(texts.at(i).contains(QStringLiteral("was refused")), i > 0);
            // Asked again, the user name refused is there to correct.
            QCOMPARE(usersShown.at(i), i > 0 ? answers.at(i - 1).section(u':', 0, 0) : QString());
            // With the user name there, what is typed next is the password.
            QCOMPARE(keysTo.at(i), i > 0 ? QStringLiteral("password") : QStringLiteral("user"));
        }
        QVERIFY(!windowBlocked);
        // One request unasked, then one for each login given: nothing was sent again unasked.
        const qsizetype logins = answers.size() - answers.count(QStringLiteral("cancel"));
        QCOMPARE(server.requestsFor(QStringLiteral("/secret.html")).size(), 1 + logins);
        QVERIFY(!browser.HasOpenDialog());
        QVERIFY(!openPageDialog());
    }

    // The same page asks again after a Cancel, and not after a login it took.
    void pageAsksAgain()
    {
        orvtest::HttpServer server;
        server.route(QStringLiteral("/secret.html"), orvtest::HttpResponse::ok(kSecretPage).requiringBasicAuth("user", "pass"));
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        QStringList answers{QStringLiteral("cancel"), QStringLiteral("user:pass")};
        QStringList texts;
        answerLogins(browser, answers, texts);
        browser.Navigate(server.url(QStringLiteral("/secret.html")));
        QVERIFY(waitForBodyText(browser, QStringLiteral("Authorization required")));
        QCOMPARE(texts.size(), 1);
        browser.Refresh();
        QVERIFY(waitForTitle(browser, QStringLiteral("Secret")));
        QCOMPARE(texts.size(), 2);
        // A Cancel refused nothing: the next question does not say so.
        QVERIFY(!texts.at(1).contains(QStringLiteral("refused")));
        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        browser.Refresh();
        QVERIFY(browsertest::waitForTopLevel(complete));
        QVERIFY(waitForBodyText(browser, QStringLiteral("secret")));
        QCOMPARE(texts.size(), 2);
    }

    // A closing window ends the login waiting as cancelled and refuses new ones at once.
    void closingEndsTheLogin()
    {
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        QSignalSpy opened(&browser, &WebBrowser::PageDialogOpened);
        connect(&browser, &WebBrowser::PageDialogOpened, this, [&] {
            QTimer::singleShot(0, &browser, [&browser] { browser.SetClosing(true); });
        });
        browser.Navigate(m_server.url(QStringLiteral("/login.html")));
        QVERIFY(waitForBodyText(browser, QStringLiteral("Authorization required")));
        QCOMPARE(opened.count(), 1);
        QVERIFY(!openPageDialog());
        const int asked = m_server.requestsFor(QStringLiteral("/login.html")).size();
        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        browser.Refresh();
        QVERIFY(browsertest::waitForTopLevel(complete));
        QVERIFY(waitForBodyText(browser, QStringLiteral("Authorization required")));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(m_server.requestsFor(QStringLiteral("/login.html")).size(), asked + 1);
    }

    void dialogAnswersThePage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::newRow("alert") << "/alert.html" << true << "" << "answer undefined";
        QTest::newRow("confirm, OK") << "/confirm.html" << true << "" << "answer true";
        QTest::newRow("confirm, Cancel") << "/confirm.html" << false << "" << "answer false";
        QTest::newRow("prompt, OK") << "/prompt.html" << true << "typed" << "answer typed";
        QTest::newRow("prompt, Cancel") << "/prompt.html" << false << "typed" << "answer null";
    }

    void dialogAnswersThePage()
    {
        QFETCH(QString, page);
        QFETCH(bool, ok);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));

        int shown = 0;
        QString text;
        QString suggested;
        bool windowBlocked = true;
        connect(&browser, &WebBrowser::PageDialogOpened, this, [&] {
            ++shown;
            QDialog* dialog = openPageDialog();
            QVERIFY(dialog);
            text = shownText(dialog);
            if (auto* input = dialog->findChild<QLineEdit*>())
                suggested = input->text();
            // Nothing modal holds the window.
            windowBlocked = QApplication::activeModalWidget() != nullptr || QGuiApplication::modalWindow() != nullptr;
            QVERIFY(browser.HasOpenDialog());
            QTimer::singleShot(0, dialog, [dialog, ok, typed] { answer(dialog, ok, typed); });
        });
        browser.Navigate(m_server.url(page));
        QVERIFY(waitForTitle(browser, title));

        QCOMPARE(shown, 1);
        QCOMPARE(text, kMessage);
        if (page == QLatin1String("/prompt.html"))
            QCOMPARE(suggested, QStringLiteral("suggested"));
        QVERIFY(!windowBlocked);
        // Answered: no dialog is left.
        QVERIFY(!browser.HasOpenDialog());
        QVERIFY(!openPageDialog());
    }

    void closingEndsTheDialogAndRefusesNewOnes()
    {
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        int shown = 0;
        connect(&browser, &WebBrowser::PageDialogOpened, this, [&] {
            ++shown;
            QDialog* dialog = openPageDialog();
            QVERIFY(dialog);
            if (shown == 1) {
                // A person answers the first; the window starts closing while the next waits.
                QTimer::singleShot(0, dialog, [dialog] { answer(dialog, true, QString()); });
            } else {
                QTimer::singleShot(0, &browser, [&browser] { browser.SetClosing(true); });
            }
        });
        browser.Navigate(m_server.url(QStringLiteral("/again.html")));
        // The rest of the alerts, the confirm and the prompt were refused at once, as cancelled.
        QVERIFY(waitForTitle(browser, QStringLiteral("done false null")));
        QCOMPARE(shown, 2);
        QVERIFY(browser.IsClosing());
        QVERIFY(!browser.HasOpenDialog());
        QVERIFY(!openPageDialog());

        // A close that was cancelled lets the page ask again.
        browser.SetClosing(false);
        browser.Refresh();
        QSignalSpy opened(&browser, &WebBrowser::PageDialogOpened);
        QVERIFY(opened.wait(orvtest::kSlowWorkMs));
        QCOMPARE(shown, 3);
        browser.SetClosing(true);
        QVERIFY(waitForTitle(browser, QStringLiteral("done false null")));
        QCOMPARE(shown, 3);
    }

    void closingBeforeTheFirstDialogShowsNone()
    {
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        QSignalSpy opened(&browser, &WebBrowser::PageDialogOpened);
        browser.SetClosing(true);
        browser.Navigate(m_server.url(QStringLiteral("/again.html")));
        QVERIFY(waitForTitle(browser, QStringLiteral("done false null")));
        QCOMPARE(opened.count(), 0);
    }

    void browserGoesWhileItsDialogWaits_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("alert, as the dialog opens") << "/again.html" << true;
        QTest::newRow("alert, while it waits") << "/again.html" << false;
        QTest::newRow("login, as the dialog opens") << "/login.html" << true;
        QTest::newRow("login, while it waits") << "/login.html" << false;
    }

    void browserGoesWhileItsDialogWaits()
    {
        QFETCH(QString, page);
        QFETCH(bool, atOnce);
        QPointer<WebBrowser> browser = new WebBrowser;
        QVERIFY(browsertest::show(*browser));
        QPointer<QDialog> dialog;
        connect(browser, &WebBrowser::PageDialogOpened, this, [&] {
            dialog = openPageDialog();
            if (atOnce)
                delete browser.data();
            else
                QTimer::singleShot(0, this, [&browser] { delete browser.data(); });
        });
        QSignalSpy gone(browser.data(), &QObject::destroyed);
        browser->Navigate(m_server.url(page));
        QVERIFY(gone.wait(orvtest::kSlowWorkMs));
        // The dialog went with it; the page that waited for it was let go safely.
        QVERIFY(!browser);
        QVERIFY(!dialog);
        QVERIFY(!openPageDialog());

        // The engine goes on serving other browsers.
        WebBrowser next;
        QVERIFY(browsertest::loadAndWait(next, m_server.url(QStringLiteral("/plain.html"))));
        QCOMPARE(next.LocationName(), QStringLiteral("Plain"));
    }

    // The user enters three addresses in the tab while the page's question waits: once it is
    // answered only the last one is asked for and shown, whatever the question was.
    void onlyTheLastAddressEnteredWhileThePageAsksOpens_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("question");
        QTest::newRow("alert") << "/alert.html" << "dialog";
        QTest::newRow("prompt") << "/prompt.html" << "dialog";
        QTest::newRow("login") << "/login.html" << "dialog";
        QTest::newRow("a download's Save As") << "/plain.html" << "download";
    }

    void onlyTheLastAddressEnteredWhileThePageAsksOpens()
    {
        QFETCH(QString, page);
        QFETCH(QString, question);
        orvtest::HttpServer server;
        server.setFallback([](const orvtest::HttpRequest& request) {
            return orvtest::HttpResponse::ok("<html><head><title>" + request.path.mid(1).toUtf8() + "</title></head><body>typed</body></html>");
        });
        server.route(QStringLiteral("/file.bin"), orvtest::HttpResponse::ok("data", "application/octet-stream")
                                                      .withContentDisposition("attachment; filename=\"file.bin\""));
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        if (question == QLatin1String("download"))
            QVERIFY(browsertest::loadAndWait(browser, m_server.url(page)));
        const QStringList typed{QStringLiteral("/first"), QStringLiteral("/second"), QStringLiteral("/third")};
        bool asked = false;
        const auto enterAddressesAndAnswer = [&](const std::function<void()>& answerIt) {
            asked = true;
            for (const QString& path : typed)
                browser.Navigate(server.url(path).toString());
            answerIt();
        };
        connect(&browser, &WebBrowser::PageDialogOpened, this, [&] {
            QDialog* dialog = openPageDialog();
            QVERIFY(dialog);
            QTimer::singleShot(0, dialog, [&, dialog] { enterAddressesAndAnswer([dialog] { dialog->reject(); }); });
        });
        WebProfile::instance().setSavePathChooser([&](const QString&) {
            QString chosen;
            QEventLoop wait;
            QTimer::singleShot(0, &wait, [&] {
                enterAddressesAndAnswer([] {});
                wait.quit();
            });
            wait.exec();
            return chosen;
        });
        if (question == QLatin1String("download"))
            browser.Navigate(server.url(QStringLiteral("/file.bin")).toString());
        else
            browser.Navigate(m_server.url(page).toString());
        QVERIFY(waitForTitle(browser, QStringLiteral("third")));
        WebProfile::instance().setSavePathChooser({});

        QVERIFY(asked);
        QCOMPARE(server.requestsFor(typed.at(0)).size(), 0);
        QCOMPARE(server.requestsFor(typed.at(1)).size(), 0);
        QCOMPARE(server.requestsFor(typed.at(2)).size(), 1);
        QCOMPARE(QUrl(browser.LocationURL()).path(), typed.at(2));
    }
};

ORV_TEST_MAIN(TestWebDialogs)
#include "tst_webdialogs.moc"
