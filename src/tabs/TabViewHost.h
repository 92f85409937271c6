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
    void ShowChosenAddress(const QString& address) override;
    void ShowAddressAgain(const QString& address) override;
    bool IsTypingInAddressBox() const override;
    void AddAddressHistory(const QString& address, const QString& title, const QIcon& icon,
                           const QString& iconFile) override;
    void SetAddressHistoryIcon(const QString& address, const QIcon& icon, const QString& iconFile) override;
    void RemoveAddressHistory(const QString& address) override;
    void ReloadTypedAddresses() override;
    void RepaintVideoAddressBox() override;
    void SetVideoAddressText(const QString& text) override;
    void FillVideoSiteCombo(int category) override;
    bool IsVideoResultsPage(const QString& address) const override;
    bool ImportVideoCatalogue(const QString& path) override;
    void SetMainCaption(const QString& title) override;
    void AppendClosedTabUrls(const QStringList& urls) override;
    void KeepTabInBackground(CMDIChildWnd* child) override;
    // Nothing to reopen without a saved session.
    void RestoreSession() override {}

    // The Navigate toolbar, the Tab Bar, the status bar, the Source pane, the encoding menu and
    // the print of generated pages are the main frame's: without it there is nothing to show.
    void ShowStopOrRefresh(BOOL) override {}
    void RedrawNavigateBar() override {}
    void RedrawTabBar() override {}
    void RefreshStatusPanes() override {}
    void RefreshLayout() override;
    void RefreshSourcePane(COrvView*) override {}
    int FindEncoding(const QString&) const override { return -1; }
    BOOL IsPrintingPage() const override { return FALSE; }
    BOOL ShowRemoveNoiseNotice(BOOL bShowAgain) override { return bShowAgain; }

    // The mouse command table's "WebBrowser" rows.
    int FindPageMouseCommand(UINT event, Qt::KeyboardModifiers modifiers) override;
    bool PageHasGestures() override;

    void InvalidateTabWorkspace() override;
    void RepaintAddressBox() override;
};
