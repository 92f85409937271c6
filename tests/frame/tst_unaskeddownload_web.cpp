// A page that starts a download by itself ("your download starts in a moment": a frame of a file
// the server sends as an attachment) while the user types an address into the address box:
// the Save As question comes up in the middle of the typing. The rest of the address and the
// Enter typed after it go on into the address box; the question's file name stays as offered
// and nothing is saved until the user answers it.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "settings/FrameSettings.h"
#include "platform/os/UnaskedWindows.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

using orvtest::HttpResponse;

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;

QFileDialog* shownSaveQuestion()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// One key as the keyboard gives it: to the widget that has the keyboard now.
void typeKey(QChar key)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    if (key == u'\n')
        QTest::keyClick(focus, Qt::Key_Return);
    else
        QTest::keyClicks(focus, QString(key));
}

} // namespace

using mainframe_test::openTab;

class TestUnaskedDownloadWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        // The file comes a moment after the page, in a frame of its own, as such pages do it.
        m_server.addPage(QStringLiteral("/starts.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Your download starts in a moment"
                         "</title></head><body>Your download starts in a moment.<script>setTimeout(function() {"
                         "var frame = document.createElement('iframe'); frame.style.display = 'none';"
                         "frame.src = '/report.bin'; document.body.appendChild(frame); }, 2000);</script></body></html>");
        m_server.route(QStringLiteral("/report.bin"), [](const orvtest::HttpRequest&) {
            return HttpResponse::ok("report", "application/octet-stream")
                .withContentDisposition("attachment; filename=\"report.bin\"");
        });
        m_server.addPage(QStringLiteral("/news.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>News</title></head><body>news</body></html>");
    }

    void cleanup() { orv::os::setUnaskedKeyPauseMsForTests(0); }

    void saveQuestionTakesNoKeyTypedInTheAddressBox()
    {
        g_Settings = FrameSettings();
        g_Settings.DownloadsUseDM = 0;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(openTab(m_server.url(QStringLiteral("/starts.html"))));
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        QLineEdit* address = box->lineEdit();
        run.frame->activateWindow();
        address->setFocus();
        address->selectAll();
        // However slow the machine, the keys of this test come faster than a person's pause.
        orv::os::setUnaskedKeyPauseMsForTests(kWaitMs);

        const QString typed = m_server.url(QStringLiteral("/news.html")).toString();
        const int firstPart = int(typed.indexOf(QLatin1String("/news")));
        int next = 0;
        QPointer<QFileDialog> question;
        bool asked = false;
        QString offeredName;
        QString offeredFolder;
        QString nameAfterTyping;
        QString addressBeforeEnter;
        bool openAfterEnter = false;
        QTimer typist;
        typist.setInterval(10);
        connect(&typist, &QTimer::timeout, this, [&] {
            if (!asked && (question = shownSaveQuestion())) {
                asked = true;
                auto* name = question->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                offeredName = name ? name->text() : QStringLiteral("<no name field>");
                offeredFolder = question->directory().absolutePath();
            }
            // The first part is typed before the page's download comes; the rest as it comes.
            if (next == firstPart && !asked)
                return;
            if (next < typed.size()) {
                typeKey(typed.at(next++));
                return;
            }
            typist.stop();
            addressBeforeEnter = address->text();
            typeKey(u'\n');
            auto* name = question ? question->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            nameAfterTyping = name ? name->text() : QString();
            openAfterEnter = question && question->isVisible();
            // Answered by the user in the end.
            if (question && question->isVisible())
                question->reject();
        });
        typist.start();
        QTRY_VERIFY_WITH_TIMEOUT(!typist.isActive(), kWaitMs);

        QVERIFY2(asked, "no Save As question came");
        QCOMPARE(offeredName, QStringLiteral("report.bin"));
        QCOMPARE(addressBeforeEnter, typed);
        QCOMPARE(nameAfterTyping, offeredName);
        QVERIFY2(openAfterEnter, "the Enter typed for the address box answered the question");
        // The Enter was the address box's: the typed address opens.
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor(QStringLiteral("/news.html")).isEmpty(), kWaitMs);
        QVERIFY(!QFileInfo::exists(QDir(offeredFolder).filePath(offeredName)));
    }

private:
    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN(TestUnaskedDownloadWeb)
#include "tst_unaskeddownload_web.moc"
