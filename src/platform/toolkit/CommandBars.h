#pragma once

#include "BarLayout.h"
#include "CommandBar.h"
#include "Control.h"
#include "ShortcutManager.h"

#include "platform/Win32Types.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <optional>

#include <QMainWindow>
class QMenu;
class QPoint;

namespace orv::toolkit {

class ImageManager;
class ProfileStore;
class ShortcutManager;

// The record the control factory gets for every control a bar makes. The factory may change
// the type and the button style, or make the control itself (set `control`; the bar owns it).
struct ControlCreation
{
    int id = 0;
    bool toolBar = false; // made for a toolbar (else for a menu)
    CommandBar* bar = nullptr;
    ControlType type = ControlType::Button;
    int buttonStyle = ButtonAutomatic;
    Control* control = nullptr;
};

// Messages the command bars send to their frame (through the frame's message handler).
inline constexpr UINT MessageControlHighlighted = 10326; // wParam the control under the mouse, 0 when it left
inline constexpr UINT MessageToolbarMenu = 10332;        // wParam the bar right-clicked, lParam the popup
inline constexpr UINT MessageBarLayoutStart = 45001;     // lParam the bar
inline constexpr UINT MessageBarLayoutEnd = 45002;       // lParam the bar

// The command of the toolbar menu's last entry, which opens the customisation dialog.
inline constexpr int CommandCustomize = 35001;
// A menu entry with this id stands for the list of toolbars, a check entry each, made each time
// its menu opens.
inline constexpr int CommandToolbarList = 59392;

using FrameMessageHandler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

// Answers true when it handled or adjusted the creation.
using ControlFactory = std::function<bool(ControlCreation&)>;
// The frame's side of the controls' notifications; true when handled.
using NotifyHandler = std::function<bool(int commandId, int code, Control* control)>;

// Owns the frame's menu bar and toolbars (in their order of creation) and routes what their
// controls do to the frame: notification 100 when a control is executed, which becomes the
// plain command id (signal commandExecuted) when the notify handler does not take it.
class CommandBars : public QObject
{
    Q_OBJECT
public:
    explicit CommandBars(QMainWindow* frame, ImageManager* images = nullptr);
    ~CommandBars() override;

    QMainWindow* frame() const { return m_frame; }
    ImageManager* imageManager() const { return m_images; }
    ShortcutManager* shortcuts() const { return m_shortcuts; }

    // The frame's menu bar (replaces the window's own menu).
    CommandBar* setMenuBar(const QString& title = QStringLiteral("Menu Bar"));
    CommandBar* addToolBar(const QString& title, int barId, BarPosition position = BarPosition::Top);
    // A bar of a class of the caller's (made with BarKind::ToolBar); the command bars own it.
    CommandBar* addToolBar(CommandBar* bar, BarPosition position = BarPosition::Top);

    // Takes a toolbar out of the frame and deletes it with its controls.
    void removeBar(CommandBar* bar);

    int count() const { return int(m_bars.size()); }
    CommandBar* bar(int index) const;
    CommandBar* menuBar() const;
    CommandBar* findBar(const QString& title) const;
    CommandBar* findBarById(int barId) const;

    // First control with the id in any bar or popup, and all of them.
    Control* findControl(int id) const;
    QList<Control*> controls(int id) const;
    // Every control of every bar and popup, for command update.
    QList<Control*> allControls() const;

    void setControlFactory(ControlFactory factory) { m_factory = std::move(factory); }
    void setNotifyHandler(NotifyHandler handler) { m_notifyHandler = std::move(handler); }
    // Delivers a control's notification: to the notify handler, and for code 100 the command
    // id when the handler did not take it. True when handled.
    bool notify(Control* control, int code);

    // Where the bars' messages to the frame go; without one they are answered 0.
    void setFrameMessageHandler(FrameMessageHandler handler) { m_frameMessages = std::move(handler); }
    LRESULT sendToFrame(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // The toolbar menu: a check entry per toolbar, then "Customize..." (command 35001) in a
    // group of its own. The frame gets message 10332 with it before it shows; a menu left
    // without a visible entry is not shown. The caller owns the popup.
    CommandBar* makeToolbarMenu();
    // Builds the toolbar menu for a right click on the bar and shows it at a screen point.
    void showToolbarMenu(CommandBar* bar, const QPoint& screenPos);

    // Shows a menu made on the spot (a bar whose first control opens the popup) at a screen
    // point and answers the control chosen, null when none. While it shows, the menu belongs to
    // the command bars as their own popups do: its controls are found first (it is the menu the
    // user sees), and it announces popupAboutToShow.
    Control* trackPopup(CommandBar* menu, const QPoint& screenPos);
    // True for a menu shown by trackPopup and for the popups below it.
    bool isTracked(const CommandBar* bar) const;

    // Commands shown only in expanded menus; kept as a list.
    void setHiddenCommands(const QList<int>& ids) { m_hiddenCommands = ids; }
    QList<int> hiddenCommands() const { return m_hiddenCommands; }
    bool isHiddenCommand(int id) const { return m_hiddenCommands.contains(id); }
    // Toolkit options (animation, menu settings, paint-manager switches), kept as values.
    void setOption(int option, int value) { m_options.insert(option, value); }
    int option(int option, int defaultValue = 0) const { return m_options.value(option, defaultValue); }
    void setIconSizes(const QSize& small, const QSize& large);
    // The customisation's options: tooltips over the bars' buttons (on by default), and every
    // toolbar with the large icon size instead of its own. Saved with the layout.
    bool showsScreenTips() const { return m_screenTips; }
    void setShowScreenTips(bool show) { m_screenTips = show; }
    bool largeIcons() const { return m_largeIcons; }
    void setLargeIcons(bool large);
    QSize smallIconSize() const { return m_smallIconSize; }
    QSize largeIconSize() const { return m_largeIconSize; }

    // The layout (bar positions and visibility, the frame's dock layout, what the user's
    // customisation changed: controls hidden or shown, controls added with their class, the
    // options, whether the frame's status bar shows) and the shortcut table, as binary values of the profile section `name`. Load
    // answers false, changing nothing, when nothing usable is stored.
    // Several windows of the program keep one layout: once the window has taken its layout as
    // stored (takeLayoutAsStored, when its start is over; nothing when it saved one already), a
    // save writes the parts it changed since then (or since its last save) and leaves the others
    // as stored.
    bool saveState(ProfileStore& store, const QString& name) const;
    bool loadState(ProfileStore& store, const QString& name);
    void takeLayoutAsStored();
    // The layout as it stands now.
    BarLayoutRecord currentLayout() const;
    // The shortcut table alone, as saveState stores it: the Keyboard options keep it at once.
    // Other copies keep the same table: the rows this copy added, changed or removed since it
    // loaded or saved the table are made in the table as stored now.
    bool saveShortcuts(ProfileStore& store, const QString& name) const;

    // The text a control shows: its caption; in a menu, the key part (after a tab) names a key
    // of the shortcut table that runs the command, or is left out.
    QString shownCaption(const Control* control) const;

    // A control was put into a bar: a saved customisation waiting for it applies now.
    void controlInserted(CommandBar* bar, Control* control);
    // The user's customisation moves a control within its bar; from then on the bar keeps the
    // order the user gives it, not the one its saved layout had.
    void moveControl(Control* control, int to);

    // Makes a control of the type through the factory (used by CommandBar::addControl).
    Control* createControl(CommandBar* bar, ControlType type, int id);
    static Control* createStandardControl(ControlType type, int id, int buttonStyle);

signals:
    void commandExecuted(int commandId, orv::toolkit::Control* control);
    void notified(int commandId, int code, orv::toolkit::Control* control);
    // A popup (menu) is about to show, after its controls' own preparation.
    void popupAboutToShow(orv::toolkit::CommandBar* popup);
    void controlRightClicked(orv::toolkit::Control* control);
    void controlHovered(orv::toolkit::Control* control);

private:
    CommandBar* adopt(CommandBar* bar);
    void takePendingState(CommandBar* bar);
    void placePendingAdded(CommandBar* bar);
    void applySavedOrder(CommandBar* bar);
    void dropPendingBars();
    void showContextMenu(CommandBar* bar, const QPoint& pos);
    QList<CommandBar*> allBars() const;

    QPointer<QMainWindow> m_frame;
    ImageManager* m_images;
    ShortcutManager* m_shortcuts;
    QList<CommandBar*> m_bars;
    // The menus trackPopup shows now, the innermost last.
    QList<QPointer<CommandBar>> m_tracked;
    ControlFactory m_factory;
    NotifyHandler m_notifyHandler;
    FrameMessageHandler m_frameMessages;
    QList<int> m_hiddenCommands;
    QHash<int, int> m_options;
    QSize m_smallIconSize{16, 16};
    QSize m_largeIconSize{24, 24};
    bool m_screenTips = true;
    bool m_largeIcons = false;
    // The shortcut table and the layout as this copy last read or wrote them; none before.
    mutable std::optional<QList<Shortcut>> m_storedShortcuts;
    mutable std::optional<BarLayoutRecord> m_storedLayout;
    QHash<const CommandBar*, QSize> m_ownIconSizes;
    struct PendingChange
    {
        int id;
        int occurrence;
        bool hidden;
    };
    QHash<const CommandBar*, QList<PendingChange>> m_pendingChanges;
    // Added controls waiting for the bar's own controls they follow (by their count).
    QHash<const CommandBar*, QList<std::pair<qint32, Control*>>> m_pendingAdded;
    // The saved order of a bar's own controls (id and occurrence of the id), applied to those
    // the bar holds whenever one of them comes.
    using SavedOrder = QList<std::pair<qint32, qint32>>;
    QHash<const CommandBar*, SavedOrder> m_savedOrder;
    // The saved state of bars the frame had not made when the layout was loaded.
    struct PendingBar
    {
        int barId;
        QString title;
        bool visible;
        QList<PendingChange> changed;
        QList<std::pair<qint32, Control*>> added;
        SavedOrder order;
    };
    QList<PendingBar> m_pendingBars;
};

} // namespace orv::toolkit
