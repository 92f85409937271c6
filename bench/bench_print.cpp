// Print Preview and Print of a page: the time until the preview shows its first page and the peak
// memory of the browser process meanwhile, for a one-screen page, a page of about twenty printed
// pages and one of about 650, and printing the twenty-page page to a PDF file. For the longest
// page also the time from the end of "Preparing pages…" to the first page shown, the memory left
// once the preview closed, and the longest time the window did not answer (a menu waits that
// long). The yardstick is the engine's own PDF output of the same page in the same kind of
// process. The preview's first page counts when the PDF view drew it (Qt's print preview dialog:
// when it holds its pages). Every measurement runs in a fresh process of its own; a run that
// passes the time or memory bound is ended and counted at it.
//
//   bench_print [runs, default 3]
//
// ORV_BENCH_PRINT_BASELINE=<another build's bench_print> measures that build too, alternated.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "view/OrvView.h"
#include "platform/framework/WindowMessages.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPdfPageRenderer>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPrinter>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kTimeLimitMs = 90000;
constexpr double kMemoryLimitMb = 3000;

QByteArray shortPage()
{
    return "<html><head><title>Short page</title></head><body><h1>One screen</h1>"
           "<p>A page that fits on one screen, with a little text to lay out and print.</p></body></html>";
}

QByteArray longPage(int paragraphs)
{
    QByteArray body = "<html><head><title>Long page</title></head><body><h1>Many paragraphs</h1>";
    for (int i = 0; i < paragraphs; ++i)
        body += "<p>Paragraph " + QByteArray::number(i)
                + ": a line of text that the printer lays out in the width of the page.</p>";
    return body + "</body></html>";
}

double statusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

double rssMbOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The peak resident size counts from here on.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

bool pdfComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    file.seek(file.size() - 16);
    return file.read(16).contains("%%EOF");
}

struct Measured
{
    double before = 0;          // resident MiB before the command
    double preparedMs = -1;     // "Preparing pages…" gone
    double shownMs = -1;        // the first page shown
    double peakMb = -1;         // peak growth until the preview closed
    double afterCloseMb = -1;   // growth left once the preview closed
    double longestGapMs = 0;    // the longest time the window's thread did not answer
};

void report(double ms, const Measured& m, const QString& pdf = {})
{
    int text = -1;
    if (!pdf.isEmpty()) {
        QFile file(pdf);
        text = file.open(QIODevice::ReadOnly) && file.readAll().contains("/Font") ? 1 : 0;
    }
    const double peak = m.peakMb >= 0 ? m.peakMb : statusMb("VmHWM:") - m.before;
    const double sincePrepared = m.preparedMs >= 0 && m.shownMs >= 0 ? m.shownMs - m.preparedMs : -1;
    std::printf("RESULT %.1f %.1f %d %.1f %.1f %.1f\n", ms, peak, text, sincePrepared, m.afterCloseMb, m.longestGapMs);
    std::fflush(stdout);
    std::_Exit(0);
}



// One measurement in this process: "floor", "preview", "preview-close" (the preview shown a while,
// scrolled, then closed) or "print" of the address.
int measure(int argc, char** argv, const QString& what, const QUrl& address)
{
    QApplication app(argc, argv);
    mainframe_test::appWithTabs();
    mainframe_test::ShownFrame run;
    COrvView* view = mainframe_test::openTab(address);
    if (!run.created || !view)
        return 2;
    // Let the engine's first paints and start-up work settle.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    QTemporaryDir dir;
    Measured m;
    m.before = statusMb("VmRSS:");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    // The window's thread answers a menu no later than this timer's next tick.
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        m.longestGapMs = std::max(m.longestGapMs, double(sinceTick.elapsed()));
        sinceTick.restart();
    });
    tick.start();
    QTimer poll;
    poll.setInterval(5);
    QString printed;
    QPointer<QWidget> preview;
    bool closing = false;
    const auto shown = [&] {
        if (m.shownMs >= 0)
            return;
        m.shownMs = double(clock.elapsed());
        if (what != QLatin1String("preview-close")) {
            report(m.shownMs, m);
            return;
        }
        // Shown a while and scrolled through its first pages, then closed.
        closing = true;
        auto* scroller = preview->findChild<QAbstractScrollArea*>();
        for (int step = 1; step <= 8; ++step)
            QTimer::singleShot(250 * step, preview, [preview, scroller] {
                if (scroller)
                    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->value() + scroller->viewport()->height());
            });
        QTimer::singleShot(3000, preview, [&] {
            m.peakMb = statusMb("VmHWM:") - m.before;
            preview->close();
            if (auto* dialog = qobject_cast<QDialog*>(preview.data()))
                dialog->reject();
            QTimer::singleShot(2000, &app, [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                m.afterCloseMb = statusMb("VmRSS:") - m.before;
                report(m.shownMs, m);
            });
        });
    };
    // "Preparing pages…" ends when its window hides, whatever runs right after; a preview is
    // watched from its show on, before it draws anything.
    struct WindowWatch : QObject
    {
        std::function<void(QWidget*)> shown;
        std::function<void()> preparedHidden;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow()) {
                auto* progress = qobject_cast<QProgressDialog*>(widget);
                if (event->type() == QEvent::Hide && progress && progress->labelText() == QStringLiteral("Preparing pages…"))
                    preparedHidden();
                if (event->type() == QEvent::Show && !progress)
                    shown(widget);
            }
            return QObject::eventFilter(watched, event);
        }
    } watch;
    watch.preparedHidden = [&] {
        if (m.preparedMs < 0)
            m.preparedMs = double(clock.elapsed());
    };
    watch.shown = [&](QWidget* window) {
        if (closing || preview)
            return;
        if (auto* renderer = window->findChild<QPdfPageRenderer*>()) {
            preview = window;
            QObject::connect(renderer, &QPdfPageRenderer::pageRendered, window, [&] { shown(); });
        } else if (qobject_cast<QPrintPreviewDialog*>(window)) {
            preview = window;
        }
    };
    app.installEventFilter(&watch);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(top); dialog && dialog->isVisible() && printed.isEmpty()) {
                dialog->accept();
                printed = dialog->printer()->outputFileName();
            }
        }
        if (!closing && preview && qobject_cast<QPrintPreviewDialog*>(preview.data())) {
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            if (widget && widget->pageCount() > 0)
                shown();
        }
        if (!printed.isEmpty() && pdfComplete(printed))
            report(double(clock.elapsed()), m, printed);
    });
    poll.start();
    if (what == QLatin1String("floor")) {
        const QString pdf = dir.filePath(QStringLiteral("floor.pdf"));
        view->GetBrowserApp()->PrintToPdf(pdf, [&](bool) { report(double(clock.elapsed()), m, pdf); });
    } else {
        run.frame->SendMessage(WM_COMMAND, what == QLatin1String("print") ? 57607 : 57609, 0);
    }
    return app.exec();
}

struct Outcome
{
    double ms = -1;
    double mb = -1;
    int text = -1;
    double sincePrepared = -1;
    double afterClose = -1;
    double longestGap = -1;
    bool bounded = false;
};

// Runs one measurement in a fresh process, ended at the time or memory bound.
Outcome runOne(const QString& program, const QString& what, const QUrl& address)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("--measure"), what, address.toString()});
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    Outcome outcome;
    if (!process.waitForStarted(10000))
        return outcome;
    QElapsedTimer clock;
    clock.start();
    double peak = 0;
    while (!process.waitForFinished(50)) {
        peak = std::max(peak, rssMbOf(process.processId()));
        if (clock.elapsed() > kTimeLimitMs || peak > kMemoryLimitMb) {
            outcome.bounded = true;
            outcome.ms = double(clock.elapsed());
            outcome.mb = peak;
            ::kill(pid_t(process.processId()), SIGKILL);
            process.waitForFinished(10000);
            return outcome;
        }
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 7 && fields.at(0) == "RESULT") {
            outcome.ms = fields.at(1).toDouble();
            outcome.mb = fields.at(2).toDouble();
            outcome.text = fields.at(3).toInt();
            outcome.sincePrepared = fields.at(4).toDouble();
            outcome.afterClose = fields.at(5).toDouble();
            outcome.longestGap = fields.at(6).toDouble();
        }
    }
    return outcome;
}

double medianOf(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void goal(const char* what, double measured, const char* target)
{
    std::printf("GOAL|%s|%.2f|%s\n", what, measured, target);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    orvtest::TestEnvironment environment;
    if (argc > 3 && qstrcmp(argv[1], "--measure") == 0)
        return measure(argc, argv, QString::fromLocal8Bit(argv[2]), QUrl(QString::fromLocal8Bit(argv[3])));

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/short.html"), shortPage());
    server.addPage(QStringLiteral("/long.html"), longPage(400));
    server.addPage(QStringLiteral("/longest.html"), longPage(20000));
    const QUrl shortUrl = server.url(QStringLiteral("/short.html"));
    const QUrl longUrl = server.url(QStringLiteral("/long.html"));
    const QUrl longestUrl = server.url(QStringLiteral("/longest.html"));

    struct Build
    {
        QString name;
        QString path;
    };
    QList<Build> builds{{QStringLiteral("Orvella"), QCoreApplication::applicationFilePath()}};
    const QString baseline = qEnvironmentVariable("ORV_BENCH_PRINT_BASELINE");
    if (!baseline.isEmpty())
        builds.append({QStringLiteral("Orvella baseline"), baseline});
    struct Case
    {
        const char* label;
        const char* what;
        QUrl address;
    };
    const QList<Case> cases{{"engine PDF, one-screen page", "floor", shortUrl},
                            {"Print Preview, one-screen page", "preview", shortUrl},
                            {"engine PDF, 20-page page", "floor", longUrl},
                            {"Print Preview, 20-page page", "preview", longUrl},
                            {"Print to a PDF file, 20-page page", "print", longUrl},
                            {"Print Preview, 646-page page", "preview-close", longestUrl}};

    // results[build][case]
    QList<QList<QList<Outcome>>> results(builds.size(), QList<QList<Outcome>>(cases.size()));
    for (int run = 0; run < runs; ++run)
        for (qsizetype c = 0; c < cases.size(); ++c)
            for (qsizetype b = 0; b < builds.size(); ++b) {
                // The floor is the engine's and the same in every build: measured once per run.
                if (b > 0 && qstrcmp(cases.at(c).what, "floor") == 0)
                    continue;
                results[b][c].append(runOne(builds.at(b).path, QString::fromLatin1(cases.at(c).what), cases.at(c).address));
            }

    const auto ms = [&](qsizetype b, qsizetype c) {
        QList<double> v;
        for (const Outcome& o : results.at(b).at(c))
            v.append(o.ms);
        return medianOf(v);
    };
    const auto mb = [&](qsizetype b, qsizetype c) {
        double worst = -1;
        for (const Outcome& o : results.at(b).at(c))
            worst = std::max(worst, o.mb);
        return worst;
    };
    // The worst of a field over the runs of a case.
    const auto worst = [&](qsizetype b, qsizetype c, double Outcome::*field) {
        double value = -1;
        for (const Outcome& o : results.at(b).at(c))
            value = std::max(value, o.*field);
        return value;
    };
    const auto bounded = [&](qsizetype b, qsizetype c) {
        return std::any_of(results.at(b).at(c).begin(), results.at(b).at(c).end(), [](const Outcome& o) { return o.bounded; });
    };
    std::printf("Printing, median time of %d runs and the largest memory growth of the process:\n", runs);
    for (qsizetype b = 0; b < builds.size(); ++b)
        for (qsizetype c = 0; c < cases.size(); ++c) {
            if (results.at(b).at(c).isEmpty())
                continue;
            std::printf("  %-18s %-36s %9.0f ms %8.0f MiB%s\n", qPrintable(builds.at(b).name), cases.at(c).label,
                        ms(b, c), mb(b, c), bounded(b, c) ? "  (ended at the bound)" : "");
        }
    const double shortFloor = ms(0, 0);
    const double longFloor = ms(0, 2);
    for (qsizetype b = 0; b < builds.size(); ++b) {
        const QByteArray who = b == 0 ? QByteArray() : QByteArray(" (baseline)");
        goal(qPrintable(QStringLiteral("Print Preview, one-screen page, x engine PDF%1").arg(QString::fromLatin1(who))),
             ms(b, 1) / shortFloor, "<= 1.5");
        goal(qPrintable(QStringLiteral("Print Preview, one-screen page, MiB over before%1").arg(QString::fromLatin1(who))),
             mb(b, 1), "< 150");
        goal(qPrintable(QStringLiteral("Print Preview, 20-page page, x engine PDF%1").arg(QString::fromLatin1(who))),
             ms(b, 3) / longFloor, "<= 2");
        goal(qPrintable(QStringLiteral("Print Preview, 20-page page, first page shown, s%1").arg(QString::fromLatin1(who))),
             ms(b, 3) / 1000.0, "<= 3");
        goal(qPrintable(QStringLiteral("Print Preview, 20-page page, MiB over before%1").arg(QString::fromLatin1(who))),
             mb(b, 3), "< 400");
        goal(qPrintable(QStringLiteral("Print to PDF file, 20-page page, MiB over before%1").arg(QString::fromLatin1(who))),
             mb(b, 4), "< 400");
        int text = 1;
        for (const Outcome& o : results.at(b).at(4))
            text = std::min(text, o.text);
        goal(qPrintable(QStringLiteral("Print to PDF file, text as text (1 yes)%1").arg(QString::fromLatin1(who))),
             text, "1");
    }
    for (qsizetype b = 0; b < builds.size(); ++b) {
        const QByteArray who = b == 0 ? QByteArray() : QByteArray(" (baseline)");
        const auto name = [&](const char* what) { return QByteArray(what) + who; };
        goal(name("Print Preview, 646-page page, first page after preparing, s"), worst(b, 5, &Outcome::sincePrepared) / 1000.0,
             "<= 3");
        goal(name("Print Preview, 646-page page, MiB over before"), mb(b, 5), "<= 400");
        goal(name("Print Preview, 646-page page, MiB over before after closing"), worst(b, 5, &Outcome::afterClose), "<= 50");
        goal(name("Print Preview, 646-page page, longest time without answer, ms"), worst(b, 5, &Outcome::longestGap),
             "<= 200");
    }
    std::printf("  (engine PDF of the 20-page page: %.0f ms)\n", longFloor);
    return 0;
}
