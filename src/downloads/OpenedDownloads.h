#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class QWidget;

// Files that Open fetched, each in a private folder of its own. A file handed to a program goes
// at the program's end, unless it was changed after the hand-over (a document edited in place);
// a file no program took stays where it is, and the user is told where.
class COpenedDownloads
{
public:
    COpenedDownloads() = default;
    COpenedDownloads(const COpenedDownloads&) = delete;
    COpenedDownloads& operator=(const COpenedDownloads&) = delete;
    // The program's end.
    ~COpenedDownloads();

    // Hands the complete file at path, inside folder, to the desktop: a program only by showing
    // its folder, nothing is run. A message above owner tells when nothing opens it.
    void HandOver(std::unique_ptr<QTemporaryDir> folder, const QString& path, QWidget* owner);

private:
    struct HandedFile
    {
        QString folder;
        QString path;
        qint64 size = -1;
        QDateTime modified;
        bool kept = false; // no program took it
    };
    static void RemoveIfUnchanged(const HandedFile& file);

    std::vector<std::shared_ptr<HandedFile>> m_files;
};
