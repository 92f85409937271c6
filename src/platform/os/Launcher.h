#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace orv::os {

// Starting programs and opening documents. Programs start with an argument list, never through
// a shell; files and addresses open through the desktop's handler.

struct LaunchRequest
{
    enum class Kind { Program, Document };
    Kind kind = Kind::Program;
    QString program;
    QStringList arguments;
    QString workingFolder;
    QStringList environment; // "NAME=value" entries set for the program over this process's
    QUrl url;
};

// Starts the program detached. False when it could not be started. With pid, the started
// process's id is stored there (0 when it is not known). The program gets this process's
// environment with the "NAME=value" entries of `environment` set over it.
bool startProgram(const QString& program, const QStringList& arguments,
                  const QString& workingFolder = {}, qint64* pid = nullptr,
                  const QStringList& environment = {});

// Opens an address or a file with the desktop's handler for it.
bool openDocument(const QUrl& url);
bool openLocalFile(const QString& path);
// Opens as openDocument() does and tells, once it is known, whether a program of the desktop
// took the document (false: nothing here opens it). The answer comes from the event loop.
void openDocumentReporting(const QUrl& url, std::function<void(bool opened)> done);

// While an object of this class exists, nothing is started or opened: every request is
// recorded and answered with result(). For tests.
class LaunchRecorder
{
public:
    LaunchRecorder();
    ~LaunchRecorder();
    LaunchRecorder(const LaunchRecorder&) = delete;
    LaunchRecorder& operator=(const LaunchRecorder&) = delete;

    const QList<LaunchRequest>& requests() const { return m_requests; }
    void clear() { m_requests.clear(); }
    void setResult(bool result) { m_result = result; }
    bool result() const { return m_result; }
    bool record(const LaunchRequest& request);

private:
    QList<LaunchRequest> m_requests;
    bool m_result = true;
    LaunchRecorder* m_previous = nullptr;
};

} // namespace orv::os
