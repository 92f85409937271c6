#pragma once

// The favorites as command-bar entries: a folder control lists one folder of the Favorites
// folder as its sub-folders (each a popup with a folder control of its own) and its ".url"
// links, in a menu or on the favorites bar (command bar 189).

#include "platform/toolkit/ListControl.h"

#include <QIcon>

inline constexpr int ID_FAVORITE_LINK = 32777;
inline constexpr int ID_FAVORITE_FOLDER = 32778;
inline constexpr int ID_FAVORITE_ADD_HERE = 1500;
inline constexpr int ID_FAVORITE_OPEN_ALL = 1501;
inline constexpr int ID_FAVORITE_BOOKMARK = 57054;
inline constexpr int ID_FAVORITES_BAR_FOLDER = 32816;
inline constexpr int IDR_FAVORITES_BAR = 189;
inline constexpr int IDI_FAVORITE_LINK_FALLBACK = 1001;

class CControlFavoriteLink : public orv::toolkit::Control
{
    Q_OBJECT
public:
    explicit CControlFavoriteLink(const QString& path);
    QString m_strPath;
};

class CControlFavoriteFolder : public orv::toolkit::ListControl
{
    Q_OBJECT
public:
    CControlFavoriteFolder(int id, const QString& rootDir, bool root = true);

    QString m_strRootDir;
    bool m_bRoot = true;

    // Copying takes the folder, not the root flag.
    void Copy(const CControlFavoriteFolder& other) { m_strRootDir = other.m_strRootDir; }
    CControlFavoriteFolder* Clone() const;

    void beforePopupShown() override { Expand(); }
    // Rebuilds the entries after the control from the folder as it is now.
    void Expand();

    // The icon links show, shared by every folder control of the process.
    static QIcon LinkIcon();
};
