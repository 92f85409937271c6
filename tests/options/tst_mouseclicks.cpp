/*
 * Tests the mouse-click table g_MouseClicks: finding a command by area, event and held-key flags,
 * refusing rows with disallowed flags, numbering gesture rows, and building gestures into a
 * CMouseGesture. It also tests storing the table as a binary profile value, MouseManager/State.
 * The value is a 16-bit little-endian row count, or 0xFFFF followed by a 32-bit count for larger
 * tables, then 16-byte rows. init gives each test a new CWinApp with its own registry key and an
 * empty stored value, and cleanup clears the table and destroys the app. Saving keeps rows another
 * copy stored, and a damaged value leaves the rows read before the damage.
 */
#include "options/MouseClicks.h"
#include "options/MouseGesture.h"

#include "TestEnvironment.h"

#include "platform/framework/WinApp.h"

#include <QtTest>

namespace {
// Builds a table row with no key set; flags go into accel.fVirt and the command into accel.cmd.
MOUSECLICKS row(UINT event, int area, BYTE flags, WORD cmd)
{
    MOUSECLICKS r;
    r.nEvent = event;
    r.nArea = area;
    r.accel.fVirt = flags;
    r.accel.cmd = cmd;
    return r;
}

// Lays out one stored 16-byte row: the event as 32 bits at byte 0, the area at 4, the flags at 8,
// the key at 10 and the command at 12, all little-endian. Bytes 9, 14 and 15 keep the 0x5A filler,
// which shows that reading ignores them.
QByteArray rawRow(UINT event, int area, BYTE flags, WORD key, WORD cmd)
{
    QByteArray bytes(16, char(0x5A)); // the reserved bytes hold junk
    qToLittleEndian<quint32>(event, bytes.data());
    qToLittleEndian<qint32>(area, bytes.data() + 4);
    bytes[8] = char(flags);
    qToLittleEndian<quint16>(key, bytes.data() + 10);
    qToLittleEndian<quint16>(cmd, bytes.data() + 12);
    return bytes;
}
} // namespace

class TestMouseClicks : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_MouseClicks.clear();
        // Each test gets its own application object, so that profile reads and writes go to this
        // test's registry key.
        m_app = std::make_unique<CWinApp>(QStringLiteral("Orvella"));
        m_app->SetRegistryKey(QStringLiteral("Fennick\\Orvella\\MouseTest"));
        // An empty stored value keeps one test from loading the table saved by another.
        m_app->WriteProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("State"), QByteArray());
    }
    void cleanup()
    {
        g_MouseClicks.clear();
        m_app.reset();
    }

    // As the rows show, flag 4 is Shift, 8 Ctrl, 16 Alt and 32 the Windows key. The held set must
    // equal the row's set exactly, the first matching row wins, rows for event 522 are never
    // returned, and no match gives -1. The command is read as unsigned, so 65000 is not turned
    // negative.
    void findMouseCommand_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<uint>("event");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("expected");
        // Table: tab left click with Ctrl -> 57602; tab left click with Ctrl+Shift -> 100;
        // page right click plain -> 200 then a later duplicate -> 201; page gesture 522 -> 300;
        // a row with the Windows key (loaded from storage) -> 400; command 65000.
        QTest::newRow("exact ctrl") << 0 << 513u << 8 << 57602;
        QTest::newRow("ctrl+shift is another set") << 0 << 513u << 12 << 100;
        QTest::newRow("no keys held") << 0 << 513u << 0 << -1;
        QTest::newRow("ctrl+alt matches nothing") << 0 << 513u << 24 << -1;
        QTest::newRow("other area") << 1 << 513u << 8 << -1;
        QTest::newRow("first row wins") << 2 << 516u << 0 << 200;
        QTest::newRow("wheel never runs the left-right gesture row") << 2 << 522u << 0 << -1;
        QTest::newRow("windows-key row never matches") << 2 << 519u << 32 << -1;
        QTest::newRow("command zero-extended") << 2 << 515u << 16 << 65000;
    }
    void findMouseCommand()
    {
        QFETCH(int, area);
        QFETCH(uint, event);
        QFETCH(int, held);
        QFETCH(int, expected);
        g_MouseClicks = {row(513, 0, 8, 57602), row(513, 0, 12, 100), row(516, 2, 0, 200),
                         row(516, 2, 0, 201), row(522, 2, 0, 300), row(519, 2, 32, 400),
                         row(515, 2, 16, 65000)};
        QCOMPARE(FindMouseCommand(area, event, BYTE(held)), expected);
    }

    // Flags within Shift, Ctrl and Alt are taken (28 = 4 + 8 + 16); the Windows bit, or the bit 1
    // that is not one of these, is refused, and the table stays empty.
    void appendRefusesWindowsKey_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("none") << 0 << true;
        QTest::newRow("shift+ctrl+alt") << 28 << true;
        QTest::newRow("windows key") << 32 << false;
        QTest::newRow("ctrl+windows") << 40 << false;
        QTest::newRow("unknown bit") << 1 << false;
    }
    void appendRefusesWindowsKey()
    {
        QFETCH(int, flags);
        QFETCH(bool, accepted);
        QCOMPARE(AppendMouseClick(row(513, 2, BYTE(flags), 5)) != FALSE, accepted);
        QCOMPARE(g_MouseClicks.size(), accepted ? 1 : 0);
    }

    // GestureCommand numbers only the gesture rows, in table order, starting at 2, so the first
    // two calls give -1, and 2, 3, 4 give 11, 12 and 14, skipping the 516 click row; 5 is past the
    // last gesture row. After building, gesture 1 is {1024, 5, 1}, and ids 2 to 4 follow the rows.
    void gestureIds()
    {
        // A click row, two gesture rows, a click row, a gesture row.
        g_MouseClicks = {row(513, 0, 8, 57602), row(524, 2, 0, 11), row(520, 2, 8, 12),
                         row(516, 2, 0, 13), row(528, 2, 0, 14)};
        QCOMPARE(GestureCommand(0), -1);
        QCOMPARE(GestureCommand(1), -1);
        QCOMPARE(GestureCommand(2), 11);
        QCOMPARE(GestureCommand(3), 12);
        QCOMPARE(GestureCommand(4), 14);
        QCOMPARE(GestureCommand(5), -1);

        QWidget frame;
        CMouseGesture gesture;
        BuildMouseGestures(&frame, gesture);
        QVERIFY(gesture.IsAttached());
        QCOMPARE(gesture.FindGestureId({1024, 5, 1}), 1u);
        QCOMPARE(gesture.FindGestureId({256, 1}), 2u);
        QCOMPARE(gesture.FindGestureId({256, 6, 3}), 3u);
        QCOMPARE(gesture.FindGestureId({256, 1, 4, 2}), 4u);
        QCOMPARE(gesture.GestureCount(), 4);
    }

    // Modifier codes come before the rest of the codes: a plain row is {256, 4}, Shift adds 5, Alt
    // adds 7 and Shift+Ctrl adds 5 then 6. A Ctrl+Alt or Windows-key row gets no definition but
    // still uses up id 2, so the next row keeps id 3 and its command 8.
    void gestureDefinitionsOfModifierSets_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QList<int>>("codes"); // empty: no definition
        QTest::newRow("shift") << 4 << QList<int>{256, 5, 4};
        QTest::newRow("alt") << 16 << QList<int>{256, 7, 4};
        QTest::newRow("shift+ctrl") << 12 << QList<int>{256, 5, 6, 4};
        QTest::newRow("ctrl+alt is not the plain gesture") << 24 << QList<int>{};
        QTest::newRow("windows key is not the plain gesture") << 32 << QList<int>{};
    }
    void gestureDefinitionsOfModifierSets()
    {
        QFETCH(int, flags);
        QFETCH(QList<int>, codes);
        g_MouseClicks = {row(521, 2, BYTE(flags), 7), row(520, 2, 0, 8)};
        QWidget frame;
        CMouseGesture gesture;
        BuildMouseGestures(&frame, gesture);
        QCOMPARE(gesture.FindGestureId({256, 4}), 0u);
        if (!codes.isEmpty())
            QCOMPARE(gesture.FindGestureId(codes), 2u);
        else
            QCOMPARE(gesture.GestureCount(), 2); // gesture 1 and the plain left row
        // The row after it still has its own id.
        QCOMPARE(gesture.FindGestureId({256, 3}), 3u);
        QCOMPARE(GestureCommand(3), 8);
    }

    // 65534 is the largest count written in the 16-bit field; 0xFFFF is the escape, so 65535 rows
    // and more take 6 header bytes instead of 2.
    void roundTrip_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("three") << 3;
        QTest::newRow("65534, last plain count") << 65534;
        QTest::newRow("65535, escaped count") << 65535;
        QTest::newRow("70000") << 70000;
    }
    void roundTrip()
    {
        QFETCH(int, rows);
        QList<MOUSECLICKS> table;
        for (int i = 0; i < rows; ++i)
            table.append(row(513 + UINT(i % 17), i % 3, BYTE((i % 8) * 4 & 28), WORD(i * 7)));
        g_MouseClicks = table;
        SaveMouseClicks();
        QByteArray stored;
        QVERIFY(m_app->GetProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("State"), &stored));
        if (rows < 0xFFFF) {
            QCOMPARE(stored.size(), 2 + 16 * rows);
            QCOMPARE(qFromLittleEndian<quint16>(stored.constData()), quint16(rows));
        } else {
            QCOMPARE(stored.size(), 6 + 16 * rows);
            QCOMPARE(qFromLittleEndian<quint16>(stored.constData()), quint16(0xFFFF));
            QCOMPARE(qFromLittleEndian<quint32>(stored.constData() + 2), quint32(rows));
        }
        // The table holds a junk row before loading, so the check on size shows that loading
        // replaces the table rather than adding to it.
        g_MouseClicks = {row(1, 1, 1, 1)};
        QCOMPARE(LoadMouseClicks(), TRUE);
        QCOMPARE(g_MouseClicks.size(), rows);
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(g_MouseClicks[i].nEvent, table[i].nEvent);
            QCOMPARE(g_MouseClicks[i].nArea, table[i].nArea);
            QCOMPARE(g_MouseClicks[i].accel.fVirt, table[i].accel.fVirt);
            QCOMPARE(g_MouseClicks[i].accel.cmd, table[i].accel.cmd);
        }
    }

    // Another copy changed the table since this one read it: it added a row and gave another
    // row a new command. This copy's own change and removal go into the table as stored, and
    // the other copy's rows stay.
    void saveKeepsAnotherCopysRows()
    {
        // The stored table after the other copy is 57602, 201, 300, 400. This copy removes the
        // 57602 row, changes 300 to 301 and adds 500. The result keeps the other copy's 201, which
        // this copy did not touch, then 301 and 500, and appends the other copy's 400 at the end.
        const QString section = QStringLiteral("MouseManager");
        const QString entry = QStringLiteral("State");
        const QList<MOUSECLICKS> read = {row(513, 0, 8, 57602), row(516, 2, 0, 200), row(520, 2, 0, 300)};
        QVERIFY(m_app->WriteProfileBinary(section, entry, SerializeMouseClicks(read)));
        QCOMPARE(LoadMouseClicks(), TRUE);
        QVERIFY(m_app->WriteProfileBinary(section, entry,
                                          SerializeMouseClicks({row(513, 0, 8, 57602), row(516, 2, 0, 201),
                                                                row(520, 2, 0, 300), row(524, 2, 0, 400)})));
        // This copy: the gesture row gets another command, the Ctrl click goes, a row is added.
        g_MouseClicks[2].accel.cmd = 301;
        // The command is set at index 2 before the first row is removed, so it changes the gesture
        // row.
        g_MouseClicks.removeFirst();
        QVERIFY(AppendMouseClick(row(513, 1, 0, 500)));
        QVERIFY(SaveMouseClicks());
        QByteArray stored;
        QVERIFY(m_app->GetProfileBinary(section, entry, &stored));
        bool whole = false;
        const std::optional<QList<MOUSECLICKS>> table = DeserializeMouseClicks(stored, &whole);
        QVERIFY(table && whole);
        QCOMPARE(*table, (QList<MOUSECLICKS>{row(516, 2, 0, 201), row(520, 2, 0, 301), row(513, 1, 0, 500),
                                             row(524, 2, 0, 400)}));
        // This copy's table is what it holds, the other copy's rows only in the store.
        QCOMPARE(g_MouseClicks.size(), 3);
        // The save does not reload: the table in memory keeps 200, not the other copy's 201.
        QCOMPARE(FindMouseCommand(2, 516, 0), 200);
    }

    // Reading the value takes 0xFFFE back as the command, and the key and reserved bytes do not
    // affect the result.
    void storedLayout()
    {
        // The exact bytes of one row, reserved bytes ignored on reading.
        QByteArray value("\x01\x00", 2);
        value += rawRow(516, 2, 12, 0x1234, 0xFFFE);
        QVERIFY(m_app->WriteProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("State"), value));
        QCOMPARE(LoadMouseClicks(), TRUE);
        QCOMPARE(g_MouseClicks.size(), 1);
        QCOMPARE(g_MouseClicks[0].nEvent, 516u);
        QCOMPARE(g_MouseClicks[0].nArea, 2);
        QCOMPARE(int(g_MouseClicks[0].accel.fVirt), 12);
        QCOMPARE(FindMouseCommand(2, 516, 12), 0xFFFE);

        g_MouseClicks = {row(513, 0, 8, 57602)};
        SaveMouseClicks();
        QByteArray stored;
        QVERIFY(m_app->GetProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("State"), &stored));
        // 513 is 0x201 and 57602 is 0xE102, both written little-endian; the key and reserved bytes
        // are written as zeros.
        QCOMPARE(stored.toHex(), QByteArray("0100" "01020000" "00000000" "08" "00" "0000" "02e1" "0000"));
    }

    // When the count says more rows than the value holds, the whole rows read so far replace the
    // table and loading returns FALSE; half a row counts as none. With no readable count (one
    // byte, or 0xFFFF without its four bytes) the table keeps {42}. Bytes after the counted rows
    // are ignored, and loading succeeds.
    void damagedValueKeepsTheRowsReadBefore_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QList<int>>("commands");
        const QByteArray one = rawRow(513, 0, 0, 0, 9);
        const QByteArray two = rawRow(516, 2, 8, 0, 11);
        // The table held {42} before; a value without a count leaves it.
        QTest::newRow("shorter than its count") << QByteArray("\x03\x00", 2) + one + two << 0 << QList<int>{9, 11};
        QTest::newRow("second row cut") << QByteArray("\x02\x00", 2) + one + two.left(7) << 0 << QList<int>{9};
        QTest::newRow("half a row") << QByteArray("\x01\x00", 2) + one.left(10) << 0 << QList<int>{};
        QTest::newRow("escaped count too large") << QByteArray("\xff\xff\x02\x00\x00\x00", 6) + one << 0
                                                 << QList<int>{9};
        QTest::newRow("largest escaped count") << QByteArray("\xff\xff\xff\xff\xff\xff", 6) + one << 0
                                               << QList<int>{9};
        QTest::newRow("one byte") << QByteArray("\x01", 1) << 0 << QList<int>{42};
        QTest::newRow("escape without its count") << QByteArray("\xff\xff\x01\x00", 4) << 0 << QList<int>{42};
        QTest::newRow("longer than its count") << QByteArray("\x01\x00", 2) + one + two << 1 << QList<int>{9};
    }
    void damagedValueKeepsTheRowsReadBefore()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, loaded);
        QFETCH(QList<int>, commands);
        QVERIFY(m_app->WriteProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("State"), value));
        g_MouseClicks = {row(516, 1, 0, 42)};
        QCOMPARE(LoadMouseClicks(), BOOL(loaded));
        QList<int> read;
        for (const MOUSECLICKS& r : std::as_const(g_MouseClicks))
            read.append(r.accel.cmd);
        QCOMPARE(read, commands);
        // When the second row was read, looking it up finds its command, so a partly loaded table
        // is used as it stands.
        if (commands.size() > 1)
            QCOMPARE(FindMouseCommand(2, 516, 8), 11);
    }

    void emptyTableLoadsAndMissingValueDoesNot()
    {
        // Two zero bytes are a count of 0: loading succeeds and empties the table.
        QVERIFY(m_app->WriteProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("State"), QByteArray(2, 0)));
        g_MouseClicks = {row(513, 0, 8, 1)};
        QCOMPARE(LoadMouseClicks(), TRUE);
        QVERIFY(g_MouseClicks.isEmpty());

        m_app.reset();
        m_app = std::make_unique<CWinApp>(QStringLiteral("Orvella"));
        // A registry key with nothing stored under it makes loading fail and leaves the table as
        // it was.
        m_app->SetRegistryKey(QStringLiteral("Fennick\\Orvella\\NothingStored"));
        g_MouseClicks = {row(513, 0, 8, 1)};
        QCOMPARE(LoadMouseClicks(), FALSE);
        QCOMPARE(g_MouseClicks.size(), 1);
    }

    void cachedStrings()
    {
        QCOMPARE(LoadCachedString(513), QStringLiteral("Left Button Click"));
        QCOMPARE(LoadCachedString(529), QStringLiteral("Left Button Down Right Up"));
        // A second call with the same event gives the same text as the first.
        QCOMPARE(LoadCachedString(513), QStringLiteral("Left Button Click"));
    }

private:
    std::unique_ptr<CWinApp> m_app;
};

ORV_TEST_MAIN(TestMouseClicks)
#include "tst_mouseclicks.moc"
