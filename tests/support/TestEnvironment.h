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

} // namespace orvtest

// Use in place of QTEST_MAIN: the environment exists before the application object.
#define ORV_TEST_MAIN(TestObject)                                   \
    int main(int argc, char** argv)                                 \
    {                                                               \
        orvtest::TestEnvironment orvTestEnvironment;                \
        QApplication app(argc, argv);                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                    \
        TestObject tc;                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                  \
        return QTest::qExec(&tc, argc, argv);                       \
    }
