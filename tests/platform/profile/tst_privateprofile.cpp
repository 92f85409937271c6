/*
 * Tests the Windows-style private profile functions, which are the reads GetPrivateProfileString,
 * GetPrivateProfileInt, GetPrivateProfileSection and GetPrivateProfileSectionNames, and the writes
 * WritePrivateProfileString and WritePrivateProfileSection. The files are set down byte by byte in
 * a fresh temporary folder for each test. Reads are checked for case-insensitive names, stripping
 * of blanks and quotes, truncation and the counts it returns, and the text encodings they detect.
 * Writes are checked for keeping every other byte and the file's encoding. Other slots change
 * files behind the functions' backs, run profile_write_loop as a writer that is killed or dies,
 * and run threads at once, to check that reads see the disk's current whole version and writes
 * lose nothing.
 */
#include <QtTest>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "TestEnvironment.h"
#include "platform/profile/PrivateProfile.h"

namespace {

// Lists are written with "|" standing for the terminator after each name.
QString list(const char* text)
{
    // Every '|' becomes a NUL, so list("ab|cd|") is the six characters a, b, NUL, c, d, NUL, the
    // form the list results are compared with.
    return QString::fromUtf8(text).replace(u'|', QChar(0));
}

// Returns a marker instead of failing, so a comparison with expected bytes fails visibly when the
// path cannot be opened, for example when it is a folder.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// QVERIFY and QCOMPARE return from this helper only, so a failed write marks the test failed but
// does not stop the caller.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Writes a byte-order mark and then each UTF-16 code unit with its low byte first; a character
// outside the BMP passes as its two surrogate units.
QByteArray utf16LE(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The same as utf16LE but with the high byte of each unit first, after the big-endian byte-order
// mark.
QByteArray utf16BE(const QString& text)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}

// How another writer changes a file the functions have read.
enum class Change {
    // Rewrites the file with a longer value, so its size changes.
    LongerInPlace,
    // Writes k=new in the same 12 bytes as k=old, so the size stays and only the content and times
    // change.
    SameSizeInPlace,
    // Writes the same-size content, then sets the access and modification times back to those
    // taken before the change.
    SameSizeTimesKept,
    // Writes a sibling file and renames it over the path, so the name points at another file.
    RenamedOver,
    // Renames over the path with the old times, so size and both times match the old file.
    RenamedOverTimesKept,
    Deleted,
    ReplacedByFolder,
    // Rewrites identical bytes, and the value read must stay old.
    SameBytes,
};

// Twelve bytes: "[S]" and CR LF make 5, then "k=old" and CR LF make 7.
const QByteArray kOldFile("[S]\r\nk=old\r\n");

// stat's result is ignored; on failure the zero-initialised struct comes back, so a missing path
// shows size 0.
struct stat statOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Sets the access and modification times to the nanosecond.
bool setTimes(const QString& path, const struct stat& from)
{
    // Access time comes first and modification time second, the order utimensat takes; flag 0
    // follows symbolic links.
    const timespec times[2] = {from.st_atim, from.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Mixes CR LF and bare LF ends, a comment before any section, a line without '=', a blank line, a
// '#' line and a last line without a line end. Writes can then be checked byte for byte to keep
// every one of these.
const QByteArray kMixedFile = "; leading comment\r\n"
                              "[First]\r\n"
                              "  Alpha = 1 \r\n"
                              "; note inside\r\n"
                              "line without equals\n"
                              "Beta=2\n"
                              "\r\n"
                              "# not a comment on Windows\r\n"
                              "[Second]\r\n"
                              "Gamma=3";

} // namespace

// Lets Change values go into a QTest data column.
Q_DECLARE_METATYPE(Change)

class TestPrivateProfile : public QObject
{
    Q_OBJECT

private:
    // test.ini in the current test's folder; givenFile overwrites it and most tests read it.
    QString m_path;
    // init replaces this before each test, so each test starts with an empty folder and the
    // previous folder is removed with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Files last changed long enough before they are read that their times alone tell a later
    // change, one per kind of change.
    QTemporaryDir m_settledDir;

    QString settledFile(Change change) const
    {
        // One file per Change value, written once in initTestCase, so each settled row has its own
        // file.
        return m_settledDir.filePath(QStringLiteral("settled%1.ini").arg(int(change)));
    }

    // Waits on the clock, not on another thread: until the file's last change lies more than a
    // few clock ticks back.
    static void waitUntilSettled(const QString& path)
    {
        // Uses the status-change time, which the TimesKept changes cannot set back.
        const struct stat info = statOf(path);
        // Seconds and nanoseconds become milliseconds, so 5 s and 250000000 ns give 5250.
        const qint64 changed = qint64(info.st_ctim.tv_sec) * 1000 + info.st_ctim.tv_nsec / 1000000;
        QDeadlineTimer deadline(orvtest::kSlowWorkMs);
        // Polls every 20 ms until 200 ms past that time, but no longer than orvtest::kSlowWorkMs,
        // so a file time far ahead of the clock cannot hang the test.
        while (QDateTime::currentMSecsSinceEpoch() < changed + 200 && !deadline.hasExpired())
            QThread::msleep(20);
    }

    void change(const QString& path, Change change)
    {
        // Taken before the change because the TimesKept cases set the new content's times back to
        // these.
        const struct stat before = statOf(path);
        // The rename cases write this sibling first, so the path never holds a part-written file.
        const QString temporary = path + QStringLiteral(".new");
        switch (change) {
        case Change::LongerInPlace:
            writeBytes(path, "[S]\r\nk=longer\r\n");
            break;
        case Change::SameSizeInPlace:
            writeBytes(path, "[S]\r\nk=new\r\n");
            break;
        case Change::SameSizeTimesKept:
            writeBytes(path, "[S]\r\nk=new\r\n");
            QVERIFY(setTimes(path, before));
            break;
        case Change::RenamedOver:
        case Change::RenamedOverTimesKept:
            writeBytes(temporary, "[S]\r\nk=new\r\n");
            if (change == Change::RenamedOverTimesKept)
                QVERIFY(setTimes(temporary, before));
            // rename replaces the old file under the name in one step, and any result other than 0
            // fails the test.
            QCOMPARE(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
            break;
        case Change::Deleted:
            QVERIFY(QFile::remove(path));
            break;
        case Change::ReplacedByFolder:
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
            break;
        case Change::SameBytes:
            writeBytes(path, kOldFile);
            break;
        }
        // Checks that stat and QFileInfo agree on the path's size after the change, before the
        // functions read it again.
        QCOMPARE(statOf(path).st_size, QFileInfo(path).size()); // the change is complete on disk
    }

    // Replaces m_path's content with the bytes and returns the path, so a test can read the file
    // at once.
    QString givenFile(const QByteArray& bytes)
    {
        writeBytes(m_path, bytes);
        return m_path;
    }

    // The last version number the writer reported once it reported `wanted` or ended.
    static int readReports(QProcess& writer, int wanted)
    {
        // Returns -1 if the writer never started; otherwise returns the last number it printed.
        int completed = 0;
        if (!writer.waitForStarted())
            return -1;
        // Waits up to 60 s for each chunk of output, so a writer that stops printing ends the loop
        // with what it had reported. The inner loop takes only whole lines, and a part line waits
        // in the buffer for its end.
        while (completed < wanted && writer.waitForReadyRead(60000)) {
            while (writer.canReadLine())
                completed = writer.readLine().trimmed().toInt();
        }
        return completed;
    }

    // The file holds one whole version of the writer's section, not older than `atLeast`.
    void verifyCompleteVersion(int atLeast, bool growing)
    {
        // n comes from the file itself, so the check fits whichever version is there.
        const QString n = GetPrivateProfileString("Data", "n", "", m_path);
        QVERIFY2(n.toInt() >= atLeast, qPrintable(n));
        // Matches profile_write_loop: with growing, version n has 10 + n padding keys (n = 7 gives
        // 17), otherwise it has 500.
        const int padKeys = growing ? 10 + n.toInt() : 500;
        // A null key asks for the section's key names, NUL-separated.
        const QStringList keys = GetPrivateProfileString("Data", QString(), "", m_path).split(QChar(0), Qt::SkipEmptyParts);
        // The n key plus every padding key; a write that stopped part way would leave fewer keys
        // or values from two versions.
        QCOMPARE(keys.size(), 1 + padKeys);
        // Each padding value is n, a space and 200 'x', so a value from another version differs in
        // its number.
        const QString expected = n + u' ' + QString(200, u'x');
        for (int i = 0; i < padKeys; ++i)
            QCOMPARE(GetPrivateProfileString("Data", QStringLiteral("p%1").arg(i), "", m_path), expected);
    }

private slots:
    void initTestCase()
    {
        // Fails the whole run if the folder for the settled files could not be made.
        QVERIFY(m_settledDir.isValid());
        // Runs from 0 through SameBytes, the last enumerator, so every Change has its file. The
        // files are written at the start of the run, and by the time a settled row reads one, its
        // times lie well in the past.
        for (int change = 0; change <= int(Change::SameBytes); ++change)
            writeBytes(settledFile(Change(change)), kOldFile);
    }

    void init()
    {
        // The old folder is removed and a new one made for each test.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("test.ini"));
    }

    void readsValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // The default every missing case expects.
        const QString d = QStringLiteral("dflt");
        QTest::newRow("exact") << QByteArray("[S]\r\nk=v\r\n") << "S" << "k" << "v";
        QTest::newRow("section and key ignore case") << QByteArray("[SeCtIoN]\r\nKeY=v\r\n") << "section" << "KEY" << "v";
        // Of two keys that differ only in case, the first in the section answers.
        QTest::newRow("first key wins") << QByteArray("[S]\r\nk=1\r\nK=2\r\n") << "S" << "k" << "1";
        // Of two sections that differ only in case, only the first is searched, even though the
        // second also holds k.
        QTest::newRow("first section wins") << QByteArray("[S]\r\nk=1\r\n[s]\r\nk=2\r\n") << "s" << "k" << "1";
        QTest::newRow("same key in other section") << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=2\r\n") << "B" << "k" << "2";
        QTest::newRow("blanks around key and value") << QByteArray("[S]\r\n \t k \t=  a  b \t \r\n") << "S" << "k" << "a  b";
        QTest::newRow("blanks around section name") << QByteArray("  [ S ]  \r\nk=v\r\n") << "S" << "k" << "v";
        QTest::newRow("double quotes removed") << QByteArray("[S]\r\nk=\" a b \"\r\n") << "S" << "k" << " a b ";
        QTest::newRow("single quotes removed") << QByteArray("[S]\r\nk='a'\r\n") << "S" << "k" << "a";
        // Only the outer pair goes, so ""a"" reads as "a".
        QTest::newRow("only one pair removed") << QByteArray("[S]\r\nk=\"\"a\"\"\r\n") << "S" << "k" << "\"a\"";
        QTest::newRow("mismatched quotes kept") << QByteArray("[S]\r\nk='a\"\r\n") << "S" << "k" << "'a\"";
        // Quotes are stripped only when the value starts and ends with the same quote; this value
        // ends with b, so it stays whole.
        QTest::newRow("inner quote kept") << QByteArray("[S]\r\nk=\"a\" b\r\n") << "S" << "k" << "\"a\" b";
        // A lone quote is both first and last character but is no pair, so it stays.
        QTest::newRow("lone quote kept") << QByteArray("[S]\r\nk=\"\r\n") << "S" << "k" << "\"";
        QTest::newRow("empty quotes give empty") << QByteArray("[S]\r\nk=\"\"\r\n") << "S" << "k" << "";
        QTest::newRow("empty value is not missing") << QByteArray("[S]\r\nk=\r\n") << "S" << "k" << "";
        QTest::newRow("value keeps later equals") << QByteArray("[S]\r\nk=a=b\r\n") << "S" << "k" << "a=b";
        QTest::newRow("missing key") << QByteArray("[S]\r\nk=v\r\n") << "S" << "x" << d;
        QTest::newRow("missing section") << QByteArray("[S]\r\nk=v\r\n") << "T" << "k" << d;
        QTest::newRow("key of other section") << QByteArray("[S]\r\n[T]\r\nk=v\r\n") << "S" << "k" << d;
        QTest::newRow("line without equals") << QByteArray("[S]\r\nk\r\n") << "S" << "k" << d;
        QTest::newRow("commented key") << QByteArray("[S]\r\n;k=v\r\n") << "S" << "k" << d;
        QTest::newRow("key before any section") << QByteArray("k=v\r\n[S]\r\n") << "S" << "k" << d;
        QTest::newRow("LF line ends") << QByteArray("[S]\nk=v\nj=w\n") << "S" << "j" << "w";
        QTest::newRow("CR LF line ends") << QByteArray("[S]\r\nk=v\r\nj=w\r\n") << "S" << "j" << "w";
        QTest::newRow("no line end at the end") << QByteArray("[S]\r\nk=v") << "S" << "k" << "v";
        // Text after the closing bracket is ignored; the name is what lies between the brackets.
        QTest::newRow("header with text after bracket") << QByteArray("[S] ; c\r\nk=v\r\n") << "S" << "k" << "v";
        QTest::newRow("UTF-8 value") << QByteArray("[S]\r\nk=caf\xC3\xA9 \xE2\x82\xAC\r\n") << "S" << "k"
                                     << QStringLiteral("caf\u00E9 \u20AC");
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF[S]\r\nk=v\r\n") << "S" << "k" << "v";
        // The expected text shows these bytes read as Windows-1252, not UTF-8.
        QTest::newRow("Windows-1252") << QByteArray("[S]\r\nk=caf\xE9 \x80 \x93q\x94\r\n") << "S" << "k"
                                      << QStringLiteral("caf\u00E9 \u20AC \u201Cq\u201D");
        // Bytes in one value that are not valid UTF-8 must not stop the other value's valid UTF-8
        // from reading as UTF-8.
        QTest::newRow("UTF-8 beside a damaged value")
            << QByteArray("[S]\r\nbad=\xE9\xE8\r\nk=caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\r\n") << "S" << "k"
            << QStringLiteral("caf\u00E9 \u65E5\u672C");
        QTest::newRow("UTF-16 LE") << utf16LE(QStringLiteral("[S]\r\nk=\u0436\u20AC\r\n")) << "S" << "k"
                                   << QStringLiteral("\u0436\u20AC");
        QTest::newRow("UTF-16 BE") << utf16BE(QStringLiteral("[S]\r\nk=\u0436\u20AC\r\n")) << "S" << "k"
                                   << QStringLiteral("\u0436\u20AC");
    }

    void readsValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString path = givenFile(content);

        // Starts the buffer with other text, so the check proves that the read replaces it.
        QString value = QStringLiteral("garbage");
        // The count is the value's length without the terminator.
        QCOMPARE(GetPrivateProfileString(section, key, QStringLiteral("dflt"), &value, 256, path),
                 DWORD(expected.size()));
        QCOMPARE(value, expected);
        // The overload without a size returns the value directly, and it must agree with the
        // buffer form.
        QCOMPARE(GetPrivateProfileString(section, key, QStringLiteral("dflt"), path), expected);
    }

    void defaults_data()
    {
        QTest::addColumn<QString>("defaultValue");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as given") << "abc" << "abc";
        // A default loses trailing spaces but keeps leading ones and its quotes, unlike a value
        // read from the file.
        QTest::newRow("trailing spaces dropped") << "abc  " << "abc";
        QTest::newRow("leading spaces kept") << "  abc" << "  abc";
        QTest::newRow("quotes kept") << "\"abc\"" << "\"abc\"";
        // A null default gives an empty value and a count of 0.
        QTest::newRow("null is empty") << QString() << "";
    }

    void defaults()
    {
        QFETCH(QString, defaultValue);
        QFETCH(QString, expected);
        QString value;
        // A missing file gives the default too.
        QCOMPARE(GetPrivateProfileString("S", "k", defaultValue, &value, 100, m_path), DWORD(expected.size()));
        QCOMPARE(value, expected);
        // A read must not create the file.
        QVERIFY(!QFile::exists(m_path));
    }

    // size counts the terminator: size 3 leaves room for the 2 characters "ab", and 2 is returned.
    // Size 7 fits all six letters and the terminator.
    void valueTruncation_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<uint>("size");
        QTest::addColumn<QString>("expected");
        const QByteArray plain("[S]\r\nk=abcdef\r\n");
        const QByteArray quoted("[S]\r\nk=\"abcdef\"\r\n");
        QTest::newRow("zero") << plain << 0u << "";
        QTest::newRow("only the terminator") << plain << 1u << "";
        QTest::newRow("cut") << plain << 3u << "ab";
        QTest::newRow("one short") << plain << 6u << "abcde";
        QTest::newRow("exact fit") << plain << 7u << "abcdef";
        QTest::newRow("room to spare") << plain << 100u << "abcdef";
        // Quotes come off first and the value is cut after, so size 4 gives "abc".
        QTest::newRow("quotes go before cutting") << quoted << 4u << "abc";
        // A default is cut the same way: "dflt" at size 4 gives "dfl".
        QTest::newRow("default cut") << QByteArray("[S]\r\n") << 4u << "dfl";
    }

    void valueTruncation()
    {
        QFETCH(QByteArray, content);
        QFETCH(uint, size);
        QFETCH(QString, expected);
        QString value;
        QCOMPARE(GetPrivateProfileString("S", "k", "dflt", &value, size, givenFile(content)), DWORD(expected.size()));
        QCOMPARE(value, expected);
    }

    // A null section asks for the NUL-separated section names, and a null key asks for one
    // section's key names. count is the returned character count.
    void lists_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<uint>("size");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<uint>("count");

        const QString null;
        QTest::newRow("sections") << null << null << 100u << list("ab|cd|") << 6u;
        QTest::newRow("sections with one to spare") << null << null << 8u << list("ab|cd|") << 6u;
        // "ab|cd|" fits in 7 but its final empty entry needs an eighth character, so the list
        // counts as cut. The last name loses its NUL, and a cut list returns size minus 2: here 5,
        // then 3 and 2 below.
        QTest::newRow("sections exact fit counts as cut") << null << null << 7u << list("ab|cd") << 5u;
        QTest::newRow("sections cut after a name") << null << null << 5u << list("ab|") << 3u;
        QTest::newRow("sections cut in a name") << null << null << 4u << list("ab") << 2u;
        // Sizes 2 and below leave room for no character, and 0 is returned.
        QTest::newRow("sections size 2") << null << null << 2u << QString() << 0u;
        QTest::newRow("sections size 1") << null << null << 1u << QString() << 0u;
        QTest::newRow("sections size 0") << null << null << 0u << QString() << 0u;
        // The section "AB" is found as [ab]. Its key list skips the comment and the "=nameless"
        // line but keeps "bare", and k0 belongs to no section.
        QTest::newRow("keys ignore other key") << "AB" << null << 100u << list("k1|K2|bare|") << 11u;
        QTest::newRow("keys cut") << "ab" << null << 6u << list("k1|K") << 4u;
        // [cd] exists but has no keys, so the default comes back as it does for a missing section,
        // cut by size like a value: size 3 gives "df".
        QTest::newRow("keys of empty section give default") << "cd" << null << 100u << "dflt" << 4u;
        QTest::newRow("keys of missing section give default") << "zz" << null << 3u << "df" << 2u;
    }

    void lists()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(uint, size);
        QFETCH(QString, expected);
        QFETCH(uint, count);
        const QString path = givenFile("k0=before\r\n[ab]\r\nk1=1\r\n;c=1\r\nK2=2\r\nbare\r\n=nameless\r\n[cd]\r\n");

        QString value;
        QCOMPARE(GetPrivateProfileString(section, key, "dflt", &value, size, path), DWORD(count));
        QCOMPARE(value, expected);
        // Only the section-name case also goes through GetPrivateProfileSectionNames, which must
        // cut and count the same way.
        if (section.isNull()) {
            QCOMPARE(GetPrivateProfileSectionNames(&value, size, path), DWORD(count));
            QCOMPARE(value, expected);
        }
    }

    void listsWithoutLimit()
    {
        const QString path = givenFile("[ab]\r\nk1=1\r\nk2=\"2\"\r\n;c\r\nbare\r\n[cd]\r\n");
        // The overloads without a size return the whole list.
        QCOMPARE(GetPrivateProfileString(QString(), QString(), "d", path), list("ab|cd|"));
        QCOMPARE(GetPrivateProfileString("AB", QString(), "d", path), list("k1|k2|bare|"));

        QString value;
        // Entries come back as their raw lines, with the quotes around 2 kept and the comment
        // skipped: k1=1, k2="2" and bare with their NULs make 17 characters.
        QCOMPARE(GetPrivateProfileSection("Ab", &value, 100, path), DWORD(17));
        QCOMPARE(value, list("k1=1|k2=\"2\"|bare|"));
        // Cut at size 9, so 9 - 2 = 7 is returned, and the second entry keeps only "k2".
        QCOMPARE(GetPrivateProfileSection("Ab", &value, 9, path), DWORD(7));
        QCOMPARE(value, list("k1=1|k2"));
        // A missing section returns 0 and empties the buffer.
        QCOMPARE(GetPrivateProfileSection("zz", &value, 100, path), DWORD(0));
        QCOMPARE(value, QString());

        // A missing file also gives an empty list of names.
        QCOMPARE(GetPrivateProfileSectionNames(&value, 100, m_dir->filePath("missing.ini")), DWORD(0));
        QCOMPARE(value, QString());
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("k=42") << 42;
        QTest::newRow("negative") << QByteArray("k=-7") << -7;
        QTest::newRow("plus") << QByteArray("k=+5") << 5;
        QTest::newRow("hex") << QByteArray("k=0x1A") << 26;
        QTest::newRow("negative hex") << QByteArray("k=-0x10") << -16;
        // Only a lower-case 0x marks hex; "0X1A" reads the leading 0 and stops at the X.
        QTest::newRow("upper-case X is not hex") << QByteArray("k=0X1A") << 0;
        QTest::newRow("leading digits") << QByteArray("k=12abc") << 12;
        QTest::newRow("not a number") << QByteArray("k=abc") << 0;
        QTest::newRow("quoted") << QByteArray("k='15'") << 15;
        // 4294967297 is 2^32 + 1, so kept to 32 bits it gives 1.
        QTest::newRow("wraps at 32 bits") << QByteArray("k=4294967297") << 1;
        // An empty value gives the default, while "abc" above gives 0.
        QTest::newRow("empty gives default") << QByteArray("k=") << 99;
        QTest::newRow("missing gives default") << QByteArray("j=1") << 99;
    }

    void integers()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, expected);
        const QString path = givenFile("[S]\r\n" + line + "\r\n");
        // Section and key are asked in the other case from the file's "[S]" and "k".
        QCOMPARE(int(GetPrivateProfileInt("s", "K", 99, path)), expected);
    }

    void writeKeepsOtherLines_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("expected");

        QByteArray replaced = kMixedFile;
        // The file spells the key "Beta" and the write asks for "BETA". The line keeps its
        // spelling and its bare LF, and only the value changes.
        replaced.replace("Beta=2\n", "Beta=20\n");
        QTest::newRow("replace in place, case kept") << "first" << "BETA" << "20" << replaced;

        QByteArray added = kMixedFile;
        // "#" starts no comment: that line is the section's last key.
        added.replace("Windows\r\n", "Windows\r\nDelta=4\r\n");
        // The blank line lies before the "#" line, so the new key lands directly before [Second],
        // with CR LF.
        QTest::newRow("new key after the section's last key") << "First" << "Delta" << "4" << added;

        // The file ends without a line end, so CR LF is added before the new section.
        QTest::newRow("new section at the end") << "Third" << "x" << "y"
                                                << kMixedFile + "\r\n[Third]\r\nx=y\r\n";

        QByteArray removedKey = kMixedFile;
        // Deleting a key removes its whole line, including its blanks and its line end.
        removedKey.replace("  Alpha = 1 \r\n", "");
        QTest::newRow("delete key") << "FIRST" << "alpha" << QString() << removedKey;

        QByteArray removedLast = kMixedFile;
        // The last key has no line end, so only its text goes and the file ends right after
        // "[Second]" and CR LF.
        removedLast.replace("Gamma=3", "");
        QTest::newRow("delete last key") << "Second" << "Gamma" << QString() << removedLast;

        // Deleting [First] removes its header and every line up to [Second], comments included;
        // the comment before any section stays.
        QTest::newRow("delete section") << "first" << QString() << QString()
                                        << QByteArray("; leading comment\r\n[Second]\r\nGamma=3");

        QTest::newRow("delete missing key") << "First" << "nothing" << QString() << kMixedFile;
        QTest::newRow("delete missing section") << "nothing" << QString() << QString() << kMixedFile;
        // Writing the value a key already holds leaves every byte as it was.
        QTest::newRow("same value") << "second" << "gamma" << "3" << kMixedFile;
    }

    void writeKeepsOtherLines()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, expected);
        const QString path = givenFile(kMixedFile);

        QCOMPARE(WritePrivateProfileString(section, key, value, path), TRUE);
        QCOMPARE(readBytes(path), expected);
    }

    void writeCreatesFile()
    {
        QCOMPARE(WritePrivateProfileString("Sec", "key", "value", m_path), TRUE);
        QCOMPARE(WritePrivateProfileString("Sec", "other", "\u20AC", m_path), TRUE);
        // A new file gets its section header and CR LF line ends, and the non-ASCII value is
        // written as UTF-8.
        QCOMPARE(readBytes(m_path), QByteArray("[Sec]\r\nkey=value\r\nother=\xE2\x82\xAC\r\n"));

        // Nothing to delete in a missing file: no file appears.
        const QString missing = m_dir->filePath("missing.ini");
        // Deleting a key or a section of a missing file succeeds.
        QCOMPARE(WritePrivateProfileString("Sec", "key", QString(), missing), TRUE);
        QCOMPARE(WritePrivateProfileString("Sec", QString(), QString(), missing), TRUE);
        QVERIFY(!QFile::exists(missing));

        // The folder is not created.
        QCOMPARE(WritePrivateProfileString("Sec", "key", "v", m_dir->filePath("nofolder/x.ini")), FALSE);
        // The failed write left no folder behind.
        QVERIFY(!QFile::exists(m_dir->filePath("nofolder")));
    }

    void deleteRemovesEveryCopyOfTheSection()
    {
        const QString path = givenFile("[A]\r\na=1\r\n[B]\r\nb=1\r\n[a]\r\na=2\r\n");
        QCOMPARE(WritePrivateProfileString("A", QString(), QString(), path), TRUE);
        // Both [A] and [a] are removed, and [B] between them stays.
        QCOMPARE(readBytes(path), QByteArray("[B]\r\nb=1\r\n"));
    }

    void deleteKeyUncoversTheNextCopy()
    {
        const QString path = givenFile("[A]\r\nk=1\r\nk=2\r\n");
        QCOMPARE(WritePrivateProfileString("A", "k", QString(), path), TRUE);
        // Deleting the first k uncovers the second copy, which now answers.
        QCOMPARE(GetPrivateProfileString("A", "k", "d", path), QStringLiteral("2"));
    }

    // A file that repeats one section name many times (a damaged or hostile file): the first
    // copy answers every read and takes every edit of a key, a deletion takes every copy.
    void repeatedSections_data()
    {
        QTest::addColumn<int>("copies");
        QTest::newRow("twice") << 2;
        QTest::newRow("1,000 times") << 1000;
        QTest::newRow("10,000 times") << 10000;
    }

    void repeatedSections()
    {
        QFETCH(int, copies);
        // Copy n has the header [S] when n is even and [s] when n is odd, and holds k=v<n> and
        // j<n>=x, so each value tells which copy answered.
        const auto copy = [](int n) {
            return QByteArray(n % 2 ? "[s]\r\n" : "[S]\r\n") + "k=v" + QByteArray::number(n) + "\r\nj" + QByteArray::number(n)
                   + "=x\r\n";
        };
        const QByteArray head("lead=1\r\n[Other]\r\nk=o\r\n");
        QByteArray content = head;
        for (int n = 0; n < copies; ++n)
            content += copy(n);
        content += "[Tail]\r\nk=t\r\n";
        const QString path = givenFile(content);

        // Only copy 0 answers: k reads v0, and j1, which exists only in copy 1, is not found.
        QCOMPARE(GetPrivateProfileString("S", "k", "dflt", path), QStringLiteral("v0"));
        QCOMPARE(GetPrivateProfileString("s", "j1", "dflt", path), QStringLiteral("dflt"));
        QCOMPARE(GetPrivateProfileString("S", QString(), "dflt", path), list("k|j0|"));
        QCOMPARE(GetPrivateProfileString("Tail", "k", "dflt", path), QStringLiteral("t"));
        const QString names = GetPrivateProfileString(QString(), QString(), QString(), path);
        // Section names list every copy, so the NUL count is the copies plus Other and Tail.
        QCOMPARE(names.count(QChar(0)), copies + 2);
        QVERIFY(names.startsWith(list("Other|S|")));
        // Every row has an even number of copies, so the last two copies are [S] and then [s].
        QVERIFY(names.endsWith(list("S|s|Tail|")));
        QString entries;
        // The count is not checked; entries must hold only copy 0's lines.
        GetPrivateProfileSection("s", &entries, 100, path);
        QCOMPARE(entries, list("k=v0|j0=x|"));

        // A key's edit goes into the first copy.
        QCOMPARE(WritePrivateProfileString("s", "k", "w", path), TRUE);
        QCOMPARE(WritePrivateProfileString("s", "new", "n", path), TRUE);
        // Copy 0 takes k's new value, and the new key goes after j0; copies 1 onward stay byte for
        // byte.
        QByteArray edited = head + "[S]\r\nk=w\r\nj0=x\r\nnew=n\r\n";
        for (int n = 1; n < copies; ++n)
            edited += copy(n);
        edited += "[Tail]\r\nk=t\r\n";
        QCOMPARE(readBytes(path), edited);

        // Its replacement replaces the first copy.
        QCOMPARE(WritePrivateProfileSection("S", list("a=1|"), path), TRUE);
        // head plus 13 bytes covers "[S]" and CR LF (5), "a=1" and CR LF (5) and then "[s]" (3),
        // which shows that copy 1 follows unchanged.
        QCOMPARE(readBytes(path).left(head.size() + 13), head + "[S]\r\na=1\r\n[s]");
        // The replacement removed copy 0's k, and the later copies still do not answer.
        QCOMPARE(GetPrivateProfileString("S", "k", "dflt", path), QStringLiteral("dflt"));

        // Deleting the section deletes every copy and nothing else.
        QCOMPARE(WritePrivateProfileString("s", QString(), QString(), path), TRUE);
        // Every copy of the section goes, in either case, while head and Tail stay.
        QCOMPARE(readBytes(path), head + "[Tail]\r\nk=t\r\n");
    }

    void writtenValuesReadBack_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "http://example.com/a?b=c&d" << "http://example.com/a?b=c&d";
        // Blanks and one pair of quotes given to a plain write do not survive the round trip;
        // ProfileValueKeptWhole below keeps them.
        QTest::newRow("surrounding blanks are lost") << "  x  " << "x";
        QTest::newRow("quotes are lost") << "\"x\"" << "x";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("non-Latin") << "\u0436 \U0001F600" << "\u0436 \U0001F600";
    }

    void writtenValuesReadBack()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(WritePrivateProfileString("S", "k", value, m_path), TRUE);
        QCOMPARE(GetPrivateProfileString("S", "k", "default", m_path), expected);
    }

    // A value written as ProfileValueKeptWhole gives it comes back as it was.
    void valuesKeptWholeReadBack_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "http://example.com/a?b=c&d";
        QTest::newRow("surrounding blanks") << "  x  ";
        QTest::newRow("trailing blank of a folder") << "/home/u/Downloads ";
        QTest::newRow("tab") << "\tx";
        QTest::newRow("double quotes") << "\"x\"";
        QTest::newRow("single quotes") << "'x'";
        QTest::newRow("one quote") << "\"x";
        QTest::newRow("quoted and blank") << " \"x\" ";
        QTest::newRow("empty") << "";
    }
    void valuesKeptWholeReadBack()
    {
        QFETCH(QString, value);
        // The value goes in as one NUL-terminated entry followed by the list's final NUL.
        QCOMPARE(WritePrivateProfileSection("S", "k=" + ProfileValueKeptWhole(value) + QChar(0) + QChar(0), m_path), TRUE);
        QCOMPARE(GetPrivateProfileString("S", "k", "default", m_path), value);
    }

    void lineBreaksAreRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("LF in value") << "S" << "k" << "a\nb";
        QTest::newRow("CR in value") << "S" << "k" << "a\rb";
        // A CR or LF in a section, key or value could begin a line of its own, such as "[T]" here.
        // Both write functions must fail and leave the file's bytes unchanged.
        QTest::newRow("CR LF in value") << "S" << "new" << "a\r\n[T]";
        QTest::newRow("LF in key") << "S" << "k\nx" << "v";
        QTest::newRow("LF in section") << "S\n" << "k" << "v";
    }

    void lineBreaksAreRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before("[S]\r\nk=v\r\n");
        const QString path = givenFile(before);
        QCOMPARE(WritePrivateProfileString(section, key, value, path), FALSE);
        QCOMPARE(readBytes(path), before);

        // The same text given as one section entry: key, '=', value and the entry's NUL.
        QCOMPARE(WritePrivateProfileSection(section, QString(key + u'=' + value) + QChar(0), path), FALSE);
        QCOMPARE(readBytes(path), before);
    }

    void writeSection()
    {
        const QString path = givenFile("[A]\r\na=1\r\n; c\r\nb=2\r\n\r\n[B]\r\nx=1\r\n");
        // A double NUL ends the list, so "ignored" after it is not written. [A]'s old keys and its
        // comment go, and the blank line before [B] stays.
        QCOMPARE(WritePrivateProfileSection("a", list("n=1|m=2||ignored|"), path), TRUE);
        QCOMPARE(readBytes(path), QByteArray("[A]\r\nn=1\r\nm=2\r\n\r\n[B]\r\nx=1\r\n"));

        // A section that is not in the file is appended at the end.
        QCOMPARE(WritePrivateProfileSection("C", list("z=9|"), path), TRUE);
        QCOMPARE(readBytes(path), QByteArray("[A]\r\nn=1\r\nm=2\r\n\r\n[B]\r\nx=1\r\n[C]\r\nz=9\r\n"));

        // A null entry list removes the section, header and all.
        QCOMPARE(WritePrivateProfileSection("b", QString(), path), TRUE);
        QCOMPARE(readBytes(path), QByteArray("[A]\r\nn=1\r\nm=2\r\n\r\n[C]\r\nz=9\r\n"));
    }

    // The lines around a replaced section keep their text and their line ends.
    void writeSectionKeepsTheRest_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("first copy only") << QByteArray("[A]\r\na=1\r\n[a]\r\na=2\r\n") << list("n=1|")
                                         << QByteArray("[A]\r\nn=1\r\n[a]\r\na=2\r\n");
        // When the header ends the file without a line end, CR LF is added after it before the new
        // keys.
        QTest::newRow("header ends the file unterminated") << QByteArray("x=0\n[A]") << list("n=1|m=2|")
                                                           << QByteArray("x=0\n[A]\r\nn=1\r\nm=2\r\n");
        // The header keeps its bare LF, while the new entry lines end in CR LF.
        QTest::newRow("last key unterminated") << QByteArray("[A]\na=1") << list("n=1|")
                                               << QByteArray("[A]\nn=1\r\n");
        // Comments in the section go with its keys. Blank lines, even one that holds only blanks,
        // stay after the new lines.
        QTest::newRow("blank lines stay after the new lines")
            << QByteArray("[A]\r\na=1\r\n\r\n; c\r\n  \n[B]\r\nb=1") << list("n=1|")
            << QByteArray("[A]\r\nn=1\r\n\r\n  \n[B]\r\nb=1");
        // A list that holds only its end NUL empties the section but keeps its header.
        QTest::newRow("empty list empties the section") << QByteArray("[A]\r\na=1\r\n[B]") << list("|")
                                                        << QByteArray("[A]\r\n[B]");
        QTest::newRow("unterminated header, empty list") << QByteArray("[A]") << list("|") << QByteArray("[A]");
    }

    void writeSectionKeepsTheRest()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, entries);
        QFETCH(QByteArray, expected);
        const QString path = givenFile(content);
        QCOMPARE(WritePrivateProfileSection("a", entries, path), TRUE);
        QCOMPARE(readBytes(path), expected);
    }

    void encodingKeptOnWrite_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QString text = QStringLiteral("; \u0436\r\n[S]\r\nk=\u20AC\r\n");
        const QString written = QStringLiteral("; \u0436\r\n[S]\r\nk=\u20AC\r\nn=\u00E9\r\n");
        QTest::newRow("UTF-16 LE stays UTF-16 LE") << utf16LE(text) << utf16LE(written);
        QTest::newRow("UTF-16 BE stays UTF-16 BE") << utf16BE(text) << utf16BE(written);
        QTest::newRow("UTF-8 keeps its byte-order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8()
                                                         << QByteArray("\xEF\xBB\xBF") + written.toUtf8();
        QTest::newRow("UTF-8") << text.toUtf8() << written.toUtf8();
        // A file read as Windows-1252 is written back as UTF-8, so its old bytes change as well as
        // the new line.
        QTest::newRow("Windows-1252 becomes UTF-8") << QByteArray("; \xE9\r\n[S]\r\nk=\x80\r\n")
                                                    << QStringLiteral("; \u00E9\r\n[S]\r\nk=\u20AC\r\nn=\u00E9\r\n")
                                                           .toUtf8();
        // Only the two damaged bytes change; every other byte stays as it was.
        QTest::newRow("UTF-8 with two damaged bytes stays UTF-8")
            << QByteArray("; bad \xE9\xE8 \xD0\xB6\xD0\xB6\r\n[S]\r\nk=\xE2\x82\xAC\r\n")
            << QByteArray("; bad \xEF\xBF\xBD\xEF\xBF\xBD \xD0\xB6\xD0\xB6\r\n[S]\r\nk=\xE2\x82\xAC\r\nn=\xC3\xA9\r\n");
    }

    void encodingKeptOnWrite()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString path = givenFile(before);
        // The read checks that the file decodes as expected before the write.
        QCOMPARE(GetPrivateProfileString("S", "k", "", path), QStringLiteral("\u20AC"));
        QCOMPARE(WritePrivateProfileString("S", "n", QStringLiteral("\u00E9"), path), TRUE);
        QCOMPARE(readBytes(path), after);
    }

    void fileNamesIgnoreCase()
    {
        QVERIFY(QDir(m_dir->path()).mkpath("Config/RSS"));
        const QString real = m_dir->filePath("Config/RSS/Encoding.ini");
        writeBytes(real, "[Encoding]\r\nline0=utf-8,Unicode\r\n");

        // Backslashes separate the folders, and every part differs in case from the real path.
        // Both the read and the write must still reach Config/RSS/Encoding.ini.
        const QString otherCase = m_dir->path() + QStringLiteral("\\config\\rss\\encoding.INI");
        QCOMPARE(GetPrivateProfileString("Encoding", "line0", "", otherCase), QStringLiteral("utf-8,Unicode"));
        QCOMPARE(WritePrivateProfileString("Encoding", "line1", "x,y", otherCase), TRUE);
        QCOMPARE(readBytes(real), QByteArray("[Encoding]\r\nline0=utf-8,Unicode\r\nline1=x,y\r\n"));
        // The write went into the existing file; no folder or file with the asked spelling
        // appeared.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Config"});
        QCOMPARE(QDir(m_dir->filePath("Config/RSS")).entryList(QDir::Files), QStringList{"Encoding.ini"});

        // An exact name that exists is used even when another spelling exists too.
        const QString lower = m_dir->filePath("Config/RSS/encoding.ini");
        writeBytes(lower, "[Encoding]\r\nline0=lower\r\n");
        // Each exact spelling reads its own file.
        QCOMPARE(GetPrivateProfileString("Encoding", "line0", "", lower), QStringLiteral("lower"));
        QCOMPARE(GetPrivateProfileString("Encoding", "line0", "", real), QStringLiteral("utf-8,Unicode"));

        // A new file keeps the caller's spelling in the folder found ignoring case.
        QCOMPARE(WritePrivateProfileString("S", "k", "v", m_dir->path() + "/CONFIG/New.ini"), TRUE);
        // The new file sits in the existing Config folder, under the name as the caller spelled
        // it.
        QVERIFY(QFile::exists(m_dir->filePath("Config/New.ini")));
    }

    void readOnlyFileIsNotReplaced()
    {
        const QByteArray before("[S]\r\nk=v\r\n");
        const QString path = givenFile(before);
        // Only write permission is taken away and the folder stays writable. Both a key write and
        // a section delete must still fail and leave the file as it was.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QCOMPARE(WritePrivateProfileString("S", "k", "changed", path), FALSE);
        QCOMPARE(WritePrivateProfileString("S", QString(), QString(), path), FALSE);
        QCOMPARE(readBytes(path), before);
        QCOMPARE(GetPrivateProfileString("S", "k", "", path), QStringLiteral("v"));
    }

    void unreadableFileIsNotReplaced()
    {
        // The superuser can read a file without read permission, so this part runs only for other
        // users.
        if (::geteuid() != 0) {
            const QString path = givenFile("[S]\r\nk=v\r\n");
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            // An unreadable file reads as missing and gives the default. A write must then fail,
            // not start from an empty file and lose k.
            QCOMPARE(GetPrivateProfileString("S", "k", "d", path), QStringLiteral("d"));
            QCOMPARE(WritePrivateProfileString("S", "j", "w", path), FALSE);
            // Read permission comes back only so that readBytes can check the content.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(readBytes(path), QByteArray("[S]\r\nk=v\r\n"));
        }

        // A socket cannot be opened even by the superuser.
        QLocalServer server;
        const QString socketPath = m_dir->filePath("socket.ini");
        QVERIFY(server.listen(socketPath));
        QCOMPARE(GetPrivateProfileString("S", "k", "d", socketPath), QStringLiteral("d"));
        QCOMPARE(WritePrivateProfileString("S", "k", "v", socketPath), FALSE);
        QCOMPARE(WritePrivateProfileSection("S", list("k=v|"), socketPath), FALSE);
        // The path is still the socket; nothing replaced it with a regular file.
        QVERIFY(!QFileInfo(socketPath).isFile());

        const QString folderPath = m_dir->filePath("folder.ini");
        QVERIFY(QDir().mkpath(folderPath));
        // A folder under the name is refused and stays a folder.
        QCOMPARE(WritePrivateProfileString("S", "k", "v", folderPath), FALSE);
        QVERIFY(QFileInfo(folderPath).isDir());
    }

    void killedWriterLeavesACompleteFile()
    {
        for (int round = 0; round < 3; ++round) {
            QProcess writer;
            // PROFILE_WRITE_LOOP is the path of profile_write_loop, set when the test is built;
            // with one argument each version has 500 padding keys.
            writer.start(QStringLiteral(PROFILE_WRITE_LOOP), {m_path});
            // Kill it while it is busy: it starts the next write right after reporting one.
            const int completed = readReports(writer, 3);
            QVERIFY(completed >= 3);
            writer.kill();
            QVERIFY(writer.waitForFinished());
            // A number is printed only after its write completed, so the file must hold a whole
            // version at least as new as the last one reported.
            verifyCompleteVersion(completed, false);
        }
    }

    void writerDyingInTheMiddleOfAWriteLeavesTheLastVersion()
    {
        // The writer may not write files above 40000 bytes and every version grows: the system
        // kills it inside the write that crosses the limit.
        QProcess writer;
        writer.start(QStringLiteral(PROFILE_WRITE_LOOP), {m_path, QStringLiteral("40000")});
        // With the largest int as the target, reading ends only when the writer stops printing,
        // which means it has died or gone silent for 60 s.
        const int completed = readReports(writer, std::numeric_limits<int>::max());
        QVERIFY(writer.state() == QProcess::NotRunning || writer.waitForFinished());
        // Crossing the file-size limit ends the writer by a signal, which QProcess reports as a
        // crash.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        // Each version adds a padding key of over 200 characters, so the versions grow steadily
        // toward the limit.
        QVERIFY(completed > 100);
        verifyCompleteVersion(completed, true);
        // The file holds exactly the last reported version; the write that crossed the limit left
        // it in place.
        QCOMPARE(GetPrivateProfileString("Data", "n", "", m_path), QString::number(completed));
    }

    void concurrentWritersLoseNothing()
    {
        auto writeKeys = [this](const QString& prefix) {
            // The results are ignored; the final key count shows whether any write was lost.
            for (int i = 0; i < 100; ++i)
                WritePrivateProfileString("S", prefix + QString::number(i), "v", m_path);
        };
        std::thread first(writeKeys, QStringLiteral("a"));
        std::thread second(writeKeys, QStringLiteral("b"));
        first.join();
        second.join();
        const QStringList keys = GetPrivateProfileString("S", QString(), "", m_path).split(QChar(0), Qt::SkipEmptyParts);
        // a0 to a99 and b0 to b99; a write that started from an older copy of the file would drop
        // keys the other thread had added.
        QCOMPARE(keys.size(), 200);
    }

    void changeOnDiskIsSeen_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QString>("expected");
        const struct {
            const char* name;
            Change change;
            const char* expected;
        } changes[] = {
            {"longer, in place", Change::LongerInPlace, "longer"},
            {"same size, in place", Change::SameSizeInPlace, "new"},
            {"same size, times set back", Change::SameSizeTimesKept, "new"},
            {"renamed over", Change::RenamedOver, "new"},
            {"renamed over, same size and times", Change::RenamedOverTimesKept, "new"},
            {"deleted", Change::Deleted, "dflt"},
            {"replaced by a folder", Change::ReplacedByFolder, "dflt"},
            {"same bytes written again", Change::SameBytes, "old"},
        };
        for (const auto& row : changes) {
            // Right after the file was written, a change may fall in the same clock tick.
            QTest::addRow("%s, just written", row.name) << row.change << false << QString::fromUtf8(row.expected);
            // Each change is tried on both a fresh file and a settled one.
            QTest::addRow("%s, settled", row.name) << row.change << true << QString::fromUtf8(row.expected);
        }
    }

    void changeOnDiskIsSeen()
    {
        QFETCH(Change, change);
        QFETCH(bool, settled);
        QFETCH(QString, expected);
        // A settled row uses its own file from initTestCase, and a just-written row rewrites
        // m_path now.
        const QString path = settled ? settledFile(change) : givenFile(kOldFile);
        if (settled)
            waitUntilSettled(path);

        // This read comes before the change, so the next read checks that nothing kept from it is
        // reused after the change.
        QCOMPARE(GetPrivateProfileString("S", "k", "dflt", path), QStringLiteral("old"));
        // "this->" names the member function, which the local variable change hides.
        this->change(path, change);
        QCOMPARE(GetPrivateProfileString("S", "k", "dflt", path), expected);

        // A write starts from what the disk holds now, never from an older copy.
        if (change == Change::ReplacedByFolder) {
            // A folder under the name makes the write fail and stays a folder.
            QCOMPARE(WritePrivateProfileString("S", "added", "1", path), FALSE);
            QVERIFY(QFileInfo(path).isDir());
            return;
        }
        QCOMPARE(WritePrivateProfileString("S", "added", "1", path), TRUE);
        // After a deletion the write makes a new file with just the header and the added key.
        // Otherwise the file holds the current k and then the added key.
        const QByteArray head = expected == u"dflt" ? QByteArray("[S]\r\n")
                                                    : "[S]\r\nk=" + expected.toUtf8() + "\r\n";
        QCOMPARE(readBytes(path), head + "added=1\r\n");
    }

    void changeByAnotherProcessIsSeen()
    {
        QProcess writer;
        writer.start(QStringLiteral(PROFILE_WRITE_LOOP), {m_path});
        const int first = readReports(writer, 1);
        QVERIFY(first >= 1);
        // Each number is printed after its write, so the file holds at least the first reported
        // version.
        const int seen = GetPrivateProfileString("Data", "n", "", m_path).toInt();
        QVERIFY(seen >= first);
        // Waits for two more versions than the one read, and a read after that must show one at
        // least as new.
        const int later = readReports(writer, seen + 2);
        QVERIFY(later >= seen + 2);
        QVERIFY(GetPrivateProfileString("Data", "n", "", m_path).toInt() >= later);
        writer.kill();
        QVERIFY(writer.waitForFinished());
    }

    void writeIsSeenAtOnce()
    {
        const QString path = givenFile("[A]\r\nk=1\r\nk=2\r\n[B]\r\nx=1\r\n");
        QCOMPARE(GetPrivateProfileString("A", "k", "d", path), QStringLiteral("1"));

        // The section and key are written in the other case, and the first k is replaced, not
        // added as a new key.
        QCOMPARE(WritePrivateProfileString("a", "K", "3", path), TRUE);
        QCOMPARE(GetPrivateProfileString("A", "k", "d", path), QStringLiteral("3"));
        QCOMPARE(WritePrivateProfileString("A", "new", "4", path), TRUE);
        QCOMPARE(GetPrivateProfileString("A", "NEW", "d", path), QStringLiteral("4"));
        QCOMPARE(GetPrivateProfileString("A", "x", "d", path), QStringLiteral("d"));
        QCOMPARE(WritePrivateProfileString("A", "k", QString(), path), TRUE);
        // Deleting k uncovers the second copy, so 2 now answers.
        QCOMPARE(GetPrivateProfileString("A", "k", "d", path), QStringLiteral("2"));
        QCOMPARE(WritePrivateProfileString("C", "c", "5", path), TRUE);
        QCOMPARE(GetPrivateProfileString(QString(), QString(), "", path), list("A|B|C|"));
        QCOMPARE(WritePrivateProfileString("b", QString(), QString(), path), TRUE);
        QCOMPARE(GetPrivateProfileString("B", "x", "d", path), QStringLiteral("d"));
        QCOMPARE(GetPrivateProfileString(QString(), QString(), "", path), list("A|C|"));
        QCOMPARE(WritePrivateProfileSection("A", list("y=6|z=7|"), path), TRUE);
        QString entries;
        QCOMPARE(GetPrivateProfileSection("A", &entries, 100, path), DWORD(8));
        QCOMPARE(entries, list("y=6|z=7|"));
        // The section write replaced every key, so "new" is gone.
        QCOMPARE(GetPrivateProfileString("A", "new", "d", path), QStringLiteral("d"));
        QCOMPARE(GetPrivateProfileString("A", "z", "d", path), QStringLiteral("7"));
        QCOMPARE(WritePrivateProfileSection("A", QString(), path), TRUE);
        QCOMPARE(GetPrivateProfileString("A", "y", "d", path), QStringLiteral("d"));
        // A null entry list removed [A] wholly, leaving only [C].
        QCOMPARE(readBytes(path), QByteArray("[C]\r\nc=5\r\n"));
    }

    void namesCompareIgnoringCase_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("ASCII") << "Name" << "nAME" << true;
        QTest::newRow("accented Latin") << "\u00C9t\u00E9" << "\u00E9T\u00C9" << true;
        QTest::newRow("Cyrillic") << "\u0416\u0443\u043A" << "\u0436\u0423\u041A" << true;
        // Capital sigma matches both lower-case forms, the ordinary and the final sigma.
        QTest::newRow("Greek final sigma") << "\u03A3\u0391\u03A3" << "\u03C3\u03B1\u03C2" << true;
        // The Kelvin sign matches a plain k.
        QTest::newRow("Kelvin sign") << "\u212A" << "k" << true;
        QTest::newRow("outside the BMP") << "\U00010400" << "\U00010428" << true;
        // The comparison goes character by character, so one letter never matches two.
        QTest::newRow("sharp s is not ss") << "stra\u00DFe" << "STRASSE" << false;
        QTest::newRow("other letter") << "Name" << "Nam\u00E9" << false;
        QTest::newRow("longer") << "Name" << "Names" << false;
    }

    void namesCompareIgnoringCase()
    {
        QFETCH(QString, written);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        // The rule is the case-insensitive comparison the functions always used.
        QCOMPARE(QString::compare(written, asked, Qt::CaseInsensitive) == 0, found);

        // The section and the key both carry the written spelling.
        const QString path = givenFile("[" + written.toUtf8() + "]\r\n" + written.toUtf8() + "=v\r\n");
        const QString expected = found ? QStringLiteral("v") : QStringLiteral("d");
        QCOMPARE(GetPrivateProfileString(asked, written, "d", path), expected);
        QCOMPARE(GetPrivateProfileString(written, asked, "d", path), expected);
        // When the names match, the write edits the existing key. Otherwise it adds a new section
        // in the asked spelling, and the written one keeps v.
        QCOMPARE(WritePrivateProfileString(asked, asked, "w", path), TRUE);
        QCOMPARE(GetPrivateProfileString(written, written, "d", path), found ? QStringLiteral("w") : QStringLiteral("v"));
        QCOMPARE(GetPrivateProfileString(asked, asked, "d", path), QStringLiteral("w"));
    }

    void manyFilesReadInTurn()
    {
        // Forty files are read, written and read again in reverse order, so an answer for one file
        // must never come from another.
        constexpr int kFiles = 40;
        auto file = [this](int i) { return m_dir->filePath(QStringLiteral("f%1.ini").arg(i)); };
        for (int i = 0; i < kFiles; ++i)
            writeBytes(file(i), "[S]\r\nk=" + QByteArray::number(i) + "\r\n");
        for (int i = 0; i < kFiles; ++i)
            QCOMPARE(GetPrivateProfileInt("S", "k", -1, file(i)), UINT(i));
        for (int i = 0; i < kFiles; ++i)
            QCOMPARE(WritePrivateProfileString("S", "k", QString::number(1000 + i), file(i)), TRUE);
        for (int i = kFiles - 1; i >= 0; --i)
            QCOMPARE(GetPrivateProfileInt("S", "k", -1, file(i)), UINT(1000 + i));
        // The even-numbered files are rewritten behind the functions' backs, while the odd ones
        // keep the values written through them.
        for (int i = 0; i < kFiles; i += 2)
            writeBytes(file(i), "[S]\r\nk=" + QByteArray::number(2000 + i) + "\r\n");
        for (int i = 0; i < kFiles; ++i)
            QCOMPARE(GetPrivateProfileInt("S", "k", -1, file(i)), UINT(i % 2 == 0 ? 2000 + i : 1000 + i));
    }

    void readersOnWorkerThreadsSeeWholeVersions()
    {
        // Each version has keys a and b with one number, and starts at 0.
        QCOMPARE(WritePrivateProfileSection("Data", list("a=0|b=0|"), m_path), TRUE);
        std::atomic<bool> done = false;
        std::atomic<int> faults = 0;
        std::atomic<int> reads = 0;
        auto reader = [&] {
            int last = 0;
            while (!done) {
                QString entries;
                GetPrivateProfileSection("Data", &entries, 100, m_path);
                const QStringList lines = entries.split(QChar(0), Qt::SkipEmptyParts);
                // A whole version has exactly two entries, a and b, with the same number.
                const bool whole = lines.size() == 2 && lines[0].startsWith(u"a=") && lines[1].startsWith(u"b=")
                                   && lines[0].mid(2) == lines[1].mid(2);
                const int version = whole ? lines[0].mid(2).toInt() : -1;
                // B is asked in upper case. It is read after the section, and versions only grow,
                // so it must be at least the version just read.
                const int b = int(GetPrivateProfileInt("Data", "B", -1, m_path));
                // faults counts a mixed section, a version older than the b this reader saw last
                // time, or a b older than the section just read.
                if (!whole || version < last || b < version)
                    ++faults;
                last = b;
                ++reads;
            }
        };
        // Three readers run while this thread writes the versions.
        std::thread readers[] = {std::thread(reader), std::thread(reader), std::thread(reader)};
        constexpr int kVersions = 100;
        int failedWrites = 0;
        for (int n = 1; n <= kVersions; ++n) {
            // list() turns each '|' into a NUL, so version 3 becomes a=3, NUL, b=3, NUL.
            const QString entries = QStringLiteral("a=%1|b=%1|").arg(n);
            if (!WritePrivateProfileSection("Data", list(entries.toUtf8().constData()), m_path))
                ++failedWrites;
        }
        done = true;
        for (std::thread& thread : readers)
            thread.join();
        QCOMPARE(failedWrites, 0);
        QCOMPARE(faults.load(), 0);
        // At least one read must have run.
        QVERIFY(reads.load() > 0);
        // The last version, 100, is what the file holds after every writer and reader has
        // finished.
        QCOMPARE(GetPrivateProfileInt("Data", "a", -1, m_path), UINT(kVersions));
    }
};

ORV_TEST_MAIN(TestPrivateProfile)
#include "tst_privateprofile.moc"
