#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <unistd.h>

namespace orvtest {

namespace {
TestEnvironment* g_instance = nullptr;

void setEnv(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}
}

TestEnvironment::TestEnvironment()
    : m_dir(QDir::tempPath() + QStringLiteral("/orvtest-XXXXXX"))
{
    Q_ASSERT(m_dir.isValid());
    for (const QString& sub : {home(), dataHome(), configHome(), registryDir(),
                               root() + QStringLiteral("/cache"), root() + QStringLiteral("/runtime")}) {
        QDir().mkpath(sub);
    }
    QFile::setPermissions(root() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("HOME", home());
    setEnv("XDG_DATA_HOME", dataHome());
    setEnv("XDG_CONFIG_HOME", configHome());
    setEnv("XDG_CACHE_HOME", root() + QStringLiteral("/cache"));
    setEnv("XDG_RUNTIME_DIR", root() + QStringLiteral("/runtime"));
    setEnv("ORVELLA_REGISTRY_DIR", registryDir());
    setEnv("TMPDIR", root());
    // The test desktop has no session bus: nothing reaches the machine's desktop through one, and
    // no look-up (Qt's menu bar and accessibility on a real display) forks a bus launcher from
    // the test's threads. Set here, while the process has one thread.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-gpu --disable-background-networking --disable-component-update --no-first-run");
    // The test desktop reports Orvella as the default browser and takes it as such, so that no
    // start asks the default-browser question and no test changes the machine's desktop.
    // Tests of that question point the program at their own stand-in.
    const QString bin = root() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    QFile desktopSettings(bin + QStringLiteral("/xdg-settings"));
    if (desktopSettings.open(QIODevice::WriteOnly)) {
        desktopSettings.write("#!/bin/sh\ncase \"$1\" in check) echo yes ;; esac\nexit 0\n");
        desktopSettings.close();
        desktopSettings.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + (path.isEmpty() ? QByteArray() : ":" + path));
    // Proxies of the machine must not sit between the tests and their local servers.
    for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy",
                             "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"})
        qunsetenv(name);
    g_instance = this;
}

TestEnvironment::~TestEnvironment()
{
    if (g_instance == this)
        g_instance = nullptr;
}

QString TestEnvironment::home() const { return root() + QStringLiteral("/home"); }
QString TestEnvironment::dataHome() const { return root() + QStringLiteral("/data"); }
QString TestEnvironment::configHome() const { return root() + QStringLiteral("/config"); }
QString TestEnvironment::registryDir() const { return root() + QStringLiteral("/registry"); }

QString TestEnvironment::appDataFolder() const
{
    const QString path = dataHome() + QStringLiteral("/Orvella");
    QDir().mkpath(path);
    return path;
}

QString TestEnvironment::binaryDir()
{
    return qEnvironmentVariable("ORV_TEST_BINARY_DIR");
}

QString TestEnvironment::sourceDir()
{
    return qEnvironmentVariable("ORV_SOURCE_DIR");
}

TestEnvironment* TestEnvironment::instance() { return g_instance; }

} // namespace orvtest
