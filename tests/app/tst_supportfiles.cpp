/*
 * Tests the start-up check of the per-user support files under GetAppDataFolder(). init rebuilds
 * the folder with every file in place; each case then removes or replaces one entry and checks
 * CheckSupportFiles()'s result and the message boxes caught by CMessageBoxResponder. The rows of
 * oneMissing come from SupportFilePaths(), so each listed path gets its own case.
 */
#include "system/FolderHelpers.h"
#include "app/SupportFiles.h"

#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"

#include <QtTest>

// The start-up check of the per-user support files.
class TestSupportFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void allPresent();
    void oneMissing_data();
    void oneMissing();
    void fileWhereFolderExpected();
    void message();
};

void TestSupportFiles::init()
{
    // Wiped first, so a case's deleted or replaced entry never carries into the next case.
    QDir(GetAppDataFolder()).removeRecursively();
    QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
}

void TestSupportFiles::allPresent()
{
    CMessageBoxResponder responder;
    QCOMPARE(CheckSupportFiles(), TRUE);
    QCOMPARE(responder.count(), 0);
}

void TestSupportFiles::oneMissing_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& path : SupportFilePaths())
        QTest::newRow(qPrintable(path)) << path;
}

void TestSupportFiles::oneMissing()
{
    QFETCH(QString, path);
    const QString full = GetAppDataFolder() + path;
    QFileInfo info(full);
    QVERIFY(info.exists());
    // A listed path may name a folder or a file, and each is removed in its own way.
    QVERIFY(info.isDir() ? QDir(full).removeRecursively() : QFile::remove(full));

    CMessageBoxResponder responder;
    QCOMPARE(CheckSupportFiles(), FALSE);
    QCOMPARE(responder.count(), 1);
    // Exactly one box: string 50 with the program's caption. Only the button bits are compared, so
    // icon flags don't matter.
    QCOMPARE(responder.last().text, ResString(50));
    QCOMPARE(responder.last().caption, QStringLiteral("Orvella"));
    QCOMPARE(responder.last().type & MB_TYPEMASK, MB_OK);
}

void TestSupportFiles::fileWhereFolderExpected()
{
    // A file and a folder both count.
    const QString images = GetAppDataFolder() + QStringLiteral("Config/Images");
    QVERIFY(QDir(images).removeRecursively());
    // An empty file takes the folder's name; the check passes with no box, so it looks only at
    // whether the name exists.
    QFile file(images);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    CMessageBoxResponder responder;
    QCOMPARE(CheckSupportFiles(), TRUE);
    QCOMPARE(responder.count(), 0);
}

void TestSupportFiles::message()
{
    const QString text = ResString(50);
    QVERIFY(text.startsWith(QStringLiteral("Orvella cannot start due to one or more missing support files.\n")));
    // The blank before the last word is a no-break space.
    QVERIFY(text.endsWith(QStringLiteral("to correct this") + QChar(0x00A0) + QStringLiteral("problem.")));
}

ORV_TEST_MAIN(TestSupportFiles)
#include "tst_supportfiles.moc"
