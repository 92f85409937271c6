/*
 * Tests ending processes by name and listing this process's own top-level windows. The termination
 * tests start copies of /bin/sleep under names that differ only by suffix or case, call the
 * terminate function, check that only the exact-name copy ended, and then kill the others
 * themselves. The window test builds shown, hidden, owned and excluded-class widgets, runs
 * CEnumWinModules::Enumerate, and checks the count, the class names, the module paths, a title
 * read after enumeration, and that out-of-range indices throw.
 */
#include "system/ProcessEnum.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

namespace {

// Copies /bin/sleep so a process runs under a chosen file name, and adds owner execute permission.
// It returns an empty string if the copy fails, for example when the target already exists.
QString copySleep(const QString& folder, const QString& name)
{
    const QString target = folder + "/" + name;
    if (!QFile::copy("/bin/sleep", target))
        return {};
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
    return target;
}

} // namespace

class TestProcessEnum : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void endsTheNamedProgramsCopiesOnly()
    {
        // A random suffix, zero-padded to eight hex digits, keeps the name from matching any other
        // running program.
        const QString base = QStringLiteral("Ondrell-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString same = copySleep(m_dir.path(), base);
        const QString withSuffix = copySleep(m_dir.path(), base + ".exe");
        const QString otherCase = copySleep(m_dir.path(), base.toLower());
        QProcess a, b, c;
        a.start(same, {"300"});
        b.start(withSuffix, {"300"});
        c.start(otherCase, {"300"});
        QVERIFY(a.waitForStarted() && b.waitForStarted() && c.waitForStarted());
        TerminateProcessesByName(base);
        QVERIFY(a.waitForFinished(orvtest::kSlowWorkMs));
        // The .exe copy and the lower-case copy must survive, so termination matches the whole
        // name including its case.
        QVERIFY(b.state() == QProcess::Running);
        QVERIFY(c.state() == QProcess::Running);
        // The survivors are killed here so that no sleep process outlives the test.
        for (QProcess* p : {&b, &c}) {
            p->kill();
            p->waitForFinished();
        }
    }

    void addonHelperMatchesItsExactName()
    {
        QTemporaryDir dir;
        // Separate folders let both names exist even on a file system that ignores case.
        const QString helper = copySleep(dir.path(), "Orvaddons");
        QTemporaryDir otherDir;
        const QString lower = copySleep(otherDir.path(), "orvaddons");
        QProcess exact, wrongCase;
        exact.start(helper, {"300"});
        wrongCase.start(lower, {"300"});
        QVERIFY(exact.waitForStarted() && wrongCase.waitForStarted());
        TerminateAddonHelperProcesses();
        QVERIFY(exact.waitForFinished(orvtest::kSlowWorkMs));
        QVERIFY(wrongCase.state() == QProcess::Running);
        wrongCase.kill();
        wrongCase.waitForFinished();
    }

    void listsThisProcesssVisibleTopLevelWindows()
    {
        QMainWindow frame;
        frame.setProperty("windowClass", "OrvellaMainWindow");
        frame.setWindowTitle("Page - Orvella");
        frame.show();
        QDialog progress;
        progress.setWindowTitle("45% of file.zip Completed");
        progress.show();
        QDialog hidden;
        hidden.setWindowTitle("hidden");
        // owned is shown but has an owner window, and hidden is never shown. Neither is counted,
        // and neither is the excluded tool window, which leaves frame and progress: 2.
        QDialog owned(&frame);
        owned.show();
        QWidget tool;
        tool.setProperty("windowClass", "ToolTipClass");
        tool.show();
        QApplication::setActiveWindow(&progress);

        CEnumWinModules windows;
        windows.ExcludedClasses() << "ToolTipClass";
        QCOMPARE(windows.Enumerate(), TRUE);
        QCOMPARE(windows.GetFilterFlags(), DWORD(21));
        QCOMPARE(windows.GetCount(), 2);
        QStringList classes;
        for (int i = 0; i < windows.GetCount(); ++i)
            classes << windows.GetClassName(i);
        // Sorting makes the comparison independent of the order in which Enumerate stores the
        // windows.
        classes.sort();
        QCOMPARE(classes, (QStringList{"#32770", "OrvellaMainWindow"}));
        // One process: only its first window carries the module path.
        QCOMPARE(windows.GetModulePath(0), QCoreApplication::applicationFilePath());
        QCOMPARE(windows.GetModulePath(1), QString());
        // The title is read when asked.
        const int frameIndex = windows.GetWindow(0) == &frame ? 0 : 1;
        // frameIndex finds whichever of the two entries is the main window, so the title change is
        // checked against the right index.
        frame.setWindowTitle("Other - Orvella");
        QCOMPARE(windows.GetWindowTitle(frameIndex), QString("Other - Orvella"));
        // Index 2 is one past the last entry and -1 is below the first; both accessors throw
        // std::invalid_argument rather than returning a default.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, windows.GetClassName(2));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, windows.GetWindow(-1));
    }
};

ORV_TEST_MAIN(TestProcessEnum)
#include "tst_processenum.moc"
