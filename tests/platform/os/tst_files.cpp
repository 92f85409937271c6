#include "platform/os/AtomicFile.h"
#include "platform/os/FileOperations.h"
#include "platform/os/PathKind.h"
#include "platform/os/TextFiles.h"

#include "OsTestSupport.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv::os;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeRaw(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& relative) const { return m_dir->path() + "/" + relative; }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); QVERIFY(m_dir->isValid()); }

    void atomicWriteReplacesWholeAndFindsTheExistingName()
    {
        writeRaw(path("Config/Layout.ini"), "old");
        QVERIFY(writeFileAtomically(path("config\\layout.ini"), "new content"));
        QCOMPARE(readAll(path("Config/Layout.ini")), QByteArray("new content"));
        QVERIFY(!QFile::exists(path("config/layout.ini")));
        QCOMPARE(QDir(path("Config")).entryList(QDir::Files).size(), 1);
        QVERIFY(!writeFileAtomically(path("Missing/file.ini"), "x"));
        QVERIFY(!writeFileAtomically(path(QString(300, 'n')), "x"));
    }

    void killedWriterLeavesTheOldFile()
    {
        const QString target = path("session.ini");
        writeRaw(target, "previous session");
        ostest::Helper writer;
        QCOMPARE(writer.startHelper({"slow-write", target}), QByteArray("writing"));
        writer.kill();
        QCOMPARE(readAll(target), QByteArray("previous session"));
        // The next whole write still works over the leftover temporary file.
        QVERIFY(writeFileAtomically(target, "next session"));
        QCOMPARE(readAll(target), QByteArray("next session"));
    }

    void textIsWrittenWithCrLf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lf") << "a\nb\n" << QByteArray("a\r\nb\r\n");
        QTest::newRow("crlf stays") << "a\r\nb" << QByteArray("a\r\nb");
        QTest::newRow("lone cr") << "a\rb" << QByteArray("a\r\nb");
        QTest::newRow("utf8") << QString::fromUtf8("\xc3\xa9t\xc3\xa9\n") << QByteArray("\xc3\xa9t\xc3\xa9\r\n");
    }
    void textIsWrittenWithCrLf()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeTextCrLf(text), bytes);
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
        QTest::newRow("utf16le bom") << QByteArray("\xff\xfe" "c\0a\0f\0\xe9\0\r\0\n\0x\0", 16) << accented;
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
        QVERIFY(readTextFile(path("LIST.INI"), &text));
        QCOMPARE(splitLines(text), lines);
    }

    void unreadableTextIsReported()
    {
        QString text = "kept";
        QVERIFY(!readTextFile(path("missing.txt"), &text));
        QCOMPARE(text, QString("kept"));
    }

    void deleteRefusesFoldersAndMissingFiles()
    {
        writeRaw(path("dir/file.txt"), "x");
        QVERIFY(!deleteFile(path("dir")));
        QVERIFY(QFileInfo(path("dir")).isDir());
        QVERIFY(!deleteFile(path("dir/other.txt")));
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

    void createFolderMakesOneLevel()
    {
        QVERIFY(createFolder(path("one")));
        QVERIFY(!createFolder(path("one")));
        QVERIFY(!createFolder(path("two/three")));
        QVERIFY(createFolder(path("ONE/two")));
        QVERIFY(QFileInfo(path("one/two")).isDir());
    }
};

ORV_TEST_MAIN(TestFiles)
#include "tst_files.moc"
