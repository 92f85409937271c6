// Second process for the os layer's tests. Every mode prints one line when it is ready and
// then waits for a line on standard input (or to be killed).
#include "platform/os/FileLock.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/LocalMessageChannel.h"
#include "platform/os/NamedMutex.h"
#include "platform/os/NamedSemaphore.h"
#include "platform/os/Processes.h"
#include "platform/os/SharedMemoryBlock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void waitForInput()
{
    std::string line;
    std::getline(std::cin, line);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);

    if (mode == QLatin1String("semaphore")) {
        orv::os::NamedSemaphore semaphore(args.value(1));
        if (!semaphore.create())
            return 2;
        say(semaphore.alreadyExisted() ? "existed" : "created");
        waitForInput();
        return 0;
    }
    if (mode == QLatin1String("mutex")) {
        orv::os::NamedMutex mutex(args.value(1));
        if (!mutex.lock(5000))
            return 2;
        say("owned");
        waitForInput();
        return 0;
    }
    if (mode == QLatin1String("shm")) {
        orv::os::SharedMemoryBlock block(args.value(1));
        if (!block.createOrOpen(args.value(2).toLongLong()))
            return 2;
        const QByteArray text = args.value(3).toUtf8();
        std::memcpy(block.data(), text.constData(), std::min<qsizetype>(text.size(), block.size()));
        say(block.alreadyExisted() ? "existed" : "created");
        waitForInput();
        return 0;
    }
    if (mode == QLatin1String("shm-fill")) {
        // Makes a block and fills it to its end, as a hand-over writes its argument; says
        // whether the block was refused.
        orv::os::SharedMemoryBlock block(args.value(1));
        if (!block.createOrOpen(args.value(2).toLongLong())) {
            say("refused");
            return 0;
        }
        std::memset(block.data(), 'x', size_t(block.size()));
        say("filled");
        return 0;
    }
    if (mode == QLatin1String("server") || mode == QLatin1String("server-quiet") || mode == QLatin1String("server-slow")) {
        // server-slow <class> <ms> working|asleep: each request takes that long before its
        // answer, the main thread working all along or asleep.
        const int slowMs = mode == QLatin1String("server-slow") ? args.value(2).toInt() : 0;
        const bool working = args.value(3) == QLatin1String("working");
        orv::os::LocalMessageServer server;
        server.setHandler([slowMs, working](UINT message, WPARAM wParam, const QByteArray& payload) -> LRESULT {
            say(QByteArray::number(message) + ' ' + QByteArray::number(quint64(wParam)) + ' ' + payload);
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < slowMs) {
                if (!working)
                    QThread::msleep(ulong(slowMs));
            }
            return static_cast<LRESULT>(payload.size());
        });
        // A class another live server has: "waiting", then "listening" once it is this one's.
        const bool listening = server.listen(args.value(1));
        if (!listening && !server.isWaitingToListen())
            return 2;
        QObject::connect(&server, &orv::os::LocalMessageServer::listeningStarted, [] { say("listening"); });
        say(listening ? "listening" : "waiting");
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        return app.exec();
    }
    if (mode == QLatin1String("send")) {
        // Says whether a window listening under the class name answered.
        const auto answer = orv::os::sendLocalMessage(args.value(1), 1034, 0, "hello", 2000, 60000);
        say(answer ? "answered" : "nobody");
        return 0;
    }
    if (mode == QLatin1String("slow-write")) {
        // Replaces the file through a temporary one, and stops halfway until killed.
        QSaveFile file(args.value(1));
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        file.write(QByteArray(4096, 'n'));
        file.flush();
        say("writing");
        waitForInput();
        file.write(QByteArray(4096, 'n'));
        return file.commit() ? 0 : 3;
    }
    if (mode == QLatin1String("write-args")) {
        QFile out(args.value(1));
        if (!out.open(QIODevice::WriteOnly))
            return 2;
        out.write(args.mid(2).join(QLatin1Char('\n')).toUtf8());
        return 0;
    }
    if (mode == QLatin1String("wait")) {
        say("waiting");
        waitForInput();
        return 0;
    }
    if (mode == QLatin1String("module-path")) {
        // The program's path as it reads once told (its file may have been replaced meanwhile).
        say("ready");
        waitForInput();
        say(QFile::encodeName(orv::os::modulePath()));
        return 0;
    }
    if (mode == QLatin1String("terminate-self")) {
        // Ends every copy named like this executable, itself included, when told to.
        say("ready");
        waitForInput();
        const QString own = orv::os::executableFileName(orv::os::modulePath());
        orv::os::terminateProcessesByFileName(own, orv::os::SelfPolicy::Include);
        return 4; // not reached when this process was ended in its turn
    }
    return 1;
}
