// Files the program reads: a regular file (or a link to one) is read; a named pipe, a device or a
// folder under the name is refused at once, never waited on, and says what it is.

#include "platform/os/ReadableFiles.h"

#include "NamedPipe.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace orv::os;

namespace {

enum class Kind { File, LinkToFile, Missing, Folder, Pipe, LinkToPipe, Device };

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestReadableFiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Puts the kind of thing under the name "subject"; the pipe's path, or empty.
    QString place(Kind kind)
    {
        const QString subject = path(QStringLiteral("subject"));
        const auto makePipe = [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; };
        switch (kind) {
        case Kind::File:
        case Kind::LinkToFile: {
            const QString target = kind == Kind::File ? subject : path(QStringLiteral("target"));
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly) || file.write("kept\r\nlines") != 11)
                return {};
            if (kind == Kind::LinkToFile && !QFile::link(target, subject))
                return {};
            return subject;
        }
        case Kind::Missing:
            return subject;
        case Kind::Folder:
            return QDir().mkdir(subject) ? subject : QString();
        case Kind::Pipe:
            return makePipe(subject) ? subject : QString();
        case Kind::LinkToPipe:
            return makePipe(path(QStringLiteral("pipe"))) && QFile::link(path(QStringLiteral("pipe")), subject) ? subject
                                                                                                                : QString();
        case Kind::Device:
            return QFile::link(QStringLiteral("/dev/null"), subject) ? subject : QString();
        }
        return {};
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("why");
        QTest::newRow("file") << Kind::File << true << QString();
        QTest::newRow("link to a file") << Kind::LinkToFile << true << QString();
        QTest::newRow("missing") << Kind::Missing << false << QString();
        QTest::newRow("folder") << Kind::Folder << false << QStringLiteral("a folder");
        QTest::newRow("named pipe") << Kind::Pipe << false << QStringLiteral("a named pipe");
        QTest::newRow("link to a named pipe") << Kind::LinkToPipe << false << QStringLiteral("a named pipe");
        QTest::newRow("device") << Kind::Device << false << QStringLiteral("a device");
    }
    void onlyRegularFilesAreRead()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, read);
        QFETCH(QString, why);
        const QString subject = place(kind);
        QVERIFY(!subject.isEmpty());
        QCOMPARE(isOtherThanRegularFile(subject), !read && kind != Kind::Missing);

        // Each way of reading returns by itself: nobody writes to the pipe.
        const QString pipe = kind == Kind::LinkToPipe ? path(QStringLiteral("pipe")) : subject;
        std::optional<QByteArray> bytes;
        QString error;
        QVERIFY(orvtest::returnsWithoutWriter(pipe, [&] { bytes = readRegularFile(subject, &error); }));
        QCOMPARE(bytes.has_value(), read);
        if (read)
            QCOMPARE(*bytes, QByteArray("kept\r\nlines"));
        else
            QVERIFY2(error.contains(why), qPrintable(error));

        // Opened with the modes asked for; refused, it keeps its name for another try.
        QFile file(subject);
        bool opened = false;
        QVERIFY(orvtest::returnsWithoutWriter(pipe, [&] { opened = openForReading(file, nullptr, QIODevice::Text); }));
        QCOMPARE(opened, read);
        QCOMPARE(file.isOpen(), read);
        if (!read)
            QCOMPARE(file.fileName(), subject);
        if (read) {
            QCOMPARE(file.openMode(), QIODevice::ReadOnly | QIODevice::Text);
            QCOMPARE(file.readLine(), QByteArray("kept\n"));
        }

        // A picture is read the same way.
        QImage image;
        QVERIFY(orvtest::returnsWithoutWriter(pipe, [&] { image = readImageFile(subject); }));
        QVERIFY(image.isNull());
        // What was there stays as it was.
        QCOMPARE(QFileInfo(subject).isDir(), kind == Kind::Folder);
        QCOMPARE(QFileInfo::exists(subject), kind != Kind::Missing);
    }

    // A picture is read from its content whatever its name, and one larger than a limit is not
    // decoded.
    void picturesAreReadWithinTheirLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("read");
        QTest::newRow("no limit") << qint64(0) << true;
        QTest::newRow("within") << qint64(12) << true;
        QTest::newRow("beyond") << qint64(11) << false;
    }
    void picturesAreReadWithinTheirLimit()
    {
        QFETCH(qint64, limit);
        QFETCH(bool, read);
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString file = path(QStringLiteral("picture.dat"));
        QVERIFY(picture.save(file, "PNG"));
        const QImage image = readImageFile(file, limit);
        QCOMPARE(image.isNull(), !read);
        if (read)
            QCOMPARE(image.pixelColor(3, 2), QColor(Qt::red));
    }
};

ORV_TEST_MAIN(TestReadableFiles)
#include "tst_readablefiles.moc"
