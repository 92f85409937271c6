#pragma once

// The add-ons of the system browser, as its registry keys record them. A scan only reads the
// registry store; it creates no add-on object. Records are then changed by the configuration
// (AddonConfig.h) and by loading.

#include "platform/Win32Types.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;
struct IAddonObjectWithSite; // the created add-on object; declared where add-ons are created

// Kinds of add-on (CAddonItem::m_nType).
inline constexpr int ADDON_ACTIVEX = 1;
inline constexpr int ADDON_HELPER_OBJECT = 2;
inline constexpr int ADDON_EXTENSION = 3;
inline constexpr int ADDON_TOOLBAR = 4;

struct CAddonItem
{
    QString m_strClsid;
    QString m_strProgId;
    QString m_strName;
    QString m_strTitle;
    QString m_strPublisher;
    BOOL m_bDisabled = 0;
    BOOL m_bPreApproved = 1;
    int m_nType = 0;
    BOOL m_bDeleted = 0;
    BOOL m_bNew = 1;
    QString m_strFile;
    QString m_strMenuText;
    QString m_strButtonText;
    QString m_strCommandClsid;
    BOOL m_bDefaultVisible = 0;
    QString m_strHotIcon;
    QString m_strIcon;
    QString m_strExec;
    QString m_strMenuStatusBar;
    QString m_strMenuCustomize;
    QString m_strBandClsid;
    IAddonObjectWithSite* m_pInstance = nullptr;
    void* m_pSpare = nullptr;
    int m_nToolbarWidth = 0;
    int m_nToolbarPos = 0;
    QWidget* m_pToolbarHost = nullptr;
    BOOL m_bBlocked = 0;

    // Marks the record as not new and makes sure a saved choice exists for it (AddonConfig.h).
    void RecordConfig();
    // Runs a browser extension's command: its "Exec" value, split into a program and its
    // arguments and started without a shell, else its class's default command. FALSE when the
    // program was not found or the class could not run its command.
    BOOL Execute();
    // For a browser helper object: creates its class and keeps the instance (AddonInstance.h).
    // TRUE at once for other kinds.
    BOOL CreateHelperInstance();
};

// Creates the class (AddonInstance.h) and sends it the default command (command 0); the object
// lives only for the call. FALSE when it cannot be created or the command fails.
BOOL ExecCommandObject(const QString& clsid);

// The scanned records in the order they were appended; the list owns them.
extern std::vector<std::unique_ptr<CAddonItem>> g_AddonItems;

// Rebuilds the add-on list from the five registry sources, strips "&" from names and titles and
// applies the saved choices (LoadAddonConfig). Called once by the main frame's creation.
BOOL ScanAddons();
// Empties the add-on list and the saved choices.
void ClearAddonLists();

void ScanActiveXStats();
void ScanPreApprovedControls();
void ScanBrowserExtensions();
void ScanHelperObjects();
void ScanToolbars();

// Puts a freshly scanned record into the list: it replaces the first record with the same class
// id (case-sensitive) whose kind is ActiveX or its own, keeping that record's place and its
// instance, spare, toolbar width, position, host and blocked flag; else it is appended.
void MergeAddonItem(std::unique_ptr<CAddonItem> item);

QString GetClassProgId(const QString& clsid);
QString GetClassTitle(const QString& clsid);
QString GetClassServerFile(const QString& clsid);
// The CompanyName of the file's version information. "%SystemRoot%" in the path is replaced in
// place by the Windows directory first. Shared libraries here carry no version resources, so
// the result is empty.
QString GetFileCompanyName(QString& path);
// What "%SystemRoot%" stands for: the file system's root, so "%SystemRoot%/lib/x.so" is "/lib/x.so".
QString GetAddonWindowsDirectory();

// The text naming a kind in the dialogs.
QString AddonTypeText(int type);

// How many add-ons the last scan found.
int GetAddonCount();
