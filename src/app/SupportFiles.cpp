#include "SupportFiles.h"

#include "system/FolderHelpers.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"

#include <cstdio>

namespace {
constexpr UINT IDS_MISSING_SUPPORT_FILES = 50;
constexpr UINT IDS_APP_CAPTION = 57127;
}

QStringList SupportFilePaths()
{
    return {QStringLiteral("Config"),           QStringLiteral("Config/Encoding.ini"),
            QStringLiteral("Config/Layout.ini"), QStringLiteral("Config/QuickSearch.ini"),
            QStringLiteral("Config/Search.htm"), QStringLiteral("Config/Tables.css"),
            QStringLiteral("Config/rss"),        QStringLiteral("Config/Images")};
}

BOOL CheckSupportFiles()
{
    const QString folder = GetAppDataFolder();
    for (const QString& path : SupportFilePaths()) {
        // An unknown data folder counts as missing files rather than testing relative paths.
        if (folder.isEmpty() || GetPathKind(folder + path) == 0) {
            const QString text = ResString(IDS_MISSING_SUPPORT_FILES);
            // A script that started the program has no one to read the box.
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            std::fflush(stderr);
            MessageBox(nullptr, text, ResString(IDS_APP_CAPTION), MB_OK);
            return FALSE;
        }
    }
    return TRUE;
}
