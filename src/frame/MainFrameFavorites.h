#pragma once

// The frame's side of the favorites, the folder trees and the command-bar lists: the active
// tab's page, history and feeds, the closed tabs, opening addresses, and the favorites refresh.

#include "navigation/FavoritesPane.h"
#include "navigation/FileTreeCtrl.h"
#include "navigation/ListControls.h"
#include "videoview/VideoControls.h"

#include <QObject>

class CMainFrame;
class COrvView;

class CMainFrameFavorites : public QObject,
                            public CListControlHost,
                            public CFileTreeHost,
                            public CFavoritesHost,
                            public CVideoListHost
{
    Q_OBJECT
public:
    explicit CMainFrameFavorites(CMainFrame* frame);
    ~CMainFrameFavorites() override;

    // CListControlHost
    QStringList ClosedTabUrls() const override;
    bool ActiveTabHistory(QStringList* urls, int* current) const override;
    bool ActiveTabFeeds(QList<QPair<QString, QString>>* feeds) override;
    // CFileTreeHost
    void OpenUrlInTab(bool reuseActiveTab, const QString& url) override;
    void RenderFeedFile(const QString& path, bool newTab) override;
    void UpdateFeed(const QString& path) override;
    // CVideoListHost
    bool ActiveTabVideos(QString* title, int* count, int* current) const override;
    bool ActiveTabVideoCategory(int* category) const override;
    void SetVideoAddressText(const QString& text) override;
    void NavigateActiveTab(const QString& address) override;
    // CFavoritesHost
    bool GetActiveTabPage(QString* url, QString* title) const override;
    void RefreshFavorites() override;

    // Our Add Favorite for the active tab, then the favorites refresh.
    void AddActivePageToFavorites();
    // The same for any address and title (a link of the page).
    void AddToFavorites(const QString& url, const QString& title);

private:
    COrvView* activeView() const;
    CMainFrame* m_frame;
};
