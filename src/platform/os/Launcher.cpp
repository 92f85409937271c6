#include "Launcher.h"

#include "UnaskedWindows.h"

#include "PathNames.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace orv::os {

namespace {
LaunchRecorder* g_recorder = nullptr; // test hook only
}

LaunchRecorder::LaunchRecorder()
    : m_previous(g_recorder)
{
    g_recorder = this;
}

LaunchRecorder::~LaunchRecorder() { g_recorder = m_previous; }

bool LaunchRecorder::record(const LaunchRequest& request)
{
    m_requests.append(request);
    return m_result;
}

bool startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder, qint64* pid,
                  const QStringList& environment)
{
    if (pid)
        *pid = 0;
    // A bare name is looked up on the search path by the system; a path is resolved here.
    const bool bare = !program.contains(QLatin1Char('/')) && !program.contains(QLatin1Char('\\'));
    const QString resolved = bare ? program : resolvePath(program);
    if (resolved.isEmpty())
        return false;
    LaunchRequest request;
    request.kind = LaunchRequest::Kind::Program;
    request.program = resolved;
    request.arguments = arguments;
    request.workingFolder = workingFolder;
    request.environment = environment;
    if (g_recorder)
        return g_recorder->record(request);
    QProcess process;
    process.setProgram(resolved);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    // Without entries of its own the program inherits this process's environment unchanged.
    if (!environment.isEmpty()) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment) {
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            if (equals > 0)
                variables.insert(entry.left(equals), entry.mid(equals + 1));
        }
        process.setProcessEnvironment(variables);
    }
    return process.startDetached(pid);
}

bool openDocument(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    LaunchRequest request;
    request.kind = LaunchRequest::Kind::Document;
    request.url = url;
    if (g_recorder)
        return g_recorder->record(request);
    return QDesktopServices::openUrl(url);
}

bool openLocalFile(const QString& path)
{
    const QString resolved = resolvePath(path);
    if (resolved.isEmpty())
        return false;
    return openDocument(QUrl::fromLocalFile(resolved));
}

void openDocumentReporting(const QUrl& url, std::function<void(bool opened)> done)
{
    if (!done)
        done = [](bool) {};
    if (!url.isValid() || url.isEmpty()) {
        done(false);
        return;
    }
    if (g_recorder) {
        LaunchRequest request;
        request.kind = LaunchRequest::Kind::Document;
        request.url = url;
        done(g_recorder->record(request));
        return;
    }
    // The desktop's opener starts without a fault even when nothing opens such a document; only
    // its exit status tells.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        done(QDesktopServices::openUrl(url));
        return;
    }
    // Without a parent: a handler the opener waits for goes on after the program ends.
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The report comes when the opener ends, whatever the user is doing by then.
    QObject::connect(process, &QProcess::finished, process, [process, done](int code, QProcess::ExitStatus status) {
        const UnaskedWork unasked;
        done(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        const UnaskedWork unasked;
        done(false);
        process->deleteLater();
    });
    process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
}

} // namespace orv::os
