#include <QtTest>
#include <QStandardPaths>

#include "ProgramProcess.h"
#include "TestEnvironment.h"

#include <QFile>

class TestSupportEnvironment : public QObject
{
    Q_OBJECT
private slots:
    void foldersArePrivateToTheTest()
    {
        auto* env = orvtest::TestEnvironment::instance();
        QVERIFY(env);
        QCOMPARE(QDir::homePath(), env->home());
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), env->dataHome());
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), env->configHome());
    }

    // A started program goes with what it started (here a child of its own, as a child forked and
    // stuck before its exec would be), whether it still runs or has ended by itself.
    void startedProgramGoesWithWhatItStarted_data()
    {
        QTest::addColumn<bool>("programEnds");
        QTest::newRow("program still running") << false;
        QTest::newRow("program ended by itself") << true;
    }
    void startedProgramGoesWithWhatItStarted()
    {
        QFETCH(bool, programEnds);
        qint64 child = 0;
        {
            orvtest::ProgramProcess program;
            program.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), programEnds ? QStringLiteral("sleep 300 & echo $!")
                                                             : QStringLiteral("sleep 300 & echo $!; wait")});
            QVERIFY(program.waitForStarted());
            QVERIFY(program.waitForReadyRead(orvtest::kSlowWorkMs));
            child = program.readLine().trimmed().toLongLong();
            QVERIFY(child > 0);
            if (programEnds)
                QVERIFY(program.waitForFinished(orvtest::kSlowWorkMs));
            QVERIFY(running(child));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!running(child), orvtest::kSlowWorkMs);
    }

private:
    // Neither gone nor a zombie that waits to be reaped.
    static bool running(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        return end >= 0 && line.size() > end + 2 && line.at(end + 2) != 'Z' && line.at(end + 2) != 'X';
    }
};

ORV_TEST_MAIN(TestSupportEnvironment)
#include "tst_environment.moc"
