#pragma once

#include <QString>
#include <QTemporaryDir>

namespace orvtest {

// Gives the test process its own HOME, XDG folders and registry hives, and the settings a
// headless run needs. Made before the application object so that nothing reads the real user's
// folders; the folders go away with the object.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_dir.path(); }
    QString home() const;
    QString dataHome() const;    // $XDG_DATA_HOME
    QString configHome() const;  // $XDG_CONFIG_HOME
    QString registryDir() const; // $ORVELLA_REGISTRY_DIR
    // The per-user application folder ("Orvella" in the data folder), made on demand.
    QString appDataFolder() const;

    // Folder of the build tree and of the sources, for tests that start real executables
    // or read fixtures.
    static QString binaryDir();
    static QString sourceDir();

    static TestEnvironment* instance();

private:
    QTemporaryDir m_dir;
};

// The tests of one folder are linked into one program (tests/CMakeLists.txt); each test file adds
// itself under its file's name, and the program's first argument names the one to run in this
// process. A test still runs alone in its process, with its own environment.
using FolderTestRun = int (*)(int argc, char** argv);
int addFolderTest(const char* sourceFile, FolderTestRun run);
int runFolderTest(int argc, char** argv);

} // namespace orvtest

// ORV_TEST_MAIN_BODY(TestObject, before, after): what a test's main runs; <before> runs before the
// application object is made, <after> right after.
#define ORV_TEST_MAIN_BODY(TestObject, before, after)               \
    orvtest::TestEnvironment orvTestEnvironment;                    \
    before                                                          \
    QApplication app(argc, argv);                                   \
    after                                                           \
    TestObject tc;                                                  \
    QTEST_SET_MAIN_SOURCE_PATH                                      \
    return QTest::qExec(&tc, argc, argv);

// ORV_TEST_FOLDER_PROGRAM is set for the files built into their folder's program: there the main
// becomes an entry of the program's table.
#ifdef ORV_TEST_FOLDER_PROGRAM
#define ORV_TEST_ENTRY(TestObject, before, after)                                        \
    namespace {                                                                          \
    int orvRunThisTest(int argc, char** argv) { ORV_TEST_MAIN_BODY(TestObject, before, after) } \
    [[maybe_unused]] const int orvThisTestAdded = orvtest::addFolderTest(__FILE__, &orvRunThisTest); \
    }
#else
#define ORV_TEST_ENTRY(TestObject, before, after)                                        \
    int main(int argc, char** argv) { ORV_TEST_MAIN_BODY(TestObject, before, after) }
#endif

// Use in place of QTEST_MAIN: the environment exists before the application object.
#define ORV_TEST_MAIN(TestObject) ORV_TEST_ENTRY(TestObject, , app.setAttribute(Qt::AA_Use96Dpi, true);)
