// A named pipe in place of a file the program reads (put there by another program, or left by a
// mistake) is refused at once: nothing waits for a writer that may never come, and the program
// reads on as when the file could not be read.

#include "NamedPipe.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "addons/AddonConfig.h"
#include "navigation/Feeds.h"
#include "navigation/LastVisitedSites.h"
#include "navigation/NotepadCtrl.h"
#include "safety/PhishingCache.h"
#include "system/FolderHelpers.h"
#include "updates/UpdateHistory.h"
#include "updates/UpdateRelease.h"
#include "updates/UpdateTransfer.h"
#include "view/ContentFilter.h"
#include "view/SiteIcon.h"

#include "platform/os/KnownFolders.h"
#include "platform/os/TextFiles.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/webcontrol/UrlHistory.h"

#include <QApplication>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

namespace {

// Each row pairs a label with where the program looks for one file and a check that runs the
// program's own reading of it; the label is also the test row's name.
struct Reader
{
    const char* name;
    // A function rather than a string, so the path is worked out when the row runs, not when the
    // table is built.
    std::function<QString()> path;
    // Reads the file as the program does; false when what it made of it is wrong.
    std::function<bool(const QString& path)> read;
};

// Joins the name onto the config folder by plain concatenation, with no separator added.
QString config(const QString& name)
{
    return GetConfigFolder() + name;
}

const std::vector<Reader>& readers()
{
    // A function-local static, built once on first call and shared by the data function and each
    // row, so an index names the same entry in both.
    static const std::vector<Reader> table = {
        {"notes", [] { return CNotepadCtrl::FilePath(); },
         [](const QString&) {
             QWidget parent;
             // The notepad finds its file itself, so the path argument goes unused; an empty text
             // counts as right.
             auto* notepad = new CNotepadCtrl(&parent);
             notepad->Create(&parent);
             return notepad->toPlainText().isEmpty();
         }},
        {"content filter list", [] { return config(QStringLiteral("urlfilter.ini")); },
         [](const QString& path) {
             // Unread, the list is never written over.
             return LoadNumberedList(path, QStringLiteral("Filter"), QStringLiteral("url")).isEmpty()
                    && !SaveNumberedList(path, QStringLiteral("Filter"), QStringLiteral("url"), {QStringLiteral("ads")});
         }},
        {"favorite", [] { return orv::os::favoritesFolder() + QStringLiteral("Piped.url"); },
         [](const QString& path) {
             // Reads the URL key of the InternetShortcut section from the piped favorite; an empty
             // result means nothing was read.
             return GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), path)
                 .isEmpty();
         }},
        {"user style sheet", [] { return config(QStringLiteral("user.css")); },
         [](const QString& path) { return !orv::os::readTextFile(path, nullptr); }},
        {"history of visited pages", [] { return orv::webcontrol::UrlHistory::defaultPath(); },
         [](const QString& path) { return orv::webcontrol::UrlHistory(path).entries().isEmpty(); }},
        {"address box's sites", [] { return config(QStringLiteral("lastvisited.xml")); },
         [](const QString& path) {
             CLastVisitedSites sites(path);
             sites.Load();
             // No content is checked here: the row passes as soon as Load comes back.
             return true;
         }},
        {"feed", [] { return config(QStringLiteral("rss/piped.xml")); },
         [](const QString& path) {
             QString address;
             // Both reading the address and converting to HTML have to fail; the && stops early,
             // so the conversion runs only after the address read has failed.
             return !ReadFeedAddress(path, &address) && !ConvertFeedToHtml(path, path + QStringLiteral(".html"));
         }},
        {"phishing cache", [] { return PhishingCachePath(); }, [](const QString&) { return LoadPhishingCache().isEmpty(); }},
        {"add-on load marker", [] { return AddonLoadMarkerPath(); },
         [](const QString&) {
             QString key;
             QString name;
             // Out-parameters for the marker's key and name; only whether the read failed is
             // checked.
             return !ReadAddonLoadMarker(&key, &name);
         }},
        {"update history", [] { return UpdateHistoryPath(); },
         [](const QString& path) {
             UpdateHistory table;
             return !ReadUpdateHistory(table, path);
         }},
        {"release description", [] { return config(QStringLiteral("info.xml")); },
         [](const QString& path) {
             QString text;
             // Reading, verifying the file against itself and hashing it must each report that
             // nothing was read; the && chain stops at the first one that does not.
             return !ReadReleaseListFile(path, text) && !VerifyDescriptionFile(path, path) && Sha256OfFile(path).isEmpty();
         }},
        {"site icon", [] { return config(QStringLiteral("piped.ico")); },
         [](const QString& path) { return LoadIconFile16(path).isNull(); }},
    };
    return table;
}

} // namespace

class TestPipedFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder())); }

    void pipeIsRefusedAtOnce_data()
    {
        QTest::addColumn<int>("row");
        // One row per table entry, indexed by position.
        for (int i = 0; i < int(readers().size()); ++i)
            QTest::newRow(readers()[std::size_t(i)].name) << i;
    }
    void pipeIsRefusedAtOnce()
    {
        QFETCH(int, row);
        // The same index into the same static table that the data function walked.
        const Reader& reader = readers()[std::size_t(row)];
        const QString path = reader.path();
        QVERIFY(!path.isEmpty());
        // Parent folders, such as rss for the feed, may not exist yet.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // mkfifo fails if anything already sits at the path, so an earlier file or pipe is removed
        // first.
        QFile::remove(path);
        // A FIFO readable and writable by the owner only; mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        bool right = false;
        // The read runs inside returnsWithoutWriter, and its verdict comes out through the
        // captured reference.
        QVERIFY2(orvtest::returnsWithoutWriter(path, [&] { right = reader.read(path); }),
                 "the reader waited for a writer of the pipe");
        // Coming back is not enough: the reader must also have treated the pipe as unreadable.
        QVERIFY(right);
        // Removed so the pipe does not linger for later rows.
        QFile::remove(path);
    }
};

ORV_TEST_MAIN(TestPipedFiles)
#include "tst_pipedfiles.moc"
