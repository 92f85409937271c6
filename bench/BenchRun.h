#pragma once

// Running a browser program against a local page for the start-up and memory benchmarks: the
// page reports its own load to the server, the program and every process it started are measured
// and ended together.

#include "HttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <unistd.h>

namespace bench {

inline qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Serves "/page.html": a small page that requests "/done" once its load event ran.
class LoadReporter
{
public:
    LoadReporter()
    {
        m_server.route(QStringLiteral("/page.html"),
                       orvtest::HttpResponse::ok("<html><head><title>Bench page</title></head><body>"
                                                 "<h1>Bench page</h1><p>Some text to lay out.</p>"
                                                 "<script>addEventListener('load', function() {"
                                                 " new Image().src = '/done' + location.search; });</script>"
                                                 "</body></html>"));
        m_server.route(QStringLiteral("/done"), [this](const orvtest::HttpRequest& request) {
            const qint64 now = nowNs();
            {
                QMutexLocker locker(&m_lock);
                const qsizetype at = request.query.indexOf(QLatin1String("tab="));
                if (at >= 0)
                    m_tabDoneNs.insert(request.query.mid(at + 4).toInt(), now);
            }
            m_lastDoneNs = now;
            ++m_done;
            return orvtest::HttpResponse::withStatus(204);
        });
    }

    QString pageUrl(int tab) const
    {
        return m_server.url(QStringLiteral("/page.html?tab=%1").arg(tab)).toString();
    }
    void reset()
    {
        QMutexLocker locker(&m_lock);
        m_tabDoneNs.clear();
        m_done = 0;
    }
    int done() const { return m_done; }
    qint64 lastDoneNs() const { return m_lastDoneNs; }
    // When the tab's page reported its load; 0 when it has not.
    qint64 tabDoneNs(int tab) const
    {
        QMutexLocker locker(&m_lock);
        return m_tabDoneNs.value(tab);
    }

private:
    orvtest::HttpServer m_server;
    std::atomic<int> m_done{0};
    std::atomic<qint64> m_lastDoneNs{0};
    mutable QMutex m_lock;
    QHash<int, qint64> m_tabDoneNs;
};

inline QByteArray commandLine(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline pid_t parentOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // "pid (name) state ppid ...": the name may hold blanks, so read after its last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? pid_t(fields.at(1).toInt()) : 0;
}

// The process and every process below it, by parent links in /proc.
inline QList<pid_t> processTree(pid_t root)
{
    QHash<pid_t, QList<pid_t>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (!ok)
            continue;
        if (const pid_t parent = parentOf(pid))
            children[parent].append(pid);
    }
    QList<pid_t> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += children.value(tree.at(i));
    return tree;
}

// The sum of the processes' values of one field of smaps_rollup, in KiB.
inline qint64 rollupKiB(const QList<pid_t>& pids, const QByteArray& field)
{
    qint64 total = 0;
    for (pid_t pid : pids) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            if (line.startsWith(field + ':'))
                total += line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
        }
    }
    return total;
}

// Proportional set size of the processes, in KiB.
inline qint64 pssKiB(const QList<pid_t>& pids)
{
    return rollupKiB(pids, "Pss");
}

// Memory the processes hold alone (unique set size), in KiB: what ending them gives back, which
// other programs using the same libraries do not change.
inline qint64 ussKiB(const QList<pid_t>& pids)
{
    return rollupKiB(pids, "Private_Clean") + rollupKiB(pids, "Private_Dirty");
}

// The kind of one of the program's processes: "browser" for the program itself, else the engine's
// "--type=" ("renderer", "zygote", "gpu-process", "utility"). A process a zygote forked that still
// carries its zygote's command line is a "renderer" of the sandboxed zygote or a "utility
// (forked)" of the unsandboxed one.
inline QString processKind(pid_t pid)
{
    const QByteArray command = commandLine(pid);
    // The engine may write its processes' arguments over as one line with blanks.
    QByteArray type;
    if (const qsizetype at = command.indexOf("--type="); at >= 0) {
        qsizetype end = at + 7;
        while (end < command.size() && command.at(end) != '\0' && command.at(end) != ' ')
            ++end;
        type = command.mid(at + 7, end - at - 7);
    }
    if (type.isEmpty())
        return QStringLiteral("browser");
    if (type == "zygote" && commandLine(parentOf(pid)) == command)
        return command.contains("--no-zygote-sandbox") ? QStringLiteral("utility (forked)")
                                                       : QStringLiteral("renderer");
    return QString::fromLatin1(type);
}

// PSS and USS in KiB and the number of processes, for one kind of process.
struct KindMemory
{
    qint64 pssKiB = 0;
    qint64 ussKiB = 0;
    int processes = 0;
};

// The processes' PSS by kind (see processKind).
inline QMap<QString, KindMemory> pssByKind(const QList<pid_t>& pids)
{
    QMap<QString, KindMemory> kinds;
    for (pid_t pid : pids) {
        KindMemory& kind = kinds[processKind(pid)];
        kind.pssKiB += pssKiB({pid});
        kind.ussKiB += ussKiB({pid});
        ++kind.processes;
    }
    return kinds;
}

struct Program
{
    QString name;
    QString path;
    QStringList arguments;
    QProcessEnvironment environment;
};

// Starts the program, waits until the page reported `loads` loads, runs `measure` and ends the
// program with all its processes. The time from the start to the last load in ms, or -1.
// `started`, when given, receives the start in nowNs() terms.
template <typename Measure>
double runUntilLoaded(const Program& program, LoadReporter& reporter, int loads, Measure measure,
                      qint64* startedNs = nullptr)
{
    reporter.reset();
    QProcess process;
    process.setProgram(program.path);
    process.setArguments(program.arguments);
    process.setProcessEnvironment(program.environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = nowNs();
    if (startedNs)
        *startedNs = started;
    process.start();
    if (!process.waitForStarted(10000))
        return -1;
    QElapsedTimer timeout;
    timeout.start();
    while (reporter.done() < loads && timeout.elapsed() < 60000 && process.state() == QProcess::Running)
        QThread::msleep(1);
    const bool loaded = reporter.done() >= loads;
    const double ms = loaded ? double(reporter.lastDoneNs() - started) / 1e6 : -1.0;
    if (loaded)
        measure(pid_t(process.processId()));
    const QList<pid_t> tree = processTree(pid_t(process.processId()));
    for (pid_t pid : tree)
        ::kill(pid, SIGKILL);
    process.waitForFinished(10000);
    return ms;
}

// One line per goal of the benchmarks, gathered by scripts/bench.sh into its summary:
// "GOAL|what|measured|goal". Nothing passes or fails on it.
inline void printGoal(const char* what, double measured, const char* goal)
{
    std::printf("GOAL|%s|%.2f|%s\n", what, measured, goal);
    std::fflush(stdout);
}

inline double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2.0;
}

} // namespace bench
