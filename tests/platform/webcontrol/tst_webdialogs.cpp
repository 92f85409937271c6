// The page's own dialogs (alert, confirm, prompt): what they answer the page, that they do not
// block the window, and that a closing window ends them and refuses new ones.
//
// A page dialog waits in a loop of its own, above whatever waits below it, so the tests act on
// it from slots and timers that run inside that wait, as a person's clicks would.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace orv::webcontrol;

namespace {

// The message every test page shows: markup in it must show as it stands.
const QString kMessage = QStringLiteral("<b>bold</b> & more");

QByteArray dialogPage(const QByteArray& call)
{
    return "<html><head><title>Waiting</title><script>"
           "onload = function() { setTimeout(function() { var r = " + call + "; document.title = 'answer ' + r; }, 0); };"
           "</script></head><body>page</body></html>";
}

// The page dialog on screen, if any.
QDialog* openPageDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QString shownText(QDialog* dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        return box->textFormat() == Qt::PlainText ? box->text() : QStringLiteral("(not plain text)");
    const QLabel* label = dialog->findChild<QLabel*>();
    return label && label->textFormat() == Qt::PlainText ? label->text() : QStringLiteral("(not plain text)");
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

// Waits until the page's title is `title`.
bool waitForTitle(WebBrowser& browser, const QString& title)
{
    QSignalSpy changed(&browser, &WebBrowser::TitleChange);
    while (browser.LocationName() != title) {
        if (!changed.wait(20000))
            return false;
    }
    return true;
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
        QVERIFY(opened.wait(20000));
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
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("as the dialog opens") << true;
        QTest::newRow("while it waits") << false;
    }

    void browserGoesWhileItsDialogWaits()
    {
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
        browser->Navigate(m_server.url(QStringLiteral("/again.html")));
        QVERIFY(gone.wait(20000));
        // The dialog went with it; the page that waited for it was let go safely.
        QVERIFY(!browser);
        QVERIFY(!dialog);
        QVERIFY(!openPageDialog());

        // The engine goes on serving other browsers.
        WebBrowser next;
        QVERIFY(browsertest::loadAndWait(next, m_server.url(QStringLiteral("/plain.html"))));
        QCOMPARE(next.LocationName(), QStringLiteral("Plain"));
    }
};

ORV_TEST_MAIN(TestWebDialogs)
#include "tst_webdialogs.moc"
