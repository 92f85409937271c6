#pragma once

// The quick-tabs window ("Tab Browser"): every open tab as a large button with the page's
// thumbnail, title and address, and a small close button on each, laid over the active tab.

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QWidget>

class CMainFrame;
class COrvView;

namespace quicktabs {

struct Grid
{
    int contentWidth = 0;
    int columns = 1;
    int rows = 1;
};

// Columns and rows for n tabs in a client of the given width (at least 350 wide).
Grid GridFor(int clientWidth, int tabs);
QRect ThumbnailRect(int index, int columns);
QRect CloseRect(int index, int columns);
// The content's height: rows of 260 and 100 more, or the client's height less 5 when taller.
int ContentHeight(int rows, int clientHeight);

} // namespace quicktabs

class CExtraView;

class CQTabButton : public QPushButton
{
public:
    CQTabButton(CExtraView* owner, int index, bool selected);
    int m_nIndex;
    bool m_bSelected;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CExtraView* m_owner;
};

class CExtraView : public QWidget
{
public:
    CExtraView(CMainFrame* frame, QWidget* parent);
    // Deletes the buttons and makes them anew for the tabs of the workspace.
    void BuildGrid(int clientWidth, int clientHeight);
    COrvView* ViewOfTab(int index) const;
    void SelectTab(int index);
    void CloseTab(int index);
    QList<CQTabButton*> m_arrButtons;
    QList<QPushButton*> m_arrCloseButtons;
    int m_nTabs = 0;
    quicktabs::Grid m_grid;
    int m_nContentHeight = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CMainFrame* m_frame;
};

class CDlgQuickTabs : public QScrollArea
{
public:
    CDlgQuickTabs(CMainFrame* frame, COrvView* over);
    ~CDlgQuickTabs() override;
    CExtraView* view() const { return m_view; }
    void RefreshTabThumbnail(COrvView* view);

    // Set while a quick-tabs window exists: a second is not made.
    static bool s_bOpen;

private:
    CMainFrame* m_frame;
    CExtraView* m_view;
};
