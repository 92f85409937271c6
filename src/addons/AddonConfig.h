#pragma once

// The per-user add-on configuration file (GetUserConfigPath): its first line holds the six
// switches, then come the saved choices, one line per add-on, between "<Orvella>" and
// "</Orvella>". Lines end in CR LF; every character is one byte.

#include "platform/Win32Types.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct CAddonItem;

// One saved choice about an add-on, identified by class id and kind together.
struct CAddonConfig
{
    QString m_strClsid; // 38 characters in braces
    int m_nType = 0;
    BOOL m_bDisabled = FALSE;
    BOOL m_bDeleted = FALSE;
    int m_nToolbarWidth = 0;
    int m_nToolbarPos = 0;
};

// The saved choices in file order; choices added later are appended.
extern std::vector<std::unique_ptr<CAddonConfig>> g_AddonConfigs;

enum class AddonConfigRead { Read, Missing, Incorrect };

// Reads the configuration text into the switches and g_AddonConfigs (emptied first). What cannot
// be read keeps its default: a switch outside its range or a short first line, and an add-on line
// that does not hold a braced class id of 38 characters followed by three digits. Incorrect: an
// add-on line with a negative toolbar width or position.
AddonConfigRead ParseAddonConfig(const QByteArray& content);
// The file as SaveAddonConfig writes it, in the order of g_AddonConfigs: an installed add-on's
// line from its record (none while it is new; width 0 unless a toolbar), a missing one's from
// the saved choice.
QByteArray FormatAddonConfig();

// Reads the file at GetUserConfigPath and applies it to the scanned records: a record with a saved
// choice takes its flags, width and position and is not new; one without is new (width 800, the
// next free position). No file is the first run: every record is recorded enabled, width 300,
// its index as position. The record named by a surviving loading marker is disabled, with its
// saved choice; records named in the blocked list are blocked. An incorrect file shows the alert
// and ends the process.
void LoadAddonConfig();
// Rewrites the configuration file whole (through a temporary file); called by the main frame's
// close and the self-restart. A file that cannot be written is not saved and keeps its old
// contents: false, with a warning in the log and nothing shown.
bool SaveAddonConfig();
// The first saved choice with exactly this class id (case-sensitive) and kind, or none.
CAddonConfig* FindAddonConfig(const QString& clsid, int type);
// The first record with exactly this class id and kind, or none.
CAddonItem* FindAddonItem(const QString& clsid, int type);

// The loading marker names the add-on being created ("<class id> <title>"), beside the
// configuration file with "$$$" added. With none the marker is deleted. False when it could not
// be written or deleted.
bool WriteAddonLoadMarker(CAddonItem* item);
QString AddonLoadMarkerPath();
// The marker's first line (at most 255 bytes, line end dropped): its first 38 characters are the
// key, the rest from the 39th character on the name shown. False when there is no marker.
bool ReadAddonLoadMarker(QString* key, QString* name);
// The blocked add-ons list, read only: "Orvaddonsblocked.config" beside the executable; each
// line begins with the class id of an add-on the loading leaves out.
QString AddonBlockedListPath();
