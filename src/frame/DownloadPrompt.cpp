/*
 * Keeps one process-wide prompt runner. When it is set, RunDownloadPrompt uses it; otherwise it
 * shows the open-or-save dialog modally above the owner.
 */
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

DownloadChoice RunDownloadPrompt(const QString& url, const QString& fileName, const QString& sizeText, bool* program,
                                 QWidget* owner)
{
    if (promptRunner())
        return promptRunner()(url, fileName, sizeText, program);
    CDlgOpenSave prompt(url, fileName, sizeText, owner);
    // Any close other than IDOK answers Cancel and leaves *program untouched.
    if (prompt.DoModal() != IDOK)
        return DownloadChoice::Cancel;
    *program = prompt.m_bExe;
    return prompt.m_bSave ? DownloadChoice::Save : DownloadChoice::Open;
}
