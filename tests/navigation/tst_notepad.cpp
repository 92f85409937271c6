// The notepad box: its file's bytes read and written back, drops appended at the end, saving
// when it loses the focus, and a failed write that keeps the old file.

#include "navigation/NotepadCtrl.h"

#include "TestEnvironment.h"
#include "platform/os/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <cerrno>
#include <memory>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray utf16(const char16_t* text)
{
    return CNotepadCtrl::BytesFromText(QString::fromUtf16(text));
}

// Lets the test deliver a drop as the drag machinery would.
class DropTarget : public CNotepadCtrl
{
public:
    using CNotepadCtrl::dragMoveEvent;
    using CNotepadCtrl::dropEvent;
};

} // namespace

class TestNotepad : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(CNotepadCtrl::FilePath());
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
    }

    void fileRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("written");

        const QByteArray crlf = utf16(u"one\r\ntwo\r\n\r\nthree");
        QTest::newRow("CR LF lines") << crlf << QStringLiteral("one\ntwo\n\nthree") << crlf;
        const QByteArray bom = QByteArray("\xFF\xFE", 2) + utf16(u"Hi");
        QTest::newRow("byte-order mark kept") << bom << (QChar(0xFEFF) + QStringLiteral("Hi")) << bom;
        QTest::newRow("odd length loses its last byte")
            << utf16(u"abc") + QByteArray("\x41", 1) << QStringLiteral("abc") << utf16(u"abc");
        const QByteArray wide = utf16(u"\u00e9t\u00e9 \u20ac \U0001F600");
        QTest::newRow("beyond Latin-1 and surrogates") << wide << QString::fromUtf16(u"\u00e9t\u00e9 \u20ac \U0001F600") << wide;
        QTest::newRow("empty file") << QByteArray() << QString() << QByteArray();
    }

    void fileRoundTrip()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        QFETCH(QByteArray, written);
        writeAll(CNotepadCtrl::FilePath(), stored);
        {
            QWidget parent;
            auto* box = new CNotepadCtrl;
            QCOMPARE(box->Create(&parent), TRUE);
            QCOMPARE(box->toPlainText(), shown);
            // Destroyed with its parent: the text is written back.
        }
        QCOMPARE(readAll(CNotepadCtrl::FilePath()), written);
    }

    void emptiedBoxLeavesAnEmptyFile()
    {
        writeAll(CNotepadCtrl::FilePath(), utf16(u"old notes"));
        CNotepadCtrl box;
        box.Create(nullptr);
        box.clear();
        QVERIFY(box.Save());
        QCOMPARE(QFileInfo(CNotepadCtrl::FilePath()).size(), 0);
    }

    void missingFileStartsEmpty()
    {
        CNotepadCtrl box;
        box.Create(nullptr);
        QVERIFY(box.toPlainText().isEmpty());
        box.setPlainText(QStringLiteral("a\nb"));
        QVERIFY(box.Save());
        QCOMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"a\r\nb"));
        QCOMPARE(QFileInfo(CNotepadCtrl::FilePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }

    void failedWriteKeepsTheOldFile()
    {
        writeAll(CNotepadCtrl::FilePath(), utf16(u"keep me"));
        CNotepadCtrl box;
        box.Create(nullptr);
        box.setPlainText(QStringLiteral("new text"));
        orv::os::setWriteFailureForTests(orv::os::WriteStep::Write, ENOSPC);
        QVERIFY(!box.Save());
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        QCOMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"keep me"));
        // Still changed, so the next save writes it.
        QVERIFY(box.Save());
        QCOMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"new text"));
    }

    void savedWhenFocusLeaves()
    {
        QWidget window;
        auto* box = new CNotepadCtrl;
        box->Create(&window);
        auto* other = new QPlainTextEdit(&window);
        window.show();
        box->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->insertPlainText(QStringLiteral("typed"));
        other->setFocus();
        QCOMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"typed"));
        window.hide();
        QFile::remove(CNotepadCtrl::FilePath());
    }

    void dropsAppendAtTheEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("appended");

        QTest::newRow("selected text") << QStringLiteral("some words") << QString() << QString()
                                       << QStringLiteral("some words\r\n\r\n");
        // The engine's link drag: the address as the dragged address, the link's text as text.
        QTest::newRow("link as the engine drags it")
            << QStringLiteral("The Page") << QStringLiteral("http://127.0.0.1/page")
            << QStringLiteral("<a href=\"http://127.0.0.1/page\">The Page</a>")
            << QStringLiteral("http://127.0.0.1/page\r\nThe Page\r\n\r\n");
        QTest::newRow("link whose text is its address")
            << QStringLiteral("http://127.0.0.1/page") << QStringLiteral("http://127.0.0.1/page")
            << QStringLiteral("<a href=\"http://127.0.0.1/page\">The Page</a>")
            << QStringLiteral("http://127.0.0.1/page\r\nThe Page\r\n\r\n");
        QTest::newRow("no text") << QString() << QString() << QStringLiteral("<b>bold</b>") << QString();
    }

    void dropsAppendAtTheEnd()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QFETCH(QString, html);
        QFETCH(QString, appended);
        QMimeData data;
        if (!text.isEmpty())
            data.setText(text);
        if (!url.isEmpty())
            data.setUrls({QUrl(url)});
        if (!html.isEmpty())
            data.setHtml(html);
        QCOMPARE(CNotepadCtrl::DropText(&data), appended);

        // Dropped onto the middle of the text, it still lands at the end.
        DropTarget box;
        box.Create(nullptr);
        box.setPlainText(QStringLiteral("first\nsecond"));
        box.resize(300, 200);
        box.show();
        QTextCursor middle = box.textCursor();
        middle.setPosition(2);
        box.setTextCursor(middle);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        box.dragMoveEvent(&move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::CopyAction);
        box.dropEvent(&drop);
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QString expected = QStringLiteral("first\nsecond") + appended;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(box.toPlainText(), expected);
        box.clear();
    }
};

ORV_TEST_MAIN(TestNotepad)
#include "tst_notepad.moc"
