#pragma once

// The process-wide view settings, read once at start-up, written soon after they change and at
// close (only the values changed), under the application's registry key: "FilterAll" in section "OrvView", the others in
// section "View".

#include "platform/Win32Types.h"

#include <QString>

struct ViewSettings
{
    int FontSize = 2;
    int EnableImages = 1;
    int EnableFlashAnimations = 1;
    int EnableAnimations = 1;
    int EnableSounds = 1;
    int EnableActiveX = 1;
    int EnableScripts = 1;
    int EnableJava = 1;
    int FilterAll = 1;
    int FilterList = 1;

    bool operator==(const ViewSettings&) const = default;
};

extern ViewSettings g_ViewSettings;

// The ambient download-control flags the settings give the web browser control.
DWORD DownloadControlFlags(const ViewSettings& settings);

// Reads g_ViewSettings, each missing value its default; what was read is this copy's image of
// the stored values.
void ReadViewSettings();
// Writes the values that differ from what this copy last read or wrote of them: a value another
// copy changed meanwhile stays unless this copy changed it too. False when a value could not be
// written (the store reports it; it is tried again at the next write).
bool WriteViewSettings();

// The system browser's home page ("Start Page" of its main key), "about:blank" when unset.
QString SystemHomePage();

// An integer of the application's profile; the default without an application (a view made
// alone in a test).
int ReadViewProfileInt(const QString& section, const QString& entry, int defaultValue);
