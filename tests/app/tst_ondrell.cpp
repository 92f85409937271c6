#include "TestEnvironment.h"

#include "platform/registry/AppProfile.h"

#include <QtTest>

#include <QDirIterator>
#include <QProcess>

// Starts the real executable under the offscreen platform with the test's own HOME.
class TestOndrell : public QObject
{
    Q_OBJECT

private slots:
    void startsShowsAndEndsCleanly();

private:
    static void placeSupportFiles();
    static QProcessEnvironment environment();
};

void TestOndrell::placeSupportFiles()
{
    const QString source = orvtest::TestEnvironment::sourceDir() + QStringLiteral("/resources/support");
    const QString target = orvtest::TestEnvironment::instance()->appDataFolder();
    QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString destination = target + u'/' + QDir(source).relativeFilePath(path);
        if (it.fileInfo().isDir())
            QVERIFY(QDir().mkpath(destination));
        else if (it.fileName() != QLatin1String(".keep"))
            QVERIFY(QFile::exists(destination) || QFile::copy(path, destination));
    }
}

QProcessEnvironment TestOndrell::environment()
{
    // The test's HOME, XDG folders and registry folder are already in this process's environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVELLA_CLOSE_AFTER_SHOW"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    return env;
}

void TestOndrell::startsShowsAndEndsCleanly()
{
    placeSupportFiles();
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProgram(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"));
    process.setArguments({});
    process.start();
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    const bool finished = process.waitForFinished(120000);
    const QByteArray errors = process.readAllStandardError();
    if (!finished)
        process.kill();
    QVERIFY2(finished, errors.constData());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(errors.contains("main window shown: "), errors.constData());
    QCOMPARE(process.exitCode(), 0);

    // The exit path ran: start-up cleared "reload_mode_" and the exit saved the settings.
    CAppProfile profile;
    profile.SetProfileName(QStringLiteral("Orvella"));
    profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    QCOMPARE(profile.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), 9), 0u);
    QCOMPARE(profile.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("ConfirmExit"), 9), 1u);
}

ORV_TEST_MAIN(TestOndrell)
#include "tst_ondrell.moc"
