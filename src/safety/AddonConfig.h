#pragma once

// The per-user add-on configuration file (GetUserConfigPath): its first line holds the six
// switches, then come the saved choices, one line per add-on, between "<Orvella>" and
// "</Orvella>". Lines end in CR LF; every character is one byte.

#include "platform/Win32Types.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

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
// The file as SaveAddonConfig writes it, from the switches and g_AddonConfigs.
QByteArray FormatAddonConfig();

// Reads the file at GetUserConfigPath. No file is the first run. An incorrect file shows the alert
// and ends the process.
void LoadAddonConfig();
// Rewrites the configuration file whole (through a temporary file); called by the main frame's
// close and the self-restart. A file that cannot be written is not saved and keeps its old
// contents: false, with a warning in the log and nothing shown.
bool SaveAddonConfig();
// The first saved choice with exactly this class id (case-sensitive) and kind, or none.
CAddonConfig* FindAddonConfig(const QString& clsid, int type);
