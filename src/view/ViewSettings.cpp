/*
 * Keeps the process-wide g_ViewSettings in step with the application profile through one table of
 * section, entry, field pointer and default value, which reading and writing walk in the same
 * order. ReadViewSettings fills every field and copies the result into a private image of what the
 * store holds. WriteViewSettings compares each field with that image and writes only what changed
 * or what the store lacks, updating the image value by value. ReadViewSettings should run before
 * the first write; until then the image holds the struct's defaults. DownloadControlFlags and
 * SystemHomePage stand apart from that state.
 */
#include "ViewSettings.h"

#include "platform/framework/WinApp.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/webcontrol/WebControlTypes.h"

ViewSettings g_ViewSettings;

namespace {

// False both when there is no application object and when the profile write itself fails.
bool writeViewProfileInt(const QString& section, const QString& entry, int value)
{
    CWinApp* app = AfxGetApp();
    return app && app->WriteProfileInt(section, entry, value);
}

// Tells a stored value from a default handed back by a read, which equal values alone cannot show.
bool isViewValueStored(const QString& section, const QString& entry)
{
    CWinApp* app = AfxGetApp();
    return app && app->GetAppProfile().HasProfileValue(section, entry);
}

struct ViewValue
{
    const char* section;
    const char* entry;
    // A pointer to member lets one loop read and write each int field of ViewSettings without
    // naming it.
    int ViewSettings::*field;
    // Used when the profile lacks the entry; each matches the member initialiser in ViewSettings.
    int missing;
};

// In the order they are read and written.
constexpr ViewValue kViewValues[] = {
    {"View", "FontSize", &ViewSettings::FontSize, 2},
    {"View", "EnableImages", &ViewSettings::EnableImages, 1},
    {"View", "EnableFlashAnimations", &ViewSettings::EnableFlashAnimations, 1},
    {"View", "EnableAnimations", &ViewSettings::EnableAnimations, 1},
    {"View", "EnableSounds", &ViewSettings::EnableSounds, 1},
    {"View", "EnableActiveX", &ViewSettings::EnableActiveX, 1},
    {"View", "EnableScripts", &ViewSettings::EnableScripts, 1},
    {"View", "EnableJava", &ViewSettings::EnableJava, 1},
    {"OrvView", "FilterAll", &ViewSettings::FilterAll, 1},
    {"View", "FilterList", &ViewSettings::FilterList, 1},
};

// What this copy last read from the store or wrote there of g_ViewSettings.
ViewSettings& storedImage()
{
    // Starts with ViewSettings' defaults until ReadViewSettings replaces it.
    static ViewSettings image;
    return image;
}

} // namespace

int ReadViewProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    CWinApp* app = AfxGetApp();
    return app ? int(app->GetProfileInt(section, entry, defaultValue)) : defaultValue;
}

void ReadViewSettings()
{
    ViewSettings& s = g_ViewSettings;
    for (const ViewValue& value : kViewValues)
        s.*(value.field) = ReadViewProfileInt(QLatin1String(value.section), QLatin1String(value.entry), value.missing);
    // Taken after every read, so for an entry the store lacks it holds the default, which
    // WriteViewSettings then writes because isViewValueStored is false.
    storedImage() = s;
}

bool WriteViewSettings()
{
    // Other copies run on the same profile: a value this copy did not change stays as the store
    // holds it; one the store does not hold is written.
    bool written = true;
    ViewSettings& stored = storedImage();
    for (const ViewValue& value : kViewValues) {
        const int now = g_ViewSettings.*(value.field);
        // Skipped only when unchanged since the last read or write and present in the store; e.g.
        // a missing FontSize reads as 2 in both, yet is still written as 2 at the next call.
        if (stored.*(value.field) == now && isViewValueStored(QLatin1String(value.section), QLatin1String(value.entry)))
            continue;
        // The image moves only on success, so a failed value still differs from it and is tried
        // again next call; the loop goes on with the remaining values.
        if (writeViewProfileInt(QLatin1String(value.section), QLatin1String(value.entry), now))
            stored.*(value.field) = now;
        else
            written = false;
    }
    return written;
}

DWORD DownloadControlFlags(const ViewSettings& settings)
{
    // Enabled media add a download flag and disabled features add a "no" flag; e.g. all defaults
    // give DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS. FontSize, EnableFlashAnimations and the
    // two filter values play no part.
    DWORD flags = 0;
    if (settings.EnableImages)
        flags |= DLCTL_DLIMAGES;
    if (settings.EnableAnimations)
        flags |= DLCTL_VIDEOS;
    if (settings.EnableSounds)
        flags |= DLCTL_BGSOUNDS;
    if (!settings.EnableActiveX)
        flags |= DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS;
    if (!settings.EnableScripts)
        flags |= DLCTL_NO_SCRIPTS;
    if (!settings.EnableJava)
        flags |= DLCTL_NO_JAVA;
    return flags;
}

QString SystemHomePage()
{
    HKEY key = nullptr;
    QString page;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"), 0,
                     KEY_READ, &key) == ERROR_SUCCESS) {
        orv::registry::values::readString(key, QStringLiteral("Start Page"), &page);
        RegCloseKey(key);
    }
    // A missing key or a blank value gives "about:blank"; any other value comes back untrimmed.
    return page.trimmed().isEmpty() ? QStringLiteral("about:blank") : page;
}
