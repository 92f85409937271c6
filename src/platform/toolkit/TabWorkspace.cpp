/*
 * Keeps an ordered list of child frames with one tab per child in the same order, and shows the
 * children either in a stacked widget (tabbed) or as sub-windows of an MDI area (free); these two
 * views are the pages of a stacked layout. Tab clicks, sub-window activation and activate() all
 * set m_active. showActive() then pushes that choice back to the tab bar and the current page,
 * while m_syncing keeps the signals this raises from coming back in. place() and unplace() act on
 * whichever mode m_tabbed names, so a mode switch must unplace under the old flag and place under
 * the new one. Child title and icon changes, sub-window closes and tab bar mouse events all reach
 * the workspace through its event filter.
 */
#include "TabWorkspace.h"

#include "LiteralText.h"
#include "ProfileStore.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QStackedWidget>

#include <utility>

namespace orv::toolkit {

namespace {
const QString PositionSection = QStringLiteral("TabDocking");
const QString PositionEntry = QStringLiteral("Position");

// The bar is handed to a command bar, which deletes it while the workspace lives on: the
// workspace stops watching it before the bar's base destructors send their last events, so the
// filter never meets a half-destroyed bar.
class WorkspaceTabBar final : public QTabBar
{
public:
    explicit WorkspaceTabBar(QObject* watcher) : m_watcher(watcher) { installEventFilter(watcher); }
    ~WorkspaceTabBar() override
    {
        // The guard reads null once the workspace is gone, and then there is no filter left to
        // remove.
        if (m_watcher)
            removeEventFilter(m_watcher);
    }

private:
    QPointer<QObject> m_watcher;
};
} // namespace

TabWorkspace::TabWorkspace(QWidget* parent)
    : QWidget(parent)
    , m_tabBar(new WorkspaceTabBar(this))
    , m_modes(new QStackedLayout(this))
    , m_stack(new QStackedWidget)
    , m_freeArea(new QMdiArea)
{
    m_modes->setContentsMargins(0, 0, 0, 0);
    m_modes->addWidget(m_stack);
    m_modes->addWidget(m_freeArea);
    m_freeArea->setViewMode(QMdiArea::SubWindowView);

    m_tabBar->setMovable(true);
    m_tabBar->setDocumentMode(true);
    m_tabBar->setExpanding(false);
    m_tabBar->setElideMode(Qt::ElideRight);
    m_tabBar->setUsesScrollButtons(true);

    // currentChanged also fires when showActive() moves the current tab; m_syncing keeps that from
    // re-entering activate().
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_syncing && index >= 0)
            activate(childAt(index));
    });
    connect(m_tabBar, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (QWidget* child = childAt(index))
            emit closeRequested(child);
    });
    // Moving the entry in the list keeps the rule that a child's list index equals its tab index,
    // which indexOf, childAt and forget rely on.
    connect(m_tabBar, &QTabBar::tabMoved, this, [this](int from, int to) {
        m_children.move(from, to);
        emit tabMoved(from, to);
    });
    connect(m_freeArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (!m_syncing && !m_tabbed && sub && sub->widget())
            activate(sub->widget());
    });
}

TabWorkspace::~TabWorkspace()
{
    // Children still in the stack or area are deleted by QWidget's destructor after this body
    // runs; disconnecting here keeps their destroyed signal from calling forget() on a workspace
    // that is half torn down.
    for (QWidget* child : std::as_const(m_children)) {
        child->removeEventFilter(this);
        disconnect(child, nullptr, this, nullptr);
    }
    // If the command bar has already deleted the tab bar, the guarded pointer is null and this
    // delete does nothing.
    delete m_tabBar.data();
}

int TabWorkspace::indexOf(const QWidget* child) const
{
    return int(m_children.indexOf(child));
}

QList<QWidget*> TabWorkspace::childFrames() const
{
    return m_children;
}

void TabWorkspace::addChild(QWidget* child, bool activateIt)
{
    if (!child || m_children.contains(child))
        return;
    m_children.append(child);
    child->installEventFilter(this);
    connect(child, &QObject::destroyed, this, &TabWorkspace::forget);
    {
        // Blocked so that the first tab becoming current does not activate a child that has not
        // been placed yet.
        const QSignalBlocker quiet(m_tabBar);
        const int index = m_tabBar->addTab(child->windowIcon(), QString());
        setTabText(index, child->windowTitle());
        m_tabBar->setTabToolTip(index, literalTip(child->windowTitle()));
    }
    place(child);
    emit countChanged(count());
    // With no active child, the new one is activated even when activateIt is false. Otherwise
    // showActive() puts the tab bar and the view back on the child that stays active.
    if (activateIt || !m_active)
        activate(child);
    else
        showActive();
}

void TabWorkspace::setTabText(int index, const QString& text)
{
    // The tab bar reads its text with mnemonics.
    m_tabBar->setTabText(index, literalCaption(text));
}

void TabWorkspace::setTabToolTip(int index, const QString& tip)
{
    m_tabBar->setTabToolTip(index, literalTip(tip));
}

QString TabWorkspace::tabText(int index) const
{
    return shownText(m_tabBar->tabText(index));
}

void TabWorkspace::removeChild(QWidget* child)
{
    const int index = indexOf(child);
    if (index < 0)
        return;
    child->removeEventFilter(this);
    // Disconnected first, so that clearing the parent cannot lead back into forget() through the
    // destroyed signal.
    disconnect(child, nullptr, this, nullptr);
    unplace(child);
    child->hide();
    child->setParent(nullptr);
    forget(child);
}

void TabWorkspace::forget(QObject* child)
{
    // The pointer is only compared, never dereferenced, so this also works for a widget whose
    // destruction is under way.
    const int index = int(m_children.indexOf(static_cast<QWidget*>(child)));
    if (index < 0)
        return;
    m_children.removeAt(index);
    {
        const QSignalBlocker quiet(m_tabBar);
        m_tabBar->removeTab(index);
    }
    // The free window of a child frame goes with it.
    for (QMdiSubWindow* sub : m_freeArea->subWindowList()) {
        // After a child frame is destroyed, its sub-window reports a null widget, which is why
        // empty sub-windows are removed as well.
        if (sub->widget() == child || !sub->widget()) {
            sub->removeEventFilter(this);
            sub->deleteLater();
        }
    }
    emit countChanged(count());
    // The test !m_active also covers an active child whose guarded pointer has already gone null.
    // The next child takes the removed index, or the last one: with three children, removing index
    // 2 picks qMin(2, 1) = 1.
    if (m_active == child || !m_active) {
        m_active = nullptr;
        if (!m_children.isEmpty())
            activate(m_children.value(qMin(index, int(m_children.size()) - 1)));
    }
}

void TabWorkspace::activate(QWidget* child)
{
    if (!child || !m_children.contains(child))
        return;
    // The view is synced even when the child is unchanged; only the signal depends on a change.
    const bool changed = m_active != child;
    m_active = child;
    showActive();
    if (changed)
        emit activated(child);
}

void TabWorkspace::holdChildren(bool hold)
{
    if (QWidget* area = m_modes->currentWidget())
        area->setVisible(!hold);
}

void TabWorkspace::showActive()
{
    if (!m_active)
        return;
    // Set so that the tab bar's currentChanged and the area's subWindowActivated, raised below, do
    // not call activate() again.
    m_syncing = true;
    m_tabBar->setCurrentIndex(indexOf(m_active));
    if (m_tabbed) {
        m_stack->setCurrentWidget(m_active);
    } else if (QMdiSubWindow* sub = subWindowOf(m_active)) {
        m_freeArea->setActiveSubWindow(sub);
    }
    m_syncing = false;
}

void TabWorkspace::moveTab(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    m_tabBar->moveTab(from, to); // tabMoved keeps the list in step
}

void TabWorkspace::setTabbed(bool tabbed)
{
    if (tabbed == m_tabbed)
        return;
    // Kept set through placing, so that sub-windows created or removed here do not change the
    // active child.
    m_syncing = true;
    for (QWidget* child : std::as_const(m_children))
        unplace(child);
    // Flipped between the two loops because place() and unplace() both choose their container by
    // m_tabbed.
    m_tabbed = tabbed;
    for (QWidget* child : std::as_const(m_children))
        place(child);
    m_modes->setCurrentWidget(tabbed ? static_cast<QWidget*>(m_stack) : m_freeArea);
    m_syncing = false;
    showActive();
    emit modeChanged(tabbed);
}

void TabWorkspace::place(QWidget* child)
{
    if (m_tabbed) {
        m_stack->addWidget(child);
        return;
    }
    QMdiSubWindow* sub = m_freeArea->addSubWindow(child);
    sub->installEventFilter(this);
    child->show();
    sub->show();
}

void TabWorkspace::unplace(QWidget* child)
{
    if (m_tabbed) {
        m_stack->removeWidget(child);
        return;
    }
    if (QMdiSubWindow* sub = subWindowOf(child)) {
        sub->removeEventFilter(this);
        // Taking the widget out and clearing its parent means deleting the sub-window leaves the
        // child frame alive, ready for place() in the other mode.
        sub->setWidget(nullptr);
        // The sub-window must not take the child frame with it.
        child->setParent(nullptr);
        m_freeArea->removeSubWindow(sub);
        delete sub;
    }
}

QMdiSubWindow* TabWorkspace::subWindowOf(const QWidget* child) const
{
    for (QMdiSubWindow* sub : m_freeArea->subWindowList()) {
        if (sub->widget() == child)
            return sub;
    }
    return nullptr;
}

bool TabWorkspace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabBar) {
        // The press sent below comes back through this filter; this lets it reach the tab bar
        // untouched.
        if (m_resending)
            return false;
        if (m_mouseHandler
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A tab index of -1 means the press fell on the empty part of the bar.
            if (m_mouseHandler(mouse, m_tabBar->tabAt(mouse->position().toPoint()))) {
                // The context menu request that follows a handled right press is spent too;
                // the bar around the tabs would show its own menu otherwise.
                if (mouse->button() == Qt::RightButton)
                    m_rightPressHandled = true;
                return true;
            }
            // An unhandled right press clears the flag, so that a later context menu is not
            // swallowed by mistake.
            if (mouse->button() == Qt::RightButton)
                m_rightPressHandled = false;
        }
        // std::exchange clears the flag on any context menu event, so one handled press swallows
        // at most one mouse context menu.
        if (event->type() == QEvent::ContextMenu && std::exchange(m_rightPressHandled, false)
            && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
            event->accept();
            return true;
        }
        if (m_doubleClickAsPress && event->type() == QEvent::MouseButtonDblClick
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QMouseEvent press(QEvent::MouseButtonPress, mouse->position(), mouse->scenePosition(),
                              mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                              mouse->pointingDevice());
            m_resending = true;
            QCoreApplication::sendEvent(m_tabBar, &press);
            m_resending = false;
            // The double click itself is consumed; the tab bar sees only the press made from it.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) {
        // Only sub-windows that still hold a child are intercepted; closing an empty one goes
        // ahead.
        if (event->type() == QEvent::Close && sub->widget()) {
            // The frame closes child frames its own way.
            event->ignore();
            emit closeRequested(sub->widget());
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    auto* child = qobject_cast<QWidget*>(watched);
    const int index = child ? indexOf(child) : -1;
    if (index >= 0) {
        if (event->type() == QEvent::WindowTitleChange) {
            setTabText(index, child->windowTitle());
            m_tabBar->setTabToolTip(index, literalTip(child->windowTitle()));
        } else if (event->type() == QEvent::WindowIconChange) {
            m_tabBar->setTabIcon(index, child->windowIcon());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TabWorkspace::loadPosition(const ProfileStore& store)
{
    m_position = store.readInt(PositionSection, PositionEntry, 0);
}

bool TabWorkspace::savePosition(ProfileStore& store) const
{
    return store.writeInt(PositionSection, PositionEntry, m_position);
}

} // namespace orv::toolkit
