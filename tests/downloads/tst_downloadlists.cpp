#include "RecordingTargets.h"
#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "downloads/DownloadLists.h"
#include "downloads/WrittenDigest.h"
#include "platform/framework/MessageBox.h"
#include "platform/profile/PrivateProfile.h"
#include "settings/FrameSettings.h"

#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace dltest;

namespace {

void WriteText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QStringList Names(const QList<DownloadListEntry>& entries)
{
    QStringList names;
    for (const DownloadListEntry& e : entries)
        names.append(e.name);
    return names;
}

} // namespace

class TestDownloadLists : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_Settings = FrameSettings();
        g_Settings.DownloadsAskForFolder = 0;
    }

    void nameFromUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "http://host/dir/file.zip" << "file.zip";
        QTest::newRow("query names no file") << "http://host/get.php?id=7" << "get.php";
        QTest::newRow("encoded query") << "http://host/f/q.bin?x=1&y=a%20b&z=%2F%C3%A9" << "q.bin";
        QTest::newRow("fragment") << "http://host/f/r.bin#part%2F2" << "r.bin";
        QTest::newRow("encoded slash stays in the name") << "http://host/f/a%2Fb.bin" << "a_b.bin";
        QTest::newRow("folder address") << "http://host/dir/" << "";
        QTest::newRow("backslash only") << "C:\\dir\\file.txt" << "file.txt";
        QTest::newRow("no separator") << "file.zip" << "file.zip";
        QTest::newRow("one character") << "/" << "/";
        // Addresses are kept encoded; the file is named as the server names it.
        QTest::newRow("encoded space") << "http://host/dir/a%20b.zip" << "a b.zip";
        QTest::newRow("encoded letters") << "http://host/d%C3%BCr/%C3%A9t%C3%A9.zip" << QStringLiteral("\u00e9t\u00e9.zip");
        QTest::newRow("decoded (older lists)") << QStringLiteral("http://host/a b/\u00e9.zip") << QStringLiteral("\u00e9.zip");
        QTest::newRow("encoding of no text stays") << "http://host/caf%E9.zip" << "caf%E9.zip";
    }
    void nameFromUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(NameFromUrl(address), name);
    }

    void ftpHostAndPath_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::newRow("path") << "ftp://host/dir/file.zip" << "host" << "dir/file.zip";
        QTest::newRow("host only") << "ftp://host" << "host" << "host";
        QTest::newRow("backslashes") << "ftp://host\\dir\\f.zip" << "host" << "dir/f.zip";
        QTest::newRow("login out of the host, port kept") << "ftp://ann:pw@host:2121/f.zip" << "host:2121" << "f.zip";
        QTest::newRow("encoded path") << "ftp://host/my%20dir/%C3%A9.zip" << "host" << QStringLiteral("my dir/\u00e9.zip");
    }
    void ftpHostAndPath()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(QString, path);
        QCOMPARE(FtpHostFromUrl(address), host);
        QCOMPARE(FtpPathFromUrl(address), path);
    }

    // The login written into an ftp address, decoded; the address without its password.
    void ftpLogin_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("withoutPassword");
        QTest::newRow("none") << "ftp://host:2121/f.zip" << false << "" << "" << "ftp://host:2121/f.zip";
        QTest::newRow("user") << "ftp://ann@host/f.zip" << true << "ann" << "" << "ftp://ann@host/f.zip";
        QTest::newRow("user and password") << "ftp://ann:pw@host:2121/d/f.zip" << true << "ann" << "pw"
                                           << "ftp://ann@host:2121/d/f.zip";
        QTest::newRow("encoded, with an @") << "ftp://a%20n:p%40w:x@host/f.zip" << true << "a n" << "p@w:x"
                                            << "ftp://a%20n@host/f.zip";
        QTest::newRow("no path") << "ftp://ann:pw@host" << true << "ann" << "pw" << "ftp://ann@host";
        QTest::newRow("other schemes as they stand") << "http://ann:pw@host/" << false << "" << "" << "http://ann:pw@host/";
    }
    void ftpLogin()
    {
        QFETCH(QString, address);
        QFETCH(bool, given);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, withoutPassword);
        QString gotUser = QStringLiteral("x");
        QString gotPassword = QStringLiteral("x");
        QCOMPARE(FtpLoginFromUrl(address, gotUser, gotPassword), given);
        QCOMPARE(gotUser, user);
        QCOMPARE(gotPassword, password);
        QCOMPARE(FtpAddressWithoutPassword(address), withoutPassword);
    }

    void ftpPortIsTakenOffTheHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("port");
        QTest::newRow("port") << "127.0.0.1:2121" << "127.0.0.1" << 2121;
        QTest::newRow("none") << "host" << "host" << 21;
        QTest::newRow("empty") << "host:" << "host" << 21;
        QTest::newRow("highest") << "host:65535" << "host" << 65535;
        QTest::newRow("user and port") << "ann@host:2121" << "ann@host:2121" << 21;
        QTest::newRow("zero") << "host:0" << "host:0" << 21;
        QTest::newRow("too high") << "host:65536" << "host:65536" << 21;
        QTest::newRow("not a number") << "host:21a" << "host:21a" << 21;
        QTest::newRow("signed") << "host:+2121" << "host:+2121" << 21;
        QTest::newRow("two colons") << "a:b:2121" << "a:b:2121" << 21;
    }
    void ftpPortIsTakenOffTheHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, left);
        QFETCH(int, port);
        QCOMPARE(int(TakeFtpPort(host)), port);
        QCOMPARE(host, left);
    }

    void formatSize_data()
    {
        QTest::addColumn<ULONGLONG>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << ULONGLONG(0) << "0 Bytes";
        QTest::newRow("1023") << ULONGLONG(1023) << "1023 Bytes";
        QTest::newRow("1024") << ULONGLONG(1024) << "1.0 KB";
        QTest::newRow("1048575") << ULONGLONG(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << ULONGLONG(1048576) << "1.00 MB";
        QTest::newRow("5 GiB") << (ULONGLONG(5) << 30) << "5120.00 MB";
    }
    void formatSize()
    {
        QFETCH(ULONGLONG, bytes);
        QFETCH(QString, text);
        QCOMPARE(FormatSize(bytes), text);
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "a.zip" << "a.zip";
        QTest::newRow("parent path") << "../x.sh" << "x.sh";
        QTest::newRow("windows parent path") << "..\\..\\x.sh" << "x.sh";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("control character") << QStringLiteral("a\x01" "b") << "a_b";
        QTest::newRow("list file") << "_orv.txt" << "";
        QTest::newRow("list file in capitals") << "_ORV.TXT" << "";
        QTest::newRow("folder") << "dir/" << "";
        QTest::newRow("query") << "get.php?id=7" << "get.php?id=7";
        QTest::newRow("absolute") << "/tmp/x.txt" << "x.txt";
        QTest::newRow("quotes") << "\"a_really_long.zip" << "a_really_long.zip";
        QTest::newRow("too long") << QString(300, u'n') + ".tar.gz" << QString(252, u'n') + ".gz";
    }
    void safeNames()
    {
        QFETCH(QString, given);
        QFETCH(QString, safe);
        QCOMPARE(SafeDownloadName(given), safe);
    }

    void trailingSeparators_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("folder");
        QTest::newRow("doubled slash") << "C:/a//" << "C:/a";
        QTest::newRow("backslash") << "a\\" << "a";
        QTest::newRow("mixed") << "/home/a/\\/" << "/home/a";
        QTest::newRow("root stays") << "/" << "/";
        QTest::newRow("doubled root keeps one") << "//" << "/";
        QTest::newRow("drive root") << "C:\\" << "C:";
        QTest::newRow("none") << "/home/a" << "/home/a";
        QTest::newRow("inner separators stay") << "a//b" << "a//b";
        QTest::newRow("empty") << "" << "";
    }
    void trailingSeparators()
    {
        QFETCH(QString, given);
        QFETCH(QString, folder);
        QCOMPARE(StripTrailingSeparators(given), folder);
        QCOMPARE(DownloadListPath(given), folder + QStringLiteral("/_orv.txt"));
    }

    void listRoundTripKeepsLongAndNonAsciiValues()
    {
        QTemporaryDir dir;
        const QString path = DownloadListPath(dir.path());
        QCOMPARE(path, dir.path() + QStringLiteral("/_orv.txt"));
        const QString longUrl = QStringLiteral("http://host/") + QString(3000, u'a') + QStringLiteral(".bin");
        const QList<DownloadListEntry> entries = {
            {longUrl, QStringLiteral("long.bin"), dir.path(), DOWNLOAD_COMPLETED},
            {QStringLiteral("http://h\u00f6st/\u00dcber.zip"), QStringLiteral("\u00dcber \u0444\u0430\u0439\u043b.zip"),
             dir.path() + QStringLiteral("/\u65e5\u672c"), DOWNLOAD_STOPPED},
        };
        QVERIFY(WriteDownloadList(path, entries));
        const QList<DownloadListEntry> read = ReadDownloadList(path);
        QCOMPARE(read.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(read[i].url, entries[i].url);
            QCOMPARE(read[i].name, entries[i].name);
            QCOMPARE(read[i].folder, entries[i].folder);
            QCOMPARE(read[i].state, entries[i].state);
        }
        // The file is the INI format other runs read.
        QCOMPARE(GetPrivateProfileString(QStringLiteral("Downloads"), QStringLiteral("S1"), QString(), path),
                 QStringLiteral("4"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("_orv.txt")});

        QVERIFY(WriteDownloadList(path, {}));
        QVERIFY(!QFile::exists(path));
    }

    void readingStopsAtTheFirstGap()
    {
        QTemporaryDir dir;
        const QString path = DownloadListPath(dir.path());
        WriteText(path, "[Downloads]\r\nU0=http://h/a\r\nN0=a\r\nF0=/f\r\nS0=2\r\n"
                        "U1=http://h/b\r\nS1=x\r\n"
                        "U3=http://h/d\r\nN3=d\r\n");
        const QList<DownloadListEntry> read = ReadDownloadList(path);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].state, 2);
        QCOMPARE(read[1].name, QString());
        QCOMPARE(read[1].folder, QString());
        QCOMPARE(read[1].state, 0);
        QVERIFY(ReadDownloadList(dir.filePath(QStringLiteral("missing/_orv.txt"))).isEmpty());

        WriteText(path, "[Downloads]\r\nU0=http://h/a\r\nN0=a\r\nS0=9\r\n");
        QCOMPARE(ReadDownloadList(path).first().state, int(DOWNLOAD_READY));
    }

    // What the list keeps of an item comes back as it was written: a folder that ends in a blank,
    // a name in quotes.
    void writtenEntriesReadBackWhole()
    {
        QTemporaryDir dir;
        const QString path = DownloadListPath(dir.path());
        const QList<DownloadListEntry> written{
            {QStringLiteral("http://h/a.zip"), QStringLiteral("'a.zip'"), dir.path() + QStringLiteral("/in blank "), 1},
            {QStringLiteral("http://h/b.zip"), QStringLiteral("\"b\".zip"), QStringLiteral(" /lead"), 0}};
        QVERIFY(WriteDownloadList(path, written));
        const QList<DownloadListEntry> read = ReadDownloadList(path);
        QCOMPARE(read.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(read[i].url, written[i].url);
            QCOMPARE(read[i].name, written[i].name);
            QCOMPARE(read[i].folder, written[i].folder);
            QCOMPARE(read[i].state, written[i].state);
        }
    }

    void folderListsAndTheMasterList()
    {
        QTemporaryDir master;
        QTemporaryDir other;
        g_Settings.DownloadsFolder = master.path();
        CDM engine;
        QVERIFY(engine.AddDownload(QStringLiteral("http://h/one.zip"), QString(), other.path(), 0, true, true));
        QVERIFY(engine.AddDownload(QStringLiteral("http://h/two.zip"), QString(), other.path(), 0, true, true));
        QVERIFY(!engine.AddDownload(QStringLiteral("http://h/two.zip"), QString(), other.path(), 0, true, true));
        QCOMPARE(Names(ReadDownloadList(DownloadListPath(other.path()))),
                 (QStringList{QStringLiteral("one.zip"), QStringLiteral("two.zip")}));

        // The program closes with one item left: the folder keeps both, the master list has one.
        engine.SetState(0, DOWNLOAD_COMPLETED);
        engine.RemoveAt(1);
        engine.SaveDownloadList();
        const QList<DownloadListEntry> saved = ReadDownloadList(DownloadListPath(master.path()));
        QCOMPARE(Names(saved), QStringList{QStringLiteral("one.zip")});
        QCOMPARE(saved.first().folder, other.path());
        QCOMPARE(saved.first().state, int(DOWNLOAD_COMPLETED));
        QCOMPARE(ReadDownloadList(DownloadListPath(other.path())).size(), 2);

        // The default folder's own list is the master list. Another engine (another copy of
        // the program) writes the same list: the item the first one saved stays.
        CDM local;
        QVERIFY(local.AddDownload(QStringLiteral("http://h/a.zip"), QString(), QString(), 0, true, true));
        QVERIFY(local.AddDownload(QStringLiteral("http://h/b.zip"), QString(), QString(), 0, true, true));
        local.RemoveAt(0);
        local.SaveDownloadList();
        QCOMPARE(Names(ReadDownloadList(DownloadListPath(master.path()))),
                 (QStringList{QStringLiteral("one.zip"), QStringLiteral("b.zip")}));

        // Loading takes every item the list holds, one that reads like another too, and keeps
        // states but one; an entry without folder takes the default.
        WriteText(DownloadListPath(master.path()),
                  "[Downloads]\r\nU0=http://h/a.zip\r\nN0=a.zip\r\nF0=" + other.path().toUtf8() + "\r\nS0=4\r\n"
                  "U1=http://h/a.zip\r\nN1=a.zip\r\nF1=" + other.path().toUtf8() + "\r\nS1=0\r\n"
                  "U2=http://h/c.zip\r\nN2=c.zip\r\nS2=1\r\n");
        RecordingWindow window;
        local.SetWindow(&window);
        local.LoadDownloadList();
        local.SetWindow(nullptr);
        QCOMPARE(local.GetCount(), 3);
        QCOMPARE(local.GetItem(0)->m_strFolder, other.path());
        QCOMPARE(local.GetState(0), int(DOWNLOAD_STOPPED));
        QCOMPARE(local.GetItem(1)->m_strFolder, other.path());
        QCOMPARE(local.GetState(1), int(DOWNLOAD_READY));
        QCOMPARE(local.GetItem(2)->m_strFolder, master.path());
        // An item the last run left in progress is no longer in progress: it shows as stopped.
        QCOMPARE(local.GetState(2), int(DOWNLOAD_STOPPED));
        QCOMPARE(window.added, (QStringList{QStringLiteral("a.zip"), QStringLiteral("a.zip"), QStringLiteral("c.zip")}));
        // Loading does not touch the folder lists.
        QCOMPARE(ReadDownloadList(DownloadListPath(other.path())).size(), 2);

        // An empty queue leaves no master list.
        local.ClearQueue();
        local.SaveDownloadList();
        QVERIFY(!QFile::exists(DownloadListPath(master.path())));
    }

    // Two copies of the program on one profile, each with its engine on the one master list,
    // both started with the list of an earlier run: one queues a download, the other removes
    // the old item and queues one of its own. Whichever saves first, and with the queued writes
    // of each change let through or not, the list ends with what both left.
    void twoCopiesKeepEachOthersChanges_data()
    {
        QTest::addColumn<bool>("firstSavesFirst");
        QTest::addColumn<bool>("changesWritten");
        QTest::newRow("first copy saves first") << true << false;
        QTest::newRow("second copy saves first") << false << false;
        QTest::newRow("each change written as it comes") << true << true;
    }
    void twoCopiesKeepEachOthersChanges()
    {
        QFETCH(bool, firstSavesFirst);
        QFETCH(bool, changesWritten);
        QTemporaryDir folder;
        g_Settings.DownloadsFolder = folder.path();
        const QString list = DownloadListPath(folder.path());
        WriteText(list, "[Downloads]\r\nU0=http://h/old.zip\r\nN0=old.zip\r\nS0=0\r\n");
        CDM first;
        first.LoadDownloadList();
        CDM second;
        second.LoadDownloadList();
        QVERIFY(first.AddDownload(QStringLiteral("http://h/first.zip"), QString(), QString(), 0, true, true));
        if (changesWritten)
            QCoreApplication::processEvents();
        second.RemoveAt(0);
        QVERIFY(second.AddDownload(QStringLiteral("http://h/second.zip"), QString(), QString(), 0, true, true));
        if (changesWritten)
            QCoreApplication::processEvents();
        if (firstSavesFirst) {
            first.SaveDownloadList();
            second.SaveDownloadList();
        } else {
            second.SaveDownloadList();
            first.SaveDownloadList();
        }
        QCOMPARE(Names(ReadDownloadList(list)), (QStringList{QStringLiteral("first.zip"), QStringLiteral("second.zip")}));
        // The first copy still shows the old item; once it removes it too, nothing comes back.
        QCOMPARE(first.GetCount(), 2);
        first.RemoveAt(0);
        first.SaveDownloadList();
        QCOMPARE(Names(ReadDownloadList(list)), (QStringList{QStringLiteral("first.zip"), QStringLiteral("second.zip")}));
        first.RemoveAt(0);
        first.SaveDownloadList();
        QCOMPARE(Names(ReadDownloadList(list)), QStringList{QStringLiteral("second.zip")});
    }

    // One ftp address added twice with two passwords into one folder, the first fetched: the
    // list holds both without their passwords, and the next start brings both back.
    void itemsThatDifferByTheirPasswordsSurviveARestart()
    {
        QTemporaryDir folder;
        g_Settings.DownloadsFolder = folder.path();
        {
            CDM engine;
            QVERIFY(engine.AddDownload(QStringLiteral("ftp://ann:first@127.0.0.1/pub/f.zip"), QString(), QString(), 0,
                                       true, true));
            QVERIFY(engine.AddDownload(QStringLiteral("ftp://ann:second@127.0.0.1/pub/f.zip"), QString(), QString(), 0,
                                       true, true));
            engine.SetState(0, DOWNLOAD_COMPLETED);
            engine.SaveDownloadList();
        }
        QFile list(DownloadListPath(folder.path()));
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QByteArray written = list.readAll();
        QVERIFY2(!written.contains("first") && !written.contains("second"), written.constData());

        CDM restarted;
        CMessageBoxResponder boxes;
        restarted.LoadDownloadList();
        QCoreApplication::processEvents();
        QCOMPARE(restarted.GetCount(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(restarted.GetItem(i)->m_strUrl, QStringLiteral("ftp://ann@127.0.0.1/pub/f.zip"));
            QCOMPARE(restarted.GetItem(i)->m_strFolder, folder.path());
        }
        QCOMPARE(restarted.GetState(0), int(DOWNLOAD_COMPLETED));
        QCOMPARE(restarted.GetState(1), int(DOWNLOAD_READY));
        QCOMPARE(boxes.count(), 0);
        // Written again, the list still holds both.
        restarted.SaveDownloadList();
        QCOMPARE(ReadDownloadList(DownloadListPath(folder.path())).size(), 2);
    }

    // An entry the program cannot take back (no usable file name) is not dropped without a word.
    void entryThatCannotBeTakenIsReported()
    {
        QTemporaryDir folder;
        g_Settings.DownloadsFolder = folder.path();
        WriteText(DownloadListPath(folder.path()),
                  "[Downloads]\r\nU0=http://h/kept.zip\r\nN0=kept.zip\r\nS0=0\r\n"
                  "U1=http://h/dir/\r\nS1=0\r\n");
        CDM engine;
        CMessageBoxResponder boxes;
        engine.LoadDownloadList();
        QCOMPARE(engine.GetCount(), 1);
        QTRY_COMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains(QLatin1String("http://h/dir/"))
                     && boxes.last().text.contains(QDir::toNativeSeparators(DownloadListPath(folder.path()))),
                 qPrintable(boxes.last().text));
    }

    // A master list that cannot be written is reported: the queue would be gone at the next start.
    void unwritableMasterListIsReported_data()
    {
        QTest::addColumn<bool>("folderThere");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("reported");
        QTest::newRow("missing folder") << false << true << true;
        QTest::newRow("folder there") << true << true << false;
        QTest::newRow("nothing queued") << false << false << false;
    }
    void unwritableMasterListIsReported()
    {
        QFETCH(bool, folderThere);
        QFETCH(bool, queued);
        QFETCH(bool, reported);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("downloads"));
        if (folderThere)
            QVERIFY(QDir().mkpath(folder));
        g_Settings.DownloadsFolder = folder;
        CDM engine;
        if (queued)
            QVERIFY(engine.AddDownload(QStringLiteral("http://h/one.zip"), QString(), root.path(), 0, false, false));
        CMessageBoxResponder responder;
        engine.SaveDownloadList();
        QCOMPARE(responder.count(), reported ? 1 : 0);
        if (reported) {
            QVERIFY2(responder.last().text.contains(DownloadListPath(folder)), qPrintable(responder.last().text));
            QCOMPARE(responder.last().caption, QStringLiteral("Orvella"));
        } else if (queued) {
            QCOMPARE(Names(ReadDownloadList(DownloadListPath(folder))), QStringList{QStringLiteral("one.zip")});
        }
    }

    void cleanUpDeletesOnlyListedPlainFilesInTheFolder()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("downloads"));
        QDir().mkpath(folder + QStringLiteral("/sub"));
        WriteText(folder + QStringLiteral("/a.bin"), "a");
        WriteText(folder + QStringLiteral("/kept.bin"), "not listed");
        WriteText(folder + QStringLiteral("/sub/inner.bin"), "inner");
        WriteText(root.filePath(QStringLiteral("victim.txt")), "outside");
        WriteText(root.filePath(QStringLiteral("target.txt")), "linked");
        QVERIFY(QFile::link(root.filePath(QStringLiteral("target.txt")), folder + QStringLiteral("/link.bin")));
        QList<DownloadListEntry> entries;
        for (const char* name : {"a.bin", "../victim.txt", "..", "link.bin", "sub", "sub/inner.bin",
                                 "_orv.txt", "/etc/hostname", "missing.bin"})
            entries.append({QStringLiteral("http://h/x"), QString::fromLatin1(name), folder, 2});
        QVERIFY(WriteDownloadList(DownloadListPath(folder), entries));

        QVERIFY(CleanUpFolder(folder));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/a.bin")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/kept.bin")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/sub/inner.bin")));
        QVERIFY(QFile::exists(root.filePath(QStringLiteral("victim.txt"))));
        QVERIFY(QFileInfo(folder + QStringLiteral("/link.bin")).isSymLink());
        QVERIFY(QFile::exists(root.filePath(QStringLiteral("target.txt"))));
        QVERIFY(!QFile::exists(DownloadListPath(folder)));
        QVERIFY(!CleanUpFolder(QString()));
    }

    // The list keeps what the program knows of the files it wrote, and Clean Up deletes only
    // those: a file the user put under a cleaned item's name, or a file of the same name as an
    // item of another folder, stays. Lists of older runs know nothing of it and clean up as they did.
    void cleanUpSparesFilesTheProgramDidNotWrite()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("downloads"));
        const QString other = root.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(other));
        auto file = [&](const char* name) { return folder + u'/' + QLatin1String(name); };
        WriteText(file("own.bin"), "written by the program");
        WriteText(file("users.bin"), "the user's own");
        WriteText(file("elsewhere.bin"), "a file of this folder");
        WriteText(file("older.bin"), "listed by an older run");
        WriteText(file("grown.bin"), "bein");

        // The digests of what the program wrote, as a transfer keeps them.
        auto written = [&](const char* name) {
            WrittenDigest digest;
            [&] { QVERIFY(digest.readFile(file(name), QFileInfo(file(name)).size())); }();
            return digest.text();
        };
        DownloadListEntry own{QStringLiteral("http://h/own.bin"), QStringLiteral("own.bin"), folder, 2};
        own.mark = WrittenMark::OfFile(file("own.bin"), QStringLiteral("\"tag\""), written("own.bin"), 22);

        DownloadListEntry users{QStringLiteral("http://h/users.bin"), QStringLiteral("users.bin"), folder, 0};
        users.mark.known = true; // cleaned up: nothing there is the program's
        DownloadListEntry elsewhere{QStringLiteral("http://h/elsewhere.bin"), QStringLiteral("elsewhere.bin"), other, 2};
        elsewhere.mark = WrittenMark::OfFile(file("elsewhere.bin"), QString(), written("elsewhere.bin"), -1);

        DownloadListEntry older{QStringLiteral("http://h/older.bin"), QStringLiteral("older.bin"), folder, 2};
        DownloadListEntry grown{QStringLiteral("http://h/grown.bin"), QStringLiteral("grown.bin"), folder, 1};
        grown.mark = WrittenMark::WhileWriting(file("grown.bin"), QStringLiteral("\"v1\""), written("grown.bin"), 38);
        QFile growing(file("grown.bin"));
        QVERIFY(growing.open(QIODevice::Append));
        QVERIFY(growing.write("g written when the program crashed") > 0);
        growing.close();
        const QList<DownloadListEntry> entries{own, users, elsewhere, older, grown};
        QVERIFY(WriteDownloadList(DownloadListPath(folder), entries));

        const QList<DownloadListEntry> read = ReadDownloadList(DownloadListPath(folder));
        QCOMPARE(read.size(), entries.size());
        for (int i = 0; i < read.size(); ++i) {
            QCOMPARE(read[i].mark.known, entries[i].mark.known);
            QCOMPARE(read[i].mark.written, entries[i].mark.written);
            QCOMPARE(read[i].mark.writing, entries[i].mark.writing);
            QCOMPARE(read[i].mark.size, entries[i].mark.size);
            QCOMPARE(read[i].mark.modified, entries[i].mark.modified);
            QCOMPARE(read[i].mark.validator, entries[i].mark.validator);
            QCOMPARE(read[i].mark.digest, entries[i].mark.digest);
            QCOMPARE(read[i].mark.total, entries[i].mark.total);
        }
        QVERIFY(read[0].mark.MatchesFile(file("own.bin")));
        QVERIFY(!read[1].mark.MatchesFile(file("users.bin")));
        QVERIFY(read[4].mark.MatchesFile(file("grown.bin")));

        QVERIFY(CleanUpFolder(folder));
        QVERIFY(!QFile::exists(file("own.bin")));
        QVERIFY(QFile::exists(file("users.bin")));
        QVERIFY(QFile::exists(file("elsewhere.bin")));
        QVERIFY(!QFile::exists(file("older.bin")));
        QVERIFY(!QFile::exists(file("grown.bin")));
    }

    // The default download folder is there to be written to, even in a home that had none.
    void desktopFolderIsMadeWhenMissing()
    {
        const QString desktop = GetDesktopFolder();
        QVERIFY(desktop.startsWith(orvtest::TestEnvironment::instance()->home()));
        QVERIFY(QDir(desktop).removeRecursively());
        QVERIFY(!QFileInfo::exists(desktop));
        QCOMPARE(GetDesktopFolder(), desktop);
        QVERIFY(QFileInfo(desktop).isDir());
        QVERIFY(WriteDownloadList(DownloadListPath(desktop), {{QStringLiteral("http://h/e.zip"), QStringLiteral("e.zip"), desktop, 0}}));
        QCOMPARE(ReadDownloadList(DownloadListPath(desktop)).size(), 1);
    }

    // A desktop setting that names the root, a relative folder or nothing usable never sends
    // downloads to the file system's root: the home's "Desktop" stands in, else no folder (the
    // download then asks).
    void desktopFolderIsNeverTheRoot_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<bool>("rootHome");
        QTest::addColumn<QString>("expected"); // "~": the home folder
        QTest::newRow("root") << QByteArray("\"/\"") << false << "~/Desktop";
        QTest::newRow("above the home") << QByteArray("\"$HOME/../../../../../../..\"") << false << "~/Desktop";
        QTest::newRow("relative") << QByteArray("\"Desktop\"") << false << "~/Desktop";
        QTest::newRow("home is the root") << QByteArray("\"$HOME/\"") << true << "";
    }
    void desktopFolderIsNeverTheRoot()
    {
        QFETCH(QByteArray, setting);
        QFETCH(bool, rootHome);
        QFETCH(QString, expected);
        const QString home = orvtest::TestEnvironment::instance()->home();
        const QString dirs = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/user-dirs.dirs");
        WriteText(dirs, "XDG_DESKTOP_DIR=" + setting + "\n");
        const auto restore = qScopeGuard([&] { QFile::remove(dirs); });
        std::optional<orvtest::ScopedEnv> rootAsHome;
        if (rootHome)
            rootAsHome.emplace("HOME", QByteArray("/"));
        expected.replace(u'~', home);
        const QString desktop = GetDesktopFolder();
        QCOMPARE(desktop, expected);
        QVERIFY(!IsDesktopFolder(QStringLiteral("/")));
        if (desktop.isEmpty()) {
            // No default folder: the download asks where to go.
            g_Settings.DownloadsFolder = desktop;
            int asked = 0;
            SetDownloadFolderChooser([&](QWidget*, const QString&) { ++asked; return QString(); });
            const auto noChooser = qScopeGuard([] { SetDownloadFolderChooser({}); });
            RecordingEngine engine;
            QVERIFY(!engine.AddDownload(QStringLiteral("http://h/a.zip"), QString(), QString(), 0, false, false));
            QCOMPARE(asked, 1);
        }
    }

    void cleanUpOfTheDesktopByName()
    {
        const QString desktop = GetDesktopFolder();
        QVERIFY(!desktop.isEmpty());
        QVERIFY(desktop.startsWith(orvtest::TestEnvironment::instance()->home()));
        QVERIFY(IsDesktopFolder(desktop));
        QDir().mkpath(desktop);
        WriteText(desktop + QStringLiteral("/d.zip"), "d");
        QVERIFY(WriteDownloadList(DownloadListPath(desktop), {{QStringLiteral("http://h/d.zip"), QStringLiteral("d.zip"), desktop, 2}}));
        QVERIFY(CleanUpFolder(QStringLiteral("Desktop")));
        QVERIFY(!QFile::exists(desktop + QStringLiteral("/d.zip")));
        QVERIFY(!QFile::exists(DownloadListPath(desktop)));
    }
};

ORV_TEST_MAIN(TestDownloadLists)
#include "tst_downloadlists.moc"
