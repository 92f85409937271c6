/*
 * Table-driven check of start-up: each row gives a parsed shell command and a Startup value.
 * ShellCommandForStartup adjusts the command, ChooseStartPages picks an action from that result,
 * and the test compares both the action and the command that remains. Without an argument the
 * command becomes FileNothing, Startup 2 restores the session, 3 does nothing and the other values
 * open start pages. With an argument the action is None and the command is kept, except under
 * Startup 3, which drops it.
 */
#include "session/StartPageChoice.h"

#include "TestEnvironment.h"

#include <QtTest>

// What start-up opens for each shell command and Startup value.
class TestStartPageChoice : public QObject
{
    Q_OBJECT

private slots:
    void table_data();
    void table();
};

using SC = CCommandLineInfo;
// Registering both enums lets QTest::addColumn and QFETCH hold them as row values.
Q_DECLARE_METATYPE(CCommandLineInfo::ShellCommand)
Q_DECLARE_METATYPE(StartPageAction)

void TestStartPageChoice::table_data()
{
    QTest::addColumn<SC::ShellCommand>("parsed");
    QTest::addColumn<int>("startup");
    QTest::addColumn<StartPageAction>("action");
    QTest::addColumn<SC::ShellCommand>("command");

    // Short local names keep each row on one line.
    const auto none = StartPageAction::None;
    const auto restore = StartPageAction::RestoreSession;
    const auto pages = StartPageAction::OpenStartPages;
    // No argument: the parsed command is "new".
    QTest::newRow("new, blank page") << SC::FileNew << 0 << pages << SC::FileNothing;
    QTest::newRow("new, home page") << SC::FileNew << 1 << pages << SC::FileNothing;
    QTest::newRow("new, last session") << SC::FileNew << 2 << restore << SC::FileNothing;
    QTest::newRow("new, nothing") << SC::FileNew << 3 << none << SC::FileNothing;
    QTest::newRow("new, search page") << SC::FileNew << 4 << pages << SC::FileNothing;
    // An argument: only the argument opens, later; Startup 3 drops it.
    QTest::newRow("open, blank page") << SC::FileOpen << 0 << none << SC::FileOpen;
    QTest::newRow("open, home page") << SC::FileOpen << 1 << none << SC::FileOpen;
    QTest::newRow("open, last session: not restored") << SC::FileOpen << 2 << none << SC::FileOpen;
    QTest::newRow("open, nothing: argument dropped") << SC::FileOpen << 3 << none << SC::FileNothing;
    QTest::newRow("open, search page") << SC::FileOpen << 4 << none << SC::FileOpen;
    QTest::newRow("print, nothing: dropped") << SC::FilePrint << 3 << none << SC::FileNothing;
    QTest::newRow("print, home page: kept") << SC::FilePrint << 1 << none << SC::FilePrint;
    // Even a Startup value that shows pages yields no action when nothing was parsed.
    QTest::newRow("nothing, home page") << SC::FileNothing << 1 << none << SC::FileNothing;
}

void TestStartPageChoice::table()
{
    QFETCH(SC::ShellCommand, parsed);
    QFETCH(int, startup);
    QFETCH(StartPageAction, action);
    QFETCH(SC::ShellCommand, command);

    // The output of ShellCommandForStartup is passed to ChooseStartPages, so each row checks the
    // two calls together and does not test either alone.
    const StartPageChoice choice = ChooseStartPages(ShellCommandForStartup(parsed, startup), startup);
    QCOMPARE(choice.action, action);
    QCOMPARE(choice.command, command);
}

ORV_TEST_MAIN(TestStartPageChoice)
#include "tst_startpagechoice.moc"
