/*
 * Tests the path helpers against one temporary tree whose names mix case. resolvePath maps a given
 * path onto existing entries, ignoring case and separator style. The length checks reject
 * over-long names and paths instead of truncating them. pathKind and its boolean forms classify
 * folders, files and wildcard patterns. safePathComponent turns arbitrary text into a single name
 * of at most 255 bytes. initTestCase builds the tree once, so every data-driven row reads the same
 * entries.
 */
#include "platform/os/FileOperations.h"
#include "platform/os/PathKind.h"
#include "platform/os/PathNames.h"

#include "OsTestSupport.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv::os;

// A folder tree with names in mixed case, as the program's support files come.
class TestPathNames : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString root() const { return m_dir.path(); }

    // Creates any missing parent folders before writing. A failed open returns only from this
    // helper, because QVERIFY returns from the function it is in; the failure is still recorded
    // against the running test.
    void touch(const QString& relative, const QByteArray& content = "x")
    {
        const QString path = root() + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        touch("Config/Encoding.ini");
        touch("Config/rss/Feed One.xml");
        touch("Config/Images/logo.png");
        // Two names that differ only in case, with different contents, so the resolver can be
        // shown to prefer an exact match over a case-insensitive one.
        touch("Both/exact", "exact");
        touch("Both/EXACT", "upper");
        // A folder holding only subfolders, so a pattern inside it can match folders alone.
        QDir().mkpath(root() + "/Only Folders/sub1");
        QDir().mkpath(root() + "/Only Folders/sub2");
    }

    void resolvesNamesIgnoringCase_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << "Config/Encoding.ini" << "Config/Encoding.ini";
        QTest::newRow("file case") << "Config/encoding.INI" << "Config/Encoding.ini";
        QTest::newRow("folder case") << "config/RSS/feed one.XML" << "Config/rss/Feed One.xml";
        QTest::newRow("backslashes") << "Config\\RSS\\Feed One.xml" << "Config/rss/Feed One.xml";
        QTest::newRow("exact wins over other case") << "Both/EXACT" << "Both/EXACT";
        QTest::newRow("lower exact") << "Both/exact" << "Both/exact";
        // A component that matches nothing keeps its given spelling, while the components before
        // it still get the existing case: config/New.ini becomes Config/New.ini.
        QTest::newRow("new file keeps its spelling") << "config/New.ini" << "Config/New.ini";
        QTest::newRow("below a missing folder") << "config/Missing/Sub/File" << "Config/Missing/Sub/File";
        // Backslashes become '/', doubled separators collapse to one, and a trailing separator is
        // kept.
        QTest::newRow("trailing separator") << "config\\images\\" << "Config/Images/";
        QTest::newRow("doubled separators") << "config//images" << "Config/Images";
    }
    void resolvesNamesIgnoringCase()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        // The root prefix is passed in its real case, so only the relative part is resolved.
        QCOMPARE(resolvePath(root() + "/" + given), root() + "/" + expected);
    }

    void tooLongPathsFailAndAreNeverCut_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        // 255 bytes is the longest name accepted, so one more letter makes it invalid.
        const QString name255(255, QLatin1Char('a'));
        const QString name256(256, QLatin1Char('a'));
        QTest::newRow("longest name") << "/tmp/" + name255 << true;
        QTest::newRow("name too long") << "/tmp/" + name256 << false;
        // Two-byte characters count twice.
        QTest::newRow("name too long in bytes") << "/tmp/" + QString(128, QChar(0x00e9)) << false;
        // Appends segments of up to 200 'b' plus '/': after 20 rounds the size is 4021, then qMin
        // limits the last segment to 73 letters, giving exactly 4095 characters. All are ASCII, so
        // characters equal bytes.
        QString longest = "/";
        while (longest.size() < 4095)
            longest += QString(qMin<qsizetype>(200, 4094 - longest.size()), QLatin1Char('b')) + "/";
        longest.chop(longest.size() - 4095);
        QTest::newRow("4095 bytes") << longest << true;
        QTest::newRow("4096 bytes") << longest + "c" << false;
    }
    void tooLongPathsFailAndAreNeverCut()
    {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QCOMPARE(isPathLengthValid(path), valid);
        // An invalid path must make every operation fail outright, rather than act on a shortened
        // path.
        if (!valid) {
            QVERIFY(resolvePath(path).isEmpty());
            QCOMPARE(pathKind(path), PathKind::None);
            QVERIFY(!createFolder(path));
        }
    }

    // Copying onto a 300-letter name must fail both as a file target and as a folder target. The
    // root listing is then scanned for any "zzz" entry that a truncated name would have left.
    void tooLongTargetIsNotCreatedUnderACutName()
    {
        const QString longName = root() + "/" + QString(300, QLatin1Char('z'));
        QVERIFY(!copyFiles(root() + "/Config/Encoding.ini", longName));
        QVERIFY(!copyFiles(root() + "/Config/Encoding.ini", longName + "/copy.ini"));
        const QStringList entries = QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString& entry : entries)
            QVERIFY2(!entry.startsWith("zzz"), qPrintable(entry));
    }

    void pathKinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        // The kind column is pathKind cast to int: 0 for nothing, 1 for a folder, 2 for a file, as
        // the boolean checks in pathKinds confirm.
        QTest::newRow("folder") << "Config" << 1;
        QTest::newRow("folder other case") << "CONFIG\\IMAGES" << 1;
        QTest::newRow("file") << "Config/Encoding.ini" << 2;
        QTest::newRow("file other case") << "config\\encoding.ini" << 2;
        QTest::newRow("missing") << "Config/Nothing.ini" << 0;
        // A path that continues below a file counts as missing.
        QTest::newRow("below a file") << "Config/Encoding.ini/x" << 0;
        QTest::newRow("pattern of files") << "Config/*.INI" << 2;
        QTest::newRow("pattern of folders") << "Only Folders/sub?" << 1;
        QTest::newRow("pattern with a file among folders") << "Config/*" << 2;
        QTest::newRow("pattern without match") << "Config/*.txt" << 0;
        QTest::newRow("pattern in missing folder") << "Missing/*" << 0;
    }
    void pathKinds()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QCOMPARE(int(pathKind(root() + "/" + path)), kind);
        // Each boolean helper must agree with pathKind for the same path.
        QCOMPARE(pathExists(root() + "/" + path), kind != 0);
        QCOMPARE(isFolder(root() + "/" + path), kind == 1);
        QCOMPARE(isFile(root() + "/" + path), kind == 2);
    }

    void safeComponents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
        // Separators are replaced by '_' rather than dropped, so the text stays a single name.
        QTest::newRow("slashes") << "../../etc/passwd" << ".._.._etc_passwd";
        QTest::newRow("backslashes") << "..\\boot.ini" << ".._boot.ini";
        // Names that are only dots, also after trimming spaces, give an empty result.
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("dot") << " . " << "";
        QTest::newRow("control") << QString("a\nb") << "a_b";
        QTest::newRow("empty") << "" << "";
        // Cut to the longest start that fits 255 bytes, never inside a character.
        QTest::newRow("300 letters") << QString(300, QLatin1Char('a')) << QString(255, QLatin1Char('a'));
        // 200 two-byte letters are 400 bytes; 127 of them make 254 bytes, and a 128th would make
        // 256.
        QTest::newRow("two-byte letters") << QString(200, QChar(0xe9)) << QString(127, QChar(0xe9));
        const QString smile = QString::fromUcs4(U"\U0001F600");
        // Each repeated character is four UTF-8 bytes and two UTF-16 units. 'a' plus 64 of them is
        // 257 bytes, so the whole last pair is dropped, leaving 253 bytes.
        QTest::newRow("pair at the cut") << QLatin1Char('a') + smile.repeated(64) << QLatin1Char('a') + smile.repeated(63);
        // Download names taken from addresses can be this long.
        QTest::newRow("56k letters") << QString(56000, QLatin1Char('x')) << QString(255, QLatin1Char('x'));
        QTest::newRow("56k two-byte letters") << QString(56000, QChar(0xe9)) << QString(127, QChar(0xe9));
    }
    void safeComponents()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(safePathComponent(text), expected);
        // A component counts as safe only when sanitizing leaves it non-empty and unchanged.
        QCOMPARE(isSafePathComponent(text), !expected.isEmpty() && expected == text);
    }
};

ORV_TEST_MAIN(TestPathNames)
#include "tst_pathnames.moc"
