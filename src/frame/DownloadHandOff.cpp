/*
 * Keeps one process-wide prompt runner set by SetDownloadPromptRunner. When no runner is set,
 * RunDownloadPrompt answers Cancel. OpenActionFor downloads first when the file is a program or
 * the address ends in ".zip", ".rar" or ".arj".
 */
#include "DownloadHandOff.h"

namespace {
DownloadPromptRunner& promptRunner()
{
    static DownloadPromptRunner runner;
    return runner;
}
} // namespace

void SetDownloadPromptRunner(DownloadPromptRunner runner)
{
    promptRunner() = std::move(runner);
}

DownloadChoice RunDownloadPrompt(const QString& url, const QString& fileName, const QString& sizeText, bool* program)
{
    return promptRunner() ? promptRunner()(url, fileName, sizeText, program) : DownloadChoice::Cancel;
}

OpenAction OpenActionFor(const QString& url, bool program)
{
    const QString ending = url.right(4);
    if (program || ending == QLatin1String(".zip") || ending == QLatin1String(".rar") || ending == QLatin1String(".arj"))
        return OpenAction::DownloadFirst;
    return OpenAction::OpenInTab;
}
