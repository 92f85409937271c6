#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace orvtest {

// How long a test waits for work a busy machine may do slowly: a page the engine loads or prints,
// a program that starts, a thread of the lowest priority. Only a failure waits that long; a wait
// ends as soon as what it waits for is there.
inline constexpr int kSlowWorkMs = 60000;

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

// QtTest's QTRY_* give up after 5 s, which two busy cores can outlast even for a widget's posted
// update; here they wait as long as any other wait for slow work (a failing one waits three times
// that: QtTest then looks on to tell how much longer it would have taken).
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, orvtest::kSlowWorkMs)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, orvtest::kSlowWorkMs)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, orvtest::kSlowWorkMs)
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, orvtest::kSlowWorkMs)
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, orvtest::kSlowWorkMs)
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, orvtest::kSlowWorkMs)
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, orvtest::kSlowWorkMs)
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, orvtest::kSlowWorkMs)
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, orvtest::kSlowWorkMs)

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
