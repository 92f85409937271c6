#pragma once

// Reads from a tab's page what the window shows beside it: the feeds the page announces, the
// Encoding menu's mark for the page's character set, and the page's source for the source pane.
// Each answer comes later, when the page answers.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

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

private:
    orv::webcontrol::WebBrowser& m_browser;
    State m_state;
};
