#include "navigation/LastVisitedSites.h"

#include "FileModes.h"
#include "TestEnvironment.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/TextFiles.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QtTest>

#include <cerrno>

namespace {

QString siteXml(const QString& url, const QString& desc, const QString& icon = {})
{
    return QStringLiteral("\t<site>\r\n\t\t<url>%1</url>\r\n\t\t<desc>%2</desc>\r\n\t\t<icon>%3</icon>\r\n\t</site>\r\n")
        .arg(url, desc, icon);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray listFile(int sites, const QString& prefix = QStringLiteral("http://site"))
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<lastvisited>\r\n");
    for (int i = 0; i < sites; ++i)
        text += siteXml(prefix + QString::number(i) + QStringLiteral(".example/"), QStringLiteral("Title %1").arg(i));
    text += QStringLiteral("</lastvisited>\r\n");
    return text.toUtf8();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fixture(const QString& name)
{
    return readFile(orvtest::TestEnvironment::sourceDir() + QStringLiteral("/tests/navigation/fixtures/") + name);
}

void setTypedUrls(const QStringList& urls)
{
    RegDeleteTree(HKEY_CURRENT_USER, QString::fromLatin1(kTypedUrlsKey));
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, QString::fromLatin1(kTypedUrlsKey), 0, {}, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
             ERROR_SUCCESS);
    for (int i = 0; i < urls.size(); ++i)
        orv::registry::values::writeString(key, QStringLiteral("url%1").arg(i + 1), urls[i]);
    RegCloseKey(key);
}

} // namespace

class TestLastVisitedSites : public QObject
{
    Q_OBJECT

private:
    QString m_path;

private slots:
    void init()
    {
        static int n = 0;
        m_path = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/prefs%1/user.config.xml").arg(++n);
        RegDeleteTree(HKEY_CURRENT_USER, QString::fromLatin1(kTypedUrlsKey));
    }

    void defaultFileIsInPreferences()
    {
        const QString path = CLastVisitedSites::DefaultFilePath();
        QVERIFY(path.endsWith(QStringLiteral(".config.xml")));
        QVERIFY(path.contains(QStringLiteral("/Preferences/")));
    }

    void extractXmlTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("end");
        QTest::newRow("plain") << "x<a>hello</a>y" << 0 << "hello" << 13;
        QTest::newRow("empty element") << "<a></a>" << 0 << "" << 7;
        QTest::newRow("no opening") << "hello</a>" << 0 << "" << 0;
        QTest::newRow("no closing") << "<a>hello" << 0 << "" << 0;
        QTest::newRow("closing before opening") << "</a><a>" << 0 << "" << 0;
        QTest::newRow("from position") << "<a>1</a><a>2</a>" << 8 << "2" << 16;
        QTest::newRow("attributes not recognised") << "<a x='1'>v</a>" << 0 << "" << 0;
    }

    void extractXmlTag()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(QString, result);
        QFETCH(int, end);
        int pos = start;
        QCOMPARE(CLastVisitedSites::ExtractXmlTag(text, QStringLiteral("a"), pos), result);
        QCOMPARE(pos, end);
    }

    void appendLimitsAndLength()
    {
        CLastVisitedSites store(m_path);
        store.Append(QStringLiteral("a.bc"), QStringLiteral("four"), {}, {});
        QCOMPARE(store.GetCount(), 0);
        store.Append(QStringLiteral("ab.cd"), QStringLiteral("five"), {}, {});
        QCOMPARE(store.GetCount(), 1);
        for (int i = 0; i < 200; ++i)
            store.Append(QStringLiteral("http://s%1.example/").arg(i), {}, {}, {});
        QCOMPARE(store.GetCount(), CLastVisitedSites::kMaxSites);
        QVERIFY(!store.GetAt(150));
        QCOMPARE(store.GetAt(149)->m_strUrl, QStringLiteral("http://s148.example/"));
    }

    void loadTakes149AndGrowsTo150()
    {
        writeFile(m_path, listFile(200));
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.GetCount(), 149);
        QCOMPARE(store.GetAt(148)->m_strUrl, QStringLiteral("http://site148.example/"));
        store.AddOrUpdate(QStringLiteral("http://new1.example/"), QStringLiteral("n"), {}, {});
        QCOMPARE(store.GetCount(), 150);
        store.AddOrUpdate(QStringLiteral("http://new2.example/"), QStringLiteral("n"), {}, {});
        QCOMPARE(store.GetCount(), 150);
        QCOMPARE(store.Find(QStringLiteral("http://new2.example/")), -1);
    }

    void longFileIsReadWhole()
    {
        // Far beyond 20000 bytes: every site still loads and the closing tag is found.
        QString longTitle(1500, QLatin1Char('t'));
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<lastvisited>\r\n");
        for (int i = 0; i < 100; ++i)
            text += siteXml(QStringLiteral("http://long%1.example/").arg(i), longTitle);
        text += QStringLiteral("</lastvisited>\r\n");
        QVERIFY(text.size() > 100000);
        writeFile(m_path, text.toUtf8());
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.GetCount(), 100);
        QCOMPARE(store.GetAt(99)->m_strDesc, longTitle);
    }

    void addOrUpdateUpdatesInPlace()
    {
        writeFile(m_path, listFile(149));
        CLastVisitedSites store(m_path);
        store.Load();
        // The last loaded site too: updated, not appended a second time.
        store.AddOrUpdate(QStringLiteral("http://site148.example/"), QStringLiteral("New"), QIcon(), QStringLiteral("i.ico"));
        QCOMPARE(store.GetCount(), 149);
        QCOMPARE(store.GetAt(148)->m_strDesc, QStringLiteral("New"));
        QCOMPARE(store.GetAt(148)->m_strIconFile, QStringLiteral("i.ico"));
        store.AddOrUpdate(QStringLiteral("http://site3.example/"), QStringLiteral("Three"), {}, {});
        QCOMPARE(store.Find(QStringLiteral("http://site3.example/")), 3);
        QCOMPARE(store.GetAt(3)->m_strDesc, QStringLiteral("Three"));
        QCOMPARE(store.GetCount(), 149);
    }

    void iconDroppedWithoutIconFile()
    {
        CLastVisitedSites store(m_path);
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        store.AddOrUpdate(QStringLiteral("http://x.example/"), QStringLiteral("x"), QIcon(pixmap), {});
        QVERIFY(store.GetAt(0)->m_hIcon.isNull());
    }

    void duplicatesAndRemove()
    {
        QString text = QStringLiteral("<lastvisited>") + siteXml(QStringLiteral("http://dup.example/"), QStringLiteral("1"))
                       + siteXml(QStringLiteral("http://dup.example/"), QStringLiteral("2")) + QStringLiteral("</lastvisited>");
        writeFile(m_path, text.toUtf8());
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.GetCount(), 2);
        QCOMPARE(store.Find(QStringLiteral("http://dup.example/")), 0);
        QCOMPARE(store.Find(QStringLiteral("HTTP://dup.example/")), -1);
        QCOMPARE(store.Remove(QStringLiteral("http://dup.example/")), 0);
        QCOMPARE(store.GetAt(0)->m_strDesc, QStringLiteral("2"));
        QCOMPARE(store.Remove(QStringLiteral("http://dup.example/")), 0);
        QCOMPARE(store.Remove(QStringLiteral("http://dup.example/")), -1);
        QCOMPARE(store.GetCount(), 0);
    }

    // Two copies of the program on one profile, each with its store on the one file: one visits
    // a site, the other removes one, renames one and visits another. Whichever writes last,
    // the file holds what both did.
    void twoCopiesKeepEachOthersSites_data()
    {
        QTest::addColumn<bool>("firstWritesLast");
        QTest::newRow("the first copy closes last") << true;
        QTest::newRow("the second copy closes last") << false;
    }
    void twoCopiesKeepEachOthersSites()
    {
        QFETCH(bool, firstWritesLast);
        writeFile(m_path, listFile(2));
        CLastVisitedSites first(m_path);
        first.Load();
        CLastVisitedSites second(m_path);
        second.Load();
        first.AddOrUpdate(QStringLiteral("http://first.example/"), QStringLiteral("First"), {}, {});
        QVERIFY(first.Keep());
        QCOMPARE(second.Remove(QStringLiteral("http://site0.example/")), 0);
        second.AddOrUpdate(QStringLiteral("http://second.example/"), QStringLiteral("Second"), {}, {});
        second.AddOrUpdate(QStringLiteral("http://site1.example/"), QStringLiteral("Renamed"), {}, {});
        if (firstWritesLast) {
            QVERIFY(second.Save());
            QVERIFY(first.Save());
        } else {
            QVERIFY(first.Save());
            QVERIFY(second.Save());
        }
        CLastVisitedSites reread(m_path);
        reread.Load();
        QStringList sites;
        for (int i = 0; i < reread.GetCount(); ++i)
            sites << reread.GetAt(i)->m_strUrl + u' ' + reread.GetAt(i)->m_strDesc;
        QCOMPARE(sites, (QStringList{QStringLiteral("http://site1.example/ Renamed"),
                                     QStringLiteral("http://second.example/ Second"),
                                     QStringLiteral("http://first.example/ First")}));
    }

    void hostileTitlesCannotForgeEntries_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("closing desc") << "a</desc><desc>b";
        QTest::newRow("forged site") << "x</desc></site><site><url>http://evil.example/</url><desc>y";
        QTest::newRow("end of list") << "</lastvisited><lastvisited><site><url>http://evil.example/</url></site>";
        QTest::newRow("entity as it stands") << "Tom &amp; Jerry &lt;3";
        QTest::newRow("ampersand") << "A & B > C";
        QTest::newRow("non-ASCII") << QString::fromUtf8("Über – 日本");
    }

    void hostileTitlesCannotForgeEntries()
    {
        QFETCH(QString, title);
        {
            CLastVisitedSites store(m_path);
            store.AddOrUpdate(QStringLiteral("http://one.example/"), title, {}, {});
            store.AddOrUpdate(QStringLiteral("http://two.example/<site>"), QStringLiteral("second"), {}, {});
            store.Save();
        }
        CLastVisitedSites reread(m_path);
        reread.Load();
        QCOMPARE(reread.GetCount(), 2);
        QCOMPARE(reread.GetAt(0)->m_strDesc, title);
        QCOMPARE(reread.GetAt(1)->m_strUrl, QStringLiteral("http://two.example/<site>"));
        QCOMPARE(reread.Find(QStringLiteral("http://evil.example/")), -1);
    }

    void fileFormat()
    {
        CLastVisitedSites store(m_path);
        store.AddOrUpdate(QStringLiteral("http://a.example/"), QStringLiteral("A"), {}, QStringLiteral("aexample.ico"));
        store.Save();
        QCOMPARE(readFile(m_path),
                 QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<lastvisited>\r\n\t<site>\r\n"
                            "\t\t<url>http://a.example/</url>\r\n\t\t<desc>A</desc>\r\n"
                            "\t\t<icon>aexample.ico</icon>\r\n\t</site>\r\n</lastvisited>\r\n"));
    }

    void longTitleIsCut()
    {
        CLastVisitedSites store(m_path);
        store.AddOrUpdate(QStringLiteral("http://a.example/"), QString(5000, QLatin1Char('x')), {}, {});
        store.Save();
        CLastVisitedSites reread(m_path);
        reread.Load();
        QCOMPARE(reread.GetAt(0)->m_strDesc.size(), CLastVisitedSites::kMaxTitleLength);
    }

    void credentialsAreNotStored_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("stored");
        QTest::newRow("user and password") << "http://joe:secret@host.example/p?q=1" << "http://host.example/p?q=1";
        QTest::newRow("user only") << "ftp://joe@ftp.example/" << "ftp://ftp.example/";
        QTest::newRow("at in path") << "http://host.example/a@b" << "http://host.example/a@b";
        QTest::newRow("at in query") << "http://host.example?mail=a@b.c" << "http://host.example?mail=a@b.c";
        QTest::newRow("no scheme") << "joe@host.example" << "joe@host.example";
    }

    void credentialsAreNotStored()
    {
        QFETCH(QString, url);
        QFETCH(QString, stored);
        CLastVisitedSites store(m_path);
        store.AddOrUpdate(url, QStringLiteral("t"), {}, {});
        QCOMPARE(store.GetAt(0)->m_strUrl, stored);
        store.Save();
        QVERIFY(!readFile(m_path).contains("secret"));
        QCOMPARE(store.Remove(url), 0);
    }

    void saveThenCountIsZero()
    {
        CLastVisitedSites store(m_path);
        store.AddOrUpdate(QStringLiteral("http://a.example/"), QStringLiteral("A"), {}, {});
        store.Save();
        QCOMPARE(store.GetCount(), 0);
        QVERIFY(!store.GetAt(0));
        QCOMPARE(store.Find(QStringLiteral("http://a.example/")), 0);
        const QByteArray first = readFile(m_path);
        QFile::remove(m_path);
        store.Save();
        QVERIFY(!QFile::exists(m_path));
        QVERIFY(first.contains("http://a.example/"));
    }

    // One title with two bytes of another code page: the other titles come back byte for byte,
    // the damaged one has its two bytes replaced and nothing else.
    void mixedEncodingKeepsTheGoodEntries()
    {
        const QByteArray before = fixture(QStringLiteral("mixed-encoding.config.xml"));
        QVERIFY(before.contains("Men\xe9\xe8 du jour"));
        writeFile(m_path, before);
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.GetCount(), 3);
        QCOMPARE(store.GetAt(0)->m_strDesc, QString::fromUtf8("Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"));
        QCOMPARE(store.GetAt(1)->m_strDesc, QStringLiteral("Men\uFFFD\uFFFD du jour"));
        QCOMPARE(store.GetAt(2)->m_strUrl, QStringLiteral("http://shop.example/?a=1&b=2"));
        QVERIFY(store.Save());

        QByteArray expected = before;
        expected.replace("Men\xe9\xe8", "Men\xef\xbf\xbd\xef\xbf\xbd");
        QCOMPARE(readFile(m_path), expected);
    }

    void legacyFileIsReadAsWindows1252()
    {
        writeFile(m_path, fixture(QStringLiteral("legacy-1252.config.xml")));
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.GetCount(), 1);
        const QString title = QStringLiteral("Caf\u00E9 \u20AC \u201Cquoted\u201D");
        QCOMPARE(store.GetAt(0)->m_strDesc, title);
        QVERIFY(store.Save());
        QVERIFY(readFile(m_path).contains(title.toUtf8()));
    }

    // The close saves the list onto a full disk: the file keeps its sites, the caller hears of
    // it, and the sites stay listed for a later save.
    void failedSaveKeepsTheOldFile()
    {
        const QByteArray before = listFile(3);
        writeFile(m_path, before);
        CLastVisitedSites store(m_path);
        store.Load();
        store.AddOrUpdate(QStringLiteral("http://new.example/"), QStringLiteral("New"), {}, {});
        orv::os::setWriteFailureForTests(orv::os::WriteStep::Write, ENOSPC);
        const bool saved = store.Save();
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        QVERIFY(!saved);
        QCOMPARE(readFile(m_path), before);
        QCOMPARE(store.GetCount(), 4);
        QVERIFY(store.Save());
        QVERIFY(readFile(m_path).contains("http://new.example/"));
        QCOMPARE(store.GetCount(), 0);
    }

    void savedFileAndFolderArePrivate()
    {
        orvtest::ScopedUmask umask(022);
        // A new Preferences folder and file.
        CLastVisitedSites store(m_path);
        store.AddOrUpdate(QStringLiteral("http://a.example/"), QStringLiteral("A"), {}, {});
        QVERIFY(store.Save());
        QCOMPARE(orvtest::modeOf(QFileInfo(m_path).absolutePath()), 0700);
        QCOMPARE(orvtest::modeOf(m_path), 0600);
        // Ones an older version left open.
        QVERIFY(orvtest::setMode(QFileInfo(m_path).absolutePath(), 0755));
        QVERIFY(orvtest::setMode(m_path, 0644));
        store.AddOrUpdate(QStringLiteral("http://b.example/"), QStringLiteral("B"), {}, {});
        QVERIFY(store.Save());
        QCOMPARE(orvtest::modeOf(QFileInfo(m_path).absolutePath()), 0700);
        QCOMPARE(orvtest::modeOf(m_path), 0600);
    }

    // A file that cannot be read goes aside under a dated name with its bytes, a new list takes
    // its place at once, and the user is told once; the other address box reads the new file.
    void unreadableFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<lastvisited>\r\n"
                                                 "\t<site>\r\n\t\t<url>http://cut.example/</url>");
        QTest::newRow("no site list") << QByteArray("\x1f\x8b\x08 not a list");
    }
    void unreadableFileIsSetAside()
    {
        QFETCH(QByteArray, bytes);
        const QString folder = QFileInfo(m_path).absolutePath();
        writeFile(m_path, bytes);
        setTypedUrls({QStringLiteral("http://typed.example/")});
        CLastVisitedSites store(m_path);
        store.Load();
        const QStringList aside = QDir(folder).entryList({QStringLiteral("user.config-damaged-*.xml")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(folder + u'/' + aside.first()), bytes);
        QCOMPARE(readFile(m_path), orv::os::encodeTextCrLf(store.FileText()));
        const QString notice = store.TakeNotice();
        QVERIFY2(notice.contains(m_path) && notice.contains(folder + u'/' + aside.first()), qPrintable(notice));
        QVERIFY(store.TakeNotice().isEmpty());

        CLastVisitedSites other(m_path);
        other.Load();
        QVERIFY(other.TakeNotice().isEmpty());
        QCOMPARE(other.Find(QStringLiteral("http://typed.example/")), 0);

        // What is visited from now on is kept.
        store.AddOrUpdate(QStringLiteral("http://a.example/"), QStringLiteral("A"), {}, {});
        QVERIFY(store.Save());
        CLastVisitedSites next(m_path);
        next.Load();
        QCOMPARE(next.Find(QStringLiteral("http://a.example/")), 1);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("user.config-damaged-*.xml")}, QDir::Files), aside);
    }

    // The user removed every site: the empty list is written, while the program runs and at the
    // close, so the next start lists none. Once written, nothing more is written.
    void emptiedListIsStored_data()
    {
        QTest::addColumn<bool>("atClose");
        QTest::newRow("while running") << false;
        QTest::newRow("at the close") << true;
    }
    void emptiedListIsStored()
    {
        QFETCH(bool, atClose);
        writeFile(m_path, listFile(2));
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.Remove(QStringLiteral("http://site1.example/")), 1);
        QCOMPARE(store.Remove(QStringLiteral("http://site0.example/")), 0);
        QVERIFY(atClose ? store.Save() : store.Keep());
        CLastVisitedSites next(m_path);
        next.Load();
        QCOMPARE(next.GetCount(), 0);
        QVERIFY(next.TakeNotice().isEmpty());
        QVERIFY(readFile(m_path).contains("<lastvisited>"));
        QFile::remove(m_path);
        store.Keep();
        store.Save();
        QVERIFY(!QFile::exists(m_path));
    }

    // A list that holds nothing because nothing was there writes nothing.
    void emptyListWritesNothing()
    {
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.Remove(QStringLiteral("http://none.example/")), -1);
        QVERIFY(store.Keep());
        QVERIFY(!store.Save());
        QVERIFY(!QFile::exists(m_path));
    }

    void iconsLoadFromTheFolder()
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(QFileInfo(m_path).absolutePath() + QStringLiteral("/site.png")));
        QString text = QStringLiteral("<lastvisited>") + siteXml(QStringLiteral("http://a.example/"), {}, QStringLiteral("site.png"))
                       + siteXml(QStringLiteral("http://b.example/"), {}, QStringLiteral("../site.png"))
                       + siteXml(QStringLiteral("http://c.example/"), {}, QStringLiteral("missing.png"))
                       + QStringLiteral("</lastvisited>");
        writeFile(m_path, text.toUtf8());
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.GetCount(), 3);
        QVERIFY(!store.GetAt(0)->m_hIcon.isNull());
        QVERIFY(store.GetAt(1)->m_hIcon.isNull());
        QVERIFY(store.GetAt(2)->m_hIcon.isNull());
    }

    // Icons are listed by their name in the icon folder: a full path into that folder (as the
    // view gives it, and as older lists hold it) becomes the bare name; a file elsewhere is no icon.
    void iconNamesAreKeptRelative_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("listed");
        QTest::newRow("bare name") << "site.png" << true << "site.png";
        QTest::newRow("full path in the folder") << "{folder}site.png" << true << "site.png";
        QTest::newRow("full path elsewhere") << "{outside}site.png" << false << "";
        QTest::newRow("up and out") << "../site.png" << false << "";
        QTest::newRow("none") << "" << false << "";
    }
    void iconNamesAreKeptRelative()
    {
        QFETCH(QString, given);
        QFETCH(bool, loaded);
        QFETCH(QString, listed);
        const QString folder = QFileInfo(m_path).absolutePath() + QLatin1Char('/');
        const QString outside = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/elsewhere/");
        QDir().mkpath(folder);
        QDir().mkpath(outside);
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(folder + QStringLiteral("site.png")));
        QVERIFY(image.save(outside + QStringLiteral("site.png")));
        given.replace(QStringLiteral("{folder}"), folder).replace(QStringLiteral("{outside}"), outside);

        // Read from a list.
        writeFile(m_path, (QStringLiteral("<lastvisited>") + siteXml(QStringLiteral("http://a.example/"), {}, given)
                           + QStringLiteral("</lastvisited>")).toUtf8());
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.GetCount(), 1);
        QCOMPARE(!store.GetAt(0)->m_hIcon.isNull(), loaded);
        QCOMPARE(store.GetAt(0)->m_strIconFile, listed);

        // Given by a loaded page, then written.
        const QIcon icon(QPixmap::fromImage(image));
        store.AddOrUpdate(QStringLiteral("http://b.example/"), QStringLiteral("B"), icon, given);
        const VisitedSitePtr b = store.GetAt(store.Find(QStringLiteral("http://b.example/")));
        QCOMPARE(b->m_strIconFile, listed);
        QCOMPARE(!b->m_hIcon.isNull(), !listed.isEmpty());
        QVERIFY(store.Save());
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QCOMPARE(text.count(QStringLiteral("<icon>") + listed + QStringLiteral("</icon>")), 2);
    }

    // The icon of a listed site arrives after its page: only a listed site takes it.
    void iconSetAfterThePage()
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        CLastVisitedSites store(m_path);
        const QString folder = store.IconFolder();
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        const QIcon icon(QPixmap::fromImage(image));
        store.AddOrUpdate(QStringLiteral("http://a.example/"), QStringLiteral("A"), QIcon(), folder + QStringLiteral("a.ico"));
        QCOMPARE(store.GetAt(0)->m_strIconFile, QStringLiteral("a.ico"));
        // The fetch found nothing: no name is kept.
        store.SetIcon(QStringLiteral("http://a.example/"), QIcon(), QString());
        QVERIFY(store.GetAt(0)->m_strIconFile.isEmpty());
        QVERIFY(store.GetAt(0)->m_hIcon.isNull());
        store.SetIcon(QStringLiteral("http://a.example/"), icon, folder + QStringLiteral("a.ico"));
        QCOMPARE(store.GetAt(0)->m_strIconFile, QStringLiteral("a.ico"));
        QVERIFY(!store.GetAt(0)->m_hIcon.isNull());
        store.SetIcon(QStringLiteral("http://unlisted.example/"), icon, folder + QStringLiteral("b.ico"));
        QCOMPARE(store.GetCount(), 1);
        QCOMPARE(store.Find(QStringLiteral("http://unlisted.example/")), -1);
    }

    void typedUrlsMerge()
    {
        writeFile(m_path, listFile(1));
        setTypedUrls({QStringLiteral("  http://typed.example/  "), QStringLiteral("abcd"),
                      QStringLiteral("http://site0.example/"), QStringLiteral("HTTP://SITE0.example/"),
                      QStringLiteral("http://wide.example/") + QChar(0x4E2D) + QStringLiteral("x")});
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.GetCount(), 4);
        QCOMPARE(store.GetAt(1)->m_strUrl, QStringLiteral("http://typed.example/"));
        QCOMPARE(store.GetAt(1)->m_strDesc, QStringLiteral("http://typed.example/"));
        QCOMPARE(store.GetAt(2)->m_strUrl, QStringLiteral("HTTP://SITE0.example/"));
        QCOMPARE(store.GetAt(3)->m_strUrl, QStringLiteral("http://wide.example/"));
    }

    void typedUrlsStopAtGap()
    {
        setTypedUrls({QStringLiteral("http://one.example/")});
        HKEY key = nullptr;
        QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, QString::fromLatin1(kTypedUrlsKey), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        orv::registry::values::writeString(key, QStringLiteral("url3"), QStringLiteral("http://three.example/"));
        RegCloseKey(key);
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.GetCount(), 1);
    }

    void emptyFileSkipsTypedUrls()
    {
        writeFile(m_path, QByteArray());
        setTypedUrls({QStringLiteral("http://typed.example/")});
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.GetCount(), 0);
    }

    void deleteAll_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << IDNO;
        QTest::newRow("yes") << IDYES;
    }

    void deleteAll()
    {
        QFETCH(int, answer);
        writeFile(m_path, listFile(3));
        setTypedUrls({QStringLiteral("http://t1.example/"), QStringLiteral("http://t2.example/"),
                      QStringLiteral("http://t3.example/")});
        CLastVisitedSites store(m_path);
        store.Load();
        QCOMPARE(store.GetCount(), 6);
        CMessageBoxResponder responder;
        responder.queueAnswer(answer);
        store.DeleteAll();
        QCOMPARE(responder.count(), 1);
        QCOMPARE(responder.last().type, MB_YESNO | MB_ICONQUESTION);
        QVERIFY(responder.last().text.contains(QStringLiteral("browser history has been deleted")));
        QCOMPARE(store.GetCount(), 0);
        QVERIFY(!QFile::exists(m_path));

        HKEY key = nullptr;
        QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, QString::fromLatin1(kTypedUrlsKey), 0, KEY_READ, &key), ERROR_SUCCESS);
        QString value;
        QVERIFY(orv::registry::values::readString(key, QStringLiteral("url1"), &value));
        QCOMPARE(value.isEmpty(), answer == IDYES);
        QCOMPARE(orv::registry::values::readString(key, QStringLiteral("url20"), &value), answer == IDYES);
        QVERIFY(!orv::registry::values::readString(key, QStringLiteral("url21"), &value));
        RegCloseKey(key);
    }
};

ORV_TEST_MAIN(TestLastVisitedSites)
#include "tst_lastvisitedsites.moc"
