#include "CloseAfterShow.h"
#include "LoadTimeObjects.h"
#include "RestartAfterShow.h"
#include "SessionEnd.h"
#include "StartupWarmUp.h"

#include "OrvApp.h"

#include "platform/os/KnownFolders.h"
#include "platform/os/SessionBus.h"
#include "view/ContentFilter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// Mesa keeps compiled shaders in files of the user's cache folder; reading them back saves
// compiling every shader again at each start. The index it maps into memory is made at its first
// use: on a disk without room a page of it cannot be filled and the process dies of SIGBUS, at the
// start or later. So the cache stays off where its disk lacks room or cannot be written, and
// wherever the user switched it off.
void keepShaderCacheOffFullDisk()
{
    if (qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE"))
        return;
    QString folder = qEnvironmentVariable("MESA_SHADER_CACHE_DIR", qEnvironmentVariable("MESA_GLSL_CACHE_DIR"));
    if (folder.isEmpty()) {
        const QString base = qEnvironmentVariable("XDG_CACHE_HOME", QDir::homePath() + QStringLiteral("/.cache"));
        folder = base + QStringLiteral("/mesa_shader_cache");
    }
    // The nearest folder that exists is on the disk the cache would be made on.
    QFileInfo existing(folder);
    while (!existing.exists() && existing.absolutePath() != existing.absoluteFilePath())
        existing = QFileInfo(existing.absolutePath());
    constexpr qint64 RoomNeeded = qint64(64) * 1024 * 1024;
    const QStorageInfo disk(existing.absoluteFilePath());
    if (!existing.isWritable() || !disk.isValid() || disk.isReadOnly() || disk.bytesAvailable() < RoomNeeded)
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}

} // namespace

int main(int argc, char** argv)
{
    // A desktop's session end may come while the start is still loading: from here on it waits
    // for the application object instead of killing the process.
    CatchSessionEndSignals();
    // While this is the process's one thread.
    orv::os::ignoreRelativeXdgFolders();
    orv::os::makeHomeAbsolute();
    orv::os::nameNoSessionBusWhereNoneRuns();
    keepShaderCacheOffFullDisk();
    // The engine takes the program's own schemes before the application object exists.
    RegisterContentFilterScheme();
    QApplication qtApp(argc, argv);
    StartupWarmUp warmUp;
    QApplication::setApplicationName(QStringLiteral("Orvella"));

    if (ExitIfRestartedForTest())
        return 3;
    LoadTimeObjects loadTimeObjects;
    COrvApp app;
    InstallSessionEndSignals(app);
    InstallCloseAfterShow(app);
    InstallRestartAfterShow(app);
    return app.Execute();
}
