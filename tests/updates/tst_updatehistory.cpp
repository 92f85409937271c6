// The update history file: reading splits every line on each "|" keeping empty fields, writing
// keeps each field one field.

#include "updates/UpdateHistory.h"

#include "FileModes.h"
#include "NamedPipe.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Each slot builds its own QTemporaryDir, so no test reads a history file that another test wrote.
class TestUpdateHistory : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<int>("count");
        // CRLF and LF line ends are both accepted. The text inside a field, such as the colon and
        // space in "Installed on:x", comes back untouched.
        QTest::newRow("four fields") << QByteArray("N|D|Installed on:x|Status ok\r\nM|E|I|S\r\n")
                                     << QStringList{"N", "D", "Installed on:x", "Status ok"} << 2;
        // Two bars in a row give an empty second field, not a shift of the later fields: "N||I|S"
        // reads as N, "", I, S.
        QTest::newRow("empty field kept") << QByteArray("N||I|S\n") << QStringList{"N", "", "I", "S"} << 1;
        QTest::newRow("leading bar is an empty name") << QByteArray("|D|I|S\n") << QStringList{"", "D", "I", "S"} << 1;
        // A line with fewer than four fields is padded with empty strings. A last line with no
        // line end still counts as a record.
        QTest::newRow("missing fields empty") << QByteArray("N|D") << QStringList{"N", "D", "", ""} << 1;
        // A blank line is not skipped: it becomes a record of four empty fields, so this input
        // counts 2.
        QTest::newRow("empty line") << QByteArray("\r\nN|D|I|S\r\n") << QStringList{"", "", "", ""} << 2;
        QByteArray many;
        // 250 records are written, but the reader keeps only the first 200, and item 0 is still
        // "N0".
        for (int i = 0; i < 250; ++i)
            many += "N" + QByteArray::number(i) + "|D|I|S\r\n";
        QTest::newRow("250 lines: first 200") << many << QStringList{"N0", "D", "I", "S"} << 200;
        // A 1500-character line yields two records. The first name holds exactly 999 characters,
        // so a line is taken at most 999 characters at a time.
        QTest::newRow("long line in pieces") << (QByteArray(1500, 'a') + "\n") << QStringList{QString(999, 'a'), "", "", ""} << 2;
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, first);
        QTemporaryDir dir;
        const QString path = dir.filePath("user.config.log");
        QFile file(path);
        // The bytes are written raw in binary mode, so the CR characters reach the reader as they
        // stand.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        UpdateHistory table;
        QVERIFY(ReadUpdateHistory(table, path));
        QTEST(table.count(), "count");
        // Every row expects a count of at least 1, so first() always has an item here.
        const UPDATE_HISTORY_ITEM& item = table.items.first();
        QCOMPARE((QStringList{item.name, item.description, item.installation, item.status}), first);
    }

    void missingFileIsEmpty()
    {
        QTemporaryDir dir;
        UpdateHistory table;
        // The stale item shows that the table is cleared before reading. A missing file is then
        // reported as success with zero items.
        table.items.append({"stale", "", "", ""});
        QVERIFY(ReadUpdateHistory(table, dir.filePath("none.log")));
        QCOMPARE(table.count(), 0);
    }

    void appendRoundTrip_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("readBack");
        QTest::newRow("plain") << QStringList{"Orvella 3.3", "Bug fixes", "Installed on:Monday", "Status Successfully installed."}
                               << QStringList{"Orvella 3.3", "Bug fixes", "Installed on:Monday", "Status Successfully installed."};
        QTest::newRow("empty description stays in place") << QStringList{"N", "", "I", "S"} << QStringList{"N", "", "I", "S"};
        // Each "|", CR and LF becomes one space, so "c\r\nd" comes back as "c  d" with two spaces.
        // A field can then neither split into more fields nor start a new record.
        QTest::newRow("bar and line ends replaced") << QStringList{"a|b", "c\r\nd", "e\nf", "g\rh"}
                                                    << QStringList{"a b", "c  d", "e f", "g h"};
        // Text outside ASCII survives the write and read unchanged.
        QTest::newRow("non-ASCII") << QStringList{"Ünïcode ✓", "d", "i", "s"} << QStringList{"Ünïcode ✓", "d", "i", "s"};
    }
    void appendRoundTrip()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, readBack);
        QTemporaryDir dir;
        // The Preferences subfolder does not exist yet, so the append must create the missing
        // folder itself.
        const QString path = dir.filePath("Preferences/user.config.log");
        // A first record is written beforehand, so the test can show that a later append adds a
        // line and does not replace the file.
        QVERIFY(AppendUpdateHistory("first", "x", "y", "z", path));
        QVERIFY(AppendUpdateHistory(fields[0], fields[1], fields[2], fields[3], path));
        // The created file must have mode 0600, readable and writable by the owner only.
        QCOMPARE(orvtest::modeOf(path), 0600);
        UpdateHistory table;
        QVERIFY(ReadUpdateHistory(table, path));
        QCOMPARE(table.count(), 2);
        QCOMPARE(table.items[0].name, QStringLiteral("first"));
        const UPDATE_HISTORY_ITEM& item = table.items[1];
        QCOMPARE((QStringList{item.name, item.description, item.installation, item.status}), readBack);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each record, the last one included, ends in CRLF.
        QVERIFY(file.readAll().endsWith("\r\n"));
    }

    void appendFailureReported()
    {
        QTemporaryDir dir;
        // A plain file named "file" sits where a folder would have to be, so no folder can be
        // created under that name.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!AppendUpdateHistory("n", "d", "i", "s", dir.filePath("file/inside.log")));
        // An empty path also makes the append return false.
        QVERIFY(!AppendUpdateHistory("n", "d", "i", "s", QString()));
    }

    // A named pipe in the history's place would hold the append until something reads it.
    void appendToANamedPipeIsRefusedAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("history.log");
        // mkfifo returns 0 on success. The FIFO takes the history's file name.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Starting at true means only a false actually returned by the append can pass the check
        // below.
        bool appended = true;
        // The append runs inside the helper while nothing ever opens the FIFO for reading. The
        // helper must see the call return.
        QVERIFY(orvtest::returnsWithoutReader(path, [&] { appended = AppendUpdateHistory("n", "d", "i", "s", path); }));
        QVERIFY(!appended);
    }
};

ORV_TEST_MAIN(TestUpdateHistory)
#include "tst_updatehistory.moc"
