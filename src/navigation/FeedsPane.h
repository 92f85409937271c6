#pragma once

// The RSS side pane: the stored feeds (feed files in the Config folder's "RSS" folder and its
// sub-folders) in a folder tree in feed mode under the pane toolbar. A click renders a feed into
// the current tab; the toolbar adds a feed of the current page, searches the tree and downloads
// feeds again.

#include "FavoritesPane.h"

class QTreeWidgetItem;

class CFeedsView : public CPaneRSSView
{
    Q_OBJECT
public:
    explicit CFeedsView(QWidget* parent = nullptr);

    // Asks for title, address and folder and stores the feed (empty: the active tab's).
    void AddFeed(const QString& address, const QString& title, const QString& folder = QString());
    void OnCommand(int id) override;

    // A page title as a feed file's name: "\" and "/" become "-", ":" and "|" a space, and the
    // result is one safe file name.
    static QString FeedFileName(const QString& title);

protected:
    QWidget* CreateView() override;

private:
    void OnSearch();
    void OnUpdate();
    void OnUpdateAll();
    // Downloads every feed file under the item again.
    void UpdateItem(QTreeWidgetItem* item);
    // Downloads one feed file again from the address on its first line; false when not.
    bool UpdateFile(const QString& path);
};
