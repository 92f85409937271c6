#pragma once

// What the frame does with a download a page starts: the open-or-save prompt's answer and the
// rule that decides what Open does with the file.

#include <QString>

#include <functional>

enum class DownloadChoice { Cancel, Open, Save };

class QWidget;

// The open-or-save prompt: shows the address, file name and size and answers the choice; it
// sets *program when it found the file to be a program (its Open button then reads "&Run").
// It opens above its owner. The "File Download" question asks unless a test installs a runner
// of its own.
using DownloadPromptRunner =
    std::function<DownloadChoice(const QString& url, const QString& fileName, const QString& sizeText, bool* program)>;
void SetDownloadPromptRunner(DownloadPromptRunner runner);
DownloadChoice RunDownloadPrompt(const QString& url, const QString& fileName, const QString& sizeText, bool* program,
                                 QWidget* owner);
