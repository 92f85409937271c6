#pragma once

// The views' host as the tabs give it: addresses open through OpenUrlInTab, the address boxes
// are the main frame's, the caption is the main window's. The main frame derives from it and
// adds the session.

#include "view/BrowserViewHost.h"

class CTabViewHost : public CBrowserViewHost
{
public:
    COrvView* OpenUrlInTab(BOOL bReuse, const QString& address, BOOL bGoHome, BOOL bBlank,
                           BOOL bActivate) override;
    void SetAddressBarText(const QString& address) override;
    void AddAddressHistory(const QString& address, const QString& title, const QIcon& icon,
                           const QString& iconFile) override;
    void ReloadTypedAddresses() override;
    void RepaintVideoAddressBox() override;
    void SetMainCaption(const QString& title) override;
    void AppendClosedTabUrls(const QStringList& urls) override;
    void KeepTabInBackground(CMDIChildWnd* child) override;
    // Nothing to reopen without a saved session.
    void RestoreSession() override {}
};
