#include "SingleInstance.h"

#include "settings/FrameSettings.h"

#include "platform/framework/WinApp.h"
#include "platform/os/LocalMessageChannel.h"
#include "platform/os/NamedMutex.h"
#include "platform/os/NamedSemaphore.h"
#include "platform/os/SharedMemoryBlock.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <optional>

namespace handover {

QString ArgumentToHandOver(const QString& argument, const QString& currentFolder)
{
    if (argument.isEmpty() || argument.contains(QLatin1String("://")) || QDir::isAbsolutePath(argument))
        return argument;
    return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(argument));
}

bool WriteHandOverBlock(void* block, qsizetype blockSize, const QString& argument)
{
    const qsizetype capacity = blockSize / qsizetype(sizeof(char16_t));
    if (!block || argument.size() > kMaxArgumentLength || argument.size() + 1 > capacity)
        return false;
    std::memset(block, 0, static_cast<size_t>(blockSize));
    std::memcpy(block, argument.utf16(), static_cast<size_t>(argument.size()) * sizeof(char16_t));
    return true;
}

QString ReadHandOverBlock(const void* block, qsizetype blockSize)
{
    if (!block || blockSize <= 0)
        return {};
    const qsizetype limit = std::min(blockSize / qsizetype(sizeof(char16_t)), kMaxArgumentLength);
    const auto* bytes = static_cast<const char*>(block);
    QString text;
    for (qsizetype i = 0; i < limit; ++i) {
        char16_t c = 0;
        std::memcpy(&c, bytes + i * qsizetype(sizeof(char16_t)), sizeof(char16_t));
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

} // namespace handover

namespace {

using namespace handover;

enum class HandOver {
    Done,             // the running copy answered
    BlockUnavailable, // nothing sent; the running copy is still asked to come to the front
    NoAnswer,         // the running copy did not answer in time
    Busy,             // another start kept the mutex too long
};

std::optional<quint8> sendToMainWindow(UINT message)
{
    return orv::os::sendLocalMessage(kMainWindowClass, message, 0, QByteArray(), kWaitMs, kWaitMs);
}

HandOver handOverArgument(const QString& argument)
{
    // Taken with the creation and again by the wait, released once: the ownership left ends
    // with this process, so a further start waits until this one has gone.
    static orv::os::NamedMutex mutex(kMutexName);
    if (!mutex.lock(kWaitMs))
        return HandOver::Busy;
    mutex.lock();

    HandOver result = HandOver::BlockUnavailable;
    {
        orv::os::SharedMemoryBlock block(kSharedBlockName);
        if (block.createOrOpen(kSharedBlockSize) && WriteHandOverBlock(block.data(), block.size(), argument))
            result = sendToMainWindow(UM_OPEN_FORWARDED) ? HandOver::Done : HandOver::NoAnswer;
    }
    mutex.unlock();
    // A copy that goes on starting must not keep later starts waiting for its whole life.
    if (result == HandOver::NoAnswer)
        mutex.close();
    return result;
}

} // namespace

BOOL CheckSingleInstance(CWinApp* app, const CCommandLineInfo& cmdInfo)
{
    // Open for the whole life of this copy, also when it runs as a second instance.
    static orv::os::NamedSemaphore semaphore(app && !app->GetAppName().isEmpty() ? app->GetAppName()
                                                                                 : kSemaphoreName);
    if (!semaphore.create() || !semaphore.alreadyExisted() || g_Settings.OneInstance == 0)
        return TRUE;
    semaphore.close();

    if (!orv::os::isLocalMessageServerRunning(kMainWindowClass, kWaitMs))
        return TRUE;

    bool handedOver = false;
    if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen) {
        const QString argument = ArgumentToHandOver(cmdInfo.m_strFileName, QDir::currentPath());
        // Never cut: an argument the block cannot hold starts a copy of its own.
        if (argument.size() > kMaxArgumentLength)
            return TRUE;
        switch (handOverArgument(argument)) {
        case HandOver::Done:
            handedOver = true;
            break;
        case HandOver::BlockUnavailable:
            break;
        case HandOver::NoAnswer:
        case HandOver::Busy:
            return TRUE;
        }
    }

    const bool raised = sendToMainWindow(kRestoreAndRaiseRequest).has_value();
    // Without a hand-over, a running copy that does not answer does not stop this one.
    return handedOver || raised ? FALSE : TRUE;
}
