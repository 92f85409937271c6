#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class CHistoryTree;

// The contents of the seven side panes, in their declared order, each made the first time its
// pane is shown; each lives until the frame is destroyed (the pane owns the window, this set
// keeps track of it).
struct SidePaneSet
{
    SidePaneSet();
    ~SidePaneSet();
    SidePaneSet(const SidePaneSet&) = delete;
    SidePaneSet& operator=(const SidePaneSet&) = delete;

    // The content of a pane id, made now when it does not exist yet; null for other ids.
    QWidget* ContentFor(int paneId, QWidget* parent);
    QWidget* Existing(int paneId) const;
    // Writes what the contents keep in files (the notepad); part of the close.
    void SaveContents();
    // A pane closed, and one that came into view again: the History pane, filled once, is
    // filled anew when it comes back, with the pages visited while it was closed.
    void PaneClosed(int paneId);
    void PaneShown(int paneId);

    QPointer<QWidget> m_wndHistory;
    QPointer<QWidget> m_wndShellTree;
    QPointer<QWidget> m_wndNotepad;
    QPointer<QWidget> m_wndSource;
    QPointer<QWidget> m_wndSearch;
    QPointer<QWidget> m_wndFavorites;
    QPointer<QWidget> m_wndFeeds;
    // The history pane's tree builder; its tree control is m_wndHistory.
    std::unique_ptr<CHistoryTree> m_history;

private:
    bool m_bHistoryClosed = false;
    QPointer<QWidget>* Slot(int paneId);
};
