/*
 * Checks the known-folder functions against the test environment's home and XDG variables. It
 * covers the data, app data and favorites folders under the data home, and the fallbacks when XDG
 * variables are unset, empty or relative. It also covers how a relative HOME is rooted in the
 * working folder, the program and module paths, and the private temp, cache and runtime folders,
 * whose mode must be 0700. Environment changes go only through orvtest::ScopedEnv objects, which
 * restore the old values when each test or data row ends. ignoreRelativeXdgFolders and
 * makeHomeAbsolute run before Qt's standard paths are read, so those readers see the cleaned
 * environment.
 */
#include "platform/os/KnownFolders.h"

#include "OsTestSupport.h"
#include "ScopedEnv.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <sys/stat.h>

using namespace orv::os;

namespace {

// Returns the nine permission bits of the path itself, read with lstat so a symbolic link is not
// followed. It returns -1 when lstat fails, for example on a missing path, so a comparison with
// 0700 then fails.
int modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return info.st_mode & 0777;
}

} // namespace

class TestKnownFolders : public QObject
{
    Q_OBJECT
private slots:
    void dataFoldersFollowTheTestHome()
    {
        const auto* env = orvtest::TestEnvironment::instance();
        // Every known folder ends in a slash; the app data folder is one fixed subfolder of the
        // data home, and favorites is one level below it.
        QCOMPARE(dataHomeFolder(), env->dataHome() + "/");
        QCOMPARE(appDataFolder(), env->dataHome() + "/Orvella/");
        QCOMPARE(favoritesFolder(), env->dataHome() + "/Orvella/Favorites/");
        QCOMPARE(knownFolder(KnownFolder::AppData), appDataFolder());
        // Nothing here makes the data folders.
        QVERIFY(!QFileInfo::exists(env->dataHome() + "/Orvella/Favorites"));
    }

    void dataHomeFallsBackToTheHomeFolder_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        // Each of the three rows must fall back to the home folder: the variable absent, present
        // but empty, or present with a relative path.
        QTest::newRow("unset") << false << QByteArray();
        QTest::newRow("empty") << true << QByteArray();
        QTest::newRow("relative") << true << QByteArray("relative/data");
    }
    void dataHomeFallsBackToTheHomeFolder()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        // With set false the variable is removed for this row; with set true and an empty value it
        // exists with an empty value, a separate case from unset.
        orvtest::ScopedEnv data("XDG_DATA_HOME", set ? std::optional(value) : std::nullopt);
        const QString home = orvtest::TestEnvironment::instance()->home();
        QCOMPARE(appDataFolder(), home + "/.local/share/Orvella/");
    }

    // The XDG rules ignore a folder variable that is not an absolute path, and such entries of
    // the folder lists: taken out of the environment, every reader takes the default, Qt's
    // standard paths (the registry's folder, the web engine's) as the known folders.
    void relativeXdgFoldersAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("kept"); // empty: unset
        QTest::addColumn<int>("location");    // -1: none to look at
        QTest::addColumn<QString>("fallback"); // the location's default, under the home folder
        const int none = -1;
        // Single-folder rows expect the variable removed. A list row keeps only its absolute
        // entries, in order: "rel/a:/usr/share:b:/opt/share" becomes "/usr/share:/opt/share". A
        // list with no absolute entry is removed.
        QTest::newRow("data, relative") << QByteArray("XDG_DATA_HOME") << QByteArray("rel/data") << QByteArray()
                                        << int(QStandardPaths::GenericDataLocation) << "/.local/share";
        QTest::newRow("config, relative") << QByteArray("XDG_CONFIG_HOME") << QByteArray("rel/config") << QByteArray()
                                          << int(QStandardPaths::GenericConfigLocation) << "/.config";
        QTest::newRow("cache, dot") << QByteArray("XDG_CACHE_HOME") << QByteArray("./cache") << QByteArray()
                                    << int(QStandardPaths::GenericCacheLocation) << "/.cache";
        QTest::newRow("state, bare name") << QByteArray("XDG_STATE_HOME") << QByteArray("state") << QByteArray() << none
                                          << "";
        QTest::newRow("runtime, relative") << QByteArray("XDG_RUNTIME_DIR") << QByteArray("rel/run") << QByteArray()
                                           << none << "";
        QTest::newRow("data list, mixed") << QByteArray("XDG_DATA_DIRS") << QByteArray("rel/a:/usr/share:b:/opt/share")
                                          << QByteArray("/usr/share:/opt/share") << none << "";
        QTest::newRow("config list, all relative") << QByteArray("XDG_CONFIG_DIRS") << QByteArray("a:b/c") << QByteArray()
                                                   << none << "";
        QTest::newRow("config list, absolute") << QByteArray("XDG_CONFIG_DIRS") << QByteArray("/etc/xdg:/opt/xdg")
                                               << QByteArray("/etc/xdg:/opt/xdg") << none << "";
        // An absolute value is kept as it is, and Qt then reports it as the location, so no
        // fallback is needed.
        QTest::newRow("data, absolute") << QByteArray("XDG_DATA_HOME") << QByteArray("/srv/data")
                                        << QByteArray("/srv/data") << int(QStandardPaths::GenericDataLocation) << "";
    }
    void relativeXdgFoldersAreIgnored()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, kept);
        QFETCH(int, location);
        QFETCH(QString, fallback);
        const orvtest::ScopedEnv variable(name.constData(), value);
        // This edits the process environment, so it must run before any of the reads below.
        ignoreRelativeXdgFolders();
        // An empty kept means the variable must be gone, not left set to an empty string.
        QCOMPARE(qEnvironmentVariableIsSet(name.constData()), !kept.isEmpty());
        QCOMPARE(qgetenv(name.constData()), kept);
        if (location >= 0) {
            // For example, the "cache, dot" row expects home + "/.cache", and the absolute data
            // row expects "/srv/data".
            const QString expected = kept.isEmpty() ? orvtest::TestEnvironment::instance()->home() + fallback
                                                    : QString::fromUtf8(kept);
            QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::StandardLocation(location)), expected);
        }
        // Qt's generic data location and dataHomeFolder must agree once the variable is cleaned.
        if (name == "XDG_DATA_HOME" && location >= 0)
            QCOMPARE(dataHomeFolder(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/");
        // A removed relative runtime folder leaves runtimeFolder on its fallback, a "runtime/"
        // subfolder of the private temp folder.
        if (name == "XDG_RUNTIME_DIR")
            QCOMPARE(runtimeFolder(), privateTempFolder() + "runtime/");
    }

    // A relative HOME is that folder in the working folder for every reader: Qt's standard
    // paths (the registry's folder) and the known folders (the support files) name one profile.
    void relativeHomeIsInTheWorkingFolder_data()
    {
        QTest::addColumn<QByteArray>("home");
        QTest::newRow("two levels") << QByteArray("prof/mk");
        // Dots and a trailing slash must lead to the same folder as "prof/mk".
        QTest::newRow("with dots") << QByteArray("./prof/./mk/");
    }
    void relativeHomeIsInTheWorkingFolder()
    {
        QFETCH(QByteArray, home);
        // The XDG data and config variables are removed so that both readers derive their folders
        // from HOME alone.
        const orvtest::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        const orvtest::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        const orvtest::ScopedEnv homeVariable("HOME", home);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString before = QDir::currentPath();
        // The relative HOME is resolved inside a throwaway working folder. The guard below
        // restores the old one on every exit, including a failed comparison that returns early.
        QVERIFY(QDir::setCurrent(work.path()));
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        const QString expected = QDir::currentPath() + QStringLiteral("/prof/mk");
        // This rewrites the variable itself: "./prof/./mk/" becomes the current path + "/prof/mk",
        // with no dots and no trailing slash.
        makeHomeAbsolute();
        QCOMPARE(qEnvironmentVariable("HOME"), expected);
        QCOMPARE(dataHomeFolder(), expected + QStringLiteral("/.local/share/"));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                 expected + QStringLiteral("/.config"));
    }

    void unknownDataFolderIsReportedNotGuessed_data()
    {
        QTest::addColumn<QByteArray>("home");
        // A HOME of the root folder, written plainly or with dots, gives empty data folders
        // instead of folders under "/".
        QTest::newRow("root") << QByteArray("/");
        QTest::newRow("root with dots") << QByteArray("/./");
    }
    void unknownDataFolderIsReportedNotGuessed()
    {
        QFETCH(QByteArray, home);
        orvtest::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        orvtest::ScopedEnv homeVar("HOME", home);
        QVERIFY(dataHomeFolder().isEmpty());
        QVERIFY(appDataFolder().isEmpty());
        QVERIFY(favoritesFolder().isEmpty());
    }

    void programFolderIsTheExecutablesFolder()
    {
        QCOMPARE(programFolder(), QCoreApplication::applicationDirPath() + "/");
        QCOMPARE(modulePath(), QCoreApplication::applicationFilePath());
    }

    // A program whose file was replaced while it runs names the file now on disk, which a
    // restart can start; a removed one names where it was.
    void modulePathOfAReplacedProgram_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("replaced") << true;
        QTest::newRow("removed") << false;
    }
    // The helper runs from a copy in a temporary folder and says "ready". Its file is then removed
    // and, in the replaced row, copied again to the same path. After tell() the helper prints its
    // module path, which must equal that path in both rows.
    void modulePathOfAReplacedProgram()
    {
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString program = ostest::copyProgram(ostest::helperPath(), dir.path(), QStringLiteral("Ondrell"));
        QVERIFY(!program.isEmpty());
        ostest::Helper running;
        QCOMPARE(running.start(program, {"module-path"}), QByteArray("ready"));
        QVERIFY(QFile::remove(program));
        if (replaced)
            QCOMPARE(ostest::copyProgram(ostest::helperPath(), dir.path(), QStringLiteral("Ondrell")), program);
        running.tell();
        QCOMPARE(QFile::decodeName(running.nextLine()), program);
        QVERIFY(running.waitForEnd());
    }

    void temporaryFolderIsPrivate()
    {
        const QString temp = privateTempFolder();
        QVERIFY(!temp.isEmpty());
        QVERIFY(temp.startsWith(orvtest::TestEnvironment::instance()->root() + "/"));
        // 0700 means owner read, write and search only.
        QCOMPARE(modeOf(temp), 0700);
        // A folder someone opened up is closed again.
        QVERIFY(QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther));
        QCOMPARE(privateTempFolder(), temp);
        QCOMPARE(modeOf(temp), 0700);
    }

    // What must outlive a reboot goes to the user's cache folder, private; without a usable
    // $XDG_CACHE_HOME, to ~/.cache.
    void cacheFolderIsPrivate_data()
    {
        QTest::addColumn<QString>("variable"); // "": as the environment has it
        QTest::newRow("XDG_CACHE_HOME") << "";
        QTest::newRow("unset") << "unset";
        QTest::newRow("relative") << "relative/cache";
    }
    void cacheFolderIsPrivate()
    {
        QFETCH(QString, variable);
        // The first row uses the test environment's own XDG_CACHE_HOME; the other two rows expect
        // the ~/.cache fallback.
        const QString home = qEnvironmentVariable("HOME");
        QString expected = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/Orvella/");
        // Only the rows that change the variable create a ScopedEnv, and it lives until the test
        // ends.
        std::optional<orvtest::ScopedEnv> cache;
        if (variable == QLatin1String("unset")) {
            cache.emplace("XDG_CACHE_HOME", std::nullopt);
            expected = home + QStringLiteral("/.cache/Orvella/");
        } else if (!variable.isEmpty()) {
            cache.emplace("XDG_CACHE_HOME", variable.toUtf8());
            expected = home + QStringLiteral("/.cache/Orvella/");
        }
        // The call must also create the folder, since modeOf returns -1 for a missing path.
        QCOMPARE(privateCacheFolder(), expected);
        QCOMPARE(modeOf(expected), 0700);
        QVERIFY(QFile::setPermissions(expected, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                    | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QCOMPARE(privateCacheFolder(), expected);
        QCOMPARE(modeOf(expected), 0700);
    }

    void plantedLinkIsNotTrusted()
    {
        // TMPDIR points at a folder under the test root, so the private temp folder is expected
        // there, named with the user id.
        const QByteArray tmp = QFile::encodeName(orvtest::TestEnvironment::instance()->root() + "/other-tmp");
        QDir().mkpath(QFile::decodeName(tmp));
        orvtest::ScopedEnv tmpVar("TMPDIR", tmp);
        const QString expected = QFile::decodeName(tmp) + QStringLiteral("/orvella-%1").arg(::getuid());
        const QString elsewhere = QFile::decodeName(tmp) + "/elsewhere";
        QDir().mkpath(elsewhere);
        // The expected name is made a symbolic link to another folder. privateTempFolder must then
        // return an empty string rather than use the link.
        QVERIFY(QFile::link(elsewhere, expected));
        QVERIFY(privateTempFolder().isEmpty());
        QVERIFY(ensurePrivateFolder(elsewhere)); // the real folder itself is fine
    }

    void runtimeFolderIsPrivate()
    {
        const QString runtime = runtimeFolder();
        // With the test environment's XDG_RUNTIME_DIR, the runtime folder is a fixed subfolder of
        // it, created with mode 0700.
        QCOMPARE(runtime, orvtest::TestEnvironment::instance()->root() + "/runtime/orvella/");
        QCOMPARE(modeOf(runtime), 0700);
        // Without a trustworthy $XDG_RUNTIME_DIR the private temporary folder serves.
        const QByteArray shared = QFile::encodeName(orvtest::TestEnvironment::instance()->root() + "/shared-run");
        QDir().mkpath(QFile::decodeName(shared));
        // Others get read, write and search rights on this folder, so the runtime folder must not
        // be placed in it.
        QFile::setPermissions(QFile::decodeName(shared), QFile::permissions(QFile::decodeName(shared)) | QFileDevice::WriteOther | QFileDevice::ReadOther | QFileDevice::ExeOther);
        orvtest::ScopedEnv runtimeVar("XDG_RUNTIME_DIR", shared);
        QCOMPARE(runtimeFolder(), privateTempFolder() + "runtime/");
    }
};

ORV_TEST_MAIN(TestKnownFolders)
#include "tst_knownfolders.moc"
