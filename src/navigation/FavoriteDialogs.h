#pragma once

// The dialogs of the favorites and the feeds: export/import of a favorites folder, the two
// search dialogs, the parent folder of a new feed, naming a new favorite, the "Page Bookmarked"
// popup of the address box's star, and our own Add Favorite and Organize Favorites.

#include "platform/framework/Dialog.h"

#include <QPoint>

class CFileTreeCtrl;

// The last searches, offered again the next time (not saved).
extern QString g_strFavSearchText;
extern BOOL g_bFavSearchUrl;
extern BOOL g_bFavSearchFromRoot;
extern QString g_strFeedsSearchText;
extern BOOL g_bFeedsSearchFromRoot;

class CDlgExpImpFav : public CDialog
{
public:
    enum { IDD = 259, IDC_SOURCE = 1057, IDC_SOURCE_BROWSE = 1028, IDC_DESTINATION = 1058, IDC_DESTINATION_BROWSE = 1029 };
    explicit CDlgExpImpFav(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    QString m_strSource;
    QString m_strDestination;

protected:
    // The folder chooser; empty when cancelled or when the choice has no file-system path.
    virtual QString ChooseFolder(const QString& title, const QString& start);

private:
    void Browse(bool source);
    void ReadBack();
};

class CDlgFavSearch : public CDialog
{
public:
    enum { IDD = 2009, IDC_TEXT = 1067, IDC_URL = 1066, IDC_FROM_ROOT = 1068 };
    explicit CDlgFavSearch(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CDlgFeedsSearch : public CDialog
{
public:
    enum { IDD = 2010, IDC_TEXT = 1067, IDC_FROM_ROOT = 1068 };
    explicit CDlgFeedsSearch(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CDlgRSSAdd : public CDialog
{
public:
    enum { IDD = 2011, IDC_TITLE = 2007, IDC_ADDRESS = 1024, IDC_TREE = 1065 };
    explicit CDlgRSSAdd(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    CFileTreeCtrl* Tree() const { return m_pTree; }

    QString m_strTitle;
    QString m_strAddress;
    // The feed's parent folder: proposed by the caller, the chosen one (ending in "/") after OK.
    QString m_strFolder;

private:
    CFileTreeCtrl* m_pTree = nullptr;
};

class CLinkProperties : public CDialog
{
public:
    enum { IDD = 180, IDC_NAME = 2007, IDC_ADDRESS = 1024, IDC_CREATE_IN = 1025 };
    explicit CLinkProperties(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    QString m_strName;
    QString m_strAddress;
    QString m_strCreateIn;
};

class CPT_FavoriteBookmark : public CDialog
{
public:
    enum { IDD = 54535, IDC_REMOVE = 56064, IDC_NAME = 56047, IDC_FOLDER = 56063, IDC_PROPERTIES = 56051 };
    explicit CPT_FavoriteBookmark(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;

    QPoint m_ptAnchor;
    QString m_strPath;
    QString m_strFolder;
    QString m_strName;

private:
    void OnRemove();
    void OnProperties();
};

// A favorite's file name from a page title: "\" and "/" become "-", ":" and "|" a space, and
// what is left is one safe name. Empty when nothing usable is left.
QString FavoriteNameFromTitle(const QString& title);

// "Add &Page Here...": proposes the title as the name, asks, and writes the ".url" file into
// the folder; an existing favorite of that name is replaced only after asking. True when written.
bool AddFavoriteHere(QWidget* owner, const QString& folder, const QString& title, const QString& url);

// Writes one ".url" file (section "InternetShortcut", value "URL"); reports a failure.
bool WriteFavorite(const QString& path, const QString& url);

// Our Add Favorite: name, address and a folder of the Favorites folder (or a new one).
class CDlgAddFavorite : public CDialog
{
public:
    enum { IDC_NAME = 2007, IDC_ADDRESS = 1024, IDC_TREE = 1065, IDC_NEW_FOLDER = 1070 };
    CDlgAddFavorite(const QString& title, const QString& url, QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    CFileTreeCtrl* Tree() const { return m_pTree; }
    // The favorite written on OK.
    QString m_strWritten;

private:
    QString m_strTitle;
    QString m_strUrl;
    CFileTreeCtrl* m_pTree = nullptr;
};

// Our Organize Favorites: the Favorites folder's tree with every edit allowed; it opens no favorite.
class CDlgOrganizeFavorites : public CDialog
{
public:
    enum { IDC_TREE = 1065, IDC_CREATE = 1071, IDC_RENAME = 1072, IDC_DELETE = 1073, IDC_PROPERTIES = 1074 };
    explicit CDlgOrganizeFavorites(const QString& folder, QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    CFileTreeCtrl* Tree() const { return m_pTree; }

private:
    QString m_strFolder;
    CFileTreeCtrl* m_pTree = nullptr;
};
