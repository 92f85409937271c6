#pragma once

// Reads from a tab's page what the window shows beside it: the feeds the page announces, the
// Encoding menu's mark for the page's character set, whether the page is a raw feed, and the
// page's source for the source pane. Each answer comes later, when the page answers.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class COrvView;
class CSourceCtrl;
namespace orv::webcontrol { class WebBrowser; }

class PageDocumentReader : public QObject
{
public:
    // The view's members the frame and the menus read, which the reader writes.
    struct State
    {
        // The feeds the page announces (title, address).
        QList<QPair<QString, QString>>& feeds;
        // The checked entry of the Encoding menu.
        int& encodingId;
        // The address whose encoding the user chose from the menu: its loads keep that mark.
        QString& encodingChosenFor;
    };

    PageDocumentReader(orv::webcontrol::WebBrowser& browser, State state);

    // Finds the page's feed links again into the feeds.
    void DiscoverPageFeeds();
    // Marks the page's character set in the Encoding menu.
    void MarkEncoding();
    // Fills the source control with the page body's HTML.
    void ShowSource(CSourceCtrl* control);

    // The view's page completed: its encoding mark, its feeds and the feed detection are read
    // now when the tab shows, else once it shows (TabShown). Each question costs the page's
    // process a script context of the program's own, which a page behind other tabs is spared
    // until then.
    void PageCompleted(COrvView& view, bool shown);
    // The tab shows: a page that completed behind other tabs is read now.
    void TabShown(COrvView& view);

private:
    void ReadCompletedPage(COrvView& view);

    orv::webcontrol::WebBrowser& m_browser;
    State m_state;
    bool m_unread = false; // the page completed while its tab did not show
};
