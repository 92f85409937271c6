/*
 * Makes each side pane's content widget on demand and tracks it in one QPointer slot per pane id,
 * which Slot maps from the id. ContentFor fills an empty slot with the pane's widget, wiring the
 * history and search panes to open pages in tabs. A slot turns null again when its widget is
 * destroyed, and the next call then makes the content anew. PaneClosed and PaneShown together
 * refill the History tree when its pane comes back, and the destructor deletes whatever content
 * still exists.
 */
#include "SidePaneSet.h"

#include "MainFrameIds.h"

#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"

#include "navigation/FavoritesPane.h"
#include "navigation/FeedsPane.h"
#include "navigation/HistoryTree.h"
#include "navigation/NotepadCtrl.h"
#include "view/ExplorerBar.h"
#include "view/OrvDoc.h"
#include "platform/toolkit/ShellTreeCtrl.h"
#include "view/OrvView.h"
#include "view/SourceCtrl.h"

#include <utility>

SidePaneSet::SidePaneSet() = default;

// A QPointer is null once its widget is gone, so content the pane already destroyed is skipped.
SidePaneSet::~SidePaneSet()
{
    // Reverse of the declared order.
    delete m_wndFeeds.data();
    delete m_wndFavorites.data();
    delete m_wndSearch.data();
    delete m_wndSource.data();
    delete m_wndNotepad.data();
    delete m_wndShellTree.data();
    delete m_wndHistory.data();
    // The history builder goes after its tree control is deleted.
    m_history.reset();
}

QPointer<QWidget>* SidePaneSet::Slot(int paneId)
{
    switch (paneId) {
    case IDR_PANE_HISTORY:
        return &m_wndHistory;
    case IDR_PANE_FOLDERS:
        return &m_wndShellTree;
    case IDR_PANE_NOTEPAD:
        return &m_wndNotepad;
    case IDR_PANE_SOURCE:
        return &m_wndSource;
    case IDR_PANE_SEARCH:
        return &m_wndSearch;
    case IDR_PANE_FAVORITES:
        return &m_wndFavorites;
    case IDR_PANE_RSS:
        return &m_wndFeeds;
    default:
        return nullptr;
    }
}

QWidget* SidePaneSet::Existing(int paneId) const
{
    // Slot changes nothing, so const is cast away only to reuse it.
    QPointer<QWidget>* slot = const_cast<SidePaneSet*>(this)->Slot(paneId);
    return slot ? slot->data() : nullptr;
}

QWidget* SidePaneSet::ContentFor(int paneId, QWidget* parent)
{
    QPointer<QWidget>* slot = Slot(paneId);
    if (!slot)
        return nullptr;
    // Unknown ids were turned away above, so the default case below makes only the RSS feeds pane.
    if (!*slot) {
        switch (paneId) {
        case IDR_PANE_HISTORY:
            m_history = std::make_unique<CHistoryTree>();
            m_history->m_openUrl = [](const QString& url) {
                OpenChosenPage(FALSE, url, g_Settings.AlwaysSwitch2NewTab);
            };
            // When Create fails the slot stays empty, and the next call builds a new history tree.
            if (m_history->Create(parent)) {
                m_history->Refresh();
                *slot = m_history->GetTreeCtrl();
            }
            break;
        case IDR_PANE_FOLDERS:
            *slot = new orv::toolkit::ShellTreeCtrl(parent);
            break;
        case IDR_PANE_NOTEPAD: {
            auto* notepad = new CNotepadCtrl;
            notepad->Create(parent);
            *slot = notepad;
            break;
        }
        case IDR_PANE_SOURCE: {
            auto* source = new CSourceCtrl;
            source->CreateCtrl(parent);
            *slot = source;
            break;
        }
        case IDR_PANE_SEARCH: {
            auto* search = new CExplorerBar(parent);
            // The search pane opens its results in a new tab named "Search Result" and draws into
            // that tab's browser; with no tab it gets null.
            search->m_openResultTab = []() -> orv::webcontrol::WebBrowser* {
                COrvView* view = ::OpenUrlInTab(FALSE, QString(), FALSE, TRUE, g_Settings.AlwaysSwitch2NewTab);
                if (!view)
                    return nullptr;
                if (COrvDoc* doc = view->GetOrvDoc())
                    doc->SetUrl(QStringLiteral("Search Result"));
                return view->GetBrowserApp();
            };
            search->CreateBrowser();
            *slot = search;
            break;
        }
        case IDR_PANE_FAVORITES: {
            auto* pane = new CFavoritesView(parent);
            pane->Create();
            *slot = pane;
            break;
        }
        default: {
            auto* feeds = new CFeedsView(parent);
            feeds->Create();
            *slot = feeds;
            break;
        }
        }
    }
    return *slot;
}

void SidePaneSet::PaneClosed(int paneId)
{
    if (paneId == IDR_PANE_HISTORY && m_history)
        m_bHistoryClosed = true;
}

void SidePaneSet::PaneShown(int paneId)
{
    // Refreshes only when History was closed after being made, clearing the flag in the same test.
    if (paneId != IDR_PANE_HISTORY || !std::exchange(m_bHistoryClosed, false) || !m_history)
        return;
    m_history->Refresh();
}

void SidePaneSet::SaveContents()
{
    if (auto* notepad = qobject_cast<CNotepadCtrl*>(m_wndNotepad.data()))
        notepad->SaveAndReport(true);
}
