/*
 * Resolves icon names to QIcons for commands, numbered resources and pane tabs.
 * UseInstalledIconTheme adds the installed theme folders to Qt's search path and names a theme
 * when the session gave none. ThemeIcon then prefers a compiled-in SVG, then the theme name, then
 * its symbolic variant. ResourceIcon and CommandIconTable map numeric ids to those names, and
 * PrepareThemeIcons runs the theme setup and resolves every name the frame and status bar use, so
 * later lookups are answered from Qt's caches. PaneToggleCommand maps a pane id to the command
 * whose icon its tab shows.
 */
#include "CommandIcons.h"

#include "MainFrameIds.h"
#include "PT_StatusBar.h"

#include <QFile>
#include <QStandardPaths>

void UseInstalledIconTheme()
{
    // Without a desktop session Qt knows neither the icon theme nor where themes are installed.
    QStringList paths = QIcon::themeSearchPaths();
    // Every directory named icons under the generic data locations, in Qt's order.
    const QStringList installed = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                            QStandardPaths::LocateDirectory);
    bool added = false;
    for (const QString& path : installed) {
        // Only folders not already listed are appended, so the paths Qt already had keep their
        // precedence.
        if (!paths.contains(path)) {
            paths << path;
            added = true;
        }
    }
    // The search path is set only when something new was found; otherwise Qt's list is left
    // untouched.
    if (added)
        QIcon::setThemeSearchPaths(paths);
    // An empty name or the hicolor fallback counts as no theme and is replaced; any other theme
    // the session named is kept.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QIcon ThemeIcon(const QString& name)
{
    // An empty name gives a null icon at once instead of probing ":/icons/.svg".
    if (name.isEmpty())
        return {};
    const QString own = QStringLiteral(":/icons/%1.svg").arg(name);
    // Own icons win over the theme, so a compiled-in SVG overrides a theme icon of the same name.
    if (QFile::exists(own))
        return QIcon(own);
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    const QString symbolic = name + QStringLiteral("-symbolic");
    // For example, "go-home" falls back to "go-home-symbolic" when the theme has only the latter;
    // with neither, the result is a null icon.
    if (QIcon::hasThemeIcon(symbolic))
        return QIcon::fromTheme(symbolic);
    return {};
}

QIcon ResourceIcon(UINT iconId)
{
    const struct
    {
        UINT id;
        const char* icon;
    } icons[] = {
        {2, "frame"},
        {226, "view-dual"},
        {266, "window-close"},
        {268, "explorer-bar"},
        {269, "tab-new"},
        {913, "go-home"},
        {914, "folder-download"},
        {918, "go-up"},
        {919, "go-down"},
        {920, "dialog-question"},
        {50005, "application-x-addon"},
        {50242, "application-x-addon"},
        {50244, "security-high"},
        {50252, "zoom-in"},
        {56017, "action-unavailable"},
        {56078, "preferences-desktop-theme"},
        {56084, "text-html"},
        {57007, "emblem-favorite"},
        {57015, "tab-separator"},
        {57154, "video-view"},
        {57157, "video-sites"},
        {57161, "remove-noise"},
        {57164, "system-search"},
    };
    // A linear search in which the first matching id wins; an unlisted id gives a null icon, and
    // several ids may share one name.
    for (const auto& entry : icons) {
        if (entry.id == iconId)
            return ThemeIcon(QString::fromLatin1(entry.icon));
    }
    return {};
}

void PrepareThemeIcons()
{
    UseInstalledIconTheme();
    // The icons returned are thrown away; these calls only fill Qt's caches. A name that appears
    // in several rows is looked up again, but those lookups hit the cache.
    for (const CommandIconEntry& entry : CommandIconTable())
        ThemeIcon(QString::fromLatin1(entry.icon));
    for (const char* name : CPT_StatusBar::ThemeIconNames())
        ThemeIcon(QString::fromLatin1(name));
}

const QList<CommandIconEntry>& CommandIconTable()
{
    // Built once, on the first call; initialising a function-local static is thread-safe in C++,
    // so PrepareThemeIcons on its own thread may be the one that builds it. A command listed with
    // state 0 and state 1 gets a normal and an alternative image, here under the same name; rows
    // with size 0 apply at every size.
    static const QList<CommandIconEntry> table = {
        {2, "frame", 16, 0},
        // Navigation, at 16 and 24 pixels; most have an alternative image.
        {148, "media-seek-backward", 0, 0},
        {148, "media-seek-backward", 0, 1},
        {139, "go-previous", 0, 0},
        {139, "go-previous", 0, 1},
        {140, "go-next", 0, 0},
        {140, "go-next", 0, 1},
        {149, "media-seek-forward", 0, 0},
        {149, "media-seek-forward", 0, 1},
        {141, "process-stop", 0, 0},
        {141, "process-stop", 0, 1},
        {142, "view-refresh", 0, 0},
        {142, "view-refresh", 0, 1},
        {57545, "video-view", 0, 0},
        {57545, "video-view", 0, 1},
        {57546, "web-browser", 0, 0},
        {57546, "web-browser", 0, 1},
        {32772, "go-home", 0, 0},
        {32772, "go-home", 0, 1},
        {34019, "tab-new", 0, 0},
        {34019, "tab-new", 0, 1},
        {32811, "system-search", 0, 0},
        {57041, "closed-tabs", 0, 0},
        {57041, "closed-tabs", 0, 1},
        {32840, "view-refresh", 0, 0},
        {57584, "video-sites", 0, 0},
        {57584, "video-sites", 0, 1},
        {57901, "remove-noise", 0, 0},
        {57901, "remove-noise", 0, 1},
        // Pane toolbars.
        {600, "folder-new", 16, 0},
        {601, "edit-delete", 16, 0},
        {602, "document-properties", 16, 0},
        {726, "view-refresh", 16, 0},
        {1003, "go-up", 16, 0},
        {1004, "go-down", 16, 0},
        {1005, "edit-find", 16, 0},
        {1006, "edit-clear", 16, 0},
        {1007, "view-list", 16, 0},
        {1008, "document-open", 16, 0},
        {1500, "bookmark-new", 16, 0},
        {32778, "folder", 16, 0},
        {57054, "bookmark-new", 16, 0},
        // Find bar.
        {49146, "window-close", 16, 0},
        {49139, "go-down", 16, 0},
        {49140, "go-up", 16, 0},
        {49141, "format-text-bold", 16, 0},
        {56003, "dialog-information", 16, 0},
        // Pane toggles at 24 and 16 pixels.
        {34018, "starred", 0, 0},
        {32786, "document-open-recent", 0, 0},
        {32794, "system-search", 0, 0},
        {49058, "application-rss+xml", 0, 0},
        {32795, "page-source", 0, 0},
        {32797, "folder", 0, 0},
        {32798, "accessories-text-editor", 0, 0},
        // Menu commands.
        {57801, "document-open", 16, 0},
        {132, "document-properties", 16, 0},
        {57635, "edit-cut", 16, 0},
        {57634, "edit-copy", 16, 0},
        {57637, "edit-paste", 16, 0},
        {144, "preferences-desktop-locale", 16, 0},
        {145, "view-fullscreen", 16, 0},
        {32836, "image-x-generic", 16, 0},
        {150, "window-close", 16, 0},
        {50043, "document-print", 16, 0},
        {50044, "document-edit", 16, 0},
        {50046, "camera-photo", 16, 0},
        {57043, "help-browser", 16, 0},
        {55193, "software-update-available", 16, 0},
        {57516, "audio-volume-high", 16, 0},
        {32800, "action-unavailable", 16, 0},
        {32770, "bookmark-new", 16, 0},
        {34014, "view-app-grid", 16, 0},
        {731, "weather-clear-night", 16, 0},
        {57040, "folder-download", 16, 0},
        {32803, "preferences-system", 16, 0},
        {147, "page-source", 16, 0},
        // Tab bar.
        {ID_TABBAR_PANES, "explorer-bar", 0, 0},
        {ID_TABBAR_FREE_WINDOWS, "view-dual", 0, 0},
        {ID_TABBAR_NEW, "tab-new", 0, 0},
        {ID_TABBAR_CLOSE, "window-close", 0, 0},
        {45283, "view-app-grid", 0, 0},
    };
    return table;
}

UINT PaneToggleCommand(int paneId)
{
    // Any pane id not listed gives 0, meaning no command.
    switch (paneId) {
    case IDR_PANE_FAVORITES:
        return ID_VIEW_FAVORITES;
    case IDR_PANE_HISTORY:
        return ID_VIEW_HISTORY;
    case IDR_PANE_SEARCH:
        return ID_VIEW_SEARCH;
    case IDR_PANE_RSS:
        return ID_VIEW_RSS;
    case IDR_PANE_SOURCE:
        return ID_VIEW_SOURCE;
    case IDR_PANE_FOLDERS:
        return ID_VIEW_FOLDERS;
    case IDR_PANE_NOTEPAD:
        return ID_VIEW_NOTEPAD;
    default:
        return 0;
    }
}
