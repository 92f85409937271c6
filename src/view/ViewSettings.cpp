#include "ViewSettings.h"

#include "platform/framework/WinApp.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/webcontrol/WebControlTypes.h"

ViewSettings g_ViewSettings;

namespace {

bool writeViewProfileInt(const QString& section, const QString& entry, int value)
{
    CWinApp* app = AfxGetApp();
    return app && app->WriteProfileInt(section, entry, value);
}

} // namespace

int ReadViewProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    CWinApp* app = AfxGetApp();
    return app ? int(app->GetProfileInt(section, entry, defaultValue)) : defaultValue;
}

void ReadViewSettings()
{
    const QString view = QStringLiteral("View");
    ViewSettings& s = g_ViewSettings;
    s.FontSize = ReadViewProfileInt(view, QStringLiteral("FontSize"), 2);
    s.EnableImages = ReadViewProfileInt(view, QStringLiteral("EnableImages"), 1);
    s.EnableFlashAnimations = ReadViewProfileInt(view, QStringLiteral("EnableFlashAnimations"), 1);
    s.EnableAnimations = ReadViewProfileInt(view, QStringLiteral("EnableAnimations"), 1);
    s.EnableSounds = ReadViewProfileInt(view, QStringLiteral("EnableSounds"), 1);
    s.EnableActiveX = ReadViewProfileInt(view, QStringLiteral("EnableActiveX"), 1);
    s.EnableScripts = ReadViewProfileInt(view, QStringLiteral("EnableScripts"), 1);
    s.EnableJava = ReadViewProfileInt(view, QStringLiteral("EnableJava"), 1);
    s.FilterAll = ReadViewProfileInt(QStringLiteral("OrvView"), QStringLiteral("FilterAll"), 1);
    s.FilterList = ReadViewProfileInt(view, QStringLiteral("FilterList"), 1);
}

bool WriteViewSettings()
{
    const QString view = QStringLiteral("View");
    const ViewSettings& s = g_ViewSettings;
    bool written = writeViewProfileInt(view, QStringLiteral("FontSize"), s.FontSize);
    written = writeViewProfileInt(view, QStringLiteral("EnableImages"), s.EnableImages) && written;
    written = writeViewProfileInt(view, QStringLiteral("EnableFlashAnimations"), s.EnableFlashAnimations) && written;
    written = writeViewProfileInt(view, QStringLiteral("EnableAnimations"), s.EnableAnimations) && written;
    written = writeViewProfileInt(view, QStringLiteral("EnableSounds"), s.EnableSounds) && written;
    written = writeViewProfileInt(view, QStringLiteral("EnableActiveX"), s.EnableActiveX) && written;
    written = writeViewProfileInt(view, QStringLiteral("EnableScripts"), s.EnableScripts) && written;
    written = writeViewProfileInt(view, QStringLiteral("EnableJava"), s.EnableJava) && written;
    written = writeViewProfileInt(QStringLiteral("OrvView"), QStringLiteral("FilterAll"), s.FilterAll) && written;
    return writeViewProfileInt(view, QStringLiteral("FilterList"), s.FilterList) && written;
}

DWORD DownloadControlFlags(const ViewSettings& settings)
{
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
    return page.trimmed().isEmpty() ? QStringLiteral("about:blank") : page;
}
