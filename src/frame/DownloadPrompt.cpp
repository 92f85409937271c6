#include "DownloadPrompt.h"

#include "downloads/DlgOpenSave.h"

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
    if (promptRunner())
        return promptRunner()(url, fileName, sizeText, program);
    CDlgOpenSave prompt(url, fileName, sizeText);
    if (prompt.DoModal() != IDOK)
        return DownloadChoice::Cancel;
    *program = prompt.m_bExe;
    return prompt.m_bSave ? DownloadChoice::Save : DownloadChoice::Open;
}

OpenAction OpenActionFor(const QString& url, bool program)
{
    const QString ending = url.right(4);
    if (program || ending == QLatin1String(".zip") || ending == QLatin1String(".rar") || ending == QLatin1String(".arj"))
        return OpenAction::DownloadFirst;
    return OpenAction::OpenInTab;
}
