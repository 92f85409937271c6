#include "Launcher.h"

#include "PathNames.h"

#include <QDesktopServices>
#include <QProcess>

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

bool startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder, qint64* pid)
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
    if (g_recorder)
        return g_recorder->record(request);
    return QProcess::startDetached(resolved, arguments, workingFolder, pid);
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

} // namespace orv::os
