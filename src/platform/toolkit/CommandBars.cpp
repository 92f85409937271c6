/*
 * Keeps the frame window's command bars: it docks toolbars into the QMainWindow, makes controls
 * through an optional factory, turns control notifications and key commands into signals, and
 * writes and reads the bars' layout and the shortcut table in a ProfileStore. loadState parses the
 * whole stored layout before it touches any bar. State for a bar that does not exist yet is parked
 * in m_pendingBars and handed over by takePendingState when addToolBar brings the bar. State for
 * controls that come later waits in m_pendingChanges, m_pendingAdded and m_savedOrder until
 * controlInserted sees those controls. Saving merges three ways: this window's layout now, the
 * baseline in m_storedLayout (set by takeLayoutAsStored or the last successful save) and what the
 * store holds, read under a shared lock.
 */
#include "CommandBars.h"

#include "BarLayout.h"

#include "ComboBoxControl.h"
#include "EditControl.h"
#include "ImageManager.h"
#include "ListControl.h"
#include "ProfileStore.h"
#include "ShortcutManager.h"

#include "platform/os/ScreenArea.h"
#include "platform/os/SharedList.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDataStream>
#include <QPointer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QHash>
#include <QIODevice>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <tuple>
#include <memory>
#include <optional>

namespace orv::toolkit {

namespace {
// Header of the layout stream: loadState drops a layout whose magic differs or whose version lies
// outside 1..LayoutVersion, and reads the parts added in versions 2, 3 and 4 only when the stored
// version has them.
constexpr quint32 LayoutMagic = BarLayoutMagic;
constexpr qint32 LayoutVersion = BarLayoutVersion;
// Passed to both QMainWindow::saveState and restoreState; Qt refuses a frame state stored under
// another number.
constexpr int FrameStateVersion = 2;
// Entry names in the profile store; each also names the shared lock taken while that entry is read
// and rewritten.
const QString LayoutEntry = QStringLiteral("Layout");
const QString ShortcutsEntry = QStringLiteral("Shortcuts");

// The frame's own status bar, without making one as QMainWindow::statusBar() would.
QStatusBar* frameStatusBar(const QMainWindow* frame)
{
    // Null when there is no frame or no status bar, so callers test the result.
    return frame ? frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Top and Popup both map to the top area, as does any position not listed.
Qt::ToolBarArea toolBarArea(BarPosition position)
{
    switch (position) {
    case BarPosition::Bottom:
        return Qt::BottomToolBarArea;
    case BarPosition::Left:
        return Qt::LeftToolBarArea;
    case BarPosition::Right:
        return Qt::RightToolBarArea;
    default:
        return Qt::TopToolBarArea;
    }
}

// A control the bar is built with: neither one the user added nor one the program puts in
// while it runs.
bool isOwnControl(const Control* control)
{
    return !control->isUserAdded() && !control->isTemporary();
}

} // namespace

// The frame becomes the QObject parent, so this object goes with the window; without an image
// manager the shared one is used.
CommandBars::CommandBars(QMainWindow* frame, ImageManager* images)
    : QObject(frame)
    , m_frame(frame)
    , m_images(images ? images : &ImageManager::shared())
    , m_shortcuts(new ShortcutManager(this))
{
    m_shortcuts->install(frame);
    // Keys send the plain command, as menu accelerators do.
    connect(m_shortcuts, &ShortcutManager::triggered, this,
            [this](int commandId) { emit commandExecuted(commandId, nullptr); });
    // Menu captions show keys from the table (see shownCaption), so every control in every bar,
    // tracked menus included, redraws its text when the table changes.
    connect(m_shortcuts, &ShortcutManager::changed, this, [this] {
        for (Control* control : allControls())
            control->refreshText();
    });
}

// Example: caption "&Open<tab>Ctrl+O" for a command whose keys are Ctrl+O and F3 stays as it is;
// with F3 as its only key it becomes "&Open<tab>F3"; with no keys it becomes "&Open". Captions of
// controls outside a popup bar, or with id 0, are returned unchanged.
QString CommandBars::shownCaption(const Control* control) const
{
    const QString caption = control->caption();
    const CommandBar* bar = control->parentBar();
    if (!bar || bar->kind() != BarKind::Popup || control->id() == 0)
        return caption;
    // A menu entry shows a key that runs it, or none: its own text where that names one of the
    // command's keys, else the table's first key.
    const QList<QKeySequence> keys = m_shortcuts->keysFor(control->id());
    const qsizetype tab = caption.indexOf(u'\t');
    if (tab >= 0) {
        const QKeySequence named = keysOfMenuText(caption.mid(tab + 1));
        if (!named.isEmpty() && keys.contains(named))
            return caption;
    }
    // The text before the first tab, or the whole caption when it has none.
    const QString label = caption.left(tab < 0 ? caption.size() : tab);
    return keys.isEmpty() ? label : label + u'\t' + keys.constFirst().toString(QKeySequence::NativeText);
}

CommandBars::~CommandBars()
{
    // The controls parked for pending bars and for pending placement belong to no bar yet, so they
    // are deleted here; the bars in m_bars have no QObject parent after adopt and are deleted
    // last.
    dropPendingBars();
    for (auto& added : m_pendingAdded) {
        for (auto& entry : added)
            delete entry.second;
    }
    qDeleteAll(m_bars);
}

// The user-added controls parked with each pending bar belong to no bar yet, so they are deleted
// with the list. loadState calls this only after a layout parsed without error, so a bad layout
// keeps the earlier pending bars.
void CommandBars::dropPendingBars()
{
    for (PendingBar& later : m_pendingBars) {
        for (auto& entry : later.added)
            delete entry.second;
    }
    m_pendingBars.clear();
}

// Makes a new menu-bar bar and hands its QMenuBar to the frame. QMainWindow::setMenuBar takes
// ownership of that widget, so m_ownsWidget goes false.
CommandBar* CommandBars::setMenuBar(const QString& title)
{
    auto* bar = new CommandBar(BarKind::MenuBar, title, 0);
    adopt(bar);
    if (m_frame) {
        m_frame->setMenuBar(bar->menuBar());
        bar->m_ownsWidget = false;
    }
    return bar;
}

CommandBar* CommandBars::addToolBar(const QString& title, int barId, BarPosition position)
{
    return addToolBar(new CommandBar(BarKind::ToolBar, title, barId), position);
}

// Adopts the bar, docks its QToolBar in the frame's area for the position, and then gives it any
// state a loaded layout kept for it, matched by bar id and title.
CommandBar* CommandBars::addToolBar(CommandBar* bar, BarPosition position)
{
    adopt(bar);
    if (m_frame && bar->toolBar()) {
        // Every bar docked at a side starts a row of its own there.
        const Qt::ToolBarArea area = toolBarArea(position);
        const bool areaHasBar = std::any_of(m_bars.cbegin(), m_bars.cend(), [this, bar, area](CommandBar* other) {
            return other != bar && other->toolBar() && m_frame->toolBarArea(other->toolBar()) == area;
        });
        // Example: a second bar for Top finds the first one already in the top area, so a break
        // goes in and the new bar gets a row below; the first bar in an area needs no break.
        if (areaHasBar)
            m_frame->addToolBarBreak(area);
        m_frame->addToolBar(area, bar->toolBar());
        // Qt shows a bar added to a shown window only from a queued call; show it now so that
        // its state reads right to whoever looks before the events run.
        if (!bar->toolBar()->testAttribute(Qt::WA_WState_ExplicitShowHide))
            bar->toolBar()->show();
        // The frame now parents the toolbar widget.
        bar->m_ownsWidget = false;
    }
    // Runs after docking, so the stored visibility is applied to a toolbar that is already in the
    // frame.
    takePendingState(bar);
    return bar;
}

CommandBar* CommandBars::adopt(CommandBar* bar)
{
    // The bar lives in m_bars without a QObject parent; removeBar and the destructor delete it.
    bar->setParent(nullptr);
    m_bars.append(bar);
    bar->setCommandBars(this);
    if (QWidget* shown = bar->widget()) {
        // Right clicks on the bar's widget go to showContextMenu with the bar and a point in
        // widget coordinates.
        shown->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(shown, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint& pos) { showContextMenu(bar, pos); });
    }
    return bar;
}

// Only the first pending bar with the same id and title is taken, and it leaves the list.
// Visibility and hide changes come first, then the stored order. Last come the user's added
// controls, sorted by position; the sort is stable, so equal positions keep their stored order.
// They are placed as far as the bar's controls allow.
void CommandBars::takePendingState(CommandBar* bar)
{
    for (qsizetype i = 0; i < m_pendingBars.size(); ++i) {
        PendingBar& later = m_pendingBars[i];
        if (later.barId != bar->barId() || later.title != bar->title())
            continue;
        bar->setVisible(later.visible);
        m_pendingChanges[bar] = later.changed;
        if (!later.order.isEmpty()) {
            m_savedOrder[bar] = later.order;
            applySavedOrder(bar);
        }
        QList<std::pair<qint32, Control*>>& added = m_pendingAdded[bar];
        added = later.added;
        std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        m_pendingBars.removeAt(i);
        placePendingAdded(bar);
        return;
    }
}

// A pending control's position p counts the bar's controls that are user-added or not temporary,
// and the control goes in right after the p-th of those. Example: position 2 with controls [own A,
// temporary T, own B] counts A as 1, skips T, counts B as 2 and inserts at 3. With only A present,
// at stays -1 and the rest wait for controlInserted. Position 0 always goes first.
void CommandBars::placePendingAdded(CommandBar* bar)
{
    const auto found = m_pendingAdded.find(bar);
    if (found == m_pendingAdded.end())
        return;
    // Each added control goes in once the bar holds the controls it followed.
    while (!found->isEmpty()) {
        int own = 0;
        int at = -1;
        for (int i = 0; i < bar->controlCount(); ++i) {
            const Control* control = bar->controlAt(i);
            if (control->isUserAdded() || !control->isTemporary())
                ++own;
            if (own == found->constFirst().first) {
                at = i + 1;
                break;
            }
        }
        if (found->constFirst().first == 0)
            at = 0;
        // The list is in position order, so once one control cannot be placed, none after it can
        // be placed either.
        if (at < 0)
            return;
        Control* control = found->takeFirst().second;
        // A placed control counts toward the next position, matching how currentLayout numbers
        // added controls.
        bar->insertControl(control, at);
    }
}

// Reorders only the bar's own controls to the saved (id, occurrence) list, using just the slots
// those controls hold now. Example: own [A, B, C] at 0..2 with saved order (C,0),(A,0) ranks C
// then A, whose slots sorted are 0 and 2. C goes to 0, A goes to 2, and B stays at 1. Entries that
// match no control now are skipped, so running this again after more controls arrive can finish
// the job.
void CommandBars::applySavedOrder(CommandBar* bar)
{
    const auto found = m_savedOrder.constFind(bar);
    if (found == m_savedOrder.constEnd())
        return;
    QList<Control*> own;
    for (Control* control : bar->controls()) {
        if (isOwnControl(control))
            own.append(control);
    }
    // The controls the order names, in its order; one not there (yet) is passed over.
    QList<Control*> ranked;
    for (const auto& [id, occurrence] : *found) {
        int seen = 0;
        for (Control* control : std::as_const(own)) {
            if (control->id() != id || seen++ != occurrence)
                continue;
            // Duplicate entries in the stored order rank a control only once.
            if (!ranked.contains(control))
                ranked.append(control);
            break;
        }
    }
    // They take the places they hold now in that order; every other control keeps its place.
    QList<int> places;
    for (const Control* control : std::as_const(ranked))
        places.append(bar->indexOf(control));
    std::sort(places.begin(), places.end());
    for (qsizetype k = 0; k < ranked.size(); ++k) {
        Control* wanted = ranked.at(k);
        const int at = bar->indexOf(wanted);
        if (at == places.at(k))
            continue;
        // The places before k are settled, so the one there now comes from further on.
        Control* there = bar->controlAt(places.at(k));
        // The two moves swap wanted and there: the first shifts the controls between the two slots
        // by one, and the second shifts them back.
        bar->moveControl(wanted, places.at(k));
        bar->moveControl(there, at);
    }
}

// A move made through here drops the bar's saved order, so controlInserted no longer pulls
// controls back to the stored layout's order.
void CommandBars::moveControl(Control* control, int to)
{
    CommandBar* bar = control ? control->parentBar() : nullptr;
    if (!bar)
        return;
    m_savedOrder.remove(bar);
    bar->moveControl(control, to);
}

// Nothing happens for null or for a bar this object does not hold. The bar is cleared from every
// per-bar map before it is deleted. Any added controls still waiting for it are deleted too, since
// no bar owns them.
void CommandBars::removeBar(CommandBar* bar)
{
    if (!bar || !m_bars.removeOne(bar))
        return;
    m_pendingChanges.remove(bar);
    m_savedOrder.remove(bar);
    m_ownIconSizes.remove(bar);
    if (const auto added = m_pendingAdded.find(bar); added != m_pendingAdded.end()) {
        for (auto& entry : *added)
            delete entry.second;
        m_pendingAdded.erase(added);
    }
    if (QToolBar* shown = bar->toolBar()) {
        if (m_frame)
            m_frame->removeToolBar(shown);
        // Once the frame drops the toolbar from its layout, the widget counts as the bar's own
        // again.
        bar->m_ownsWidget = true;
    }
    delete bar;
}

CommandBar* CommandBars::bar(int index) const
{
    // Null for an index out of range.
    return m_bars.value(index);
}

CommandBar* CommandBars::menuBar() const
{
    for (CommandBar* bar : m_bars) {
        if (bar->kind() == BarKind::MenuBar)
            return bar;
    }
    return nullptr;
}

// First match in the order the bars were added; null when none matches.
CommandBar* CommandBars::findBar(const QString& title) const
{
    for (CommandBar* bar : m_bars) {
        if (bar->title() == title)
            return bar;
    }
    return nullptr;
}

CommandBar* CommandBars::findBarById(int barId) const
{
    for (CommandBar* bar : m_bars) {
        if (bar->barId() == barId)
            return bar;
    }
    return nullptr;
}

QList<CommandBar*> CommandBars::allBars() const
{
    // The menus shown now and their popups come first, then the bars with theirs.
    QList<CommandBar*> bars;
    const auto addWithPopups = [&bars](const QList<CommandBar*>& roots) {
        // i walks the list as it grows, so popups of popups are reached to any depth, breadth
        // first from the given roots.
        qsizetype i = bars.size();
        bars.append(roots);
        for (; i < bars.size(); ++i) {
            for (Control* control : bars.at(i)->controls()) {
                if (control->popupBar())
                    bars.append(control->popupBar());
            }
        }
    };
    QList<CommandBar*> tracked;
    // Newest tracked menu first; entries whose bar is gone read as null and are skipped.
    for (auto it = m_tracked.crbegin(); it != m_tracked.crend(); ++it) {
        if (*it)
            tracked.append(it->data());
    }
    addWithPopups(tracked);
    addWithPopups(m_bars);
    return bars;
}

QList<Control*> CommandBars::allControls() const
{
    QList<Control*> all;
    for (CommandBar* bar : allBars())
        all.append(bar->controls());
    return all;
}

// Searches in allBars order, so a control in a menu being tracked wins over one with the same id
// in a docked bar.
Control* CommandBars::findControl(int id) const
{
    for (CommandBar* bar : allBars()) {
        if (Control* found = bar->findControl(id))
            return found;
    }
    return nullptr;
}

QList<Control*> CommandBars::controls(int id) const
{
    QList<Control*> found;
    for (Control* control : allControls()) {
        if (control->id() == id)
            found.append(control);
    }
    return found;
}

// notified is emitted on every call. The handler gets the first say; an execute it leaves
// unhandled becomes commandExecuted and counts as handled. A null control reports id 0.
bool CommandBars::notify(Control* control, int code)
{
    const int id = control ? control->id() : 0;
    emit notified(id, code, control);
    const bool handled = m_notifyHandler && m_notifyHandler(id, code, control);
    if (!handled && code == NotifyExecute) {
        emit commandExecuted(id, control);
        return true;
    }
    return handled;
}

// Only stores the sizes; m_largeIconSize takes effect the next time setLargeIcons switches the
// option on.
void CommandBars::setIconSizes(const QSize& small, const QSize& large)
{
    m_smallIconSize = small;
    m_largeIconSize = large;
}

namespace {
// An entry of the toolbar menu: shows whether its bar is shown and switches it.
class BarSwitch : public Control
{
public:
    // Caption and check mark are copied from the bar when the entry is made; the QPointer makes
    // execute do nothing once the bar is gone.
    explicit BarSwitch(CommandBar* bar)
        : Control(ControlType::Button, 0)
        , m_bar(bar)
    {
        setCaption(bar->title());
        setChecked(bar->isVisible());
    }
    void execute() override
    {
        if (m_bar)
            m_bar->setVisible(!m_bar->isVisible());
    }

private:
    QPointer<CommandBar> m_bar;
};
} // namespace

namespace {
// The toolbar list of a menu: the placeholder hides itself and a switch per toolbar follows it.
class ToolbarList : public ListControl
{
public:
    explicit ToolbarList(int id)
        : ListControl(id)
    {
    }
    // Rebuilt on every showing. The id-0 entries after the placeholder go (the switches have id
    // 0), the placeholder hides itself, and a switch for each toolbar now held goes in after it,
    // in bar order. Outside a popup, or without command bars, nothing changes.
    void beforePopupShown() override
    {
        CommandBars* bars = commandBars();
        if (!isInPopup() || !bars)
            return;
        removeFollowing([](int id) { return id == 0; });
        setVisible(false);
        int at = positionAfter();
        for (int i = 0; i < bars->count(); ++i) {
            if (bars->bar(i)->kind() == BarKind::ToolBar)
                insertMade(at++, new BarSwitch(bars->bar(i)));
        }
    }
};
} // namespace

// Fallback when no factory supplies a control. Combo boxes and edits get their own classes, the
// toolbar-list command id gets the ToolbarList placeholder, and everything else gets a plain
// Control. Every one gets the button style.
Control* CommandBars::createStandardControl(ControlType type, int id, int buttonStyle)
{
    Control* control = nullptr;
    switch (type) {
    case ControlType::ComboBox:
        control = new ComboBoxControl(id);
        break;
    case ControlType::Edit:
        control = new EditControl(id);
        break;
    case ControlType::Button:
        control = id == CommandToolbarList ? new ToolbarList(id) : new Control(type, id);
        break;
    default:
        control = new Control(type, id);
        break;
    }
    control->setStyle(buttonStyle);
    return control;
}

// The factory sees the record and may supply the control or change its type and button style. When
// it returns false or leaves control null, the standard control is made from the record as the
// factory left it.
Control* CommandBars::createControl(CommandBar* bar, ControlType type, int id)
{
    ControlCreation record;
    record.id = id;
    record.toolBar = bar->kind() == BarKind::ToolBar;
    record.bar = bar;
    record.type = type;
    if (m_factory && m_factory(record) && record.control)
        return record.control;
    return createStandardControl(record.type, id, record.buttonStyle);
}

// Builds a record for each menu bar and toolbar (popups excluded), plus the frame state and the
// options, in the form saveState writes and mergeBarLayout combines.
BarLayoutRecord CommandBars::currentLayout() const
{
    BarLayoutRecord record;
    QList<CommandBar*> toolBars;
    for (CommandBar* bar : m_bars) {
        if (bar->kind() != BarKind::Popup)
            toolBars.append(bar);
    }
    for (CommandBar* bar : std::as_const(toolBars)) {
        BarLayoutRecord::Bar entry;
        entry.id = qint32(bar->barId());
        entry.title = bar->title();
        entry.visible = bar->isVisible();
        // The customisation: the program's controls the user hid or showed (by id and
        // occurrence of the id) and the controls the user added (by position).
        QList<std::tuple<qint32, qint32, bool>> changed;
        QList<std::pair<qint32, const Control*>> added;
        QHash<int, int> seen;
        // Positions count the controls the bar is built with, not the ones the program adds
        // after the layout is loaded.
        qint32 position = 0;
        for (int i = 0; i < bar->controlCount(); ++i) {
            const Control* control = bar->controlAt(i);
            if (control->isUserAdded()) {
                added.append({position++, control});
                continue;
            }
            if (!control->isTemporary())
                ++position;
            // Occurrences here count temporary controls too, as loadState and controlInserted do
            // when they apply changes. The order below counts only own controls, as
            // applySavedOrder does.
            const int occurrence = seen[control->id()]++;
            if (control->isUserChanged())
                changed.append({qint32(control->id()), qint32(occurrence), bool(control->hideFlags() & HideCustomize)});
        }
        QDataStream customisation(&entry.customisation, QIODevice::WriteOnly);
        // A fixed stream version keeps the bytes the same whatever Qt runs the program; loadState
        // reads with the same version.
        customisation.setVersion(QDataStream::Qt_6_4);
        customisation << qint32(changed.size());
        for (const auto& [id, occurrence, hidden] : std::as_const(changed))
            customisation << id << occurrence << hidden;
        customisation << qint32(added.size());
        for (const auto& [at, control] : std::as_const(added)) {
            customisation << at;
            writeControl(customisation, control);
        }
        // The bar's own controls in the order they stand now.
        QList<std::pair<qint32, qint32>> order;
        QHash<int, int> seenInOrder;
        for (const Control* control : bar->controls()) {
            if (isOwnControl(control))
                order.append({qint32(control->id()), qint32(seenInOrder[control->id()]++)});
        }
        QDataStream ordered(&entry.order, QIODevice::WriteOnly);
        ordered.setVersion(QDataStream::Qt_6_4);
        ordered << qint32(order.size());
        for (const auto& [id, occurrence] : std::as_const(order))
            ordered << id << occurrence;
        record.bars.append(entry);
    }
    // The frame's dock state, or empty without a frame; loadState skips restoring an empty one.
    record.frameState = m_frame ? m_frame->saveState(FrameStateVersion) : QByteArray();
    record.screenTips = m_screenTips;
    record.largeIcons = m_largeIcons;
    const QStatusBar* status = frameStatusBar(m_frame);
    record.statusBarShown = status && !status->isHidden();
    return record;
}

// Records the baseline only when none is held; after that it changes only on a successful save.
void CommandBars::takeLayoutAsStored()
{
    if (!m_storedLayout)
        m_storedLayout = currentLayout();
}

// Under the lock the stored layout is read and merged three ways (baseline, mine, theirs). With no
// baseline, or a stored value that does not parse, this window's layout is written as it stands.
// The baseline becomes this window's layout only when the write succeeds, so a failed save still
// merges from the old baseline next time. The shortcut table is saved even when the layout write
// fails.
bool CommandBars::saveState(ProfileStore& store, const QString& name) const
{
    // Other windows of the program keep the same layout: each part this window changed since it
    // took its layout as stored (or last wrote it) is its own; every other part stays as stored.
    const BarLayoutRecord mine = currentLayout();
    BarLayoutRecord record = mine;
    bool layoutSaved = false;
    {
        // The lock is per profile name and entry, so copies saving the same name take turns
        // between reading and writing.
        const orv::os::SharedListLock lock(QStringLiteral("profile:") + name + u'\\' + LayoutEntry);
        if (m_storedLayout) {
            if (const std::optional<BarLayoutRecord> theirs = parseBarLayout(store.readBinary(name, LayoutEntry)))
                record = mergeBarLayout(*m_storedLayout, mine, *theirs);
        }
        layoutSaved = store.writeBinary(name, LayoutEntry, encodeBarLayout(record));
        if (layoutSaved)
            m_storedLayout = mine;
    }
    const bool shortcutsSaved = saveShortcuts(store, name);
    return layoutSaved && shortcutsSaved;
}

namespace {

// A row of the table is its keys and its command: a changed row is one removed and one added.
QString shortcutKey(const Shortcut& entry)
{
    // Example: Ctrl+S bound to command 57 becomes "Ctrl+S", a NUL, then "57". Rebinding that
    // command to Ctrl+Shift+S gives a different key, so the merge sees one row removed and one
    // added.
    return entry.keys.toString(QKeySequence::PortableText) + QChar(0) + QString::number(entry.commandId);
}

} // namespace

bool CommandBars::saveShortcuts(ProfileStore& store, const QString& name) const
{
    // Other copies of the program keep the same table: what this one changed since it last read
    // or wrote it is made in the table as stored now. Without that knowledge (nothing loaded),
    // or when the stored value is no table, the table is written as it is.
    const QList<Shortcut> mine = m_shortcuts->table();
    const orv::os::SharedListLock lock(QStringLiteral("profile:") + name + u'\\' + ShortcutsEntry);
    QList<Shortcut> table = mine;
    if (m_storedShortcuts) {
        if (const std::optional<QList<Shortcut>> theirs = ShortcutManager::tableFromBinary(store.readBinary(name, ShortcutsEntry)))
            table = orv::os::mergeListChange(*m_storedShortcuts, mine, *theirs, shortcutKey);
    }
    // On a failed write the baseline stays as it was and false is returned.
    if (!store.writeBinary(name, ShortcutsEntry, ShortcutManager::tableToBinary(table)))
        return false;
    m_storedShortcuts = mine;
    return true;
}

// Returns true when the layout was applied, else whether the shortcut table loaded. The layout is
// parsed in full first. Any read error deletes the controls made so far and returns before any
// bar, pending list or option changes.
bool CommandBars::loadState(ProfileStore& store, const QString& name)
{
    // Shortcuts and layout are separate values: either restores without the other.
    const QByteArray shortcuts = store.readBinary(name, ShortcutsEntry);
    const bool shortcutsLoaded = !shortcuts.isEmpty() && m_shortcuts->fromBinary(shortcuts);
    // The table as read, or the program's own when none is stored: the changes made from here on
    // are this copy's.
    m_storedShortcuts = m_shortcuts->table();

    const QByteArray layout = store.readBinary(name, LayoutEntry);
    QDataStream in(layout);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    qint32 version = 0;
    qint32 count = 0;
    in >> magic >> version >> count;
    // Example: an empty entry fails the header read and leaves the result to the shortcuts; a bar
    // count below 0 or above 1000 is refused the same way.
    if (in.status() != QDataStream::Ok || magic != LayoutMagic || version < 1 || version > LayoutVersion || count < 0
        || count > 1000)
        return shortcutsLoaded;
    struct SavedBar
    {
        qint32 barId;
        QString title;
        bool visible;
    };
    QList<SavedBar> saved;
    for (qint32 i = 0; i < count; ++i) {
        SavedBar entry{};
        in >> entry.barId >> entry.title >> entry.visible;
        saved.append(entry);
    }
    QByteArray frameState;
    in >> frameState;
    if (in.status() != QDataStream::Ok)
        return shortcutsLoaded;
    struct SavedChange
    {
        qint32 id;
        qint32 occurrence;
        bool hidden;
    };
    struct SavedCustomisation
    {
        QList<SavedChange> changed;
        QList<std::pair<qint32, Control*>> added;
    };
    QList<SavedCustomisation> customisations;
    bool screenTips = m_screenTips;
    bool largeIcons = m_largeIcons;
    const auto dropAdded = [&customisations] {
        for (SavedCustomisation& bar : customisations) {
            for (auto& entry : bar.added)
                delete entry.second;
        }
    };
    // Version 2 adds, for each bar in the same order as the list above, the hidden or shown
    // changes and the user-added controls, then the screen tip and large icon options.
    if (version >= 2) {
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            SavedCustomisation bar;
            qint32 changedCount = 0;
            in >> changedCount;
            for (qint32 c = 0; c < changedCount && c < 100000 && in.status() == QDataStream::Ok; ++c) {
                SavedChange change{};
                in >> change.id >> change.occurrence >> change.hidden;
                bar.changed.append(change);
            }
            qint32 addedCount = 0;
            in >> addedCount;
            for (qint32 a = 0; a < addedCount && a < 10000 && in.status() == QDataStream::Ok; ++a) {
                qint32 position = 0;
                in >> position;
                // A control readControl does not make is skipped, and its position with it.
                Control* control = readControl(in, 0);
                if (control)
                    bar.added.append({position, control});
            }
            customisations.append(bar);
        }
        in >> screenTips >> largeIcons;
        if (in.status() != QDataStream::Ok) {
            dropAdded();
            return shortcutsLoaded;
        }
    }
    std::optional<bool> statusBarShown;
    // Version 3 adds the status bar's visibility; older layouts leave the status bar as it is.
    if (version >= 3) {
        bool shown = true;
        in >> shown;
        if (in.status() != QDataStream::Ok) {
            dropAdded();
            return shortcutsLoaded;
        }
        statusBarShown = shown;
    }
    QList<SavedOrder> orders;
    if (version >= 4) {
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            SavedOrder order;
            qint32 ownCount = 0;
            in >> ownCount;
            // An out-of-range count marks the stream corrupt, which ends the loop and the load.
            if (ownCount < 0 || ownCount > 100000)
                in.setStatus(QDataStream::ReadCorruptData);
            for (qint32 c = 0; c < ownCount && in.status() == QDataStream::Ok; ++c) {
                qint32 id = 0;
                qint32 occurrence = 0;
                in >> id >> occurrence;
                order.append({id, occurrence});
            }
            orders.append(order);
        }
        if (in.status() != QDataStream::Ok) {
            dropAdded();
            return shortcutsLoaded;
        }
    }

    // Parsing succeeded, so the old pending bars give way to the ones this layout brings.
    dropPendingBars();
    if (m_frame && !frameState.isEmpty()) {
        m_frame->restoreState(frameState, FrameStateVersion);
        // The layout keeps floating bars' rectangles as they were stored, whatever their size.
        const QList<QToolBar*> toolBars = m_frame->findChildren<QToolBar*>();
        for (QToolBar* toolBar : toolBars) {
            if (toolBar->isFloating())
                orv::os::fitWindowToScreen(toolBar);
        }
    }
    // Bars match by id and title, non-popup bars only; a saved bar with no match here is parked as
    // pending below.
    for (const SavedBar& entry : std::as_const(saved)) {
        CommandBar* bar = nullptr;
        for (CommandBar* candidate : std::as_const(m_bars)) {
            if (candidate->kind() != BarKind::Popup && candidate->barId() == entry.barId
                && candidate->title() == entry.title) {
                bar = candidate;
                break;
            }
        }
        if (bar)
            bar->setVisible(entry.visible);
    }
    for (int i = 0; i < saved.size(); ++i) {
        CommandBar* bar = nullptr;
        for (CommandBar* candidate : std::as_const(m_bars)) {
            if (candidate->kind() != BarKind::Popup && candidate->barId() == saved.at(i).barId
                && candidate->title() == saved.at(i).title) {
                bar = candidate;
                break;
            }
        }
        // A version 1 layout has no customisations, so only visibility was applied.
        if (i >= customisations.size())
            break;
        SavedCustomisation& customisation = customisations[i];
        if (!bar) {
            // A bar the frame makes after loading the layout (the tab bar) gets its state when
            // it comes.
            PendingBar later{saved.at(i).barId, saved.at(i).title, saved.at(i).visible, {}, {}, orders.value(i)};
            for (const SavedChange& change : std::as_const(customisation.changed))
                later.changed.append({change.id, change.occurrence, change.hidden});
            // The parked controls are marked user-added and move to the pending bar; clearing the
            // list leaves nothing for this function to delete.
            for (auto& [position, control] : customisation.added) {
                control->setUserAdded(true);
                later.added.append({position, control});
            }
            customisation.added.clear();
            m_pendingBars.append(later);
            continue;
        }
        // The user's order first: the hidden controls and the added ones were counted in it.
        m_savedOrder.remove(bar);
        if (!orders.value(i).isEmpty()) {
            m_savedOrder[bar] = orders.at(i);
            applySavedOrder(bar);
        }
        // A control the program puts into the bar only later (the tab bar's buttons) takes its
        // state when it arrives.
        QList<PendingChange>& pending = m_pendingChanges[bar];
        // The previous load's waiting changes for this bar are replaced, not added to.
        pending.clear();
        for (const SavedChange& change : std::as_const(customisation.changed)) {
            int occurrence = 0;
            bool applied = false;
            // Occurrence counts the bar's non-user-added controls with that id, temporary ones
            // included; a change with no such control yet waits in pending.
            for (Control* control : bar->controls()) {
                if (control->isUserAdded() || control->id() != change.id)
                    continue;
                if (occurrence++ == change.occurrence) {
                    control->setUserHidden(change.hidden);
                    applied = true;
                    break;
                }
            }
            if (!applied)
                pending.append({change.id, change.occurrence, change.hidden});
        }
        for (auto& [position, control] : customisation.added) {
            control->setUserAdded(true);
            // Ownership passes to the bar; here the stored position is used directly as the index
            // to insert at.
            bar->insertControl(control, position);
        }
    }
    m_screenTips = screenTips;
    // Goes through setLargeIcons, so the toolbars resize only when the option changes.
    setLargeIcons(largeIcons);
    // Applies only when the layout stored the status bar (version 3 on) and the frame has one.
    if (QStatusBar* status = frameStatusBar(m_frame); status && statusBarShown)
        status->setVisible(*statusBarShown);
    return true;
}

// Called with a control just put into the bar; user-added ones are placed by the layout code
// itself. An own control may complete the saved order, or reach the position a pending added
// control waits for, so both are tried again. Then a waiting hide change for the control's id and
// occurrence is applied once and dropped. Example: with [X id 5, new Y id 5], Y is occurrence 1
// and takes a change stored as (5, 1).
void CommandBars::controlInserted(CommandBar* bar, Control* control)
{
    if (control->isUserAdded())
        return;
    if (!control->isTemporary()) {
        applySavedOrder(bar);
        placePendingAdded(bar);
    }
    const auto found = m_pendingChanges.find(bar);
    if (found == m_pendingChanges.end())
        return;
    // Starts at -1, so the new control gets occurrence 0 when it is the first of its id.
    int occurrence = -1;
    for (const Control* other : bar->controls()) {
        if (!other->isUserAdded() && other->id() == control->id())
            ++occurrence;
        if (other == control)
            break;
    }
    QList<PendingChange>& pending = *found;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        if (pending.at(i).id == control->id() && pending.at(i).occurrence == occurrence) {
            control->setUserHidden(pending.at(i).hidden);
            pending.removeAt(i);
            break;
        }
    }
}

// Switching on remembers each toolbar's icon size before setting the large size. Switching off
// restores the remembered size, else the bar's button size when valid, else keeps the current
// size, and then forgets the remembered sizes.
void CommandBars::setLargeIcons(bool large)
{
    if (large == m_largeIcons)
        return;
    m_largeIcons = large;
    for (CommandBar* bar : std::as_const(m_bars)) {
        QToolBar* toolBar = bar->toolBar();
        if (!toolBar)
            continue;
        if (large) {
            // Each bar gets its own size back when the option goes off.
            m_ownIconSizes.insert(bar, toolBar->iconSize());
            toolBar->setIconSize(m_largeIconSize);
        } else {
            toolBar->setIconSize(m_ownIconSizes.value(bar, bar->buttonSize().isValid() ? bar->buttonSize() : toolBar->iconSize()));
        }
    }
    if (!large)
        m_ownIconSizes.clear();
}

// Returns 0 when no frame message handler is set.
LRESULT CommandBars::sendToFrame(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_frameMessages ? m_frameMessages(message, wParam, lParam) : 0;
}

// The popup is not adopted into m_bars, so the caller owns and deletes it. It holds a switch for
// each toolbar, then a Customize entry that starts a group and is made through the factory by
// addControl.
CommandBar* CommandBars::makeToolbarMenu()
{
    auto* popup = new CommandBar(BarKind::Popup, QStringLiteral("Toolbars"));
    popup->setCommandBars(this);
    for (CommandBar* candidate : std::as_const(m_bars)) {
        if (candidate->kind() == BarKind::ToolBar)
            popup->insertControl(new BarSwitch(candidate));
    }
    Control* customize = popup->addControl(ControlType::Button, CommandCustomize, QStringLiteral("&Customize..."));
    customize->setBeginGroup(true);
    return popup;
}

void CommandBars::showToolbarMenu(CommandBar* bar, const QPoint& screenPos)
{
    std::unique_ptr<CommandBar> popup(makeToolbarMenu());
    // The frame gets the clicked bar and the popup, and may change the entries before they are
    // shown.
    sendToFrame(MessageToolbarMenu, WPARAM(bar), LPARAM(popup.get()));
    // Command update may hide entries too; it runs again when the menu opens.
    popup->runBeforePopupShown();
    const QList<Control*>& entries = popup->controls();
    // No menu at all when every entry ended up hidden.
    if (std::none_of(entries.cbegin(), entries.cend(), [](const Control* entry) { return entry->isVisible(); }))
        return;
    // exec blocks until the menu closes; the unique_ptr then deletes the popup.
    popup->menu()->exec(screenPos);
}

// Shows the popup of the menu's first control and returns the chosen entry's control. It returns
// null when the menu is dismissed or when no such popup exists. While the popup runs, the menu is
// attached to this object and listed in m_tracked, so allBars, findControl and isTracked reach its
// entries. Afterwards the menu gets back its earlier command bars.
Control* CommandBars::trackPopup(CommandBar* menu, const QPoint& screenPos)
{
    Control* head = menu ? menu->controlAt(0) : nullptr;
    CommandBar* popup = head ? head->popupBar() : nullptr;
    QMenu* shown = popup ? popup->menu() : nullptr;
    if (!shown)
        return nullptr;
    CommandBars* const previous = menu->commandBars();
    menu->setCommandBars(this);
    m_tracked.append(menu);
    QAction* chosen = shown->exec(screenPos);
    m_tracked.removeAll(menu);
    // Also drops tracked entries whose bars were deleted during exec.
    m_tracked.removeAll(nullptr);
    Control* control = chosen ? Control::fromAction(chosen) : nullptr;
    menu->setCommandBars(previous);
    return control;
}

// True when the bar, or any bar above it, is a menu being tracked; the walk goes from each bar's
// opener control up to that control's own bar.
bool CommandBars::isTracked(const CommandBar* bar) const
{
    while (bar) {
        if (std::any_of(m_tracked.cbegin(), m_tracked.cend(),
                        [bar](const QPointer<CommandBar>& tracked) { return tracked.data() == bar; }))
            return true;
        const Control* opener = bar->parentControl();
        bar = opener ? opener->parentBar() : nullptr;
    }
    return false;
}

// pos is in the bar widget's coordinates. The signal may run code that deletes the bar, the
// control or the widget, so each is held in a QPointer and checked after the emit.
void CommandBars::showContextMenu(CommandBar* bar, const QPoint& pos)
{
    QWidget* shown = bar->widget();
    if (!shown)
        return;
    const QPointer<CommandBar> guard(bar);
    const QPointer<QWidget> shownGuard(shown);
    // Only a toolbar has a control under the point to report; a menu bar goes straight to the
    // toolbar menu.
    if (QToolBar* toolBar = bar->toolBar()) {
        if (QAction* hit = toolBar->actionAt(pos)) {
            for (Control* control : bar->controls()) {
                if (control->action() == hit) {
                    const QPointer<Control> clicked(control);
                    emit controlRightClicked(control);
                    // A menu shown for the control took the mouse; when the pointer ended
                    // elsewhere (or the control is gone) the control never hears it leave, so
                    // its description leaves the status bar now.
                    QWidget* button = clicked ? clicked->widget() : nullptr;
                    if (shownGuard && (!button || !button->rect().contains(button->mapFromGlobal(QCursor::pos())))) {
                        QStatusTipEvent tip{QString()};
                        QCoreApplication::sendEvent(button ? button : shown, &tip);
                        sendToFrame(MessageControlHighlighted, 0, 0);
                    }
                    break;
                }
            }
        }
    }
    // The right click may have closed the frame's bars (a command that ends the window).
    if (guard && shownGuard)
        showToolbarMenu(bar, shown->mapToGlobal(pos));
}

} // namespace orv::toolkit
