#pragma once

#include <QList>
#include <QPointer>
#include <QTabBar>
#include <QWidget>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QMouseEvent;
class QStackedLayout;
class QStackedWidget;

namespace orv::toolkit {

class ProfileStore;

// The frame's client area of child frames (tabs). Tabbed, the child frames lie on top of each
// other and our tab bar picks the one shown; free, they are sub-windows of an area the user
// arranges. The mode switches at run time and keeps the child frames. The tab bar is a widget of
// its own so that the frame can host it in a command bar.
class TabWorkspace : public QWidget
{
    Q_OBJECT
public:
    // Gets every mouse press and double click on the tab bar with the tab under it (-1 for the
    // empty part of the bar); true when handled (the tab bar then ignores it).
    using MouseHandler = std::function<bool(QMouseEvent* event, int tabIndex)>;

    explicit TabWorkspace(QWidget* parent = nullptr);
    ~TabWorkspace() override;

    QTabBar* tabBar() const { return m_tabBar; }
    // The area of the free windows (cascade, tile), and a child frame's window there (null
    // while tabbed).
    QMdiArea* freeArea() const { return m_freeArea; }
    QMdiSubWindow* subWindowOf(const QWidget* child) const;

    // Adds a child frame as the last tab; its tab shows its window title and icon.
    void addChild(QWidget* child, bool activate = true);
    // Takes a child frame out without deleting it (a deleted child frame leaves by itself).
    void removeChild(QWidget* child);
    int count() const { return int(m_children.size()); }
    QWidget* childAt(int index) const { return m_children.value(index); }
    int indexOf(const QWidget* child) const;
    QList<QWidget*> childFrames() const;

    QWidget* activeChild() const { return m_active; }
    void activate(QWidget* child);
    // While held, no child frame is shown, the active one included: tabs opened meanwhile come
    // up hidden and only the tab active when the hold ends is drawn.
    void holdChildren(bool hold);

    // Tab geometry in the tab bar's coordinates.
    int tabAt(const QPoint& pos) const { return m_tabBar->tabAt(pos); }
    QRect tabRect(int index) const { return m_tabBar->tabRect(index); }
    void moveTab(int from, int to);
    // A tab's text as it stands (a page's title): no "&" of it is a mnemonic.
    void setTabText(int index, const QString& text);
    QString tabText(int index) const;
    void setTabIcon(int index, const QIcon& icon) { m_tabBar->setTabIcon(index, icon); }
    QIcon tabIcon(int index) const { return m_tabBar->tabIcon(index); }
    // The tab's tooltip says the text as it stands (literalTip), like the tip of the child's title.
    void setTabToolTip(int index, const QString& tip);
    QString tabToolTip(int index) const { return m_tabBar->tabToolTip(index); }

    bool isTabbed() const { return m_tabbed; }
    // Tabbed (true) or free windows (false); the caller keeps its own flag in step.
    void setTabbed(bool tabbed);

    void setMouseHandler(MouseHandler handler) { m_mouseHandler = std::move(handler); }
    // A left double click on the tabs that the mouse handler leaves reaches the tab bar as a
    // plain left press (the handler is not asked again).
    void setDoubleClickAsPress(bool on) { m_doubleClickAsPress = on; }

    // The tab position (section "TabDocking", value "Position", default 0) and the toolkit's
    // flags: kept as values; the tabs stay where the frame put the tab bar.
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    void loadPosition(const ProfileStore& store);
    bool savePosition(ProfileStore& store) const;
    int flags() const { return m_flags; }
    void setFlags(int flags) { m_flags = flags; }

signals:
    void activated(QWidget* child);
    // The user asked to close a child frame (a tab's or a free window's close button); the
    // frame decides.
    void closeRequested(QWidget* child);
    void tabMoved(int from, int to);
    void countChanged(int count);
    void modeChanged(bool tabbed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QWidget* child);
    void unplace(QWidget* child);
    void forget(QObject* child);
    void showActive();

    QPointer<QTabBar> m_tabBar;
    QStackedLayout* m_modes;
    QStackedWidget* m_stack;
    QMdiArea* m_freeArea;
    QList<QWidget*> m_children;
    QPointer<QWidget> m_active;
    bool m_tabbed = true;
    bool m_syncing = false;
    bool m_rightPressHandled = false;
    MouseHandler m_mouseHandler;
    bool m_doubleClickAsPress = false;
    bool m_resending = false;
    int m_position = 0;
    int m_flags = 0;
};

} // namespace orv::toolkit
