#include "HttpServer.h"
#include "TestEnvironment.h"
#include "downloads/DlgOpenSave.h"
#include "downloads/DownloadHandOff.h"
#include "downloads/TransferFigures.h"
#include "platform/framework/Dialog.h"
#include "platform/os/KnownFolders.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using orvtest::HttpResponse;
using orvtest::HttpServer;

namespace {

// Stands in for the main frame: records the question the hook would ask.
struct RecordingHost : IDownloadHandOffHost
{
    BOOL PromptDownload(const QString& url, const QString& name, const QString& size) override
    {
        prompts.append({url, name, size});
        return TRUE;
    }
    void ShowActiveLoadingIcon(bool) override {}
    QList<QStringList> prompts;
};

QStringList probeFiles()
{
    return QDir(orv::os::privateTempFolder()).entryList({QStringLiteral("ORV*")}, QDir::Files);
}

} // namespace

class TestDownloadHandOff : public QObject
{
    Q_OBJECT

private slots:
    void nameFromContentDisposition_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("quoted") << "attachment; filename=\"report.pdf\"" << "report.pdf";
        QTest::newRow("token") << "attachment; filename=report.pdf" << "report.pdf";
        QTest::newRow("extended first") << "attachment; filename=\"a.pdf\"; filename*=UTF-8''%C3%A9t%C3%A9.pdf"
                                        << QString::fromUtf8("été.pdf");
        QTest::newRow("latin-1 extended") << "attachment; filename*=iso-8859-1''caf%E9.txt"
                                          << QString::fromUtf8("café.txt");
        QTest::newRow("semicolon inside quotes") << "attachment; filename=\"a;b.txt\"" << "a;b.txt";
        // Quotation marks never reach the name.
        QTest::newRow("escaped quote") << "attachment; filename=\"say \\\"hi\\\".txt\"" << "say hi.txt";
        QTest::newRow("unclosed quote") << "attachment; filename=\"open.txt" << "open.txt";
        QTest::newRow("bare word is the name") << "attachment" << "attachment";
        QTest::newRow("empty value") << " " << "";
        QTest::newRow("absolute path") << "attachment; filename=\"/tmp/x.txt\"" << "x.txt";
        // A name longer than the file system takes is cut before its extension.
        QTest::newRow("long quoted name keeps its extension")
            << "attachment; filename=\"" + QString(290, u'a') + ".pdf\"" << QString(251, u'a') + ".pdf";
        QTest::newRow("long multi-byte name keeps its extension")
            << "attachment; filename*=UTF-8''" + QStringLiteral("%C3%A9").repeated(200) + ".tar.gz"
            << QString::fromUtf8("é").repeated(126) + ".gz";
        QTest::newRow("long name without extension")
            << "attachment; filename=" + QString(300, u'b') << QString(255, u'b');
        QTest::newRow("inline without name") << "inline; size=20" << "";
        QTest::newRow("path is cut to one name") << "attachment; filename=\"../../.bashrc\"" << ".bashrc";
        QTest::newRow("windows path") << "attachment; filename=\"C:\\\\evil\\\\x.exe\"" << "x.exe";
        QTest::newRow("dot dot alone") << "attachment; filename=\"..\"" << "";
        QTest::newRow("bad utf-8 falls back") << "attachment; filename=\"b.txt\"; filename*=UTF-8''%FF%FE.txt" << "b.txt";
    }
    void nameFromContentDisposition()
    {
        QFETCH(QString, value);
        QFETCH(QString, name);
        QCOMPARE(FileNameFromContentDisposition(value), name);
    }

    void figures_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("below one") << 0.5 << "512 Bytes/Sec";
        QTest::newRow("below ten") << 5.25 << "5.25 KB/Sec";
        QTest::newRow("from ten") << 125.4 << "125 KB/Sec";
    }
    void figures()
    {
        QFETCH(double, rate);
        QFETCH(QString, text);
        QCOMPARE(FormatTransferRate(rate), text);
    }

    void timeLeft_data()
    {
        QTest::addColumn<quint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59") << quint64(59) << "59 sec";
        QTest::newRow("120") << quint64(120) << "2 min";
        QTest::newRow("125") << quint64(125) << "2 min 5 sec";
        QTest::newRow("0") << quint64(0) << "0 sec";
    }
    void timeLeft()
    {
        QFETCH(quint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(FormatTimeLeft(seconds), text);
    }

    void executableDownloads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::newRow("exe") << "setup.exe" << QByteArray("MZ") << true;
        QTest::newRow("EXE upper") << "SETUP.EXE" << QByteArray("MZ") << true;
        QTest::newRow("shell script by content") << "notes" << QByteArray("#!/bin/sh\necho hi\n") << true;
        QTest::newRow("desktop launcher") << "open.desktop" << QByteArray("[Desktop Entry]\n") << true;
        QTest::newRow("elf by content") << "tool" << QByteArray("\x7f" "ELF\x02\x01\x01", 7) << true;
        QTest::newRow("zip archive") << "a.zip" << QByteArray("PK\x03\x04", 4) << false;
        QTest::newRow("text") << "readme.txt" << QByteArray("hello") << false;
    }
    void executableDownloads()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QCOMPARE(IsExecutableDownload(file.fileName()), executable);
    }

    void promptLabels_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("openText");
        QTest::addColumn<QString>("shownSize");
        QTest::newRow("program from the address") << "http://example.org/dl/setup.exe" << "" << ""
                                                  << "setup.exe" << "&Run" << "Unknown";
        QTest::newRow("upper case is not run") << "http://example.org/dl/SETUP.EXE" << "" << "2.0 KB"
                                               << "SETUP.EXE" << "&Open" << "2.0 KB";
        QTest::newRow("server's name wins") << "http://example.org/get?id=3" << "report.pdf" << "500 Bytes"
                                            << "report.pdf" << "&Open" << "500 Bytes";
    }
    void promptLabels()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QFETCH(QString, size);
        QFETCH(QString, shownName);
        QFETCH(QString, openText);
        QFETCH(QString, shownSize);
        CDlgOpenSave prompt(url, name, size);
        CDialogResponder responder;
        QStringList shown;
        bool bold = false;
        responder.setAnswerFunction([&](CDialog& dialog) {
            shown = {dialog.windowTitle(), dialog.GetDlgItemText(1067), dialog.GetDlgItemText(1),
                     dialog.GetDlgItemText(57066), dialog.GetDlgItemText(57067)};
            bold = dialog.GetDlgItem(1064)->font().bold();
            qobject_cast<QPushButton*>(dialog.GetDlgItem(3))->click();
            return -1;
        });
        QCOMPARE(prompt.DoModal(), INT_PTR(IDOK));
        QCOMPARE(shown, (QStringList{QStringLiteral("File Download"), shownName, openText,
                                     QStringLiteral("example.org"), shownSize}));
        QVERIFY(bold);
        QVERIFY(prompt.m_bSave);
        QCOMPARE(prompt.m_bExe, openText == QLatin1String("&Run"));
        QCOMPARE(prompt.m_strName, shownName);
    }

    // A long name is shown shortened: the question and its buttons stay within the screen.
    void promptStaysWithinTheScreen()
    {
        const QString name = QString(290, u'a') + QStringLiteral(".pdf");
        CDlgOpenSave prompt(QStringLiteral("http://example.org/") + name, name, QString());
        CDialogResponder responder;
        int width = 0;
        QString shown;
        QRect cancel;
        responder.setAnswerFunction([&](CDialog& dialog) {
            dialog.adjustSize();
            width = dialog.width();
            shown = qobject_cast<QLabel*>(dialog.GetDlgItem(1067))->text();
            QWidget* button = dialog.GetDlgItem(IDCANCEL);
            cancel = QRect(button->mapTo(&dialog, QPoint(0, 0)), button->size());
            return IDCANCEL;
        });
        QCOMPARE(prompt.DoModal(), INT_PTR(IDCANCEL));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(width <= screen.width(), qPrintable(QString::number(width)));
        QVERIFY(cancel.right() < width);
        QVERIFY(shown.endsWith(QLatin1String(".pdf")));
        QVERIFY(shown.size() < name.size());
        // The whole name is kept for the rest.
        QCOMPARE(prompt.m_strName, name);
    }

    void promptCancel()
    {
        CDlgOpenSave prompt(QStringLiteral("http://example.org/a.bin"), QString(), QString());
        CDialogResponder responder;
        responder.queueAnswer(IDCANCEL);
        QCOMPARE(prompt.DoModal(), INT_PTR(IDCANCEL));
        QVERIFY(!prompt.m_bSave);
    }

    void probe_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sizeText");
        QTest::newRow("2048 with name") << 2048 << true << QByteArray("attachment; filename=\"report.pdf\"")
                                        << "report.pdf" << "2.0 KB";
        QTest::newRow("500 bytes") << 500 << true << QByteArray() << "" << "500 Bytes";
        QTest::newRow("3 MB") << 3145728 << true << QByteArray() << "" << "3.00 MB";
        QTest::newRow("no length") << 4096 << false << QByteArray("attachment; filename=x.bin") << "x.bin" << "";
        QTest::newRow("one block only") << 10 << true << QByteArray() << "" << "10 Bytes";
        QTest::newRow("bare attachment") << 10 << true << QByteArray("attachment") << "attachment" << "10 Bytes";
        QTest::newRow("hostile path") << 10 << true << QByteArray("attachment; filename=\"../../x.txt\"")
                                      << "x.txt" << "10 Bytes";
        QTest::newRow("long quoted name") << 10 << true
                                          << "attachment; filename=\"" + QByteArray(290, 'a') + ".pdf\""
                                          << QString(251, u'a') + ".pdf" << "10 Bytes";
    }
    void probe()
    {
        QFETCH(int, size);
        QFETCH(bool, withLength);
        QFETCH(QByteArray, disposition);
        QFETCH(QString, name);
        QFETCH(QString, sizeText);
        HttpServer server;
        HttpResponse answer = HttpResponse::generated(size);
        if (!withLength)
            answer.withoutContentLength();
        if (!disposition.isEmpty())
            answer.withContentDisposition(disposition);
        server.route(QStringLiteral("/file"), answer);
        CDM_Info info;
        QString gotName;
        QString gotSize;
        QVERIFY(info.Probe(server.url(QStringLiteral("/file")).toString(), gotName, gotSize));
        QCOMPARE(gotName, name);
        QCOMPARE(gotSize, sizeText);
        QVERIFY2(probeFiles().isEmpty(), qPrintable(probeFiles().join(u' ')));
    }

    // A server that sends nothing keeps the probe only for its wait; an error answer not even that.
    void probeWithoutAnswer()
    {
        HttpServer server;
        server.route(QStringLiteral("/silent"), HttpResponse::generated(100000).stallingAfter(0));
        server.addStatus(QStringLiteral("/missing"), 404);
        for (const QString& path : {QStringLiteral("/silent"), QStringLiteral("/missing")}) {
            CDM_Info info;
            info.m_nWaitMs = 500;
            QString name = QStringLiteral("stale");
            QString size = QStringLiteral("stale");
            QVERIFY(info.Probe(server.url(path).toString(), name, size));
            QVERIFY(name.isEmpty());
            QVERIFY(size.isEmpty());
        }
        server.releaseStalled();
        QVERIFY(probeFiles().isEmpty());
    }

    void hookAsksWithWhatTheProbeFound()
    {
        HttpServer server;
        server.route(QStringLiteral("/dl/setup.exe"), HttpResponse::generated(2048));
        server.route(QStringLiteral("/get"), HttpResponse::generated(700).withContentDisposition("attachment; filename=\"r.pdf\""));
        RecordingHost host;
        CCustomDM hook(&host);
        hook.Download(server.url(QStringLiteral("/dl/setup.exe")).toString(), QStringLiteral("http://page.test/"),
                      QStringLiteral("Agent/1"));
        hook.Download(server.url(QStringLiteral("/get")).toString());
        QCOMPARE(host.prompts.size(), 2);
        QCOMPARE(host.prompts[0], (QStringList{server.url(QStringLiteral("/dl/setup.exe")).toString(), QString(),
                                               QStringLiteral("2.0 KB")}));
        QCOMPARE(host.prompts[1][1], QStringLiteral("r.pdf"));
        const orvtest::HttpRequest request = server.requestsFor(QStringLiteral("/dl/setup.exe")).value(0);
        QCOMPARE(request.header("Referer"), QByteArray("http://page.test/"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Agent/1"));
    }
};

ORV_TEST_MAIN(TestDownloadHandOff)
#include "tst_downloadhandoff.moc"
