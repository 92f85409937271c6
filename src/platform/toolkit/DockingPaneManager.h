#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

#include <QDockWidget>
class QMainWindow;
class QWidget;
class QWindow;

namespace orv::toolkit {

class DockingPaneManager;
class ProfileStore;

// The stored layout of the panes as a record of its parts.
struct PaneLayoutRecord
{
    struct Pane
    {
        qint32 id = 0;
        bool closed = true;
        bool autoHidden = false;
        bool selected = false;
        bool operator==(const Pane&) const = default;
    };
    QList<Pane> panes;
    QByteArray frameState;
};

// Notification code the manager sends when a pane is about to be shown.
inline constexpr int PaneActionShowWindow = 1;

enum class DockSide { Left, Right, Top, Bottom };

// One docking pane: an id, a title and the content window, made when the pane is first shown.
class DockingPane : public QObject
{
    Q_OBJECT
public:
    int id() const { return m_id; }
    QString title() const;
    void setTitle(const QString& title);
    // The shared image manager's id of the pane's icon (its toggle command), 16 pixels.
    int iconId() const { return m_iconId; }
    void setIconId(int iconId);

    QWidget* content() const;
    // Puts the content into the pane; the pane owns it from then on.
    void setContent(QWidget* content);

    // Closed panes are hidden; the tabs behind the front one of a group are not closed.
    bool isClosed() const;
    bool isSelected() const;
    // Auto-hide state, kept for the saved state; the pane stays docked here.
    bool isAutoHidden() const { return m_autoHidden; }

    QDockWidget* dockWidget() const { return m_dock; }

private:
    friend class DockingPaneManager;
    DockingPane(DockingPaneManager* manager, int id, const QString& title);

    DockingPaneManager* m_manager;
    int m_id;
    int m_iconId = 0;
    bool m_autoHidden = false;
    QPointer<QDockWidget> m_dock;
};

// The frame's docking panes. Panes are made docked, can be joined as tabs of one group, are
// shown and closed by id; a pane's content is asked for (notification 1 to the handler) the
// first time it is shown.
class DockingPaneManager : public QObject
{
    Q_OBJECT
public:
    // Answers true when it handled the notification.
    using NotifyHandler = std::function<bool(int code, DockingPane* pane)>;

    explicit DockingPaneManager(QMainWindow* frame);
    ~DockingPaneManager() override;

    QMainWindow* frame() const { return m_frame; }
    void setNotifyHandler(NotifyHandler handler) { m_handler = std::move(handler); }

    // Makes a docked pane; with a neighbour, docked beside that pane. Null when the id is taken.
    DockingPane* createPane(int id, const QString& title, const QSize& size, DockSide side = DockSide::Left,
                            DockingPane* neighbour = nullptr);
    // Joins `pane` to the tab group of `target`.
    void attachPane(DockingPane* pane, DockingPane* target);

    DockingPane* findPane(int id) const;
    QList<DockingPane*> panes() const { return m_panes; }

    // Shows the pane (making its content on first show), brings it to the front of its group
    // and gives it the focus.
    void showPane(int id);
    void closePane(int id);
    bool isPaneClosed(int id) const;
    // The pane in front of its group (for a pane alone: itself while not closed).
    bool isPaneSelected(int id) const;
    void setAutoHide(int id, bool autoHide);

    // Updates kept off while several panes change, then one layout pass.
    void lockUpdates(bool locked);
    void recalcLayout();

    // Paint theme and other toolkit values, kept; they have no effect here.
    void setTheme(int theme) { m_theme = theme; }
    int theme() const { return m_theme; }

    // The layout of the panes (docking places, sizes, groups, which are open, which is in
    // front) as a binary value of section "DockingPaneLayouts". Load answers false, changing
    // nothing, when no usable layout is stored under the name.
    // Several windows of the program keep one layout: once the window has taken its layout as
    // stored (takeLayoutAsStored, when its start is over; nothing when it saved one already), a
    // save writes each pane and the dock layout as this window has them when it changed them
    // since (or since its last save), and leaves the others as stored.
    bool saveState(ProfileStore& store, const QString& name) const;
    bool loadState(ProfileStore& store, const QString& name);
    void takeLayoutAsStored();
    PaneLayoutRecord currentLayout() const;
    // The layout as saveState would store it were nothing else stored; empty without a frame.
    QByteArray layout() const;

signals:
    // The pane came into view in front of its group: shown, picked among its group's tabs, or
    // shown with the frame. Its content may have to catch up with what changed meanwhile.
    void paneShown(int id);
    void paneClosed(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DockingPane;
    void ensureContent(DockingPane* pane);
    void paneBecameVisible(DockingPane* pane);
    void paneUserClosed(DockingPane* pane);
    // Floating panes stay above the frame, whose window they belong to.
    void keepFloatingPanesAbove();
    void showAboveFrame(QDockWidget* dock);
    QDockWidget* floatingDockOf(const QWindow* window) const;
    void floatingPaneExposed(QWindow* window);

    QPointer<QMainWindow> m_frame;
    QList<DockingPane*> m_panes;
    NotifyHandler m_handler;
    int m_theme = 0;
    bool m_changingVisibility = false;
    // The layout as this window last took it as stored or wrote it.
    mutable std::optional<PaneLayoutRecord> m_storedLayout;
    // The frame's window, watched until it is first on the screen.
    bool m_frameShown = false;
    QPointer<QWindow> m_frameWindow;
    // Floating panes still to be shown again above the frame once they are on the screen.
    QList<QPointer<QDockWidget>> m_panesBelowFrame;
};

} // namespace orv::toolkit
