// Print to a printer as the user does it: File > Print, the print dialog with a printer of the
// print system, its options (Copies, Collate, Reverse) set there, Print. The printer is a queue of
// a private print scheduler (cupsd) started by the test, whose device keeps each job it gets in a
// file with the copies and options the job came with.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "PrintDialogSteps.h"
#include "ProgramProcess.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "view/OrvView.h"

#include <QApplication>
#include <QComboBox>
#include <QLocalSocket>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>

using namespace mainframe_test;
using namespace printsteps;

namespace {

constexpr UINT kPrint = 57607;
const QString kQueue = QStringLiteral("OrvellaTestPrinter");

// Three pages, each one colour over most of its paper: red, green, blue.
const QByteArray kColourPages =
    "<html><head><title>Colours</title><style>div{height:100mm;-webkit-print-color-adjust:exact;"
    "print-color-adjust:exact}</style></head><body><div style=\"background:#f00;break-after:page\"></div>"
    "<div style=\"background:#0f0;break-after:page\"></div><div style=\"background:#00f\"></div></body></html>";

// The device of the queue: each job into "<job>.job" of the folder its address names, with the
// copies and the options it came with beside it. Run by the scheduler as a program of its own.
const QByteArray kCaptureDevice = "#!/bin/sh\n"
                                  "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Job capture\"'; exit 0; fi\n"
                                  "out=${DEVICE_URI#capture:}\n"
                                  "printf '%s' \"$4\" > \"$out/$1.copies\"\n"
                                  "printf '%s' \"$5\" > \"$out/$1.options\"\n"
                                  "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out/$1.part\" || exit 1\n"
                                  "mv \"$out/$1.part\" \"$out/$1.job\"\n";

// The colour most of a page shows: "r", "g" or "b".
QChar pageColour(const QImage& page)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    qint64 sums[3] = {0, 0, 0};
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            sums[0] += qRed(row[x]);
            sums[1] += qGreen(row[x]);
            sums[2] += qBlue(row[x]);
        }
    }
    // White paper adds to all three alike.
    const int most = int(std::max_element(sums, sums + 3) - sums);
    return QLatin1Char("rgb"[most]);
}

// The colours of a PDF's pages in order.
QString pageColours(const QString& pdf)
{
    QPdfDocument document;
    if (document.load(pdf) != QPdfDocument::Error::None)
        return QStringLiteral("unreadable");
    QString colours;
    for (int page = 0; page < document.pageCount(); ++page)
        colours += pageColour(document.render(page, (document.pagePointSize(page) / 4).toSize()));
    return colours;
}

QString findProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                 QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

bool writeFile(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush()
        && file.setPermissions(permissions);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPrinterQueueWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    orvtest::ProgramProcess m_scheduler;
    QString m_folder;
    QString m_jobs;
    QString m_lpadmin;

    // Runs lpadmin against the private scheduler; empty when it succeeded, else what it said.
    QString administer(const QStringList& arguments)
    {
        QProcess lpadmin;
        lpadmin.setProcessChannelMode(QProcess::MergedChannels);
        lpadmin.start(m_lpadmin, arguments);
        if (!lpadmin.waitForFinished(orvtest::kSlowWorkMs))
            return QStringLiteral("lpadmin did not end");
        const QString said = QString::fromLocal8Bit(lpadmin.readAll());
        return lpadmin.exitStatus() == QProcess::NormalExit && lpadmin.exitCode() == 0
                   ? QString()
                   : QStringLiteral("lpadmin %1: %2").arg(arguments.join(u' '), said);
    }

    // The jobs the queue got so far, by their files.
    QStringList jobs() const { return QDir(m_jobs).entryList({QStringLiteral("*.job")}, QDir::Files, QDir::Name); }

private slots:
    void initTestCase()
    {
        const QString cupsd = findProgram(QStringLiteral("cupsd"));
        m_lpadmin = findProgram(QStringLiteral("lpadmin"));
        if (cupsd.isEmpty() || m_lpadmin.isEmpty())
            QSKIP("The print scheduler is not installed (cups-daemon, cups-client; scripts/deps.sh installs them).");

        // The scheduler's own folders: its settings, spool, state and logs, and its programs,
        // of which the device is one.
        m_folder = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/print");
        m_jobs = m_folder + QStringLiteral("/jobs");
        for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp", "jobs", "bin/backend"})
            QVERIFY(QDir().mkpath(m_folder + u'/' + QLatin1String(sub)));
        QVERIFY(QFile::link(QStringLiteral("/usr/lib/cups/daemon"), m_folder + QStringLiteral("/bin/daemon")));
        QVERIFY(writeFile(m_folder + QStringLiteral("/bin/backend/capture"), kCaptureDevice,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString socket = m_folder + QStringLiteral("/cups.sock");
        const QByteArray settings = "Listen " + QFile::encodeName(socket)
                                  + "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        const QByteArray files = "ServerRoot " + QFile::encodeName(m_folder) + "/conf\nServerBin "
                               + QFile::encodeName(m_folder) + "/bin\nRequestRoot " + QFile::encodeName(m_folder)
                               + "/spool\nCacheDir " + QFile::encodeName(m_folder) + "/cache\nStateDir "
                               + QFile::encodeName(m_folder) + "/state\nTempDir " + QFile::encodeName(m_folder)
                               + "/tmp\nPrintcap " + QFile::encodeName(m_folder) + "/printcap\nErrorLog "
                               + QFile::encodeName(m_folder) + "/log/error_log\nAccessLog "
                               + QFile::encodeName(m_folder) + "/log/access_log\nPageLog "
                               + QFile::encodeName(m_folder) + "/log/page_log\n";
        const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                            | QFileDevice::ReadOther;
        QVERIFY(writeFile(m_folder + QStringLiteral("/conf/cupsd.conf"), settings, readable));
        QVERIFY(writeFile(m_folder + QStringLiteral("/conf/cups-files.conf"), files, readable));

        m_scheduler.setProcessChannelMode(QProcess::MergedChannels);
        m_scheduler.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), m_folder + QStringLiteral("/conf/cupsd.conf"),
                                  QStringLiteral("-s"), m_folder + QStringLiteral("/conf/cups-files.conf")});
        QVERIFY2(m_scheduler.waitForStarted(), qPrintable(m_scheduler.errorString()));
        QTRY_VERIFY2(m_scheduler.state() != QProcess::Running || [&socket] {
            QLocalSocket probe;
            probe.connectToServer(socket);
            return probe.waitForConnected(1000);
        }(), qPrintable(readFile(m_folder + QStringLiteral("/log/error_log"))));
        QVERIFY2(m_scheduler.state() == QProcess::Running,
                 qPrintable(m_scheduler.readAll() + readFile(m_folder + QStringLiteral("/log/error_log"))));

        // The print system's clients, this process's included, go to that scheduler only.
        qputenv("CUPS_SERVER", QFile::encodeName(socket));
        const QString made = administer({QStringLiteral("-p"), kQueue, QStringLiteral("-E"), QStringLiteral("-v"),
                                         QStringLiteral("capture:") + m_jobs});
        QVERIFY2(made.isEmpty(), qPrintable(made));
        const QString chosen = administer({QStringLiteral("-d"), kQueue});
        QVERIFY2(chosen.isEmpty(), qPrintable(chosen));
        QCOMPARE(QPrinterInfo::defaultPrinterName(), kQueue);

        m_server.addPage(QStringLiteral("/colours.html"), kColourPages);
        appWithTabs();
    }

    void cleanup() { closeShownDialogs(); }

    // The printer gets the page's pages in the order chosen: the last page first with Reverse.
    // The print system makes the copies of the job it gets and collates them, so the job holds
    // each page once, in that order, and asks for the copies.
    void printerGetsThePagesInTheOrderChosen_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("order");
        QTest::newRow("in order") << false << 1 << QStringLiteral("rgb");
        QTest::newRow("reverse") << true << 1 << QStringLiteral("bgr");
        QTest::newRow("reverse, two copies collated") << true << 2 << QStringLiteral("bgr");
    }
    void printerGetsThePagesInTheOrderChosen()
    {
        QFETCH(bool, reverse);
        QFETCH(int, copies);
        QFETCH(QString, order);
        const QStringList before = jobs();
        ShownFrame run;
        QVERIFY(openTab(m_server.url(QStringLiteral("/colours.html"))));
        QVERIFY(pickFromFileMenu(run.frame, kPrint));
        QPrintDialog* dialog = printDialog();
        QVERIFY(dialog);
        // The dialog proposes the system's printer.
        QComboBox* printers = printerBox(dialog);
        QVERIFY(printers);
        QCOMPARE(printers->currentText(), kQueue);

        // The options, as the user opens them and sets them.
        const Options optionBoxes = openOptions(dialog);
        QVERIFY(optionBoxes.found());
        QTRY_VERIFY(optionBoxes.copies->isVisible() && optionBoxes.reverse->isVisible());
        QVERIFY(optionBoxes.copies->isEnabled() && optionBoxes.reverse->isEnabled());
        typeCopies(optionBoxes.copies, copies);
        QCOMPARE(optionBoxes.copies->value(), copies);
        if (copies > 1)
            setChecked(optionBoxes.collate, true);
        QVERIFY(copies == 1 || optionBoxes.collate->isChecked());
        setChecked(optionBoxes.reverse, reverse);
        QCOMPARE(optionBoxes.reverse->isChecked(), reverse);
        QVERIFY(pressPrint(dialog));

        // The job the printer got.
        QTRY_COMPARE(jobs().size(), before.size() + 1);
        QString job;
        for (const QString& name : jobs())
            if (!before.contains(name))
                job = m_jobs + u'/' + name;
        QCOMPARE(pageColours(job), order);
        const QString stem = job.chopped(QStringLiteral(".job").size());
        QCOMPARE(readFile(stem + QStringLiteral(".copies")), QByteArray::number(copies));
        const QList<QByteArray> options = readFile(stem + QStringLiteral(".options")).split(' ');
        QCOMPARE(options.contains("Collate") || options.contains("Collate=True"), copies > 1);
        // The window answers again once the pages went.
        QTRY_VERIFY(!QApplication::overrideCursor());
    }
};

ORV_TEST_MAIN(TestPrinterQueueWeb)
#include "tst_printerqueue_web.moc"
