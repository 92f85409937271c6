/*
 * Checks three behaviours of the launch functions. startProgram must hand each argument to the
 * program as it stands, with no shell reading it, and must fail for a missing program. While a
 * LaunchRecorder exists, startProgram, openDocument and openLocalFile requests are recorded, and
 * each returns the result set on the recorder instead of launching anything.
 */
#include "platform/os/Launcher.h"

#include "OsTestSupport.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv::os;

class TestLauncher : public QObject
{
    Q_OBJECT
private slots:
    void argumentsReachTheProgramUnchanged()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath("args.txt");
        // A shell would change each of these arguments: it would split on the space, run the
        // command substitution (creating "pwned"), split at the semicolon, strip the quotes and
        // expand the star.
        const QStringList tricky{"two words", "$(touch " + dir.filePath("pwned") + ")", "a;b", "\"quoted\"", "*"};
        QVERIFY(startProgram(ostest::helperPath(), QStringList{"write-args", out} + tricky, dir.path()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0, orvtest::kSlowWorkMs);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The helper writes one argument per line, so the split must give back the list unchanged.
        QCOMPARE(QString::fromUtf8(file.readAll()).split('\n'), tricky);
        QVERIFY(!QFile::exists(dir.filePath("pwned")));
    }

    void missingProgramFails()
    {
        QVERIFY(!startProgram("/nonexistent/folder/Orvupdate", {}));
    }

    void recorderTakesEveryRequest()
    {
        LaunchRecorder recorder;
        QVERIFY(startProgram("/opt/Orvella/Ondrell", {"--x"}, "/opt"));
        QVERIFY(openDocument(QUrl("https://example.org/help")));
        QVERIFY(openLocalFile("/opt/Orvella/FennickHelp.chm"));
        // From here on every call returns false. The mailto request is still recorded, but the
        // empty URL is not: five calls give four requests.
        recorder.setResult(false);
        QVERIFY(!openDocument(QUrl("mailto:someone@example.org")));
        QVERIFY(!openDocument(QUrl()));
        QCOMPARE(recorder.requests().size(), 4);
        const LaunchRequest& program = recorder.requests().at(0);
        QCOMPARE(program.kind, LaunchRequest::Kind::Program);
        QCOMPARE(program.program, QString("/opt/Orvella/Ondrell"));
        QCOMPARE(program.arguments, QStringList{"--x"});
        QCOMPARE(program.workingFolder, QString("/opt"));
        QCOMPARE(recorder.requests().at(1).url, QUrl("https://example.org/help"));
        // openLocalFile is recorded as a file URL of the path.
        QCOMPARE(recorder.requests().at(2).url, QUrl::fromLocalFile("/opt/Orvella/FennickHelp.chm"));
    }
};

ORV_TEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
