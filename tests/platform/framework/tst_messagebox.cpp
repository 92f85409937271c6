/*
 * Tests the message-box layer and the string table behind it. Boxes are either really shown, with
 * a zero-delay timer that finds the active modal box and presses a button or Escape, or answered
 * by a CMessageBoxResponder. A responder records each request and answers from its queue, then
 * from its answer function, then with the box's default button. Responders nest, so the newest one
 * answers, and a box asked from a worker thread is answered on the UI thread. The string-table
 * tests check how text files are parsed and how lookups by id behave when an id is missing.
 */
#include "TestEnvironment.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QThread>
#include <QtTest>

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void buttonsAndDefaults_data()
    {
        // Buttons are listed as result codes in the order the box shows them; the default is the
        // first one unless an MB_DEFBUTTONn flag picks a later button.
        QTest::addColumn<UINT>("type");
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<int>("defaultResult");
        QTest::newRow("ok") << MB_OK << QList<int>{IDOK} << IDOK;
        QTest::newRow("ok, icon") << (MB_OK | MB_ICONEXCLAMATION) << QList<int>{IDOK} << IDOK;
        QTest::newRow("okcancel") << MB_OKCANCEL << QList<int>{IDOK, IDCANCEL} << IDOK;
        QTest::newRow("okcancel, second") << (MB_OKCANCEL | MB_DEFBUTTON2) << QList<int>{IDOK, IDCANCEL}
                                          << IDCANCEL;
        QTest::newRow("yesno") << (MB_YESNO | MB_ICONQUESTION) << QList<int>{IDYES, IDNO} << IDYES;
        QTest::newRow("yesno, second") << (MB_YESNO | MB_DEFBUTTON2) << QList<int>{IDYES, IDNO} << IDNO;
        QTest::newRow("yesnocancel, third") << (MB_YESNOCANCEL | MB_DEFBUTTON3)
                                            << QList<int>{IDYES, IDNO, IDCANCEL} << IDCANCEL;
        QTest::newRow("retrycancel") << MB_RETRYCANCEL << QList<int>{IDRETRY, IDCANCEL} << IDRETRY;
        QTest::newRow("abortretryignore") << (MB_ABORTRETRYIGNORE | MB_DEFBUTTON2)
                                          << QList<int>{IDABORT, IDRETRY, IDIGNORE} << IDRETRY;
        // MB_DEFBUTTON3 on a one-button box has no third button, so the default falls back to the
        // first one, IDOK.
        QTest::newRow("default beyond the buttons") << (MB_OK | MB_DEFBUTTON3) << QList<int>{IDOK} << IDOK;
    }

    void buttonsAndDefaults()
    {
        QFETCH(UINT, type);
        QFETCH(QList<int>, buttons);
        QFETCH(int, defaultResult);
        QCOMPARE(MessageBoxButtons(type), buttons);
        QCOMPARE(MessageBoxDefaultResult(type), defaultResult);

        // Unanswered, the responder presses the default button.
        CMessageBoxResponder responder;
        // With a responder in place no box is shown; with an empty queue and no answer function
        // the request gets the default result from the data row.
        QCOMPARE(MessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), type), defaultResult);
    }

    void shownBoxAnswersWithThePressedButton_data()
    {
        QTest::addColumn<UINT>("type");
        // Escape maps to the box's cancel choice, or to IDOK when OK is the only button, as the
        // escape rows expect.
        QTest::addColumn<int>("press"); // a result to click, or 0 for the Escape key
        QTest::addColumn<int>("expected");
        QTest::newRow("ok") << MB_OK << IDOK << IDOK;
        QTest::newRow("ok, escape") << MB_OK << 0 << IDOK;
        QTest::newRow("okcancel, cancel") << MB_OKCANCEL << IDCANCEL << IDCANCEL;
        QTest::newRow("okcancel, escape") << MB_OKCANCEL << 0 << IDCANCEL;
        QTest::newRow("yesno, no") << (MB_YESNO | MB_ICONQUESTION) << IDNO << IDNO;
        QTest::newRow("yesnocancel, yes") << MB_YESNOCANCEL << IDYES << IDYES;
        QTest::newRow("yesnocancel, escape") << MB_YESNOCANCEL << 0 << IDCANCEL;
        QTest::newRow("retrycancel, retry") << (MB_RETRYCANCEL | MB_ICONHAND) << IDRETRY << IDRETRY;
        QTest::newRow("abortretryignore, ignore") << MB_ABORTRETRYIGNORE << IDIGNORE << IDIGNORE;
    }

    void shownBoxAnswersWithThePressedButton()
    {
        QFETCH(UINT, type);
        QFETCH(int, press);
        QFETCH(int, expected);
        // The box must really be shown here, which only happens when no responder is active.
        QVERIFY(!CMessageBoxResponder::active());
        QString caption;
        QStringList buttons;
        // A zero-delay timer fires inside the modal box's own event loop, after the box is up, so
        // the lambda can read and press the box that AfxMessageBox is blocking on.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            caption = box->windowTitle();
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            if (press == 0) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            const QHash<int, QMessageBox::StandardButton> standard = {
                {IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}, {IDYES, QMessageBox::Yes},
                {IDNO, QMessageBox::No}, {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore},
                {IDABORT, QMessageBox::Abort}};
            // Turns the expected result code into Qt's standard button; each press value in the
            // data rows has an entry in this map.
            box->button(standard.value(press))->click();
        });
        QCOMPARE(AfxMessageBox(QStringLiteral("Shown"), type), expected);
        // AfxMessageBox takes no caption, so the box must carry the application name.
        QCOMPARE(caption, QStringLiteral("Orvella"));
        // Only the number of buttons is checked against MessageBoxButtons, not their text.
        QCOMPARE(buttons.size(), MessageBoxButtons(type).size());
    }

    // A box's text names files and addresses from pages and servers: markup in it shows as it
    // stands, never as large text or a picture.
    void textShowsAsItStands()
    {
        // As above, the box must really be shown.
        QVERIFY(!CMessageBoxResponder::active());
        const QString text = QStringLiteral("The image could not be saved as:\n<font size=6 color=red>Session expired"
                                            "</font><img src=\"file:///etc/hostname\">.png");
        QString shown;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            auto* label = box ? box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")) : nullptr;
            if (label) {
                QTextDocument laidOut;
                // Applies QLabel's own choice of text format, so that shown is the text a user
                // would read; had the box rendered the markup, the tags would be gone and the
                // comparison below would fail.
                if (label->textFormat() == Qt::RichText
                    || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
                    laidOut.setHtml(label->text());
                else
                    laidOut.setPlainText(label->text());
                shown = laidOut.toPlainText();
            }
            if (box)
                QTest::keyClick(box, Qt::Key_Escape);
        });
        // The text opens with a tag, so Qt's automatic format detection would take it as rich
        // text; the text therefore only stands as typed if the box uses plain text.
        QCOMPARE(AfxMessageBox(QStringLiteral("<b>Saved?</b> ") + text, MB_OK), IDOK);
        QCOMPARE(shown, QStringLiteral("<b>Saved?</b> ") + text);
    }

    void resultCodesKeepTheirNumbers()
    {
        // Callers compare results against these values, so the numbers themselves are checked.
        QCOMPARE(IDOK, 1);
        QCOMPARE(IDCANCEL, 2);
        QCOMPARE(IDABORT, 3);
        QCOMPARE(IDRETRY, 4);
        QCOMPARE(IDIGNORE, 5);
        QCOMPARE(IDYES, 6);
        QCOMPARE(IDNO, 7);
    }

    void responderRecordsAndAnswersFromItsQueue()
    {
        CMessageBoxResponder responder;
        responder.queueAnswer(IDNO);
        responder.queueAnswer(IDCANCEL);
        // Queued answers are used first in, first out: IDNO answers the first box and IDCANCEL the
        // second.
        QCOMPARE(AfxMessageBox(QStringLiteral("Save?"), MB_YESNOCANCEL), IDNO);
        QCOMPARE(MessageBox(nullptr, QStringLiteral("Really?"), QStringLiteral("Own caption"), MB_OKCANCEL), IDCANCEL);
        QCOMPARE(responder.count(), 2);
        const QList<MessageBoxRequest> requests = responder.requests();
        QCOMPARE(requests[0].text, QStringLiteral("Save?"));
        // With no caption given, AfxMessageBox records the application name as its caption.
        QCOMPARE(requests[0].caption, QStringLiteral("Orvella"));
        QCOMPARE(requests[0].type, MB_YESNOCANCEL);
        QCOMPARE(requests[1].caption, QStringLiteral("Own caption"));
        QCOMPARE(requests[1].type, MB_OKCANCEL);
    }

    void responderFunctionAnswersWhenTheQueueIsEmpty()
    {
        CMessageBoxResponder responder;
        responder.setAnswerFunction([](const MessageBoxRequest& r) {
            // Only used when the queue is empty; the answer depends on the request's text.
            return r.text.contains(QStringLiteral("retry")) ? IDRETRY : IDABORT;
        });
        responder.queueAnswer(IDIGNORE);
        // The queued IDIGNORE wins over the function even though the text contains "retry".
        QCOMPARE(AfxMessageBox(QStringLiteral("retry"), MB_ABORTRETRYIGNORE), IDIGNORE);
        // The queue is now empty, so the function answers: "retry" gives IDRETRY and any other
        // text gives IDABORT.
        QCOMPARE(AfxMessageBox(QStringLiteral("retry"), MB_ABORTRETRYIGNORE), IDRETRY);
        QCOMPARE(AfxMessageBox(QStringLiteral("other"), MB_ABORTRETRYIGNORE), IDABORT);
    }

    void nullCaptionIsTheApplicationName()
    {
        CMessageBoxResponder responder;
        // The caption argument is left out, so it is null and is replaced by the application name.
        MessageBox(nullptr, QStringLiteral("x"));
        QCOMPARE(responder.last().caption, QStringLiteral("Orvella"));
        MessageBox(nullptr, QStringLiteral("x"), QStringLiteral(""));
        // A null caption and an empty one are told apart: only a null caption is replaced.
        QCOMPARE(responder.last().caption, QString()); // an empty caption stays empty
    }

    void boxFromAStringId()
    {
        CMessageBoxResponder responder;
        // The text is looked up by string id; the test expects this id to hold the application
        // name.
        AfxMessageBox(57344, MB_OK | MB_ICONINFORMATION);
        QCOMPARE(responder.last().text, QStringLiteral("Orvella"));
        QCOMPARE(responder.last().type, MB_OK | MB_ICONINFORMATION);
        // An id with no entry still asks the box, with empty text.
        AfxMessageBox(UINT(4000000000u));
        QCOMPARE(responder.last().text, QString()); // no such entry
    }

    void newestResponderAnswers()
    {
        CMessageBoxResponder outer;
        outer.queueAnswer(IDNO);
        {
            // While inner exists it answers every box, and outer neither answers nor records
            // anything.
            CMessageBoxResponder inner;
            inner.queueAnswer(IDYES);
            QCOMPARE(AfxMessageBox(QStringLiteral("a"), MB_YESNO), IDYES);
            QCOMPARE(outer.count(), 0);
        }
        // Once inner is destroyed, outer becomes active again and uses its own queue.
        QCOMPARE(AfxMessageBox(QStringLiteral("b"), MB_YESNO), IDNO);
        QCOMPARE(outer.count(), 1);
        QCOMPARE(CMessageBoxResponder::active(), &outer);
    }

    void boxAskedFromAWorkerIsAnsweredOnTheUiThread()
    {
        CMessageBoxResponder responder;
        QThread* answeredOn = nullptr;
        responder.setAnswerFunction([&](const MessageBoxRequest&) {
            answeredOn = QThread::currentThread();
            return IDRETRY;
        });
        std::atomic<int> result{0};
        QThread* worker = QThread::create([&] {
            // The worker blocks in MessageBox until the UI thread has answered.
            result = MessageBox(nullptr, QStringLiteral("from worker"), QString(), MB_RETRYCANCEL);
        });
        worker->start();
        // QTRY_COMPARE turns the event loop on this thread, which lets the request from the worker
        // be answered here.
        QTRY_COMPARE(result.load(), IDRETRY);
        QVERIFY(worker->wait(orvtest::kSlowWorkMs));
        delete worker;
        // The answer function ran on the test's UI thread, not on the worker.
        QCOMPARE(answeredOn, QThread::currentThread());
        QCOMPARE(responder.last().text, QStringLiteral("from worker"));
        // An empty, non-null QString() caption is also replaced by the application name, unlike
        // the empty QStringLiteral case in nullCaptionIsTheApplicationName.
        QCOMPARE(responder.last().caption, QStringLiteral("Orvella"));
    }

    void stringTableParsesItsFormat()
    {
        const QByteArray file = "# comment\n"
                                "100\tplain\n"
                                "\n"
                                "101\ttwo\\nlines\\tand tab \\\\ slash \\q kept\r\n"
                                "102\t  spaced \n"
                                "103\t\n"
                                "not a line\n"
                                "\tno id\n"
                                "104\tOrvella cannot start.\\nPlease try\xc2\xa0problem.\n"
                                "100\tlater wins\n";
        const CStringTable table = CStringTable::parse(file, QStringLiteral("fixture"));
        // Five entries, ids 100 to 104, because the second line for id 100 replaces the first.
        QCOMPARE(table.size(), 5);
        QString text;
        QVERIFY(table.lookup(100, text));
        QCOMPARE(text, QStringLiteral("later wins"));
        QVERIFY(table.lookup(101, text));
        QCOMPARE(text, QStringLiteral("two\nlines\tand tab \\ slash \\q kept"));
        QVERIFY(table.lookup(102, text));
        QCOMPARE(text, QStringLiteral("  spaced "));
        QVERIFY(table.lookup(103, text));
        QCOMPARE(text, QString());
        QVERIFY(table.lookup(104, text));
        // The bytes C2 A0 are decoded as UTF-8 into the single character U+00A0.
        QCOMPARE(text, QStringLiteral("Orvella cannot start.\nPlease try") + QChar(0xA0) + QStringLiteral("problem."));
    }

    void missingIdLeavesThePreviousText()
    {
        QString text = QStringLiteral("before");
        // A missing id returns false and leaves text unchanged.
        QVERIFY(!LoadResString(text, UINT(3999999999u)));
        QCOMPARE(text, QStringLiteral("before"));
        QVERIFY(LoadResString(text, 57344));
        QCOMPARE(text, QStringLiteral("Orvella"));

        // This overload returns a reference to one shared string that each call overwrites.
        const QString& shared = LoadResString(57344);
        QCOMPARE(shared, QStringLiteral("Orvella"));
        // A missing id leaves the shared string as it was, so it still holds "Orvella" from the
        // previous load.
        QCOMPARE(LoadResString(UINT(3999999999u)), QStringLiteral("Orvella"));
        // Both calls return the same object, so a reference kept from one call sees the text
        // loaded by the next.
        QCOMPARE(&LoadResString(57127), &shared); // one shared string
        // ResString returns an empty string for a missing id rather than the previous text.
        QCOMPARE(ResString(UINT(3999999999u)), QString());
    }
};

ORV_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
