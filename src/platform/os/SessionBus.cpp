#include "SessionBus.h"

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace orv::os {

namespace {

// The bus library connects to $XDG_RUNTIME_DIR/bus when it is a socket of this user.
bool userBusRuns()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // A relative folder is no runtime folder (the XDG rules ignore it).
    if (!runtime.startsWith('/'))
        return false;
    const QByteArray path = runtime + "/bus";
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace

void nameNoSessionBusWhereNoneRuns()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || userBusRuns())
        return;
    // An address of no known kind: refused when it is parsed, before any connection or launch.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

} // namespace orv::os
