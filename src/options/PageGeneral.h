#pragma once

// The General and Tabs pages of the Options dialog. They edit copies of the settings that the
// frame puts in before the dialog runs and takes back after; the address history and the
// add-on switches change at once.

#include "OptionsDialog.h"

#include <QStringList>

class QComboBox;

// The frame's side of the pages: the Browser View and Video View address boxes' histories,
// the main window's transparency and the download folder helpers.
class COptionsHost
{
public:
    virtual ~COptionsHost() = default;
    // False when the main frame has no Browser View address box.
    virtual bool HasAddressBox() const = 0;
    // The texts of the Browser View address box's drop-down list, in order.
    virtual QStringList AddressHistory() const = 0;
    // Removes the address (exact text) from both boxes' stores.
    virtual void RemoveAddress(const QString& address) = 0;
    // Deletes both boxes' stored histories, the Browser View box's first.
    virtual void DeleteAllAddresses() = 0;
    virtual void SetWindowTransparency(int percent) = 0;
    virtual QString GetDesktopFolder() const = 0;
    virtual bool IsDesktopFolder(const QString& path) const = 0;
    // Empty when the user cancelled.
    virtual QString BrowseForDownloadFolder(QWidget* owner) = 0;
};

class CPageGeneral : public COptionsPage
{
public:
    static constexpr UINT IDD = 2002;
    static constexpr int kHistoryListId = 1011;
    static constexpr int kDeleteId = 50080;
    static constexpr int kDeleteAllId = 1012;
    // The start-up radio buttons in value order.
    static const QList<int>& StartupIds();

    explicit CPageGeneral(COptionsHost* host, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    bool DoDataExchange(bool bSaveAndValidate) override;
    void OnOK() override;

    void OnDelete();
    void OnDeleteAll();
    QComboBox* HistoryList() const;

    int ConfirmExit = 1, ConfirmCloseAll = 1, OneInstance = 0, RestoreWindowPos = 1, Startup = 1,
        DeleteURLsOnExit = 0, TypingSearch = 0, TestDefaultWebBrowser = 1, StartupVideoView = 1,
        PromptVideoView = 1, PromptVideoView2 = 1;

private:
    COptionsHost* m_host;
};

class CPageTabs : public COptionsPage
{
public:
    static constexpr UINT IDD = 2004;
    static const QList<int>& PopupIds();
    static const QList<int>& LinkIds();
    static const QList<int>& PositionIds();

    explicit CPageTabs(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    bool DoDataExchange(bool bSaveAndValidate) override;

    int AlwaysSwitch2NewTab = 1, OpenOnlyFirstHomePage = 1, OpenHomePageInstead = 1, OpenPopups = 0,
        OpenLinks = 1, TabsAtBottom = 0, ShowWebpageSnapshotTooltip = 0, ShowTabAnimation = 0;
};
