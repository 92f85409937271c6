#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "downloads/DownloadLists.h"
#include "platform/registry/AppProfile.h"

#include <QtTest>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// Starts the real executable under the offscreen platform with the test's own HOME.
class TestOndrell : public QObject
{
    Q_OBJECT

private slots:
    void startsShowsAndEndsCleanly();
    void startAndCloseKeepTheDownloadList();

private:
    static QProcessEnvironment environment();
    static CAppProfile profile();
    // Starts the executable, which closes once shown; its stderr, or empty when it did not end
    // cleanly (the test has failed then).
    static QByteArray runToTheEnd();
};

CAppProfile TestOndrell::profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return p;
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

QByteArray TestOndrell::runToTheEnd()
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProgram(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"));
    process.setArguments({});
    process.start();
    if (!process.waitForStarted()) {
        qWarning("%s", qPrintable(process.errorString()));
        return {};
    }
    const bool finished = process.waitForFinished(120000);
    const QByteArray errors = process.readAllStandardError();
    if (!finished)
        process.kill();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
        || !errors.contains("main window shown: ")) {
        qWarning("%s", errors.constData());
        return {};
    }
    return errors;
}

void TestOndrell::startsShowsAndEndsCleanly()
{
    QVERIFY(orvtest::PlaceSupportFiles());
    QVERIFY(!runToTheEnd().isEmpty());

    // The exit path ran: start-up cleared "reload_mode_" and the exit saved the settings.
    const CAppProfile p = profile();
    QCOMPARE(p.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), 9), 0u);
    QCOMPARE(p.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("ConfirmExit"), 9), 1u);
}

void TestOndrell::startAndCloseKeepTheDownloadList()
{
    QVERIFY(orvtest::PlaceSupportFiles());
    QTemporaryDir downloads;
    QTemporaryDir elsewhere;
    QVERIFY(downloads.isValid() && elsewhere.isValid());
    QVERIFY(profile().WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("DownloadsFolder"), downloads.path()));
    // A list as the program writes it; nothing in it can start (no server behind the addresses).
    const QString list = DownloadListPath(downloads.path());
    QVERIFY(WriteDownloadList(list, {{QStringLiteral("http://127.0.0.1:9/first.zip"), QStringLiteral("first.zip"),
                                      downloads.path(), DOWNLOAD_COMPLETED},
                                     {QStringLiteral("http://127.0.0.1:9/second.iso"), QStringLiteral("second.iso"),
                                      elsewhere.path(), DOWNLOAD_STOPPED}}));
    QFile before(list);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray written = before.readAll();
    before.close();

    QVERIFY(!runToTheEnd().isEmpty());

    QFile after(list);
    QVERIFY2(after.open(QIODevice::ReadOnly), "the download list is gone");
    QCOMPARE(after.readAll(), written);
}

ORV_TEST_MAIN(TestOndrell)
#include "tst_ondrell.moc"
