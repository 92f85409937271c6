#pragma once

// The page's dialogs and logins as a test sees and answers them, and waiting for what the page
// shows.

#include "BrowserTestKit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace pagedialogs {

using orv::webcontrol::WebBrowser;

// The page dialog on screen, if any.
inline QDialog* openPageDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

inline QString shownText(QDialog* dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        return box->textFormat() == Qt::PlainText ? box->text() : QStringLiteral("(not plain text)");
    const QLabel* label = dialog->findChild<QLabel*>();
    return label && label->textFormat() == Qt::PlainText ? label->text() : QStringLiteral("(not plain text)");
}

// A login as typed: "user:password" is typed and OK pressed, "cancel" presses Cancel.
inline void answerLogin(QDialog* dialog, const QString& typed)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    if (typed == QLatin1String("cancel")) {
        buttons->button(QDialogButtonBox::Cancel)->click();
        return;
    }
    auto* user = dialog->findChild<QLineEdit*>(QStringLiteral("user"));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("password"));
    QVERIFY(user && password);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    user->setText(typed.section(u':', 0, 0));
    password->setText(typed.section(u':', 1));
    buttons->button(QDialogButtonBox::Ok)->click();
}

// Answers each login the browser asks for with the next of `answers` (Cancel when they are used
// up), as a person would, from within the login's wait; `texts` gets what each login showed.
inline void answerLogins(WebBrowser& browser, const QStringList& answers, QStringList& texts)
{
    QObject::connect(&browser, &WebBrowser::PageDialogOpened, &browser, [answers, &texts] {
        QDialog* dialog = openPageDialog();
        QVERIFY(dialog);
        texts << shownText(dialog);
        const QString typed = answers.value(texts.size() - 1, QStringLiteral("cancel"));
        QTimer::singleShot(0, dialog, [dialog, typed] { answerLogin(dialog, typed); });
    });
}

// What the page shows holds `text`.
inline bool waitForBodyText(WebBrowser& browser, const QString& text)
{
    return browsertest::waitForScript(
        browser, QStringLiteral("return !!document.body && document.body.innerText.indexOf(%1) >= 0;")
                     .arg(QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
}

inline const QByteArray kSecretPage = "<html><head><title>Secret</title></head><body>secret</body></html>";

// Waits until the page's title is `title`.
inline bool waitForTitle(WebBrowser& browser, const QString& title)
{
    QSignalSpy changed(&browser, &WebBrowser::TitleChange);
    while (browser.LocationName() != title) {
        if (!changed.wait(orvtest::kSlowWorkMs))
            return false;
    }
    return true;
}

} // namespace pagedialogs
