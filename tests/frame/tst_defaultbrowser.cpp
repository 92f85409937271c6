/*
 * Checks the startup default-browser question and its cached answer against a scripted desktop
 * settings program and the per-user registry, with dialogs and message boxes answered by
 * responders. The scripted fake reads its answer and exit codes from files, so each case writes
 * them with put before the code under test runs. Afterwards the case compares the argument lists
 * the fake recorded with kCheck and kSet. init clears the cached flag and the registry classes, so
 * every case starts with no answer and no stored command. Cases cover the question's outcomes, the
 * kept answer, the early check in its own process and the registry fallback.
 */
#include "frame/DefaultBrowser.h"
#include "settings/FrameSettings.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"

#include "FakeDesktopSettings.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QtTest>

namespace {

// The desktop's xdg-settings answers "check" with the text of a file and the exit code of
// another, and "set" with a third.
class ScriptedDesktopSettings : public FakeDesktopSettings
{
public:
    ScriptedDesktopSettings()
        : FakeDesktopSettings(QStringLiteral("cat '%1/answer'; exit $(cat '%1/checkcode')"),
                              QStringLiteral("exit $(cat '%1/setcode')"))
    {
        // Every fake starts as a desktop that answers "no" with exit code 0 and accepts a set with
        // 0, so a case rewrites only the file it is about.
        put("answer", "no\n");
        put("checkcode", "0");
        put("setcode", "0");
    }
};

// Creates the per-user http open command key when it is missing and writes the command as its
// default (unnamed) value, which is where the fallback looks when the desktop gives no usable
// answer.
void setHttpCommand(const QString& command)
{
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\http\\shell\\open\\command"), 0,
                            QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
             ERROR_SUCCESS);
    orv::registry::values::writeString(key, QString(), command);
    RegCloseKey(key);
}

// Returns the default value of a per-user key, or an empty string when the key cannot be opened,
// so a missing key and an empty value compare the same.
QString defaultValue(const QString& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    QString value;
    orv::registry::values::readString(key, QString(), &value);
    RegCloseKey(key);
    return value;
}

// The argument lists the fake records for a check and a set; calls() is compared against lists of
// these, in call order.
const QString kCheck = QStringLiteral("check default-web-browser orvella.desktop");
const QString kSet = QStringLiteral("set default-web-browser orvella.desktop");

} // namespace

class TestDefaultBrowser : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_bIsDefaultBrowser = 0;
        // Deleting the whole per-user Classes tree leaves no http command from an earlier row, so
        // the registry fallback sees only what setHttpCommand writes in this row.
        RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes"));
    }

    void startupFlows_data()
    {
        QTest::addColumn<int>("testSetting");
        QTest::addColumn<QByteArray>("desktopAnswer"); // empty: no desktop program
        QTest::addColumn<QString>("registryCommand");
        QTest::addColumn<int>("button");      // 0: no question expected
        QTest::addColumn<bool>("boxChecked"); // as the user leaves it
        QTest::addColumn<QByteArray>("setCode");
        QTest::addColumn<bool>("boxStartsChecked");
        QTest::addColumn<BOOL>("result");
        QTest::addColumn<int>("testSettingAfter");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("warnings");

        // Setting 0 skips everything, not even a check. Setting 1 asks with the box checked and
        // setting 2 with it unchecked. Cancel ends at 0 when the box is left unchecked and at 1
        // when checked, so "setting 2 starts unchecked" ends at 1. OK runs the set, and a set exit
        // code of 3 gives FALSE and one warning box while the setting stays 1.
        QTest::newRow("check switched off") << 0 << QByteArray("no") << QString() << 0 << false << QByteArray("0")
                                            << false << FALSE << 0 << QStringList() << 0;
        QTest::newRow("already the default") << 1 << QByteArray("yes") << QString() << 0 << false << QByteArray("0")
                                             << false << FALSE << 1 << QStringList{kCheck} << 0;
        QTest::newRow("no with the box unchecked") << 1 << QByteArray("no") << QString() << int(IDCANCEL) << false
                                                   << QByteArray("0") << true << FALSE << 0 << QStringList{kCheck}
                                                   << 0;
        QTest::newRow("yes with the box left checked") << 1 << QByteArray("no") << QString() << int(IDOK) << true
                                                       << QByteArray("0") << true << TRUE << 1
                                                       << QStringList{kCheck, kSet} << 0;
        QTest::newRow("yes but the desktop refuses") << 1 << QByteArray("no") << QString() << int(IDOK) << true
                                                     << QByteArray("3") << true << FALSE << 1
                                                     << QStringList{kCheck, kSet} << 1;
        QTest::newRow("setting 2 starts unchecked") << 2 << QByteArray("no") << QString() << int(IDCANCEL) << true
                                                    << QByteArray("0") << false << FALSE << 1
                                                    << QStringList{kCheck} << 0;
        // An empty desktop answer means the program is missing, so no call is recorded and the
        // stored http command decides. A command naming Ondrell, in that exact case, counts as
        // default and skips the question. A command in lower case, or one naming another program,
        // brings the question.
        QTest::newRow("no desktop answer, another browser in the store")
            << 1 << QByteArray() << "\"/usr/bin/firefox\" \"%1\"" << int(IDCANCEL) << true << QByteArray("0") << true
            << FALSE << 1 << QStringList() << 0;
        QTest::newRow("no desktop answer, the store names us")
            << 1 << QByteArray() << "\"/opt/orvella/Ondrell\" \"%1\"" << 0 << false << QByteArray("0") << false
            << FALSE << 1 << QStringList() << 0;
        QTest::newRow("no desktop answer, the name in other case")
            << 1 << QByteArray() << "\"/opt/orvella/ondrell\" \"%1\"" << int(IDCANCEL) << true << QByteArray("0")
            << true << FALSE << 1 << QStringList() << 0;
    }
    void startupFlows()
    {
        QFETCH(int, testSetting);
        QFETCH(QByteArray, desktopAnswer);
        QFETCH(QString, registryCommand);
        QFETCH(int, button);
        QFETCH(bool, boxChecked);
        QFETCH(QByteArray, setCode);
        QFETCH(bool, boxStartsChecked);
        QFETCH(BOOL, result);
        QFETCH(int, testSettingAfter);
        QFETCH(QStringList, calls);
        QFETCH(int, warnings);

        ScriptedDesktopSettings desktop;
        // A program path that does not exist makes the desktop check fail, leaving the registry as
        // the only source.
        if (desktopAnswer.isEmpty())
            SetDesktopSettingsProgramForTests(QStringLiteral("/nonexistent/xdg-settings"));
        desktop.put("answer", desktopAnswer + "\n");
        desktop.put("setcode", setCode);
        if (!registryCommand.isEmpty())
            setHttpCommand(registryCommand);
        g_Settings.TestDefaultWebBrowser = testSetting;

        CDialogResponder dialogs;
        bool startedChecked = false;
        QString iconShown;
        // Answers only the question: a dialog without the check-again box gets -1. It records the
        // box's first state and sets the box as the row says. It also records whether the question
        // icon has a picture, then presses the row's button.
        dialogs.setAnswerFunction([&](CDialog& dialog) {
            auto* box = qobject_cast<QCheckBox*>(dialog.GetDlgItem(CDefaultBrowser::IDC_CHECK_AGAIN));
            if (!box)
                return -1;
            startedChecked = box->isChecked();
            box->setChecked(boxChecked);
            auto* icon = qobject_cast<QLabel*>(dialog.GetDlgItem(CDefaultBrowser::IDC_QUESTION_ICON));
            iconShown = icon && !icon->pixmap().isNull() ? QStringLiteral("icon") : QString();
            return button;
        });
        CMessageBoxResponder boxes;

        QCOMPARE(CheckDefaultBrowser(), result);
        // The question is shown exactly when the row expects a button, once, as template 35015.
        QCOMPARE(dialogs.templates(), button ? QList<UINT>{35015} : QList<UINT>());
        if (button) {
            QCOMPARE(startedChecked, boxStartsChecked);
            QCOMPARE(iconShown, QStringLiteral("icon"));
        }
        QCOMPARE(g_Settings.TestDefaultWebBrowser, testSettingAfter);
        QCOMPARE(desktop.calls(), calls);
        QCOMPARE(boxes.count(), warnings);
        // After OK the executable's path is written as the http and https open commands and as the
        // http icon, even when the desktop refuses the set. The cached flag then follows the
        // result, so a refused set leaves it 0.
        if (button == IDOK) {
            const QString exe = orv::os::modulePath();
            QCOMPARE(defaultValue("Software\\Classes\\http\\shell\\open\\command"), "\"" + exe + "\" \"%1\"");
            QCOMPARE(defaultValue("Software\\Classes\\https\\shell\\open\\command"), "\"" + exe + "\" \"%1\"");
            QCOMPARE(defaultValue("Software\\Classes\\http\\DefaultIcon"), "\"" + exe + "\",0");
            QCOMPARE(g_bIsDefaultBrowser, result ? 1 : 0);
        }
        // A stored command naming Ondrell sets the cached flag even though CheckDefaultBrowser
        // returns FALSE for that row.
        if (registryCommand.contains(QLatin1String("Ondrell")))
            QCOMPARE(g_bIsDefaultBrowser, 1);
    }

    // Menu updates ask often: the desktop is asked once, and again only after a change.
    void answerIsKept()
    {
        ScriptedDesktopSettings desktop;
        QCOMPARE(IsDefaultBrowser(), FALSE);
        desktop.put("answer", "yes\n");
        // Still FALSE: the first answer is cached, so the changed file is not read and only one
        // check is recorded.
        QCOMPARE(IsDefaultBrowser(), FALSE);
        QCOMPARE(desktop.calls(), QStringList{kCheck});
        // A successful set turns the cached answer to TRUE without running another check.
        QCOMPARE(MakeDefaultBrowser(), TRUE);
        QCOMPARE(IsDefaultBrowser(), TRUE);
        QCOMPARE(desktop.calls(), (QStringList{kCheck, kSet}));
        // Clearing the cache makes the next call run the check again, and that check now reads
        // "no".
        ForgetDefaultBrowserAnswer();
        desktop.put("answer", "no\n");
        QCOMPARE(IsDefaultBrowser(), FALSE);
        QCOMPARE(desktop.calls(), (QStringList{kCheck, kSet, kCheck}));
    }

    // The start asks the desktop early, in a process of its own; the question at the end of the
    // start takes that answer rather than asking again, whether the check still runs or has
    // ended while the start ran its event loop.
    void earlyAnswerIsTakenOnce_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("endsFirst");
        QTest::addColumn<bool>("asked");
        QTest::newRow("default, read while running") << QByteArray("yes\n") << false << false;
        QTest::newRow("default, ended before read") << QByteArray("yes\n") << true << false;
        QTest::newRow("not default, ended before read") << QByteArray("no\n") << true << true;
    }
    void earlyAnswerIsTakenOnce()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, endsFirst);
        QFETCH(bool, asked);
        ScriptedDesktopSettings desktop;
        desktop.put("answer", answer);
        g_Settings.TestDefaultWebBrowser = 1;
        // Launches the check as a QProcess child of the application, which is how findChild
        // locates it to wait for its end.
        StartDefaultBrowserCheck();
        if (endsFirst) {
            auto* check = qApp->findChild<QProcess*>();
            QVERIFY(check);
            QSignalSpy ended(check, &QProcess::finished);
            QVERIFY(ended.wait(orvtest::kSlowWorkMs));
        }
        CDialogResponder dialogs;
        dialogs.setAnswerFunction([](CDialog&) { return int(IDCANCEL); });
        // Cancel with the box untouched keeps setting 1. In every row the desktop is called once
        // in total, so the question reuses the early answer whether or not the process had
        // finished.
        QCOMPARE(CheckDefaultBrowser(), FALSE);
        QCOMPARE(dialogs.templates(), asked ? QList<UINT>{35015} : QList<UINT>());
        // The answer taken from the early check stays cached for later calls, with no second run.
        QCOMPARE(IsDefaultBrowser(), asked ? FALSE : TRUE);
        QCOMPARE(desktop.calls(), QStringList{kCheck});
        QCOMPARE(g_Settings.TestDefaultWebBrowser, 1);
    }

    void unclearDesktopAnswersFallBackToTheStore_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("failure exit") << QByteArray("yes\n") << QByteArray("1");
        QTest::newRow("other text") << QByteArray("maybe\n") << QByteArray("0");
    }
    void unclearDesktopAnswersFallBackToTheStore()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, code);
        ScriptedDesktopSettings desktop;
        desktop.put("answer", answer);
        desktop.put("checkcode", code);
        // A failure exit code, or text such as "maybe", is not taken as an answer. With the
        // Classes tree empty the fallback finds no command, so the result is FALSE.
        QCOMPARE(IsDefaultBrowser(), FALSE);
        ForgetDefaultBrowserAnswer();
        // After the cache is cleared, the same unclear answer defers to a stored command naming
        // Ondrell, which gives TRUE and sets the flag.
        setHttpCommand(QStringLiteral("\"/x/Ondrell\" \"%1\""));
        QCOMPARE(IsDefaultBrowser(), TRUE);
        QCOMPARE(g_bIsDefaultBrowser, 1);
    }
};

ORV_TEST_MAIN(TestDefaultBrowser)
#include "tst_defaultbrowser.moc"
