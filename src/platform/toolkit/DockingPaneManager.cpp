#include "DockingPaneManager.h"

#include "ImageManager.h"
#include "ProfileStore.h"

#include "platform/os/ScreenArea.h"
#include "platform/os/SharedList.h"
#include "platform/os/WindowPlaceX11.h"

#include <QAction>
#include <QChildEvent>
#include <QDataStream>
#include <QDockWidget>
#include <QIODevice>
#include <QMainWindow>
#include <QTabBar>
#include <QWindow>

namespace orv::toolkit {

namespace {
constexpr quint32 LayoutMagic = 0x4f50414e; // "OPAN"
constexpr qint32 LayoutVersion = 1;
constexpr int FrameStateVersion = 3;
const QString LayoutSection = QStringLiteral("DockingPaneLayouts");

Qt::DockWidgetArea dockArea(DockSide side)
{
    switch (side) {
    case DockSide::Right:
        return Qt::RightDockWidgetArea;
    case DockSide::Top:
        return Qt::TopDockWidgetArea;
    case DockSide::Bottom:
        return Qt::BottomDockWidgetArea;
    case DockSide::Left:
        break;
    }
    return Qt::LeftDockWidgetArea;
}
void setShowWithoutActivating(QWidget* window, bool on)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating, on);
    // The platform window, made already, reads it from its own property at the next map.
    if (QWindow* handle = window->windowHandle())
        handle->setProperty("_q_showWithoutActivating", on);
}
} // namespace

DockingPane::DockingPane(DockingPaneManager* manager, int id, const QString& title)
    : QObject(manager)
    , m_manager(manager)
    , m_id(id)
{
    m_dock = new QDockWidget(title, manager->frame());
    // Saved layouts find the pane again by this name.
    m_dock->setObjectName(QStringLiteral("DockingPane %1").arg(id));
}

QString DockingPane::title() const
{
    return m_dock ? m_dock->windowTitle() : QString();
}

void DockingPane::setTitle(const QString& title)
{
    if (m_dock)
        m_dock->setWindowTitle(title);
}

void DockingPane::setIconId(int iconId)
{
    m_iconId = iconId;
    if (m_dock)
        m_dock->setWindowIcon(ImageManager::shared().icon(iconId, 16));
}

bool DockingPane::isClosed() const
{
    // Asked of the widget, so a layout restored by anyone is seen as it is.
    return !m_dock || m_dock->isHidden();
}

QWidget* DockingPane::content() const
{
    return m_dock ? m_dock->widget() : nullptr;
}

void DockingPane::setContent(QWidget* content)
{
    if (m_dock)
        m_dock->setWidget(content);
}

bool DockingPane::isSelected() const
{
    return m_manager->isPaneSelected(m_id);
}

DockingPaneManager::DockingPaneManager(QMainWindow* frame)
    : QObject(frame)
    , m_frame(frame)
{
    frame->setDockOptions(frame->dockOptions() | QMainWindow::AllowTabbedDocks);
    // The tab bars of pane groups are made by the frame's layout as it needs them.
    frame->installEventFilter(this);
}

bool DockingPaneManager::eventFilter(QObject* watched, QEvent* event)
{
    // A group's tabs read the panes' whole names, scrolling when they do not fit: cut to a
    // letter or two, several panes could not be told apart.
    // The type first: while the frame is being destroyed it is no longer a main window, and
    // comparing with the guarded pointer would cast it to one.
    if (event->type() == QEvent::ChildPolished && watched == m_frame) {
        if (auto* tabBar = qobject_cast<QTabBar*>(static_cast<QChildEvent*>(event)->child())) {
            tabBar->setElideMode(Qt::ElideNone);
            tabBar->setUsesScrollButtons(true);
        }
    }
    // Its first show, when the panes restored floating are on the screen already.
    if (event->type() == QEvent::Show && watched == m_frame && !m_frameShown && m_frame->windowHandle()) {
        m_frameShown = true;
        m_frameWindow = m_frame->windowHandle();
        m_frameWindow->installEventFilter(this);
    }
    // Once the frame is on the screen.
    if (event->type() == QEvent::Expose && watched == m_frameWindow && m_frameWindow->isExposed()) {
        m_frameWindow->removeEventFilter(this);
        keepFloatingPanesAbove();
    }
    // A pane shown as a window of its own: its window is watched for its placing on the screen.
    if (event->type() == QEvent::Show) {
        if (auto* dock = qobject_cast<QDockWidget*>(watched); dock && dock->isWindow() && dock->windowHandle())
            dock->windowHandle()->installEventFilter(this);
    }
    // Only its first exposing after a show: later ones may come while a move Qt asked for is
    // still on its way.
    if (event->type() == QEvent::Expose) {
        if (auto* window = qobject_cast<QWindow*>(watched); window && window != m_frameWindow && window->isExposed()) {
            window->removeEventFilter(this);
            floatingPaneExposed(window);
        }
    }
    return QObject::eventFilter(watched, event);
}

QDockWidget* DockingPaneManager::floatingDockOf(const QWindow* window) const
{
    for (const DockingPane* pane : m_panes) {
        QDockWidget* dock = pane->m_dock;
        if (dock && dock->isFloating() && dock->windowHandle() == window)
            return dock;
    }
    return nullptr;
}

void DockingPaneManager::floatingPaneExposed(QWindow* window)
{
    QDockWidget* dock = floatingDockOf(window);
    if (!dock)
        return;
    // Placed by the window manager now: the place kept in the layout is the one on the screen.
    orv::os::takeServerPlace(dock);
    if (m_panesBelowFrame.removeAll(dock) > 0) {
        // Not from within the window's own event.
        QMetaObject::invokeMethod(
            this,
            [this, pane = QPointer<QDockWidget>(dock)] {
                if (pane)
                    showAboveFrame(pane);
            },
            Qt::QueuedConnection);
    }
}

void DockingPaneManager::keepFloatingPanesAbove()
{
    // A pane restored floating is shown before its frame is, and the window manager puts the
    // frame, which came later, above it for good: shown again once both are on the screen, it
    // comes above its frame.
    for (DockingPane* pane : std::as_const(m_panes)) {
        QDockWidget* dock = pane->m_dock;
        if (!dock || !dock->isFloating() || dock->isHidden())
            continue;
        const QWindow* window = dock->windowHandle();
        if (window && window->isExposed())
            showAboveFrame(dock);
        else
            m_panesBelowFrame.append(dock);
    }
}

void DockingPaneManager::showAboveFrame(QDockWidget* dock)
{
    QWindow* owner = m_frame ? m_frame->windowHandle() : nullptr;
    if (!owner || !dock->isFloating() || dock->isHidden())
        return;
    // Shown again where it is on the screen, not where Qt last heard it was.
    orv::os::takeServerPlace(dock);
    // A show the user did not ask for, perhaps after a click in another window on a busy
    // machine: the keyboard stays where it is, and comes back to the pane only when it had it.
    const bool hadKeyboard = dock->isActiveWindow();
    const bool quiet = dock->testAttribute(Qt::WA_ShowWithoutActivating);
    setShowWithoutActivating(dock, true);
    m_changingVisibility = true;
    dock->hide();
    if (QWindow* window = dock->windowHandle())
        window->setTransientParent(owner);
    dock->show();
    m_changingVisibility = false;
    setShowWithoutActivating(dock, quiet);
    if (hadKeyboard)
        dock->activateWindow();
}

DockingPaneManager::~DockingPaneManager() = default;

DockingPane* DockingPaneManager::createPane(int id, const QString& title, const QSize& size, DockSide side,
                                            DockingPane* neighbour)
{
    if (!m_frame || findPane(id))
        return nullptr;
    auto* pane = new DockingPane(this, id, title);
    QDockWidget* dock = pane->m_dock;
    dock->installEventFilter(this);
    m_frame->addDockWidget(dockArea(side), dock);
    if (neighbour && neighbour->m_dock) {
        const bool sideways = side == DockSide::Left || side == DockSide::Right;
        m_frame->splitDockWidget(neighbour->m_dock, dock, sideways ? Qt::Horizontal : Qt::Vertical);
    }
    if (size.isValid()) {
        m_frame->resizeDocks({dock}, {size.width()}, Qt::Horizontal);
        m_frame->resizeDocks({dock}, {size.height()}, Qt::Vertical);
    }
    connect(dock, &QDockWidget::visibilityChanged, this, [this, pane](bool visible) {
        if (visible && !m_changingVisibility)
            paneBecameVisible(pane);
    });
    // The pane's own close button.
    connect(dock->toggleViewAction(), &QAction::toggled, this, [this, pane](bool on) {
        if (!on && !m_changingVisibility && pane->isClosed())
            paneUserClosed(pane);
    });
    m_panes.append(pane);
    return pane;
}

void DockingPaneManager::attachPane(DockingPane* pane, DockingPane* target)
{
    if (m_frame && pane && target && pane != target && pane->m_dock && target->m_dock)
        m_frame->tabifyDockWidget(target->m_dock, pane->m_dock);
}

DockingPane* DockingPaneManager::findPane(int id) const
{
    for (DockingPane* pane : m_panes) {
        if (pane->id() == id)
            return pane;
    }
    return nullptr;
}

void DockingPaneManager::ensureContent(DockingPane* pane)
{
    if (!pane->content() && m_handler)
        m_handler(PaneActionShowWindow, pane);
}

void DockingPaneManager::paneBecameVisible(DockingPane* pane)
{
    // A tab brought to the front by the user, or the frame shown. Every tab of a group counts
    // as visible to the widgets; only the one in front needs its content.
    if (!isPaneSelected(pane->id()))
        return;
    ensureContent(pane);
    emit paneShown(pane->id());
}

void DockingPaneManager::paneUserClosed(DockingPane* pane)
{
    emit paneClosed(pane->id());
}

void DockingPaneManager::showPane(int id)
{
    DockingPane* pane = findPane(id);
    if (!pane || !pane->m_dock)
        return;
    ensureContent(pane);
    m_changingVisibility = true;
    pane->m_dock->show();
    pane->m_dock->raise();
    m_changingVisibility = false;
    if (QWidget* content = pane->content())
        content->setFocus();
    else
        pane->m_dock->setFocus();
    emit paneShown(id);
}

void DockingPaneManager::closePane(int id)
{
    DockingPane* pane = findPane(id);
    if (!pane || !pane->m_dock)
        return;
    m_changingVisibility = true;
    pane->m_dock->hide();
    m_changingVisibility = false;
    emit paneClosed(id);
}

bool DockingPaneManager::isPaneClosed(int id) const
{
    const DockingPane* pane = findPane(id);
    return !pane || pane->isClosed();
}

bool DockingPaneManager::isPaneSelected(int id) const
{
    const DockingPane* pane = findPane(id);
    if (!pane || pane->isClosed() || !m_frame)
        return false;
    // The frame's layout keeps each tab group in a tab bar whose tab data is the dock widget.
    const auto dockKey = reinterpret_cast<quintptr>(pane->m_dock.data());
    const QList<QTabBar*> tabBars = m_frame->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly);
    for (const QTabBar* tabBar : tabBars) {
        for (int i = 0; i < tabBar->count(); ++i) {
            if (tabBar->tabData(i).value<quintptr>() == dockKey)
                return i == tabBar->currentIndex();
        }
    }
    // Not in a group: alone in its place.
    return true;
}

void DockingPaneManager::setAutoHide(int id, bool autoHide)
{
    if (DockingPane* pane = findPane(id))
        pane->m_autoHidden = autoHide;
}

void DockingPaneManager::lockUpdates(bool locked)
{
    if (m_frame)
        m_frame->setUpdatesEnabled(!locked);
}

void DockingPaneManager::recalcLayout()
{
    if (m_frame)
        m_frame->update();
}

namespace {

QByteArray encodeLayout(const PaneLayoutRecord& record)
{
    QByteArray layout;
    QDataStream out(&layout, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << LayoutMagic << LayoutVersion << qint32(record.panes.size());
    for (const PaneLayoutRecord::Pane& pane : record.panes)
        out << pane.id << pane.closed << pane.autoHidden << pane.selected;
    out << record.frameState;
    return layout;
}

std::optional<PaneLayoutRecord> parseLayout(const QByteArray& layout)
{
    QDataStream in(layout);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    qint32 version = 0;
    qint32 count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != LayoutMagic || version != LayoutVersion || count < 0
        || count > 10000)
        return std::nullopt;
    PaneLayoutRecord record;
    for (qint32 i = 0; i < count; ++i) {
        PaneLayoutRecord::Pane pane;
        in >> pane.id >> pane.closed >> pane.autoHidden >> pane.selected;
        record.panes.append(pane);
    }
    in >> record.frameState;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return record;
}

// This window's panes, each as this window has it when it changed it since base, else as stored;
// the frame's dock layout likewise.
PaneLayoutRecord mergeLayout(const PaneLayoutRecord& base, const PaneLayoutRecord& mine, const PaneLayoutRecord& theirs)
{
    const auto find = [](const QList<PaneLayoutRecord::Pane>& panes, qint32 id) {
        for (const PaneLayoutRecord::Pane& pane : panes) {
            if (pane.id == id)
                return &pane;
        }
        return static_cast<const PaneLayoutRecord::Pane*>(nullptr);
    };
    PaneLayoutRecord merged = mine;
    for (PaneLayoutRecord::Pane& pane : merged.panes) {
        const PaneLayoutRecord::Pane* was = find(base.panes, pane.id);
        const PaneLayoutRecord::Pane* stored = find(theirs.panes, pane.id);
        if (was && stored && *was == pane)
            pane = *stored;
    }
    if (base.frameState == mine.frameState)
        merged.frameState = theirs.frameState;
    return merged;
}

} // namespace

PaneLayoutRecord DockingPaneManager::currentLayout() const
{
    PaneLayoutRecord record;
    for (const DockingPane* pane : m_panes)
        record.panes.append({qint32(pane->id()), pane->isClosed(), pane->m_autoHidden, isPaneSelected(pane->id())});
    record.frameState = m_frame ? m_frame->saveState(FrameStateVersion) : QByteArray();
    return record;
}

void DockingPaneManager::takeLayoutAsStored()
{
    if (m_frame && !m_storedLayout)
        m_storedLayout = currentLayout();
}

bool DockingPaneManager::saveState(ProfileStore& store, const QString& name) const
{
    if (!m_frame)
        return false;
    // Other windows of the program keep the same layout: what this window changed since it took
    // its layout as stored (or last wrote it) is written, the rest stays as stored.
    const PaneLayoutRecord mine = currentLayout();
    PaneLayoutRecord record = mine;
    const orv::os::SharedListLock lock(QStringLiteral("profile:") + LayoutSection + u'\\' + name);
    if (m_storedLayout) {
        if (const std::optional<PaneLayoutRecord> theirs = parseLayout(store.readBinary(LayoutSection, name)))
            record = mergeLayout(*m_storedLayout, mine, *theirs);
    }
    if (!store.writeBinary(LayoutSection, name, encodeLayout(record)))
        return false;
    m_storedLayout = mine;
    return true;
}

QByteArray DockingPaneManager::layout() const
{
    return m_frame ? encodeLayout(currentLayout()) : QByteArray();
}

bool DockingPaneManager::loadState(ProfileStore& store, const QString& name)
{
    if (!m_frame)
        return false;
    QDataStream in(store.readBinary(LayoutSection, name));
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    qint32 version = 0;
    qint32 count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != LayoutMagic || version != LayoutVersion || count < 0)
        return false;
    struct SavedPane
    {
        qint32 id;
        bool closed;
        bool autoHidden;
        bool selected;
    };
    QList<SavedPane> saved;
    for (qint32 i = 0; i < count; ++i) {
        SavedPane entry{};
        in >> entry.id >> entry.closed >> entry.autoHidden >> entry.selected;
        saved.append(entry);
    }
    QByteArray frameState;
    in >> frameState;
    if (in.status() != QDataStream::Ok)
        return false;

    m_changingVisibility = true;
    m_frame->restoreState(frameState, FrameStateVersion);
    // A floating pane comes back no larger than its screen.
    const QList<QDockWidget*> docks = m_frame->findChildren<QDockWidget*>();
    for (QDockWidget* dock : docks) {
        if (dock->isFloating())
            orv::os::fitWindowToScreen(dock);
    }
    for (const SavedPane& entry : std::as_const(saved)) {
        DockingPane* pane = findPane(entry.id);
        if (!pane || !pane->m_dock)
            continue;
        pane->m_autoHidden = entry.autoHidden;
        pane->m_dock->setVisible(!entry.closed);
    }
    for (const SavedPane& entry : std::as_const(saved)) {
        DockingPane* pane = findPane(entry.id);
        if (pane && pane->m_dock && entry.selected && !entry.closed)
            pane->m_dock->raise();
    }
    m_changingVisibility = false;
    return true;
}

} // namespace orv::toolkit
