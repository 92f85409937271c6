/*
 * Checks the private-permission helpers, each test in a fresh temporary folder.
 * ensurePrivateFolder creates a folder and its missing parents as 0700 and tightens one that
 * exists, but refuses a symbolic link, a file or an empty path. ensurePrivateFile clears group and
 * other bits without following links. ensurePrivateTree applies both across a tree, leaving link
 * targets and the contents of named stores alone. Modes are set and read with setMode and modeOf,
 * so each expectation is an exact octal value.
 */
#include "platform/os/PrivateFiles.h"

#include "FileModes.h"
#include "OsTestSupport.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv::os;
using orvtest::modeOf;
using orvtest::setMode;

namespace {

// Closes the file before setMode, so the mode applies to the finished file. Returns false if
// either the open or setMode fails.
bool makeFile(const QString& path, int mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("data");
    file.close();
    return setMode(path, mode);
}

} // namespace

// Private folders 0700 and private files 0600 whatever the umask, and the tightening of what
// exists at the start.
class TestPrivateFiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& relative) const { return m_dir->path() + "/" + relative; }

private slots:
    // Runs before each test slot. Replacing the pointer destroys the previous QTemporaryDir, which
    // removes its contents, so no test sees another test's files.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void folderIsMadeWithItsMissingParents_data()
    {
        QTest::addColumn<int>("umask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 000") << 0;
        // Without owner write permission a parent made under this umask could hold nothing.
        QTest::newRow("umask 277") << 0277;
    }
    void folderIsMadeWithItsMissingParents()
    {
        QFETCH(int, umask);
        // Sets the existing parent to a known mode, so the last check can show it was left
        // untouched.
        QVERIFY(setMode(m_dir->path(), 0755));
        {
            // The inner block limits the ScopedUmask's lifetime to the single call under test.
            orvtest::ScopedUmask scoped(mode_t(umask & 0777));
            QVERIFY(ensurePrivateFolder(path("data/Orvella/Preferences")));
        }
        // Every level created must be exactly 0700, whatever the umask was.
        QCOMPARE(modeOf(path("data")), 0700);
        QCOMPARE(modeOf(path("data/Orvella")), 0700);
        QCOMPARE(modeOf(path("data/Orvella/Preferences")), 0700);
        // A folder above that was there already is not the layer's to change.
        QCOMPARE(modeOf(m_dir->path()), 0755);
    }

    void existingFolderIsTightened()
    {
        QVERIFY(QDir().mkpath(path("Orvella/Preferences")));
        QVERIFY(setMode(path("Orvella/Preferences"), 0755));
        // A trailing separator is accepted.
        QVERIFY(ensurePrivateFolder(path("Orvella/Preferences/")));
        QCOMPARE(modeOf(path("Orvella/Preferences")), 0700);
    }

    void untrustedFolderIsRefused()
    {
        QVERIFY(QDir().mkpath(path("elsewhere")));
        QVERIFY(setMode(path("elsewhere"), 0755));
        QVERIFY(QFile::link(path("elsewhere"), path("link")));
        // A link to a folder is refused, and the folder it points to keeps its mode.
        QVERIFY(!ensurePrivateFolder(path("link")));
        QCOMPARE(modeOf(path("elsewhere")), 0755);
        QVERIFY(makeFile(path("file"), 0644));
        QVERIFY(!ensurePrivateFolder(path("file")));
        QVERIFY(!ensurePrivateFolder(QString()));
    }

    void fileLosesGroupAndOtherPermissions_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("0644") << 0644 << 0600;
        QTest::newRow("0666") << 0666 << 0600;
        // Only group and other bits are cleared, so 0755 & 0700 gives 0700 and the owner's execute
        // bit stays.
        QTest::newRow("0755 keeps its owner bits") << 0755 << 0700;
        QTest::newRow("0600 stays") << 0600 << 0600;
        // A mode already tighter than 0600 is not widened.
        QTest::newRow("0400 stays") << 0400 << 0400;
    }
    void fileLosesGroupAndOtherPermissions()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QVERIFY(makeFile(path("user.config.xml"), before));
        QVERIFY(ensurePrivateFile(path("user.config.xml")));
        QCOMPARE(modeOf(path("user.config.xml")), after);
    }

    void fileLinksAreNotFollowedAndMissingFilesAreFine()
    {
        QVERIFY(makeFile(path("outside/shared.txt"), 0644));
        QVERIFY(QFile::link(path("outside/shared.txt"), path("link.txt")));
        // Succeeds on a link without changing the mode of its target.
        QVERIFY(ensurePrivateFile(path("link.txt")));
        QCOMPARE(modeOf(path("outside/shared.txt")), 0644);
        // A missing file counts as success and is not created.
        QVERIFY(ensurePrivateFile(path("missing.txt")));
        QVERIFY(!QFile::exists(path("missing.txt")));
    }

    // What an older version left under umask 022, and a folder someone closed.
    void treeIsTightenedThroughout()
    {
        const QString root = path("Orvella");
        QVERIFY(makeFile(root + "/Config/Encoding.ini", 0644));
        QVERIFY(makeFile(root + "/Config/rss/feeds.xml", 0664));
        QVERIFY(makeFile(root + "/Preferences/user.config.xml", 0644));
        QVERIFY(makeFile(root + "/Preferences/.hidden", 0644));
        QVERIFY(makeFile(path("outside/shared.txt"), 0644));
        QVERIFY(QDir().mkpath(path("outside/folder")));
        QVERIFY(setMode(path("outside/folder"), 0755));
        QVERIFY(QFile::link(path("outside/shared.txt"), root + "/Preferences/link.txt"));
        QVERIFY(QFile::link(path("outside/folder"), root + "/Config/linked-folder"));
        for (const QString& folder : {root, root + "/Config", root + "/Config/rss"})
            QVERIFY(setMode(folder, 0755));
        // Mode 0 on Preferences; the tree walk must still reach the files inside and make them
        // 0600.
        QVERIFY(setMode(root + "/Preferences", 0));

        QVERIFY(ensurePrivateTree(root));

        for (const QString& folder : {root, root + "/Config", root + "/Config/rss", root + "/Preferences"})
            QCOMPARE(modeOf(folder), 0700);
        for (const QString& file : {root + "/Config/Encoding.ini", root + "/Config/rss/feeds.xml",
                                    root + "/Preferences/user.config.xml", root + "/Preferences/.hidden"})
            QCOMPARE(modeOf(file), 0600);
        // What links lead to outside the tree is left alone.
        QCOMPARE(modeOf(path("outside/shared.txt")), 0644);
        QCOMPARE(modeOf(path("outside/folder")), 0755);
    }

    // A store that keeps its own files (the engine's cache) is closed at its top, not walked.
    void treeLeavesNamedStoresUnwalked()
    {
        const QString root = path("Orvella");
        QVERIFY(makeFile(root + "/Config/Encoding.ini", 0644));
        QVERIFY(makeFile(root + "/WebEngine/Cache/entry", 0644));
        for (const QString& folder : {root, root + "/Config", root + "/WebEngine", root + "/WebEngine/Cache"})
            QVERIFY(setMode(folder, 0755));

        // The named top-level folder is tightened to 0700, but its contents keep 0755 and 0644
        // because they are not walked.
        QVERIFY(ensurePrivateTree(root, {QStringLiteral("WebEngine")}));

        QCOMPARE(modeOf(root + "/Config/Encoding.ini"), 0600);
        QCOMPARE(modeOf(root + "/WebEngine"), 0700);
        QCOMPARE(modeOf(root + "/WebEngine/Cache"), 0755);
        QCOMPARE(modeOf(root + "/WebEngine/Cache/entry"), 0644);
    }
};

ORV_TEST_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
