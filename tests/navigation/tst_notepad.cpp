// The notepad box: its file's bytes read and written back, drops appended at the end, the notes
// written within a second of a change and when the box loses the focus, a failed write that
// keeps the old file and is told, and two copies on one profile that keep each other's notes.

#include "navigation/NotepadCtrl.h"

#include "TestEnvironment.h"
#include "platform/framework/MessageBox.h"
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

// What a person does in a box: the caret put at `at`, `removed` characters deleted there,
// `typed` typed.
struct Typing
{
    int at = 0;
    int removed = 0;
    QString typed;
};

void type(CNotepadCtrl& box, const Typing& typing)
{
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(typing.at);
    box.setTextCursor(cursor);
    for (int i = 0; i < typing.removed; ++i)
        QTest::keyClick(&box, Qt::Key_Delete);
    for (qsizetype i = 0; i < typing.typed.size(); ++i) {
        const QChar c = typing.typed.at(i);
        if (c == u'\n') {
            QTest::keyClick(&box, Qt::Key_Return);
        } else if (c.isHighSurrogate() && i + 1 < typing.typed.size()) {
            // One key that gives a character beyond 16 bits, both its halves.
            QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, typing.typed.mid(i, 2), Qt::NoModifier);
            ++i;
        } else {
            QTest::keyClicks(&box, QString(c));
        }
    }
}

// Lets the test deliver a drop as the drag machinery would.
class DropTarget : public CNotepadCtrl
{
public:
    using CNotepadCtrl::dragMoveEvent;
    using CNotepadCtrl::dropEvent;
};

} // namespace

Q_DECLARE_METATYPE(Typing)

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

    // The Config folder gone since the start: it is made again, private, and the notes kept.
    void missingFolderIsMadeAgain()
    {
        const QString folder = QFileInfo(CNotepadCtrl::FilePath()).absolutePath();
        QDir(folder).removeRecursively();
        CNotepadCtrl box;
        box.Create(nullptr);
        type(box, {0, 0, QStringLiteral("kept")});
        QTRY_COMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"kept"));
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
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

    // Typed notes reach the file by themselves, while the box keeps the keyboard and stays open.
    void keptSoonAfterAChange()
    {
        writeAll(CNotepadCtrl::FilePath(), utf16(u"old"));
        QWidget window;
        auto* box = new CNotepadCtrl;
        box->Create(&window);
        window.show();
        box->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        type(*box, {3, 0, QStringLiteral(" notes\nsecond line")});
        QTRY_COMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"old notes\r\nsecond line"));
        QVERIFY(box->hasFocus());
        type(*box, {0, 4, QString()});
        QTRY_COMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"notes\r\nsecond line"));
        QCOMPARE(QFileInfo(CNotepadCtrl::FilePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        window.hide();
    }

    // A write that fails while the user types keeps the old file and is told once, as a window
    // that came by itself; once a write succeeds again, the next failure is told again.
    void failedKeepIsToldOnce()
    {
        CMessageBoxResponder boxes;
        writeAll(CNotepadCtrl::FilePath(), utf16(u"keep me"));
        CNotepadCtrl box;
        box.Create(nullptr);
        orv::os::setWriteFailureForTests(orv::os::WriteStep::Sync, EIO);
        type(box, {7, 0, QStringLiteral("!")});
        QTRY_COMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains(QStringLiteral("could not be saved")), qPrintable(boxes.last().text));
        QVERIFY(boxes.last().unasked);
        QCOMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"keep me"));
        type(box, {8, 0, QStringLiteral("!")});
        QVERIFY(!box.SaveAndReport());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"keep me"));

        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        type(box, {9, 0, QStringLiteral("!")});
        QTRY_COMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"keep me!!!"));
        orv::os::setWriteFailureForTests(orv::os::WriteStep::Rename, ENOSPC);
        type(box, {10, 0, QStringLiteral("?")});
        QVERIFY(!box.SaveAndReport());
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"keep me!!!"));
        QCOMPARE(box.toPlainText(), QStringLiteral("keep me!!!?"));
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
    }

    // Two copies of the program with the Notepad open on one profile: what each stores keeps
    // what the other stored, wherever each typed, and the copy that did not type shows the
    // other's notes and leaves them when it closes.
    void copiesKeepEachOthersNotes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Typing>("first");
        QTest::addColumn<Typing>("second");
        QTest::addColumn<QString>("kept");

        QTest::newRow("apart") << QStringLiteral("a\nb\nc") << Typing{5, 0, QStringLiteral(" end")}
                               << Typing{0, 0, QStringLiteral("start ")} << QStringLiteral("start a\nb\nc end");
        QTest::newRow("second types before the first's change")
            << QStringLiteral("one two three") << Typing{8, 5, QStringLiteral("3")} << Typing{4, 0, QStringLiteral("and ")}
            << QStringLiteral("one and two 3");
        QTest::newRow("both at the end") << QStringLiteral("list:") << Typing{5, 0, QStringLiteral("\nmilk")}
                                         << Typing{5, 0, QStringLiteral("\nbread")} << QStringLiteral("list:\nmilk\nbread");
        QTest::newRow("both in one stretch") << QStringLiteral("abcdef") << Typing{1, 4, QStringLiteral("X")}
                                             << Typing{3, 0, QStringLiteral("Y")} << QStringLiteral("abcYXdef");
        QTest::newRow("first deletes a line, second adds one")
            << QStringLiteral("keep\ndrop\n") << Typing{5, 5, QString()} << Typing{10, 0, QStringLiteral("new")}
            << QStringLiteral("keep\nnew");
        QTest::newRow("second types nothing") << QStringLiteral("old") << Typing{3, 0, QStringLiteral(" and new")}
                                              << Typing{} << QStringLiteral("old and new");
        QTest::newRow("a character beyond 16 bits replaced")
            << QString::fromUtf16(u"\U0001F600x") << Typing{0, 1, QString::fromUtf16(u"\U0001F601")}
            << Typing{3, 0, QStringLiteral("y")} << QString::fromUtf16(u"\U0001F601xy");
        QTest::newRow("no file before") << QString() << Typing{0, 0, QStringLiteral("mine")}
                                        << Typing{0, 0, QStringLiteral("yours")} << QStringLiteral("mineyours");
    }

    void copiesKeepEachOthersNotes()
    {
        QFETCH(QString, stored);
        QFETCH(Typing, first);
        QFETCH(Typing, second);
        QFETCH(QString, kept);
        const auto fileOf = [](QString text) { return CNotepadCtrl::BytesFromText(text.replace(u'\n', QStringLiteral("\r\n"))); };
        if (!stored.isNull())
            writeAll(CNotepadCtrl::FilePath(), fileOf(stored));
        {
            CNotepadCtrl one;
            one.Create(nullptr);
            auto two = std::make_unique<CNotepadCtrl>();
            two->Create(nullptr);
            type(one, first);
            QVERIFY(one.Save());
            type(*two, second);
            QVERIFY(two->Save());
            QCOMPARE(readAll(CNotepadCtrl::FilePath()), fileOf(kept));
            QCOMPARE(two->toPlainText(), kept);
            // The first follows the file the second wrote.
            QTRY_COMPARE(one.toPlainText(), kept);
            two.reset();
            QCOMPARE(readAll(CNotepadCtrl::FilePath()), fileOf(kept));
        }
        QCOMPARE(readAll(CNotepadCtrl::FilePath()), fileOf(kept));
    }

    // The copy that typed nothing, closed after the other stored its notes, does not write its
    // old text over them, also when it never saw the file change.
    void untouchedCopyLeavesTheOthersNotes()
    {
        writeAll(CNotepadCtrl::FilePath(), utf16(u"before"));
        auto idle = std::make_unique<CNotepadCtrl>();
        idle->Create(nullptr);
        {
            CNotepadCtrl busy;
            busy.Create(nullptr);
            type(busy, {6, 0, QStringLiteral(", after")});
        }
        QCOMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"before, after"));
        idle.reset();
        QCOMPARE(readAll(CNotepadCtrl::FilePath()), utf16(u"before, after"));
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
        // The engine's picture drag: its copy in a folder of the temporary folder as the dragged
        // file, its markup with its web address, its text as text. The copy is never noted.
        QTest::newRow("picture as the engine drags it")
            << QStringLiteral("Red box")
            << QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/Orvella-Ab12Cd/picture.png")).toString()
            << QStringLiteral("<img id=\"picture\" src=\"http://127.0.0.1/picture.png?a=1&amp;b=2\" alt=\"Red box\">")
            << QStringLiteral("http://127.0.0.1/picture.png?a=1&b=2\r\nRed box\r\n\r\n");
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
        // The cursor shows a copy for what is appended, and says no to what would append nothing.
        const bool appends = !appended.isEmpty();
        box.dragMoveEvent(&move);
        QCOMPARE(move.isAccepted(), appends);
        if (appends)
            QCOMPARE(move.dropAction(), Qt::CopyAction);
        box.dropEvent(&drop);
        QCOMPARE(drop.isAccepted(), appends);
        if (appends)
            QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QString expected = QStringLiteral("first\nsecond") + appended;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(box.toPlainText(), expected);
        box.clear();
    }
};

ORV_TEST_MAIN(TestNotepad)
#include "tst_notepad.moc"
