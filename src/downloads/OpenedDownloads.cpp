/*
 * Keeps a record of each file handed to the desktop, with its size and time taken at the
 * hand-over. At destruction it removes every file not marked kept whose size and time are
 * unchanged, together with its folder when that is empty. The open's result arrives in a callback
 * that shares the record, so it can mark a file kept after HandOver has returned.
 */
#include "OpenedDownloads.h"

#include "TransferFigures.h"

#include "platform/framework/MessageBox.h"
#include "platform/os/Launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QWidget>

COpenedDownloads::~COpenedDownloads()
{
    for (const std::shared_ptr<HandedFile>& file : m_files) {
        if (!file->kept)
            RemoveIfUnchanged(*file);
    }
}

void COpenedDownloads::RemoveIfUnchanged(const HandedFile& file)
{
    const QFileInfo now(file.path);
    // A file already gone still lets its folder be removed below.
    if (now.exists()) {
        // Changed since it was handed over: it holds the user's work now.
        if (now.size() != file.size || now.lastModified() != file.modified)
            return;
        if (!QFile::remove(file.path))
            return;
    }
    // Only an empty folder goes: whatever else the user put there stays.
    QDir().rmdir(file.folder);
}

void COpenedDownloads::HandOver(std::unique_ptr<QTemporaryDir> folder, const QString& path, QWidget* owner)
{
    if (!folder)
        return;
    // The folder must outlive folder, which is destroyed when this call returns; removing it is
    // left to RemoveIfUnchanged.
    folder->setAutoRemove(false);
    auto file = std::make_shared<HandedFile>();
    file->folder = folder->path();
    file->path = path;
    // Taken before the program starts: it may change the file at once.
    const QFileInfo info(path);
    file->size = info.size();
    file->modified = info.lastModified();
    m_files.push_back(file);

    const bool program = IsExecutableDownload(path);
    const QUrl target = QUrl::fromLocalFile(program ? file->folder : path);
    // Guarded, so an owner closed before the result comes is seen as null.
    QPointer<QWidget> box(owner);
    orv::os::openDocumentReporting(target, [file, box, program](bool opened) {
        if (opened)
            return;
        file->kept = true;
        const QString what = program ? QStringLiteral("folders") : QFileInfo(file->path).fileName();
        ::MessageBox(box, QStringLiteral("No program on this desktop opens %1.\nThe file was saved as %2.")
                              .arg(what, QDir::toNativeSeparators(file->path)),
                     QStringLiteral("Orvella"), MB_OK | MB_ICONEXCLAMATION);
    });
}
