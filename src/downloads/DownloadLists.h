#pragma once

#include "Url.h"
#include "platform/Win32Types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QWidget;

// The list files "_orv.txt": one per download folder, section "Downloads", keys "U%i", "N%i",
// "F%i" and "S%i" numbered from 0 without gaps; "W%i" (the size this program wrote, -1 for
// none), "T%i", "P%i", "V%i", "D%i" and "L%i" keep what it knows of the file it wrote (WrittenMark).
inline constexpr const char* kDownloadListName = "_orv.txt";

struct DownloadListEntry
{
    DownloadListEntry(QString url_ = {}, QString name_ = {}, QString folder_ = {}, int state_ = DOWNLOAD_READY,
                      WrittenMark mark_ = {})
        : url(std::move(url_)), name(std::move(name_)), folder(std::move(folder_)), state(state_),
          mark(std::move(mark_))
    {
    }

    QString url;
    QString name;
    QString folder;
    int state = DOWNLOAD_READY;
    WrittenMark mark; // not known when the list kept none

    bool operator==(const DownloadListEntry&) const = default;
};

// What names an item in a list, as the queue takes it: its address, its name and its folder.
QString DownloadListKey(const DownloadListEntry& entry);

// The folder without the "/" or "\" it ends with; a lone separator (the root) stays.
QString StripTrailingSeparators(QString folder);

QString DownloadListPath(const QString& folder);

// Entries up to the first missing or empty address; a missing file reads as an empty list.
QList<DownloadListEntry> ReadDownloadList(const QString& path);
// Whether the list can be read: it is missing, or a file that opens.
bool IsDownloadListReadable(const QString& path);
// Replaces the file as a whole (an empty list removes it); the old file stays until the new one
// is complete.
bool WriteDownloadList(const QString& path, const QList<DownloadListEntry>& entries);

// Adds a queued record to the list of its folder, as another copy may have left it.
bool AppendToFolderList(const CUrl& record);
// Deletes the files listed for a folder ("Desktop" stands for the desktop folder) and the list.
// Only plain files named by one safe path component are deleted; links are left alone, and so
// is a file the list knows this program did not write (an item of another folder, or one the
// user put there under an item's name). False
// when there is no such folder or something listed could not be deleted (named in notDeleted).
bool CleanUpFolder(const QString& folder, QStringList* notDeleted = nullptr);

// The user's desktop folder, made when missing; empty when none can be resolved (never the
// file system's root, never a relative path).
QString GetDesktopFolder();
bool IsDesktopFolder(const QString& path);

// The folder chooser "Choose Download Folder"; empty when cancelled. Tests replace the dialog.
QString BrowseForDownloadFolder(QWidget* owner = nullptr);
using DownloadFolderChooser = std::function<QString(QWidget* owner, const QString& startFolder)>;
void SetDownloadFolderChooser(DownloadFolderChooser chooser);

// Text of an address with its percent-encoding undone (as UTF-8); as it stands when it holds no
// such encoding or what it encodes is no UTF-8 text.
QString DecodedAddressPart(const QString& text);
// Local file name of an address: the last segment of its path (after the last "/", or "\"),
// decoded; never its query or fragment. An encoded "/" in the segment stays in the name as "_".
QString NameFromUrl(const QString& address);
// Host (with the port written after it) and path of an "ftp://" address, without its login.
// The path is decoded: the transfer encodes it again.
QString FtpHostFromUrl(const QString& address);
QString FtpPathFromUrl(const QString& address);
// The login written into such an address ("ftp://ann:pw@host/"), decoded; false without one.
bool FtpLoginFromUrl(const QString& address, QString& user, QString& password);
// The address without the password written into it, to be shown or stored; other addresses as
// they stand.
QString FtpAddressWithoutPassword(const QString& address);
// The port written after such a host ("host:2121"), taken off it; 21 when none is written. A
// host with a user name, or a port that is no number from 1 to 65535, stays as it is.
WORD TakeFtpPort(QString& host);

// A name from an address, a server or a list file reduced to one file name inside the target
// folder; empty when nothing usable is left or when it would name a list file.
QString SafeDownloadName(const QString& name);

// "1023 Bytes", "1.0 KB", "1.00 MB".
QString FormatSize(ULONGLONG bytes);
