#pragma once

// The Options dialog as the frame runs it: every page built, the values put in, the dialog
// run, the values taken back.

#include "OptionsCopy.h"

#include "options/PageGeneral.h"
#include "options/PageTheme.h"

// The frame's side of the pages: the address boxes of the main window's bars, its
// transparency, the download folder helpers and its look.
class CFrameOptionsHost : public COptionsHost, public CThemeHost
{
public:
    bool HasAddressBox() const override;
    QStringList AddressHistory() const override;
    void RemoveAddress(const QString& address) override;
    void DeleteAllAddresses() override;
    void SetWindowTransparency(int percent) override;
    QString GetDesktopFolder() const override;
    bool IsDesktopFolder(const QString& path) const override;
    QString BrowseForDownloadFolder(QWidget* owner) override;

    void SetTheme(int theme) override;
    void SetRibbonStyle(int style) override;
    bool LoadSkin(const QString& path) override;
    void OpenUrlInNewTab(const QString& address) override;
    QString ChooseSkinFile(QWidget* owner) override;
    // The text value "SystemSkinsFolder" of the application's "MainFrame" section, else the
    // desktop's theme folder.
    QString SystemSkinsFolder() const override;
};

// The skin list file of the Themes page: "themes.ini" in the Config folder; empty when the
// folder is unknown.
QString SkinListFile();

// Builds the dialog with its pages in the frame's order, runs it on the start page and copies
// the pages' values back into values. The dialog's own answer (IDOK also after Cancel).
int RunFrameOptionsDialog(COptionsValues& values, int startPage);
