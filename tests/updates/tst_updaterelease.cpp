// The release description: choosing a release, its fields and files, the version rule, the
// program's version file and the local names of release files.

#include "updates/UpdateRelease.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds one release element whose name is "R " plus the date. For example, release("2012", "1")
// gives "<release><name>R 2012</name><date>2012</date><version>1</version></release>". Any extra
// XML goes inside the element, after the version.
QString release(const QString& date, const QString& version, const QString& extra = {})
{
    return QStringLiteral("<release><name>R %1</name><date>%1</date><version>%2</version>%3</release>")
        .arg(date, version, extra);
}

// Wraps the releases, one per line, in an XML declaration and an <updates> root.
QString updates(const QStringList& releases)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<updates>\n") + releases.join(QLatin1Char('\n'))
           + QStringLiteral("\n</updates>\n");
}

} // namespace

class TestUpdateRelease : public QObject
{
    Q_OBJECT

private slots:
    void extractXmlTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("end");
        // The value between the tags is returned untrimmed, and pos moves just past "</a>": in
        // "x<a> v </a>y" that is index 11.
        QTest::newRow("found") << "x<a> v </a>y" << 0 << " v " << 11;
        // The search starts at pos 8, so the first element is skipped. The end is 16, the length
        // of the whole text.
        QTest::newRow("from position") << "<a>1</a><a>2</a>" << 8 << "2" << 16;
        // When no complete element is found, the result is empty and pos ends at 0.
        QTest::newRow("no closing tag") << "<a>1" << 0 << "" << 0;
        QTest::newRow("closing before opening") << "</a><a>" << 0 << "" << 0;
        QTest::newRow("case-sensitive") << "<A>1</A>" << 0 << "" << 0;
        // An empty value still moves pos to 7. A caller therefore has to look at pos, not at the
        // empty result, to tell "found but empty" from "not found".
        QTest::newRow("empty value moves on") << "<a></a>rest" << 0 << "" << 7;
    }
    void extractXmlTag()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        int pos = start;
        QTEST(ExtractXmlTag(text, QStringLiteral("a"), pos), "result");
        QTEST(pos, "end");
    }

    // Which release is offered, and whether the last release is an update.
    void chooseRelease_data()
    {
        QTest::addColumn<QStringList>("releases");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("latestDate");
        QTest::addColumn<QString>("lastVersion");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("offered");
        // The release list is oldest first. The latest date is the greatest one, and its version
        // is newer than the program's, so it is an update.
        QTest::newRow("oldest first") << QStringList{release("2011.05.20", "2011.05.20"), release("2011.06.01", "2011.06.01")}
                                      << "2011.05.20" << "2011.06.01" << "2011.06.01" << true << "R 2011.06.01";
        // The date chosen is the greatest one, but lastVersion is the version of the last release
        // in document order (2011.05.20). That version equals the program's, so there is no
        // update, even though the newer release is offered.
        QTest::newRow("newest first: no update")
            << QStringList{release("2011.06.01", "2011.06.01"), release("2011.05.20", "2011.05.20")} << "2011.05.20"
            << "2011.06.01" << "2011.05.20" << false << "R 2011.06.01";
        // Dates compare as text: "2011-6-1" is greater than "2011-06-01" because '6' is greater
        // than '0' at index 5.
        QTest::newRow("dates compare as text")
            << QStringList{release("2011-06-01", "2"), release("2011-6-1", "3")} << "1" << "2011-6-1" << "3" << true
            << "R 2011-6-1";
        // "9" sorts above "10" because '9' is greater than '1', so version 10 is not an update for
        // program 9.
        QTest::newRow("versions compare as text: 9 above 10")
            << QStringList{release("2012", "10")} << "9" << "2012" << "10" << false << "R 2012";
        // With no releases, date and version stay empty, there is no update and no release name is
        // set.
        QTest::newRow("no releases") << QStringList{} << "0000.00.00" << "" << "" << false << "";
        // "0000.00.00" is the value ReadProgramVersionFile gives for a missing file. It sorts
        // below any real version such as "0001".
        QTest::newRow("missing version file") << QStringList{release("2001", "0001")} << "0000.00.00" << "2001" << "0001"
                                              << true << "R 2001";
    }
    void chooseRelease()
    {
        QFETCH(QStringList, releases);
        QFETCH(QString, program);
        QFETCH(QString, latestDate);
        QString text = updates(releases);
        QString date;
        QString version;
        // FindLatestRelease fills date and version through its reference parameters.
        FindLatestRelease(text, date, version);
        QCOMPARE(date, latestDate);
        QTEST(version, "lastVersion");
        QTEST(IsNewerVersion(program, version), "update");
        // The latest date picks the release text that ParseReleaseFields then reads.
        const QString chosen = FindReleaseByDate(text, date);
        UpdateFileList files;
        ParseReleaseFields(chosen, files);
        QTEST(files.m_strReleaseName, "offered");
    }

    void sameGreatestDateOffersTheFirst()
    {
        // Both releases share the greatest date. FindReleaseByDate returns the first match, so
        // desc and version come from the first one.
        QString text = updates({release("2012", "1", "<desc>first</desc>"), release("2012", "2", "<desc>second</desc>")});
        QString date;
        QString version;
        FindLatestRelease(text, date, version);
        UpdateFileList files;
        ParseReleaseFields(FindReleaseByDate(text, date), files);
        // ParseReleaseFields fills the global UpdateRelease besides the given file list. Values
        // therefore carry from one test slot to the next.
        QCOMPARE(UpdateRelease.desc, QStringLiteral("first"));
        QCOMPARE(UpdateRelease.version, QStringLiteral("1"));
    }

    void fields()
    {
        // A leftover status is set first, to show that parsing clears it.
        UpdateRelease.status = QStringLiteral("old status");
        UpdateFileList files;
        // Values are trimmed: " N " becomes "N", and the tab and newline around the desc are
        // removed.
        ParseReleaseFields(QStringLiteral("<name> N </name><desc>\thttps://d/\n</desc><extradesc>E</extradesc>"
                                          "<version>V</version><critical> 1 </critical>"),
                           files);
        QCOMPARE(files.m_strReleaseName, QStringLiteral("N"));
        QCOMPARE(UpdateRelease.name, QStringLiteral("N"));
        QCOMPARE(UpdateRelease.desc, QStringLiteral("https://d/"));
        QCOMPARE(UpdateRelease.extradesc, QStringLiteral("E"));
        QCOMPARE(UpdateRelease.version, QStringLiteral("V"));
        QCOMPARE(UpdateRelease.critical, QStringLiteral("1"));
        // The input has no status field, yet status ends empty rather than keeping "old status".
        QVERIFY(UpdateRelease.status.isEmpty());
    }

    void files_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QList<quint64>>("sizes");
        QString many;
        QStringList manyUrls;
        // 250 numbered URLs are written, but only url0 to url199 are expected back, so at most 200
        // files are taken.
        for (int i = 0; i < 250; ++i) {
            many += QStringLiteral("<url%1>http://h/f%1</url%1>").arg(i);
            if (i < 200)
                manyUrls << QStringLiteral("http://h/f%1").arg(i);
        }
        // With an empty size list, the size loop below runs zero times.
        QTest::newRow("250 numbered: 200 taken") << many << manyUrls << QList<quint64>{};
        // The list stops at the first missing number: url2 is absent, so url3 is never read. Sizes
        // pair with URLs by the same index.
        QTest::newRow("gap ends the list") << "<url0>a</url0><url1>b</url1><url3>d</url3><size0>5</size0><size1>6</size1>"
                                           << QStringList{"a", "b"} << QList<quint64>{5, 6};
        // A size that is not a number, missing or negative becomes 0.
        QTest::newRow("size not a number") << "<url0>a</url0><size0>big</size0>" << QStringList{"a"} << QList<quint64>{0};
        QTest::newRow("size missing") << "<url0>a</url0>" << QStringList{"a"} << QList<quint64>{0};
        QTest::newRow("negative size") << "<url0>a</url0><size0>-5</size0>" << QStringList{"a"} << QList<quint64>{0};
        // Spaces are trimmed, and a value above the 32-bit range is kept whole, so sizes are
        // 64-bit.
        QTest::newRow("unsigned 64-bit size") << "<url0>a</url0><size0> 5000000000 </size0>" << QStringList{"a"}
                                              << QList<quint64>{5000000000ULL};
        // The tag name must match exactly: <url10> is not read as <url1>.
        QTest::newRow("url10 is not url1") << "<url0>a</url0><url10>k</url10>" << QStringList{"a"} << QList<quint64>{0};
        QTest::newRow("no files") << "<name>x</name>" << QStringList{} << QList<quint64>{};
    }
    void files()
    {
        QFETCH(QString, release);
        QFETCH(QStringList, urls);
        QFETCH(QList<quint64>, sizes);
        UpdateFileList files;
        ParseReleaseFiles(files, release);
        QCOMPARE(files.m_arrUpdateUrls, urls);
        for (int i = 0; i < sizes.size(); ++i)
            QCOMPARE(files.m_dwUpdateSizes[std::size_t(i)], sizes[i]);
    }

    void hashes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("kept");
        // 64 hex characters is the length of a SHA-256 digest in hex.
        const QString hex = QString(64, QLatin1Char('a'));
        QTest::newRow("lower") << hex << hex;
        // Upper-case hex is stored in lower case.
        QTest::newRow("upper is lowered") << hex.toUpper() << hex;
        // A hash of the wrong length, or with a character that is not hex, is stored as an empty
        // string instead of failing the parse.
        QTest::newRow("short") << hex.left(63) << "";
        QTest::newRow("not hex") << (hex.left(63) + "g") << "";
    }
    void hashes()
    {
        QFETCH(QString, value);
        UpdateFileList files;
        ParseReleaseFiles(files, QStringLiteral("<url0>a</url0><sha256_0>%1</sha256_0>").arg(value));
        // The hash in slot 0 belongs to url0.
        QTEST(files.m_strUpdateHashes[0], "kept");
    }

    void readDescription_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("text");
        // CRLF pairs are turned into single LF characters.
        QTest::newRow("crlf") << QByteArray("<a>\r\n</a>") << false << "<a>\n</a>";
        // The return value is true only for an existing file that is empty.
        QTest::newRow("empty file") << QByteArray() << true << "";
        // 25000 bytes are cut to the first 20000 characters.
        QTest::newRow("cut at 20000") << QByteArray(25000, 'x') << false << QString(20000, QLatin1Char('x'));
    }
    void readDescription()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("info.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QString text = QStringLiteral("stale");
        // The text starts as "stale", so these checks also show that it is replaced rather than
        // appended to.
        QTEST(ReadReleaseListFile(path, text), "empty");
        QTEST(text, "text");
        // A missing file: nothing read, but not reported as empty.
        QVERIFY(!ReadReleaseListFile(dir.filePath(QStringLiteral("none.xml")), text));
        // A missing file also empties the text.
        QVERIFY(text.isEmpty());
    }

    void versionFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("version");
        // The version is cut to its first ten characters, so "-beta" and the second line are
        // dropped.
        QTest::newRow("cut to ten") << QByteArray("2011.05.20-beta\nsecond") << "2011.05.20";
        // A line shorter than ten characters stops at its line end. The CRLF comes back as a kept
        // "\n".
        QTest::newRow("short keeps line feed") << QByteArray("1.2\r\nx") << "1.2\n";
        QTest::newRow("no line end") << QByteArray("2011.05.20") << "2011.05.20";
        // An empty file gives an empty string, not the "0000.00.00" used for a missing file.
        QTest::newRow("empty") << QByteArray() << "";
    }
    void versionFile()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("version.info"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QTEST(ReadProgramVersionFile(path), "version");
        QCOMPARE(ReadProgramVersionFile(dir.filePath(QStringLiteral("missing"))), QStringLiteral("0000.00.00"));
    }

    // The program ships its version beside the executable: the Updates page shows the build
    // the About box names, not the "no file" text.
    void shippedVersionIsTheBuildOfTheAboutBox()
    {
        // Environment variables give the build and source folders. The version file is read from
        // the bin folder beside the executable.
        const QString bin = qEnvironmentVariable("ORV_TEST_BINARY_DIR") + QStringLiteral("/bin/");
        const QString version = ReadProgramVersionFile(bin + QStringLiteral("version.info"));
        QVERIFY2(version != QStringLiteral("0000.00.00"), "no version.info beside the executable");
        // The dialog file must contain "(build <version>)" with the exact version that was read.
        QFile about(qEnvironmentVariable("ORV_SOURCE_DIR") + QStringLiteral("/resources/dialogs/35001.ui"));
        QVERIFY(about.open(QIODevice::ReadOnly));
        QVERIFY2(QString::fromUtf8(about.readAll()).contains(QStringLiteral("(build ") + version + u')'),
                 qPrintable(version));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        // Only the text after the last "/" is kept, with trailing underscores removed: "a.dll__"
        // becomes "a.dll".
        QTest::newRow("trailing underscores") << "http://h/p/a.dll__" << "a.dll";
        QTest::newRow("updater") << "http://h/Orvupdate.exe_" << "Orvupdate.exe";
        // With no slash, the whole string is the name.
        QTest::newRow("no slash") << "b.dat" << "b.dat";
        // "..", a name that is empty after removing underscores, an empty last part, a backslash
        // and a control character all give an empty name.
        QTest::newRow("dot dot") << "http://h/.." << "";
        QTest::newRow("only underscores") << "http://h/___" << "";
        QTest::newRow("ends in slash") << "http://h/dir/" << "";
        QTest::newRow("backslash") << "http://h/..\\..\\x" << "";
        QTest::newRow("control character") << QStringLiteral("http://h/a\nb") << "";
    }
    void fileNames()
    {
        QFETCH(QString, url);
        QTEST(ReleaseFileName(url), "name");
    }
};

ORV_TEST_MAIN(TestUpdateRelease)
#include "tst_updaterelease.moc"
