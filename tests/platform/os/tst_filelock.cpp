#include "platform/os/FileLock.h"

#include "NamedPipe.h"
#include "TestEnvironment.h"

#include <QLocalServer>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using orv::os::FileLock;

namespace {

// The kind of what has the name, as lstat tells it; 0 when nothing has it.
mode_t kindOf(const QString& path)
{
    struct stat named {};
    return ::lstat(QFile::encodeName(path).constData(), &named) == 0 ? (named.st_mode & S_IFMT) : 0;
}

} // namespace

// A lock file is a regular file. Whatever else has its name (a folder, a named pipe, a socket, a
// link, a device) marks nothing: its state is unknown, nothing waits on it, and it is neither
// removed nor locked.
class TestFileLock : public QObject
{
    Q_OBJECT

private slots:
    void onlyARegularFileIsALock_data();
    void onlyARegularFileIsALock();
};

void TestFileLock::onlyARegularFileIsALock_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a free file") << "free" << int(FileLock::State::Free) << true;
    QTest::newRow("a held file") << "held" << int(FileLock::State::Held) << false;
    QTest::newRow("nothing") << "missing" << int(FileLock::State::Unknown) << true;
    QTest::newRow("a folder") << "folder" << int(FileLock::State::Unknown) << false;
    QTest::newRow("a named pipe") << "pipe" << int(FileLock::State::Unknown) << false;
    QTest::newRow("a socket") << "socket" << int(FileLock::State::Unknown) << false;
    QTest::newRow("a link to a free file") << "link" << int(FileLock::State::Unknown) << false;
    QTest::newRow("a device") << "device" << int(FileLock::State::Unknown) << false;
}

void TestFileLock::onlyARegularFileIsALock()
{
    QFETCH(QString, kind);
    QFETCH(int, state);
    QFETCH(bool, removed);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("copy.lock"));
    const QByteArray native = QFile::encodeName(path);
    FileLock holder(path);
    QLocalServer socket;
    if (kind == QLatin1String("free") || kind == QLatin1String("held")) {
        QVERIFY(holder.open());
        if (kind == QLatin1String("held"))
            QVERIFY(holder.tryLock(FileLock::Mode::Exclusive));
        else
            holder.close();
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == QLatin1String("socket")) {
        QVERIFY(socket.listen(path));
    } else if (kind == QLatin1String("link")) {
        FileLock target(folder.filePath(QStringLiteral("target.lock")));
        QVERIFY(target.open());
        QVERIFY(QFile::link(target.path(), path));
    } else if (kind == QLatin1String("device")) {
        // The null device's numbers: a device that does nothing when opened.
        if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("this user cannot make a device file");
    }
    const mode_t before = kindOf(path);

    FileLock::State found = FileLock::State::Free;
    bool gone = false;
    bool opened = false;
    int openError = 0;
    // A pipe would hold whoever opens it to read until something writes to it.
    QVERIFY(orvtest::returnsWithoutWriter(path, [&] {
        found = FileLock::stateOf(path);
        if (kind != QLatin1String("missing")) {
            gone = FileLock::removeIfFree(path);
            FileLock another(path);
            opened = another.open();
            openError = errno;
        }
    }));
    QCOMPARE(int(found), state);
    if (kind == QLatin1String("missing"))
        return;
    QCOMPARE(gone, removed);
    if (!removed)
        QCOMPARE(kindOf(path), before);
    // Anything but a regular file is not taken for one: not opened to lock.
    const bool regular = kind == QLatin1String("free") || kind == QLatin1String("held");
    QCOMPARE(opened, regular);
    if (!regular)
        QCOMPARE(openError, EEXIST);
}

ORV_TEST_MAIN(TestFileLock)
#include "tst_filelock.moc"
