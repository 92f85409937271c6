// What becomes of a file Open fetched: a file a program took goes at the program's end unless the
// user changed it there; a file no program took stays where the user was told it is.

#include "GeneratedContent.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "downloads/DlgDM.h"
#include "downloads/DownloadManager.h"
#include "settings/FrameSettings.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/Launcher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <memory>

using orvtest::GeneratedContent;
using orvtest::HttpServer;

class TestOpenedDownloads : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        g_Settings = FrameSettings();
        theDownloadManager.ClearQueue();
    }

    void fileStaysWhenChangedOrNotTaken_data()
    {
        QTest::addColumn<QString>("what"); // "unchanged", "grown", "rewritten", "not taken"
        QTest::addColumn<bool>("stays");
        QTest::newRow("opened, unchanged: goes") << "unchanged" << false;
        QTest::newRow("edited in place, longer: stays") << "grown" << true;
        QTest::newRow("saved again, same size: stays") << "rewritten" << true;
        QTest::newRow("no program takes it: stays") << "not taken" << true;
    }
    void fileStaysWhenChangedOrNotTaken()
    {
        QFETCH(QString, what);
        QFETCH(bool, stays);
        HttpServer server;
        server.addGenerated(QStringLiteral("/report.odt"), 700);
        orv::os::LaunchRecorder launcher;
        launcher.setResult(what != QLatin1String("not taken"));
        CMessageBoxResponder boxes;
        boxes.setAnswerFunction([](const MessageBoxRequest&) { return IDOK; });
        auto window = std::make_unique<CDlgDM>();
        QVERIFY(window->Create());
        window->DownloadAndOpen(server.url(QStringLiteral("/report.odt")).toString(), QStringLiteral("report.odt"));
        QCOMPARE(launcher.requests().size(), 1);
        const QString handed = launcher.requests().first().url.toLocalFile();
        QCOMPARE(GeneratedContent::checkFile(handed, 700), QString());

        QByteArray content;
        {
            QFile file(handed);
            QVERIFY(file.open(QIODevice::ReadOnly));
            content = file.readAll();
        }
        if (what == QLatin1String("grown")) {
            QFile file(handed);
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("my notes") == 8);
            content += "my notes";
        } else if (what == QLatin1String("rewritten")) {
            QFile file(handed);
            QVERIFY(file.open(QIODevice::ReadWrite));
            content[0] = content[0] == 'x' ? 'y' : 'x';
            QVERIFY(file.write(content) == content.size());
            // Written out first: a write held in the buffer to the close would set the time again,
            // within the same clock tick as the download's own last write.
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(QFileInfo(handed).lastModified().addSecs(5), QFileDevice::FileModificationTime));
        }
        if (what == QLatin1String("not taken")) {
            QCOMPARE(boxes.count(), 1);
            QVERIFY2(boxes.last().text.contains(QDir::toNativeSeparators(handed)), qPrintable(boxes.last().text));
        } else {
            QCOMPARE(boxes.count(), 0);
        }

        window.reset(); // the program's end
        QCOMPARE(QFileInfo::exists(handed), stays);
        QCOMPARE(QFileInfo::exists(QFileInfo(handed).absolutePath()), stays);
        if (stays) {
            QFile file(handed);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
            QVERIFY(QDir(QFileInfo(handed).absolutePath()).removeRecursively());
        }
    }
};

ORV_TEST_MAIN(TestOpenedDownloads)
#include "tst_openeddownloads.moc"
