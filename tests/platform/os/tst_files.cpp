/*
 * Tests the os layer's file helpers: whole-file replacement through a temporary file, text
 * encoding detection, decoding and CRLF writing, and deleting, copying and making folders. Each
 * test slot gets a fresh temporary folder from init, and path() builds every name under it. Write
 * failures are forced through setWriteFailureForTests, wrapped in a scoped guard, or by a real
 * file size limit, and a helper process killed mid-write stands in for a crash. Several checks
 * pass names with other letter case or backslashes and expect the helpers to find the existing
 * entry.
 */
#include "platform/os/AtomicFile.h"
#include "platform/os/FileOperations.h"
#include "platform/os/PathKind.h"
#include "platform/os/TextFiles.h"

#include "FileModes.h"
#include "OsTestSupport.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/resource.h>

using namespace orv::os;

namespace {

// Answers a marker instead of empty bytes when the file cannot be opened, so a vanished file fails
// the comparison with a visible value rather than passing against empty expected content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeRaw(const QString& path, const QByteArray& data)
{
    // Makes the parent folders first so tests can seed nested names such as "Config/Layout.ini" in
    // one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Every entry of the folder, hidden ones too: a temporary file left behind shows up here.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Clears the injected failure also when a check fails and returns early.
struct InjectedWriteFailure
{
    // Every write made while this object lives fails at the given step with the given errno value.
    InjectedWriteFailure(WriteStep step, int error) { setWriteFailureForTests(step, error); }
    // Resets to no failure, so later writes and the next test are not affected.
    ~InjectedWriteFailure() { setWriteFailureForTests(WriteStep::None, 0); }
};

} // namespace

// Registers the enum types so they can be test data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(orv::os::WriteStep)
Q_DECLARE_METATYPE(orv::os::TextEncoding)

class TestFiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only valid after init has made m_dir for the current slot.
    QString path(const QString& relative) const { return m_dir->path() + "/" + relative; }

private slots:
    // Qt Test calls init before each test slot; replacing the pointer destroys the previous
    // QTemporaryDir, so every slot starts from an empty folder.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); QVERIFY(m_dir->isValid()); }

    void atomicWriteReplacesWholeAndFindsTheExistingName()
    {
        writeRaw(path("Config/Layout.ini"), "old");
        // The lowercase name with a backslash must resolve to the existing "Config/Layout.ini";
        // the next two checks show no second file and no leftover temporary.
        QVERIFY(writeFileAtomically(path("config\\layout.ini"), "new content"));
        QCOMPARE(readAll(path("Config/Layout.ini")), QByteArray("new content"));
        QVERIFY(!QFile::exists(path("config/layout.ini")));
        QCOMPARE(QDir(path("Config")).entryList(QDir::Files).size(), 1);
        // A missing parent folder is not made: the write fails.
        QVERIFY(!writeFileAtomically(path("Missing/file.ini"), "x"));
        // A 300-character file name is longer than the file system accepts, so the write must
        // fail.
        QVERIFY(!writeFileAtomically(path(QString(300, 'n')), "x"));
    }

    void killedWriterLeavesTheOldFile()
    {
        const QString target = path("session.ini");
        writeRaw(target, "previous session");
        ostest::Helper writer;
        // In slow-write the helper has written half its data into QSaveFile's temporary file and
        // says "writing" before it commits.
        QCOMPARE(writer.startHelper({"slow-write", target}), QByteArray("writing"));
        // Killed before commit, so the rename onto the target never happens.
        writer.kill();
        QCOMPARE(readAll(target), QByteArray("previous session"));
        // The next whole write still works over the leftover temporary file.
        QVERIFY(writeFileAtomically(target, "next session"));
        QCOMPARE(readAll(target), QByteArray("next session"));
    }

    // A full disk, a failing device or a folder that went away, at each step of the write:
    // the old file stays byte for byte, the caller hears of it, no temporary file is left.
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<WriteStep>("step");
        QTest::addColumn<int>("error");
        QTest::newRow("disk full while writing") << WriteStep::Write << ENOSPC;
        QTest::newRow("quota exceeded while writing") << WriteStep::Write << EDQUOT;
        QTest::newRow("sync fails") << WriteStep::Sync << EIO;
        QTest::newRow("disk full reported at close") << WriteStep::Close << ENOSPC;
        QTest::newRow("rename fails") << WriteStep::Rename << EIO;
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(WriteStep, step);
        QFETCH(int, error);
        const QString target = path("Preferences/user.config.xml");
        const QByteArray before("<lastvisited>\r\n\t<site>old</site>\r\n</lastvisited>\r\n");
        writeRaw(target, before);
        {
            // Kept in its own block so the failure is cleared before the old content is checked
            // and the final write is tried.
            InjectedWriteFailure failure(step, error);
            QString reason;
            QVERIFY(!writeFileAtomically(target, QByteArray(64 * 1024, 'n'), &reason));
            // The reason text must carry the system's message for the injected errno, e.g. the
            // ENOSPC text for the disk-full rows.
            QVERIFY2(reason.contains(QString::fromLocal8Bit(std::strerror(error))), qPrintable(reason));
            // A file that did not exist before is not made either.
            QVERIFY(!writeFileAtomically(path("Preferences/new.ini"), "x"));
            // The text helpers report the same failure.
            QVERIFY(!writeTextFile(target, "replacement"));
        }
        QCOMPARE(readAll(target), before);
        // Only the original file is left: the failed writes removed their temporary files.
        QCOMPARE(entriesOf(path("Preferences")), QStringList{"user.config.xml"});
        // With the disk back the write goes through.
        QVERIFY(writeFileAtomically(target, "new"));
        QCOMPARE(readAll(target), QByteArray("new"));
    }

    // The kernel itself refuses the write partway, as on a full disk.
    void writeRefusedByTheSystemKeepsTheOldFile()
    {
        const QString target = path("Preferences/user.config.xml");
        const QByteArray before("previous sites");
        writeRaw(target, before);
        {
            // Small enough to sit in a write buffer until the close, where a late error is easily lost.
            orvtest::ScopedFileSizeLimit limit(1024);
            // Fails the test early when the limit could not be applied, since otherwise the write
            // would simply succeed.
            QVERIFY(limit.isSet());
            QString reason;
            // 3000 bytes is over the 1024-byte limit, so the system refuses the write with EFBIG
            // at some point of the write.
            QVERIFY(!writeFileAtomically(target, QByteArray(3000, 'n'), &reason));
            QVERIFY2(reason.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(reason));
        }
        QCOMPARE(readAll(target), before);
        QCOMPARE(entriesOf(path("Preferences")), QStringList{"user.config.xml"});
    }

    void writtenFileIsPrivateWhateverTheUmask()
    {
        // With umask 022 a plain new file would come out 0644; the helper must still give 0600.
        orvtest::ScopedUmask umask(022);
        QVERIFY(writeFileAtomically(path("new.ini"), "x"));
        QCOMPARE(orvtest::modeOf(path("new.ini")), 0600);
        // A file someone made readable to all is private after the next write.
        writeRaw(path("open.ini"), "old");
        QVERIFY(orvtest::setMode(path("open.ini"), 0644));
        QVERIFY(writeTextFile(path("open.ini"), "new"));
        QCOMPARE(orvtest::modeOf(path("open.ini")), 0600);
        // A link is followed: the file it names is replaced and the link stays.
        writeRaw(path("real/target.ini"), "old");
        // QFile::link takes the existing file first and the link's name second.
        QVERIFY(QFile::link(path("real/target.ini"), path("link.ini")));
        QVERIFY(writeFileAtomically(path("link.ini"), "through the link"));
        QVERIFY(QFileInfo(path("link.ini")).isSymLink());
        QCOMPARE(readAll(path("real/target.ini")), QByteArray("through the link"));
    }

    void textIsWrittenWithCrLf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // A lone LF becomes CRLF.
        QTest::newRow("lf") << "a\nb\n" << QByteArray("a\r\nb\r\n");
        // An existing CRLF is not doubled.
        QTest::newRow("crlf stays") << "a\r\nb" << QByteArray("a\r\nb");
        // A lone CR also becomes CRLF.
        QTest::newRow("lone cr") << "a\rb" << QByteArray("a\r\nb");
        // Non-ASCII text is encoded as UTF-8 without a byte order mark.
        QTest::newRow("utf8") << QString::fromUtf8("\xc3\xa9t\xc3\xa9\n") << QByteArray("\xc3\xa9t\xc3\xa9\r\n");
    }
    void textIsWrittenWithCrLf()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeTextCrLf(text), bytes);
        // Both the encoder and the file writer must give the same bytes.
        QVERIFY(writeTextFile(path("notepad"), text));
        QCOMPARE(readAll(path("notepad")), bytes);
    }

    void textIsReadInEveryEncodingAndLineEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QStringList accented{QString::fromUtf8("caf\xc3\xa9"), "x"};
        QTest::newRow("utf8 crlf") << QByteArray("caf\xc3\xa9\r\nx\r\n") << accented;
        QTest::newRow("utf8 lf") << QByteArray("caf\xc3\xa9\nx") << accented;
        QTest::newRow("utf8 bom") << QByteArray("\xef\xbb\xbf" "caf\xc3\xa9\nx") << accented;
        // The explicit length is needed because the data holds NUL bytes, where a plain C string
        // would stop; 2 mark bytes plus 14 data bytes make 16.
        QTest::newRow("utf16le bom") << QByteArray("\xff\xfe" "c\0a\0f\0\xe9\0\r\0\n\0x\0", 16) << accented;
        // 2 mark bytes plus 12 data bytes make 14.
        QTest::newRow("utf16be bom") << QByteArray("\xfe\xff" "\0c\0a\0f\0\xe9\0\n\0x", 14) << accented;
        QTest::newRow("windows-1252") << QByteArray("caf\xe9\r\nx") << accented;
        QTest::newRow("1252 euro and quotes") << QByteArray("\x80 \x93q\x94")
                                             << QStringList{QString::fromUtf8("\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d")};
        QTest::newRow("mixed line ends") << QByteArray("a\rb\nc\r\nd") << QStringList{"a", "b", "c", "d"};
    }
    void textIsReadInEveryEncodingAndLineEnd()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        writeRaw(path("list.ini"), bytes);
        QString text;
        // Written as "list.ini" and read as "LIST.INI": the reader must match the name whatever
        // its case.
        QVERIFY(readTextFile(path("LIST.INI"), &text));
        // A final line end yields no empty last entry: "caf\xc3\xa9\r\nx\r\n" splits into two
        // lines, not three.
        QCOMPARE(splitLines(text), lines);
    }

    void encodingIsDetected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        // Pure ASCII is reported as UTF-8.
        QTest::newRow("ascii") << QByteArray("plain") << TextEncoding::Utf8;
        QTest::newRow("utf8") << QByteArray("Caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80") << TextEncoding::Utf8;
        QTest::newRow("bom") << QByteArray("\xef\xbb\xbf" "caf\xe9") << TextEncoding::Utf8WithBom;
        QTest::newRow("utf16le") << QByteArray("\xff\xfe" "a\0", 4) << TextEncoding::Utf16LE;
        QTest::newRow("utf16be") << QByteArray("\xfe\xff" "\0a", 4) << TextEncoding::Utf16BE;
        QTest::newRow("1252 letters") << QByteArray("caf\xe9 na\xefve \x80") << TextEncoding::Windows1252;
        // Two damaged bytes in one entry, three good characters in another.
        QTest::newRow("mostly utf8") << QByteArray("a=\xe9\xe8\nb=Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac")
                                     << TextEncoding::Utf8;
        // A legacy file where two letters happen to form one valid pair ("\xc3\xa9" is "Ã©").
        QTest::newRow("1252 with a chance pair") << QByteArray("\xc3\xa9 caf\xe9 \xe0 \xe8") << TextEncoding::Windows1252;
        // A UTF-8 declaration plus at least one valid multi-byte sequence decides for UTF-8
        // despite the invalid bytes before it.
        QTest::newRow("declared utf8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n\xe9\xe8 \xc3\xa9")
                                       << TextEncoding::Utf8;
        // The declaration alone, without any valid sequence, does not outweigh the bytes, so the
        // legacy encoding is chosen.
        QTest::newRow("declared, no valid sequence") << QByteArray("<?xml version='1.0' encoding='utf-8'?>caf\xe9")
                                                     << TextEncoding::Windows1252;
        // Forms that decode to something but are not UTF-8: none counts as a valid sequence.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf \xe0\x80\xaf") << TextEncoding::Windows1252;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << TextEncoding::Windows1252;
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << TextEncoding::Windows1252;
        // A multi-byte sequence cut short at the end of the data does not count as valid.
        QTest::newRow("cut at the end") << QByteArray("ab\xe6\x97") << TextEncoding::Windows1252;
    }
    void encodingIsDetected()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, encoding);
        QCOMPARE(detectTextEncoding(bytes), encoding);
    }

    void damagedBytesAffectOnlyTheirPlace()
    {
        // Shaped like the "mostly utf8" row, so the whole buffer is decoded as UTF-8 despite the
        // bad bytes in the first entry.
        const QByteArray bytes("a=bad\xe9\xe8!\nb=Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\n");
        const QStringList lines = splitLines(decodeText(bytes));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("a=bad") && lines[0].endsWith('!') && lines[0].contains(QChar(0xFFFD)),
                 qPrintable(lines[0]));
        // The bad bytes must become replacement characters, not be read as legacy letters such as
        // U+00E9.
        QVERIFY(!lines[0].contains(QChar(0xE9)));
        QCOMPARE(lines[1], QString::fromUtf8("b=Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"));
    }

    void unreadableTextIsReported()
    {
        QString text = "kept";
        QVERIFY(!readTextFile(path("missing.txt"), &text));
        // On failure the output string is left as the caller had it.
        QCOMPARE(text, QString("kept"));
    }

    void deleteRefusesFoldersAndMissingFiles()
    {
        writeRaw(path("dir/file.txt"), "x");
        // A folder is refused and left in place.
        QVERIFY(!deleteFile(path("dir")));
        QVERIFY(QFileInfo(path("dir")).isDir());
        // A missing file reports failure.
        QVERIFY(!deleteFile(path("dir/other.txt")));
        // The name is matched whatever its case.
        QVERIFY(deleteFile(path("DIR/FILE.TXT")));
        QVERIFY(!QFile::exists(path("dir/file.txt")));
    }

    void copyFilesCopiesFilesFoldersAndPatterns()
    {
        writeRaw(path("src/a.ini"), "a");
        writeRaw(path("src/b.ini"), "b");
        writeRaw(path("src/c.txt"), "c");
        writeRaw(path("src/sub/d.ini"), "d");

        // One file to a new name in a folder that does not exist yet.
        QVERIFY(copyFiles(path("src/a.ini"), path("out1/new/a-copy.ini")));
        QCOMPARE(readAll(path("out1/new/a-copy.ini")), QByteArray("a"));
        // One file into an existing folder, replacing the file there.
        writeRaw(path("out2/a.ini"), "old");
        // An existing folder as destination receives the file under its own name; the source is
        // found despite case and backslash.
        QVERIFY(copyFiles(path("SRC\\A.INI"), path("out2")));
        QCOMPARE(readAll(path("out2/a.ini")), QByteArray("a"));
        // A pattern.
        QVERIFY(copyFiles(path("src/*.INI"), path("out3")));
        QCOMPARE(QDir(path("out3")).entryList(QDir::Files), (QStringList{"a.ini", "b.ini"}));
        // A folder with its contents.
        QVERIFY(copyFiles(path("src"), path("out4")));
        QCOMPARE(readAll(path("out4/sub/d.ini")), QByteArray("d"));
        // Nothing to copy.
        QVERIFY(!copyFiles(path("src/*.none"), path("out5")));
        QVERIFY(!copyFiles(path("nothing"), path("out5")));
    }

    void madeFoldersAndCopiesArePrivate()
    {
        orvtest::ScopedUmask umask(022);
        writeRaw(path("src/a.ini"), "a");
        QVERIFY(orvtest::setMode(path("src/a.ini"), 0644));
        QVERIFY(QDir().mkpath(path("shared")));
        QVERIFY(orvtest::setMode(path("shared"), 0755));
        QVERIFY(copyFiles(path("src/a.ini"), path("shared/new/a.ini")));
        // Made folders get 0700 and copied files 0600, whatever the umask and the source's mode.
        QCOMPARE(orvtest::modeOf(path("shared/new")), 0700);
        QCOMPARE(orvtest::modeOf(path("shared/new/a.ini")), 0600);
        // A folder that was there is not the copy's to change.
        QCOMPARE(orvtest::modeOf(path("shared")), 0755);
        QVERIFY(createFolder(path("shared/made")));
        QCOMPARE(orvtest::modeOf(path("shared/made")), 0700);
    }

    void createFolderMakesOneLevel()
    {
        QVERIFY(createFolder(path("one")));
        // An existing folder counts as a failure.
        QVERIFY(!createFolder(path("one")));
        // Only one level is made: a missing parent fails.
        QVERIFY(!createFolder(path("two/three")));
        // The existing "one" is found from "ONE" and the new folder goes inside it.
        QVERIFY(createFolder(path("ONE/two")));
        QVERIFY(QFileInfo(path("one/two")).isDir());
    }
};

ORV_TEST_MAIN(TestFiles)
#include "tst_files.moc"
