#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "platform/registry/AppProfile.h"

#include <QtTest>

#include <QProcess>

// Starts the real executable under the offscreen platform with the test's own HOME.
class TestOndrell : public QObject
{
    Q_OBJECT

private slots:
    void startsShowsAndEndsCleanly();

private:
    static QProcessEnvironment environment();
};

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
    QVERIFY(orvtest::PlaceSupportFiles());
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
