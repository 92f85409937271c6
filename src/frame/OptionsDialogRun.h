#pragma once

// The Options dialog as the frame runs it: every page built, the values put in, the dialog
// run, the values taken back.

#include "OptionsCopy.h"

#include "options/PageGeneral.h"

// The frame's side of the pages: the address boxes of the main window's bars, its
// transparency and the download folder helpers.
class CFrameOptionsHost : public COptionsHost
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
};

// Builds the dialog with its pages in the frame's order, runs it on the start page and copies
// the pages' values back into values. The dialog's own answer (IDOK also after Cancel).
int RunFrameOptionsDialog(COptionsValues& values, int startPage);
